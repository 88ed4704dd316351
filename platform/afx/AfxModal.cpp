// The framework around modal user interface that is not a dialog of its
// own (a mail system's windows, say): the application's modeless windows
// switched off and on, the safe owner for such windows, the stay-disabled
// mark, message boxes of the framework's string table and the rich edit
// library.
#include <algorithm>
#include <vector>

#include "platform/Afx.h"
#include "platform/internal/WindowObject.h"

namespace {

int g_modelessDisabled = 0;
std::vector<HWND> g_disabledModeless;

}  // namespace

void CWinApp::EnableModeless(BOOL enable)
{
    if (!enable) {
        if (g_modelessDisabled++ > 0) return;
        // Every visible top-level window that takes input now is one of the
        // application's modeless windows (modal ones have ended before).
        for (HWND hwnd : platform::AllWindows()) {
            if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) continue;
            if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) continue;
            EnableWindow(hwnd, FALSE);
            g_disabledModeless.push_back(hwnd);
        }
        return;
    }
    if (g_modelessDisabled == 0 || --g_modelessDisabled > 0) return;
    for (HWND hwnd : g_disabledModeless)
        if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
    g_disabledModeless.clear();
}

CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* topLevel)
{
    HWND owner = parent ? parent->m_hWnd : nullptr;
    if (!owner && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;
    // A popup cannot be owned by a child window.
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(owner);
    if (topLevel) {
        *topLevel = nullptr;
        HWND top = owner ? GetAncestorTopLevel(owner) : nullptr;
        if (top && top != owner && ::IsWindowEnabled(top)) {
            ::EnableWindow(top, FALSE);
            *topLevel = top;
        }
    }
    return owner ? CWnd::FromHandle(owner) : nullptr;
}

void AfxKeepStayDisabled(HWND hwnd)
{
    CWnd* wnd = hwnd ? CWnd::FromHandlePermanent(hwnd) : nullptr;
    if (wnd && (wnd->m_nFlags & WF_STAYDISABLED) && IsWindowEnabled(hwnd)) EnableWindow(hwnd, FALSE);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId)
{
    CString prompt;
    prompt.LoadString(idPrompt);
    return AfxMessageBox(prompt, type, helpId);
}

BOOL AfxInitRichEdit()
{
    // The control class "RICHEDIT" belongs to the layer's controls and is
    // there from the start.
    WNDCLASSA wc{};
    return GetClassInfoA(nullptr, RICHEDIT_CLASSA, &wc) ? TRUE : FALSE;
}
