// The one module of the process, the executable: its handle, its path
// (/proc/self/exe) and the current directory (getcwd).
#include "platform/kernel/Kernel.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/internal/Module.h"

namespace platform {

// The address of a function-local static serves as the handle, so repeated calls return the same
// non-null pointer and handles can be compared by value.
HINSTANCE ExecutableModule()
{
    static HINSTANCE__ module{0};
    return &module;
}

}  // namespace platform

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    std::string path;
    // getcwd reports ERANGE when the buffer is too small, so the size doubles from 256 and the
    // call is repeated. The last attempt is made with 2 MiB; other errors end the loop at once.
    for (size_t size = 256;; size *= 2) {
        std::string attempt(size, '\0');
        if (getcwd(attempt.data(), attempt.size())) {
            path = attempt.c_str();
            break;
        }
        if (errno != ERANGE || size > (1u << 20)) {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    // The two results count differently: for "/tmp" a buffer that is too small returns 5,
    // terminator included, while a successful copy returns 4.
    const DWORD needed = static_cast<DWORD>(path.size() + 1);
    if (!buffer || bufferLength < needed) return needed;
    std::memcpy(buffer, path.c_str(), needed);
    return needed - 1;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    if (module && module != platform::ExecutableModule()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // readlink writes no terminator, so its count alone tells where the path ends.
    path.resize(static_cast<size_t>(n));
    // A path that does not fit is cut and terminated: with 10 characters and size 8, seven are
    // copied and 8 is returned. A complete copy returns less than size.
    if (path.size() + 1 > size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (!name) return platform::ExecutableModule();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}
