/*
 * Holds at most one menu handle, which enters through Attach or CreatePopupMenu and leaves through
 * Detach or DestroyMenu. The remaining methods pass that handle to the Windows menu functions
 * without checking it first, so a menu must be held before they are of use.
 */
#include "platform/afx/AfxMenu.h"

#include <vector>

CMenu::~CMenu()
{
    DestroyMenu();
}

BOOL CMenu::Attach(HMENU menu)
{
    if (m_hMenu || !::IsMenu(menu)) return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_hMenu) return FALSE;
    m_hMenu = ::CreatePopupMenu();
    return m_hMenu ? TRUE : FALSE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu) return FALSE;
    const BOOL done = ::DestroyMenu(m_hMenu);
    // Cleared whether or not the call succeeded, so the wrapper can take a new menu afterwards.
    m_hMenu = nullptr;
    return done;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text)
{
    return ::AppendMenuA(m_hMenu, flags, id, text);
}

UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, item, check));
}

UINT CMenu::GetMenuItemCount() const
{
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int position) const
{
    return ::GetMenuItemID(m_hMenu, position);
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    return ::GetMenuState(m_hMenu, item, flags);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // The first call only measures, without the terminator: "Open" gives 4, so the buffer gets 5
    // characters.
    const int length = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    const int copied = ::GetMenuStringA(m_hMenu, item, buffer.data(), length + 1, flags);
    text = buffer.data();
    return copied;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd ? wnd->GetSafeHwnd() : nullptr, rect);
}
