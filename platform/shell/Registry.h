// The registry, read-only: HKEY_CLASSES_ROOT as the XDG desktop keeps file
// associations. ".htm" and ".html" hold the desktop id of the default
// application for text/html; a desktop id's "shell\open\command" holds the
// Exec line of its desktop entry with its file or URL field code shown as
// "%1" (xdg::ShellCommandOf); an entry whose Exec line gives none has no
// "shell" key. Keys are looked up when they are opened; names are
// case-insensitive.
#pragma once

#include "platform/Windows.h"

typedef DWORD REGSAM;
typedef HKEY* PHKEY;
typedef LONG* PLONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))

// Access rights
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234
#endif

// ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a key that does not exist,
// ERROR_ACCESS_DENIED when writing is asked for, ERROR_INVALID_HANDLE.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// The default value of key (or of its subkey) as text. A null buffer asks
// for the size, terminator included; a smaller buffer gives ERROR_MORE_DATA
// and the size; a key without a default value gives ERROR_FILE_NOT_FOUND.
LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, PLONG size);
LONG RegCloseKey(HKEY key);

inline LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    return RegOpenKeyExA(key, subKey, options, access, result);
}
inline LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, PLONG size)
{
    return RegQueryValueA(key, subKey, value, size);
}
