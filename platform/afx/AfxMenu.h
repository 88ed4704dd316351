// The framework's menu object.
#pragma once

#include "platform/Afx.h"
#include "platform/controls/Menu.h"

// Owns the menu it holds: the destructor destroys it.
class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu();
    // A copy would destroy the same menu a second time.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;

    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    BOOL Attach(HMENU menu);
    // Gives up ownership: the caller must destroy the returned menu or hand it on.
    HMENU Detach();

    BOOL CreatePopupMenu();
    // Leaves the wrapper empty and reusable; returns FALSE when no menu was held.
    BOOL DestroyMenu();
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
    UINT CheckMenuItem(UINT item, UINT check);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    // A null wnd is passed on as a null owner window.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect = nullptr);
};
