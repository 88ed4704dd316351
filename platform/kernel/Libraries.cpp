/*
 * Answers the library calls from a process-wide list of registered entries, without opening any
 * file. RegisterLibrary fills the list; LoadLibraryA finds an entry by name and gives out its
 * handle, which GetProcAddress and FreeLibrary map back to the entry by address. Entries are never
 * removed, so a handle still works when its load count is 0.
 */
#include "platform/kernel/Libraries.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Windows.h"
#include "platform/internal/Module.h"

namespace {

struct Library {
    std::string fileName;
    std::vector<platform::LibraryExport> exports;
    bool (*available)() = nullptr;
    std::unique_ptr<HINSTANCE__> handle = std::make_unique<HINSTANCE__>();
    int loads = 0;
};

std::vector<std::unique_ptr<Library>>& Libraries()
{
    // Made on first use and never deleted, so static initialisers and static destructors can both
    // use it.
    static auto* libraries = new std::vector<std::unique_ptr<Library>>();
    return *libraries;
}

Library* ByHandle(HMODULE module)
{
    for (const auto& l : Libraries())
        if (l->handle.get() == module) return l.get();
    return nullptr;
}

const char* BaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

}  // namespace

namespace platform {

void RegisterLibrary(const char* fileName, const LibraryExport* exports, size_t count, bool (*available)())
{
    for (const auto& l : Libraries()) {
        if (strcasecmp(l->fileName.c_str(), fileName) == 0) {
            // Registering a name again keeps the entry, so handles already given out reach the new
            // exports. Export names are copied as pointers and must stay alive.
            l->exports.assign(exports, exports + count);
            l->available = available;
            return;
        }
    }
    auto library = std::make_unique<Library>();
    library->fileName = fileName;
    library->exports.assign(exports, exports + count);
    library->available = available;
    Libraries().push_back(std::move(library));
}

}  // namespace platform

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const char* base = BaseName(fileName);
    for (const auto& l : Libraries()) {
        if (strcasecmp(l->fileName.c_str(), base) != 0) continue;
        // An unavailable library is not counted and ends in the same error as an unknown name.
        if (l->available && !l->available()) break;
        ++l->loads;
        return l->handle.get();
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    if (Library* l = ByHandle(module)) {
        // The count stops at 0; further calls still succeed.
        if (l->loads > 0) --l->loads;
        return TRUE;
    }
    if (module && module == platform::ExecutableModule()) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    Library* l = ByHandle(module);
    if (!l) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An ordinal is a small integer in the pointer, so it must not reach strcmp; it fails as not
    // found.
    if (procName && !IS_INTRESOURCE(procName)) {
        for (const platform::LibraryExport& e : l->exports)
            if (std::strcmp(e.name, procName) == 0) return e.proc;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    static const char kDirectory[] = "/usr";
    const UINT length = sizeof(kDirectory) - 1;
    // The text has length 4: a size of 4 returns 5 and writes nothing, while 5 holds it with its
    // terminator.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, kDirectory, length + 1);
    return length;
}
