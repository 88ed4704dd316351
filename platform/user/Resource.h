// Resources of the executable: the embedded files of res/ (bitmaps, WAVE
// sounds, cursor, icon) and its C++ data (dialog templates, string table,
// version block), looked up by type and integer id.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/kernel/WinTypes.h"

// Resource types
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)

// Standard cursors and icons (IDC_* of the cursors are in User.h too)
#ifndef IDC_ARROW
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#endif
#ifndef IDC_IBEAM
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#endif
#ifndef IDC_WAIT
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#endif
#ifndef IDC_CROSS
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#endif
#ifndef IDC_UPARROW
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#endif
#ifndef IDC_SIZENWSE
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#endif
#ifndef IDC_SIZENESW
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#endif
#ifndef IDC_SIZEWE
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#endif
#ifndef IDC_SIZENS
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#endif
#ifndef IDC_SIZEALL
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#endif
#ifndef IDC_NO
#define IDC_NO MAKEINTRESOURCEA(32648)
#endif
#ifndef IDC_HAND
#define IDC_HAND MAKEINTRESOURCEA(32649)
#endif
#ifndef IDC_APPSTARTING
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#endif
#ifndef IDC_HELP
#define IDC_HELP MAKEINTRESOURCEA(32651)
#endif

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// The executable's module handle, which every lookup of the game uses.
HINSTANCE AfxGetResourceHandle();

// name: an integer id (MAKEINTRESOURCEA) or "#123"; type: RT_* or a string
// type such as "WAVE" (case-insensitive). A module argument is null or the
// executable's handle. The data of RT_BITMAP is the DIB (the .bmp file without
// its 14-byte file header); RT_ICON/RT_GROUP_ICON and RT_CURSOR/
// RT_GROUP_CURSOR give the whole .ico/.cur file; RT_STRING is found by block
// (id / 16 + 1) and gives the block's 16 counted UTF-16 strings.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The embedded bytes themselves, read-only, alive for the whole process.
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL resourceData);

// A device-dependent bitmap decoded from the bitmap resource (1, 4, 8 bits
// with colour table, RLE4, RLE8, 16, 24, 32 bits). Its BITMAP info keeps the
// stored format's bits per pixel; bmBits is null. Data that cannot hold the
// picture its header declares (too few bits or run-length codes, a colour
// table or bits outside the data, more than 2^26 pixels) gives null with
// ERROR_INVALID_DATA, like any damaged resource.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
// Loads bitmap id of the module with the colours of its colour table that
// equal a map's "from" replaced by its "to" (no map: black, grey, light grey
// and white become the button colours). A bitmap without colour table
// (more than 8 bpp) is loaded unchanged.
HBITMAP CreateMappedBitmap(HINSTANCE instance, INT_PTR id, UINT flags, LPCOLORMAP maps, int count);

// Cursor 163 of the module, or a system cursor (null instance, IDC_*).
// Cursors and icons from resources are shared: loading one twice gives the
// same handle, and DestroyCursor/DestroyIcon of a shared one does nothing.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
BOOL DestroyCursor(HCURSOR cursor);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
BOOL DestroyIcon(HICON icon);

// Copies string id of the string table: at most size - 1 bytes, never
// splitting a UTF-8 character, always terminated. Returns the bytes copied
// without the terminator, 0 when the string does not exist.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// The names without the A suffix, as the game's code writes them.
inline HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) { return FindResourceA(module, name, type); }
inline HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) { return LoadBitmapA(instance, name); }
inline HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) { return LoadCursorA(instance, name); }
inline HICON LoadIcon(HINSTANCE instance, LPCSTR name) { return LoadIconA(instance, name); }
inline int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    return LoadStringA(instance, id, buffer, size);
}
