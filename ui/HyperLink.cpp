#include "ui/HyperLink.h"

#include <cstring>

#include "ui/UrlOpener.h"

namespace {

// Shared by every link of the process.
COLORREF g_crLinkColour = RGB(0, 0, 255);
COLORREF g_crActiveColour = RGB(0, 128, 128);
COLORREF g_crVisitedColour = RGB(128, 0, 128);
COLORREF g_crHoverColour = RGB(255, 0, 0);
HCURSOR g_hLinkCursor = nullptr;

const int kHelpCursorId = 106;

// Sent by the framework when a fit put off at attaching is due.
const UINT kFitDue = WM_APP + 0x2C4;

}  // namespace

void SetLinkColors(COLORREF crLink, COLORREF crActive, COLORREF crVisited, COLORREF crHover)
{
    g_crLinkColour = crLink;
    g_crActiveColour = crActive;
    g_crVisitedColour = crVisited;
    g_crHoverColour = crHover == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_HIGHLIGHT) : crHover;
}

void LoadLinkCursor()
{
    if (g_hLinkCursor) return;
    char szPath[MAX_PATH];
    GetWindowsDirectoryA(szPath, MAX_PATH);
    // The count given to strncat excludes the terminator, hence the extra minus one: with a
    // MAX_PATH of 260 and a 10-character directory, at most 249 characters are added.
    std::strncat(szPath, "\\winhlp32.exe", MAX_PATH - std::strlen(szPath) - 1);
    HMODULE hModule = LoadLibraryA(szPath);
    if (hModule) {
        HCURSOR hCursor = LoadCursorA(hModule, MAKEINTRESOURCEA(kHelpCursorId));
        // The loaded cursor belongs to the module, so a copy is kept that outlives FreeLibrary.
        if (hCursor) g_hLinkCursor = CopyIcon(hCursor);
        FreeLibrary(hModule);
    }
    // Linux has no help program with a hand cursor: the desktop's own
    // pointing hand stands in for it.
    if (!g_hLinkCursor) g_hLinkCursor = LoadCursorA(nullptr, IDC_HAND);
}

IMPLEMENT_DYNAMIC(CHyperLink, CStatic)

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_NCHITTEST()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(kFitDue, OnFitDue)
END_MESSAGE_MAP()

CHyperLink::CHyperLink()
    : m_bActive(FALSE),
      m_bHovering(FALSE),
      m_bVisited(FALSE),
      m_dwStyle(LinkUnderline | LinkFitToText | LinkFocusOnClick),
      m_bFitPutOff(FALSE)
{
}

CHyperLink::~CHyperLink()
{
    m_tooltip.DestroyWindow();
    m_font.DeleteObject();
}

void CHyperLink::PreSubclassWindow()
{
    if (m_strUrl.IsEmpty()) GetWindowText(m_strUrl);
    CString strText;
    GetWindowText(strText);
    if (strText.IsEmpty()) SetWindowText(m_strUrl);

    auto hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    if (hFont) {
        LOGFONTA lf;
        ::GetObjectA(hFont, sizeof(lf), &lf);
        lf.lfUnderline = (m_dwStyle & LinkUnderline) ? 1 : 0;
        if (m_font.CreateFontIndirect(&lf)) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), TRUE);
        // Measuring may be the first use of a font of the whole process
        // (the desktop's font set-up and Qt's font database, 6 to 9 ms and
        // 3 MB): a link on a window that is not yet shown is fitted when the
        // window is shown where the link can be seen, or else before the
        // first input; the board's link lies outside the board's shape.
        m_bFitPutOff = (m_dwStyle & LinkFitToText) && AfxPutOffUntilInput(m_hWnd, kFitDue);
        if (!m_bFitPutOff) FitToText();
    } else {
        m_dwStyle &= ~LinkFitToText;
    }

    if (!(m_dwStyle & LinkSkipCursorLoad)) LoadLinkCursor();

    CRect rect;
    GetClientRect(rect);
    m_tooltip.Create(this, 0);
    m_tooltip.AddTool(this, m_strUrl, rect, 1);
    // Assistive tools see a link with its address.
    SetHwndProp(m_hWnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_ROLE, ROLE_SYSTEM_LINK);
    SetHwndPropStr(m_hWnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_VALUE, m_strUrl);

    CStatic::PreSubclassWindow();
}

