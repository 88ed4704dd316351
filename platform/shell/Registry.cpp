// HKEY_CLASSES_ROOT over the XDG file associations, read-only.
#include "platform/shell/Registry.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Windows.h"
#include "platform/shell/Xdg.h"

// What Resolve found for one key, copied when it was opened: its path below HKEY_CLASSES_ROOT in
// parts, and its default value, if it has one. The value is not refreshed, so an open key keeps
// its text when the associations change later.
struct HKEY__ {
    std::vector<std::string> path;
    std::optional<std::string> value;  // the default value
};

namespace {

// The handles that RegOpenKeyExA has given out and RegCloseKey has not taken back. A handle is
// looked up here by its address before it is dereferenced, so an unknown pointer gives
// ERROR_INVALID_HANDLE. The set is never destroyed, so it can still be used while static objects
// are torn down at exit.
std::set<HKEY__*>& LiveKeys()
{
    static auto* keys = new std::set<HKEY__*>();
    return *keys;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Empty parts are dropped, so "\shell\\open\" gives "shell" and "open", and null gives no parts.
// Resolve reads the first character of the first part and relies on its being there.
std::vector<std::string> SplitKey(const char* subKey)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = subKey ? subKey : ""; *p; ++p) {
        if (*p == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The MIME type of the file extensions the registry knows.
std::string MimeTypeOfExtension(const std::string& extension)
{
    const std::string e = Lower(extension);
    if (e == ".htm" || e == ".html") return "text/html";
    return std::string();
}

// The key at that path, or nothing when it does not exist.
std::optional<HKEY__> Resolve(const std::vector<std::string>& path)
{
    HKEY__ key;
    key.path = path;
    // The root itself exists but has no default value.
    if (path.empty()) return key;
    if (path[0][0] == '.') {
        const std::string mime = MimeTypeOfExtension(path[0]);
        // An extension has no subkeys: ".htm\shell" does not exist.
        if (mime.empty() || path.size() > 1) return std::nullopt;
        const std::string id = platform::xdg::DefaultApplication(mime);
        if (id.empty()) return std::nullopt;
        key.value = id;
        return key;
    }
    const std::optional<platform::xdg::DesktopEntry> entry = platform::xdg::FindDesktopEntry(path[0]);
    if (!entry) return std::nullopt;
    static const char* const kCommand[] = {"shell", "open", "command"};
    // The longest path is id, shell, open, command. The limit of four parts also keeps the index i
    // - 1 inside the three names of kCommand.
    if (path.size() > 4) return std::nullopt;
    for (size_t i = 1; i < path.size(); ++i)
        if (Lower(path[i]) != kCommand[i - 1]) return std::nullopt;
    // An entry without a usable command line has no shell keys.
    if (path.size() == 1) return key;
    const std::optional<std::string> command = platform::xdg::ShellCommandOf(*entry);
    if (!command) return std::nullopt;
    // Only the full path carries the command; "shell" and "shell\open" exist without a value.
    if (path.size() == 4) key.value = *command;
    return key;
}

// The path of an open key or a root key; false for a bad handle.
bool BasePath(HKEY key, std::vector<std::string>* path)
{
    // The root is a constant and points to no HKEY__, so it has to be recognised before anything
    // is dereferenced.
    if (key == HKEY_CLASSES_ROOT) {
        path->clear();
        return true;
    }
    if (!LiveKeys().count(key)) return false;
    *path = key->path;
    return true;
}

// Any one of these bits refuses the opening. KEY_READ (0x20019) shares none of them, while
// KEY_WRITE (0x20006) contains 0x0002 and 0x0004.
constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000 /* DELETE */ |
                                0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */;

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> path;
    if (!BasePath(key, &path)) return ERROR_INVALID_HANDLE;
    if (access & kWriteAccess) return ERROR_ACCESS_DENIED;
    for (const std::string& part : SplitKey(subKey)) path.push_back(part);
    std::optional<HKEY__> found = Resolve(path);
    if (!found) return ERROR_FILE_NOT_FOUND;
    auto* opened = new HKEY__(std::move(*found));
    LiveKeys().insert(opened);
    *result = opened;
    return ERROR_SUCCESS;
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, PLONG size)
{
    std::vector<std::string> path;
    if (!BasePath(key, &path)) return ERROR_INVALID_HANDLE;
    std::optional<std::string> text;
    // A subkey is resolved afresh at each query, whereas the key's own value is the one stored
    // when it was opened.
    if (subKey && *subKey) {
        for (const std::string& part : SplitKey(subKey)) path.push_back(part);
        std::optional<HKEY__> found = Resolve(path);
        if (!found) return ERROR_FILE_NOT_FOUND;
        text = found->value;
    } else if (key != HKEY_CLASSES_ROOT) {
        text = key->value;
    }
    if (!text) return ERROR_FILE_NOT_FOUND;
    const LONG needed = static_cast<LONG>(text->size() + 1);
    if (!value) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_PARAMETER;
    // On entry *size is the capacity of the buffer, on return the size needed. For a text of 9
    // characters needed is 10, so a capacity of 9 copies nothing and reports 10.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(value, text->c_str(), static_cast<size_t>(needed));
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
    // The handle leaves the set before it is deleted, so closing it twice in a row fails the
    // second time instead of deleting it again.
    if (!LiveKeys().erase(key)) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
