// Popup menus on QMenu: built with AppendMenuA, shown by TrackPopupMenu in a
// nested loop (the owner's timers keep running); the chosen item reaches the
// owner afterwards as its WM_COMMAND.
#pragma once

#include "platform/Windows.h"

// Item flags
#define MF_STRING 0x0000
#define MF_ENABLED 0x0000
#define MF_UNCHECKED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_SEPARATOR 0x0800
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400

// TrackPopupMenu flags; 0 puts the menu's top-left corner at the point and
// lets the left button choose.
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_TOPALIGN 0x0000
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

HMENU CreatePopupMenu();
// A text item (MF_STRING, "&" marks the mnemonic, "&&" is an ampersand) or a
// separator (MF_SEPARATOR); MF_CHECKED, MF_GRAYED and MF_DISABLED as on
// Windows. Submenus (MF_POPUP) are not supported: FALSE.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

int GetMenuItemCount(HMENU menu);
// The command id of the item at that position; -1 (as UINT) for a separator
// or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
// MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_SEPARATOR of the item, by command
// or by position; -1 (as UINT) when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);

// Shows the menu at the screen point (rect is ignored) until an item is
// chosen or the menu is dismissed. Without TPM_RETURNCMD the choice is
// posted to owner as WM_COMMAND (id, 0) and the result is nonzero when the
// menu could be shown; with it the result is the chosen id, or 0.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) { return AppendMenuA(menu, flags, id, text); }
