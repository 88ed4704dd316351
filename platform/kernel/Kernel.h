// Kernel calls of the game: tick count, version, movable global memory,
// current directory, the executable's path and the thread's last error.
#pragma once

#include "platform/kernel/WinTypes.h"

typedef size_t SIZE_T;

// Error codes of GetLastError
#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DATA 13
#define ERROR_OUTOFMEMORY 14
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_NOT_LOCKED 158
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_INVALID_FLAGS 1004
#define ERROR_NOT_SUPPORTED 50

DWORD GetLastError();
void SetLastError(DWORD error);

// Milliseconds of a monotonic clock, wrapping at 2^32.
DWORD GetTickCount();

// Reports Windows NT 5.1 (VER_PLATFORM_WIN32_NT). FALSE, with
// ERROR_INSUFFICIENT_BUFFER, unless dwOSVersionInfoSize is 148.
BOOL GetVersionExA(LPOSVERSIONINFOA info);

// Global memory
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// A movable block is really movable: its handle stays, while every size
// change of an unlocked block moves the memory, so a pointer kept across an
// unlock is stale. A locked movable block changes size in place only, unless
// GMEM_MOVEABLE is passed to GlobalReAlloc. A movable block of size 0 is
// discarded: GlobalLock gives null. A fixed block's handle is its address.
// Every call validates its handle (ERROR_INVALID_HANDLE).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
// Nonzero while the block stays locked; 0 with NO_ERROR when this unlocked
// it, 0 with ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL mem);
// Null on success, the handle on failure.
HGLOBAL GlobalFree(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
// The lock count in the low byte, GMEM_DISCARDED for a discarded block,
// GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL mem);

// Length of the path without its terminator; when the buffer is too small,
// the size it needs including the terminator, and nothing is written; 0 on
// failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

// The executable's path (/proc/self/exe). module is null or the executable's
// handle. A path that does not fit is cut to size - 1 characters, terminated,
// and size is returned with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Null name: the executable's module handle; any other name: null
// (ERROR_MOD_NOT_FOUND).
HMODULE GetModuleHandleA(LPCSTR name);

// number * numerator / denominator, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);
