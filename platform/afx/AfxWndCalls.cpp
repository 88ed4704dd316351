// The framework's windows: the wrappers of the window calls, and the paint
// scope.
#include "platform/afx/AfxWnd.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <string>

#include "platform/afx/AfxApp.h"
#include "platform/internal/FrameCentre.h"
#include "platform/user/Dialogs.h"
#include "platform/user/MessageBox.h"

// ---------------------------------------------------------------- wrappers

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
// A null region goes on as a null handle, which in Win32 stands for the whole client area.
void CWnd::InvalidateRgn(CRgn* rgn, BOOL erase) { ::InvalidateRgn(m_hWnd, rgn ? static_cast<HRGN>(*rgn) : nullptr, erase); }
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }

// A null insertAfter becomes a null handle, the same value as HWND_TOP, so a caller who wants the
// stacking order kept must pass SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, width, height, repaint); }

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// Works in screen coordinates until the final call: choose the area to centre over, work out the
// corner, then clamp a top-level window to the work area or convert a child's corner to its
// parent's client coordinates.
void CWnd::CenterWindow(CWnd* alternateOwner)
{
    // Over the owner when it is shown and not minimised, otherwise over the
    // screen's work area.
    RECT self;
    ::GetWindowRect(m_hWnd, &self);
    // An alternate owner takes precedence over the real one, but the next line overrides both for
    // a child, which is centred in its parent.
    HWND center = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (GetStyle() & WS_CHILD) center = ::GetParent(m_hWnd);
    RECT area{};
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 area stands in, so the arithmetic below still has a
    // usable rectangle.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // RECT edges are exclusive while QRect::right() is left + width - 1, hence the sums: a screen
    // from 0 with width 1920 gives a right edge of 1920, not 1919.
    RECT work{available.left(), available.top(), available.left() + available.width(), available.top() + available.height()};
    if (center && ::IsWindowVisible(center) && !::IsIconic(center)) {
        ::GetWindowRect(center, &area);
    } else {
        area = work;
    }
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    // With an area from 100 to 900 and a window 300 wide, the left edge is 500 - 150 = 350.
    int left = (area.left + area.right) / 2 - width / 2;
    int top = (area.top + area.bottom) / 2 - height / 2;
    // Kept from before the clamping, so that the shift it causes can be worked out at the end.
    const POINT unclamped{left, top};
    if (!(GetStyle() & WS_CHILD)) {
        // The far edge is clamped first and the near edge last, so a window larger than the work
        // area keeps its top left corner visible. In a work area from 0 to 1024, a width of 1200
        // gives -88, then -176, and finally 0.
        if (left + width > work.right) left = work.right - width;
        if (left < work.left) left = work.left;
        if (top + height > work.bottom) top = work.bottom - height;
        if (top < work.top) top = work.top;
    } else {
        // SetWindowPos takes a child's position relative to its parent's client area, so the
        // screen position is converted first.
        POINT p{left, top};
        ::ScreenToClient(center, &p);
        left = p.x;
        top = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Before its first show a window has no frame yet: its frame is centred
    // once the window manager has given it one. On a scaled screen the
    // middle may lie between two of Qt's pixels, so the area itself is
    // handed on, moved as far as the work area moved the window.
    if (!(GetStyle() & WS_CHILD) && !::IsWindowVisible(m_hWnd)) {
        // An area from 900 to 1300 and a window 400 wide give left = 900. A work area ending at
        // 1024 pulls it to 624, so dx is -276 and the area handed on runs from 624 to 1024.
        const int dx = left - unclamped.x, dy = top - unclamped.y;
        platform::CentreFrameWhenKnown(m_hWnd, RECT{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy});
    }
}

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }

// A RECT is laid out as two POINTs, so both corners are mapped in one call with a count of 2; the
// null handle stands for the screen.
void CWnd::ScreenToClient(LPRECT rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(GetAncestorTopLevel(m_hWnd)); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
void CWnd::SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
int CWnd::GetWindowText(LPSTR buffer, int size) const { return ::GetWindowTextA(m_hWnd, buffer, size); }

void CWnd::GetWindowText(CString& text) const
{
    // The length leaves out the terminating zero, so the buffer and the size passed on are one
    // larger. The resize then cuts the string to the characters really copied, and max keeps a
    // negative result from turning into a huge size_t.
    const int length = ::GetWindowTextLengthA(m_hWnd);
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    const int n = ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(std::max(0, n)));
    text = CString(buffer);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }

namespace {
// Changes the bits of a style word; with flags the frame follows the change.
BOOL ModifyStyleWord(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, index));
    // Bits are removed before others are added, so a bit named in both ends up set. For example
    // 0110 with remove 0010 and add 1000 becomes 1100.
    const DWORD changed = (style & ~remove) | add;
    // FALSE means that nothing changed; the window is then left alone even when flags were given.
    if (changed == style) return FALSE;
    SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(changed));
    // Position, size, order and activation are held fixed, so only what the caller's flags ask
    // for, such as SWP_FRAMECHANGED, takes effect.
    if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return ModifyStyleWord(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return ModifyStyleWord(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

int CWnd::SetWindowRgn(HRGN rgn, BOOL redraw) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }

// The result is the answer to WM_SETICON, which is the icon used before, or null if there was
// none.
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(font->m_hObject) : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
// Each DC from GetDC or GetWindowDC must come back through here on the same window; a null wrapper
// releases nothing and gives 0.
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    return MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
// SWP_NOACTIVATE is left out, so raising the window may also activate it.
void CWnd::BringWindowToTop() { ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }

int CWnd::GetDlgItemText(int id, CString& text) const
{
    CWnd* item = GetDlgItem(id);
    if (!item) {
        // A missing control empties the text and gives 0, which the caller cannot tell from a
        // control whose text is empty.
        text.Empty();
        return 0;
    }
    item->GetWindowText(text);
    return text.GetLength();
}

// ---------------------------------------------------------------- paint scope

CPaintDC::CPaintDC(CWnd* wnd) : m_ps{}, m_hWnd(wnd ? wnd->m_hWnd : nullptr)
{
    // Opens the paint cycle that the destructor closes, so the object should live only while
    // WM_PAINT is handled.
    Attach(BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // The handle is let go before EndPaint gives the DC back, so the wrapper no longer owns it
    // when its base is destroyed.
    Detach();
    EndPaint(m_hWnd, &m_ps);
}
