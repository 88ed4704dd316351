// The executable's in-memory resources: the C++ data of res/ registers
// itself here from static initialisers (the res/ objects are always linked
// whole, see res/CMakeLists.txt), and the resource calls find it next to the
// embedded files. Header-only and free of Qt, so the registration works
// whatever order the static initialisers run in.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/kernel/WinTypes.h"

class QCursor;
class QIcon;

namespace platform {

// "#5" for an integer type or name, the upper-case text for a string type.
inline std::string ResourceTypeKey(LPCSTR type)
{
    if (!type) return std::string();
    if (IS_INTRESOURCE(type)) {
        // Appended rather than "#" + to_string(): GCC 12 at -O3 warns falsely
        // (-Wrestrict) on the insert that operator+ inlines.
        std::string key(1, '#');
        key += std::to_string(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(type)));
        return key;
    }
    std::string key(type);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

struct RegisteredResource {
    std::string typeKey;
    int id;
    const void* data;
    size_t size;
};

inline std::vector<RegisteredResource>& RegisteredResources()
{
    static std::vector<RegisteredResource> resources;
    return resources;
}

// Adds (or replaces) resource id of the given type; the data must live for
// the whole process (static data).
inline void RegisterResource(LPCSTR type, int id, const void* data, size_t size)
{
    const std::string key = ResourceTypeKey(type);
    for (RegisteredResource& r : RegisteredResources()) {
        if (r.typeKey == key && r.id == id) {
            r.data = data;
            r.size = size;
            return;
        }
    }
    RegisteredResources().push_back(RegisteredResource{key, id, data, size});
}

struct ResourceRegistration {
    ResourceRegistration(LPCSTR type, int id, const void* data, size_t size) { RegisterResource(type, id, data, size); }
};

// The string table: UTF-8 texts by id.
struct StringTableEntry {
    UINT id;
    const char* text;
};

inline std::vector<StringTableEntry>& RegisteredStrings()
{
    static std::vector<StringTableEntry> strings;
    return strings;
}

inline void RegisterStringTable(const StringTableEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        bool replaced = false;
        for (StringTableEntry& e : RegisteredStrings()) {
            if (e.id == entries[i].id) {
                e.text = entries[i].text;
                replaced = true;
            }
        }
        if (!replaced) RegisteredStrings().push_back(entries[i]);
    }
}

struct StringTableRegistration {
    template <size_t N>
    explicit StringTableRegistration(const StringTableEntry (&entries)[N])
    {
        RegisterStringTable(entries, N);
    }
};

// The Qt cursor of a cursor handle (the arrow for a bad handle) and the Qt
// icon of an icon handle (empty for a bad handle). Callers include the Qt
// headers; the application must exist.
QCursor CursorOf(HCURSOR cursor);
QIcon IconOf(HICON icon);

// The embedded file of a resource (":/res/<TYPE>/<id>"), or null; honours
// the test hook that hides resources.
const unsigned char* EmbeddedResourceData(LPCSTR type, int id, size_t* size);

}  // namespace platform
