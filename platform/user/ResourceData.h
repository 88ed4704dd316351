// What the resource files of user/ share: little-endian fields, resource
// names, the resources the tests hide, and the raw bytes of a resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kernel/WinTypes.h"

namespace platform::user {

inline uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Read32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t ReadS32(const unsigned char* p) { return static_cast<int32_t>(Read32(p)); }

inline bool HasFileHeader(const unsigned char* data, size_t size) { return size >= 14 && data[0] == 'B' && data[1] == 'M'; }

// The family of a type: an icon group and its icons are one .ico file here,
// a cursor group and its cursors one .cur file.
std::string Family(LPCSTR type);
bool IsHidden(const std::string& family, int id);
// An integer id (MAKEINTRESOURCEA) or "#123".
bool ParseName(LPCSTR name, int* id);
// The raw bytes of a resource: the C++ data registered under its type (or
// the other type of its family), else the embedded file.
// embedded, when given, tells whether the bytes are the program's own,
// compiled in and read-only.
const unsigned char* ResourceBytes(LPCSTR type, int id, size_t* size, bool* embedded = nullptr);

}  // namespace platform::user