// The tooltip learns of mouse movement only through the messages relayed here.
BOOL CHyperLink::PreTranslateMessage(MSG* pMsg)
{
    ::SendMessageA(m_tooltip.m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
    return CStatic::PreTranslateMessage(pMsg);
}

LRESULT CHyperLink::OnFitDue(WPARAM wParam, LPARAM)
{
    if (wParam == AFX_BEFORE_SHOWN && !CanBeSeen()) return FALSE;
    FinishFit();
    return TRUE;
}

// Whether some of the link lies inside its parent's window region (a window
// without a region shows all of itself, one with an empty region nothing).
BOOL CHyperLink::CanBeSeen()
{
    CWnd* pParent = GetParent();
    if (!pParent) return TRUE;
    CRgn shape;
    if (!shape.CreateRectRgn(0, 0, 0, 0)) return TRUE;
    const int nKind = ::GetWindowRgn(pParent->m_hWnd, static_cast<HRGN>(shape.m_hObject));
    if (nKind == ERROR) return TRUE;
    if (nKind == NULLREGION) return FALSE;
    CRect rcWnd;
    GetWindowRect(rcWnd);
    CRect rcParent;
    pParent->GetWindowRect(rcParent);
    rcWnd.OffsetRect(-rcParent.left, -rcParent.top);
    return shape.RectInRegion(rcWnd);
}

// The fit that attaching put off, with the tooltip's rectangle that
// attaching would then have given it.
void CHyperLink::FinishFit()
{
    if (!m_bFitPutOff) return;
    m_bFitPutOff = FALSE;
    FitToText();
    FitToolToClient();
}

void CHyperLink::FitToolToClient()
{
    CRect rect;
    GetClientRect(rect);
    m_tooltip.SetToolRect(this, 1, rect);
}

void CHyperLink::FitToText()
{
    if (!(m_dwStyle & LinkFitToText)) return;

    CRect rcWnd;
    GetWindowRect(rcWnd);
    // MoveWindow expects parent coordinates for a child window, while GetWindowRect gives screen
    // coordinates.
    if (CWnd* pParent = GetParent()) pParent->ScreenToClient(rcWnd);
    CRect rcClient;
    GetClientRect(rcClient);
    const int nBorderX = rcWnd.Width() - rcClient.Width();
    const int nBorderY = rcWnd.Height() - rcClient.Height();

    CString strText;
    GetWindowText(strText);
    CDC* pDC = GetDC();
    CFont* pOldFont = pDC->SelectObject(&m_font);
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(pDC->GetSafeHdc(), strText, strText.GetLength(), &size);
    pDC->SelectObject(pOldFont);
    ReleaseDC(pDC);

    const DWORD dwStyle = GetStyle();
    // Trims top and bottom equally to keep the text where it was: a height of 20 with text 14 high
    // loses 3 on each side. The horizontal cases below likewise keep the edge or centre the text
    // is aligned to.
    if (dwStyle & SS_CENTERIMAGE) rcWnd.InflateRect(0, -((rcWnd.Height() - size.cy) / 2));
    else rcWnd.bottom = rcWnd.top + size.cy;

    if (dwStyle & SS_CENTER) rcWnd.InflateRect(-((rcWnd.Width() - size.cx) / 2), 0);
    else if (dwStyle & SS_RIGHT) rcWnd.left = rcWnd.right - size.cx;
    else rcWnd.right = rcWnd.left + size.cx;

    MoveWindow(rcWnd.left, rcWnd.top, rcWnd.Width() + nBorderX, rcWnd.Height() + nBorderY, TRUE);
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT)
{
    // Hovering outranks active, and active outranks visited. The constructor's default style lacks
    // LinkHoverColor, so with it hovering does not change the colour.
    if (m_bHovering && (m_dwStyle & LinkHoverColor)) pDC->SetTextColor(g_crHoverColour);
    else if (!(m_dwStyle & LinkNoActiveColor) && m_bActive) pDC->SetTextColor(g_crActiveColour);
    else pDC->SetTextColor(m_bVisited ? g_crVisitedColour : g_crLinkColour);
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CHyperLink::OnMouseMove(UINT, CPoint point)
{
    if (!m_bHovering) {
        m_bHovering = TRUE;
        Invalidate();
        // With the capture held, moves outside the control still arrive here, and the first of
        // them ends the hover.
        SetCapture();
        return;
    }
    CRect rect;
    GetClientRect(rect);
    if (!rect.PtInRect(point)) {
        m_bHovering = FALSE;
        ::ReleaseCapture();
        Invalidate();
    }
}

void CHyperLink::OnLButtonDown(UINT, CPoint)
{
    if (m_dwStyle & LinkFocusOnClick) SetFocus();
    if (m_dwStyle & LinkFollowOnPress) FollowLink();
    m_bActive = TRUE;
}

void CHyperLink::OnLButtonUp(UINT, CPoint)
{
    // With LinkFollowOnPress the press has already opened the target, so the release must not open
    // it again.
    if (m_bActive && !(m_dwStyle & LinkFollowOnPress)) FollowLink();
}

void CHyperLink::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_SPACE) FollowLink();
    else CStatic::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CHyperLink::OnSetFocus(CWnd*)
{
    m_bActive = TRUE;
    Invalidate();
}

void CHyperLink::OnKillFocus(CWnd*)
{
    m_bHovering = FALSE;
    m_bActive = FALSE;
    Invalidate();
}

LRESULT CHyperLink::OnNcHitTest(CPoint)
{
    // A plain static control reports itself as transparent to the mouse, and its clicks would go
    // to the parent.
    return HTCLIENT;
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!g_hLinkCursor) return FALSE;
    ::SetCursor(g_hLinkCursor);
    return TRUE;
}

void CHyperLink::SetUrl(CString strUrl)
{
    m_strUrl = strUrl;
    if (::IsWindow(GetSafeHwnd())) {
        // A fit put off is this one: both measure the window's text.
        const BOOL bPutOff = m_bFitPutOff;
        m_bFitPutOff = FALSE;
        ShowWindow(SW_HIDE);
        FitToText();
        if (bPutOff) FitToolToClient();
        m_tooltip.UpdateTipText(strUrl, this, 1);
        SetHwndPropStr(m_hWnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_VALUE, m_strUrl);
        ShowWindow(SW_SHOW);
    }
}

void CHyperLink::FollowLink()
{
    const int nResult = OpenUrl(m_strUrl, SW_SHOW);
    if (nResult <= 32) {
        MessageBeep(MB_ICONWARNING);
        ReportUrlError(nResult);
        return;
    }
    m_bVisited = TRUE;
    Invalidate();
}
