/*
 * Resolves a file name to the first regular file that matches and copies its path out under the
 * Win32 length convention. SearchPathA completes the name with the extension, Find builds an
 * ordered list of directories and probes them, and an empty string stands for no match. Nothing is
 * cached, so a call sees the file system, current directory and environment as they are at that
 * moment.
 */
#include "platform/kernel/SearchPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/Libraries.h"

namespace {

// Where the built-in libraries seem to live: beside the system's shared
// libraries, under the Windows directory's stand-in.
constexpr const char* kLibraryDirectory = "/usr/lib";

// stat follows symbolic links, so a link to a regular file counts while a directory does not.
bool IsFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The probe really loads the library and gives its reference back straight away.
bool LoadsAsBuiltInLibrary(const std::string& name)
{
    HMODULE module = LoadLibraryA(name.c_str());
    if (!module) return false;
    FreeLibrary(module);
    return true;
}

// "/usr/bin/tool" gives "/usr/bin", "/tool" gives "/" and "tool" gives ".".
std::string Directory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Empty parts are kept: "a;;b" gives three parts and an empty list gives one. Find has to skip
// them.
std::vector<std::string> Split(const std::string& list, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(separator, start);
        parts.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

std::string Join(const std::string& directory, const std::string& name)
{
    if (directory.empty() || directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// The full path of the first match, or empty.
std::string Find(LPCSTR path, const std::string& name)
{
    if (name.find('/') != std::string::npos) return IsFile(name) ? name : std::string();
    std::vector<std::string> directories;
    if (path) {
        directories = Split(path, ';');
    } else {
        // This test comes before the directories, so a file of the same name beside the executable
        // does not hide a built-in library. The resulting path is not checked on disk.
        if (LoadsAsBuiltInLibrary(name)) return Join(kLibraryDirectory, name);
        char exe[4096] = {};
        const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof(exe));
        // A length equal to the buffer size means a truncated path, whose directory could be
        // wrong.
        if (n > 0 && n < sizeof(exe)) directories.push_back(Directory(std::string(exe, n)));
        char cwd[4096] = {};
        // A directory too long for cwd also returns a positive size but leaves cwd empty; the loop
        // below skips that entry.
        if (GetCurrentDirectoryA(sizeof(cwd), cwd) > 0) directories.push_back(cwd);
        const char* pathVariable = std::getenv("PATH");
        if (pathVariable)
            for (const std::string& d : Split(pathVariable, ':'))
                if (!d.empty()) directories.push_back(d);
    }
    for (const std::string& d : directories) {
        if (d.empty()) continue;
        const std::string candidate = Join(d, name);
        if (IsFile(candidate)) return candidate;
    }
    return std::string();
}

}  // namespace

DWORD SearchPathA(LPCSTR path, LPCSTR fileName, LPCSTR extension, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = fileName;
    const size_t lastSlash = name.rfind('/');
    // The dot is sought after the last slash, so "a.b/tool" still counts as having no extension.
    const bool hasExtension = name.find('.', lastSlash == std::string::npos ? 0 : lastSlash + 1) != std::string::npos;
    if (extension && *extension && !hasExtension) name += extension;

    const std::string found = Find(path, name);
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const DWORD needed = static_cast<DWORD>(found.size() + 1);
    if (!buffer || bufferLength < needed) return needed;
    std::memcpy(buffer, found.c_str(), needed);
    if (filePart) *filePart = buffer + (found.rfind('/') + 1);
    return needed - 1;
}
