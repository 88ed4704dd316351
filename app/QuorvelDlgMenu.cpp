// The board's popup menu and its commands, and the double-click that opens
// the maker's page.
#include "app/QuorvelDlg.h"

#include "res/resource.h"
#include "ui/AboutDlg.h"
#include "ui/UrlOpener.h"

namespace {

// Offers the board's commands in a popup menu and carries them out. A right click or the menu key
// ends in TrackMenu, and the chosen item returns through the message map to its handler. The web
// commands build their address in GetMakerPage and open it through m_link.
const char* const kSection = "CQuorvelDlg";

}  // namespace

void CQuorvelDlg::OnRButtonDown(UINT nFlags, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    TrackMenu(screen);
    CDialog::OnRButtonDown(nFlags, point);
}

void CQuorvelDlg::TrackMenu(CPoint screen)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_MENU_EXIT, "E&xit");
    menu.AppendMenu(MF_SEPARATOR);
    // The menu is built anew each time, so the check mark follows m_bTopMost.
    menu.AppendMenu(MF_STRING | (m_bTopMost ? MF_CHECKED : 0), ID_MENU_TOPMOST, "T&opmost");
    menu.AppendMenu(MF_STRING, ID_MENU_SCORES, "&View height scores");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_MENU_SENDTOFRIEND, "&Send the game to a friend...");
    menu.AppendMenu(MF_STRING, ID_MENU_WEB, "Quorvel on the Web");
    menu.AppendMenu(MF_STRING, ID_MENU_ABOUT, "About Quorvel...");
    // Needs screen coordinates; the choice arrives as a WM_COMMAND to this window.
    menu.TrackPopupMenu(0, screen.x, screen.y, this);
    menu.DestroyMenu();
}

void CQuorvelDlg::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    OnWebPage();
    CDialog::OnLButtonDblClk(nFlags, point);
}

void CQuorvelDlg::OnExit()
{
    AskQuit();
}

void CQuorvelDlg::OnTopmost()
{
    // The old flag picks the new state, so it is flipped only afterwards. AskQuit stores it.
    SetWindowPos(m_bTopMost ? &wndNoTopMost : &wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_bTopMost = !m_bTopMost;
}

void CQuorvelDlg::OnAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
    m_slider.InvalidateRect(nullptr, TRUE);
}

void CQuorvelDlg::OnViewScores()
{
    ViewScores();
}

CString CQuorvelDlg::GetMakerPage(LPCSTR path) const
{
    // The scheme and host of the maker's site, a setting so that the pages
    // can move; the paths are the game's own.
    CString site = AfxGetApp()->GetProfileString(kSection, "WebSite", QUORVEL_MAKER_URL);
    while (!site.IsEmpty() && site[site.GetLength() - 1] == '/') site = CString(site.GetString(), site.GetLength() - 1);
    // The paths begin with a slash, so all trailing ones were removed from the site first.
    site += path;
    return site;
}

void CQuorvelDlg::OnWebPage()
{
    const int nCode = GetLanguageCode();
    // Language code 1 selects the German page, any other the English one.
    m_link.SetUrl(GetMakerPage(nCode == 1 ? "/de/serapplets.html" : "/en/serapplets.html"));
    m_link.FollowLink();
}
