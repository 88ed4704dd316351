// Libraries loaded at run time and the Windows directory. Linux runs no
// Windows libraries: the libraries that load are the layer's own stand-ins
// for system libraries, registered by the part of the layer that provides
// them.
#pragma once

#include <cstddef>

#include "platform/Windows.h"

typedef INT_PTR (*FARPROC)();

// The library of that file name (the part after the last \ or /, compared
// without case) when a stand-in is registered and available, else null with
// ERROR_MOD_NOT_FOUND. Loads are counted; the handle stays valid for the
// process.
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
// An exported function of a loaded library, or null with
// ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// Linux has no Windows directory; the layer answers /usr, which holds the
// system's programs and their shared files, the nearest thing. Length
// without terminator; when size is too small, the size needed with it.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127
#endif

inline HMODULE LoadLibrary(LPCSTR fileName) { return LoadLibraryA(fileName); }
inline UINT GetWindowsDirectory(LPSTR buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }

namespace platform {

struct LibraryExport {
    const char* name;
    FARPROC proc;
};

// Makes a stand-in library loadable under fileName; available, when given,
// decides at each load whether the library is there.
void RegisterLibrary(const char* fileName, const LibraryExport* exports, size_t count, bool (*available)() = nullptr);

}  // namespace platform
