/*
 * Turns calls on the button, static, edit, slider and tool tip classes into window messages, so
 * the state (check, range, selection, tools) is read from and written to the control's window and
 * nothing is cached in the methods here. Create has to come first, since the other calls need that
 * window; it registers the control classes and then goes through CreateEx. In the opposite
 * direction, OnChildNotify receives an owner-drawn button's paint request and hands it to
 * DrawItem. Tool tip calls first build a TOOLINFOA that identifies the tool, then send it.
 */
#include "platform/afx/AfxControls.h"

namespace {

// CreateEx takes a child's id in its menu parameter. Widening to UINT_PTR first gives the integer
// pointer size before it becomes a handle.
HMENU IdAsMenu(UINT id)
{
    return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
}

// WS_CHILD is added here, so callers may leave it out. CreateEx wants a size, not the far corner:
// a rect of 10, 20, 110, 45 becomes position 10, 20 with width 100 and height 25.
BOOL CreateControl(CWnd& wnd, LPCSTR className, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Has to precede CreateEx, which looks the class up by name.
    platform::RegisterControlClasses();
    return wnd.CreateEx(0, className, text, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, IdAsMenu(id));
}

}  // namespace

// ---------------------------------------------------------------- CButton

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(*this, WC_BUTTONA, caption, style, rect, parent, id);
}

UINT CButton::GetState() const
{
    return static_cast<UINT>(SendMessage(BM_GETSTATE));
}

void CButton::SetState(BOOL highlight)
{
    SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight));
}

int CButton::GetCheck() const
{
    return static_cast<int>(SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int check)
{
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}

// Reads the window style instead of sending a message; the mask drops the WS_ bits and keeps the
// button's own low byte, so 0x5001000B gives 0x0B.
UINT CButton::GetButtonStyle() const
{
    return static_cast<UINT>(GetStyle() & 0xFF);
}

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    SendMessage(BM_SETSTYLE, style, redraw);
}

// Paints nothing, yet OnChildNotify still reports the request as handled, so an owner-drawn button
// needs its own DrawItem to be visible.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// For WM_DRAWITEM, lParam carries the address of the DRAWITEMSTRUCT. The return value says the
// message was handled, while *result is the answer to it; result may be null.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (result) *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- CStatic

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(*this, WC_STATICA, text, style, rect, parent, id);
}

// Neither the new bitmap nor the handle that comes back is freed here, so their lifetime remains
// the caller's concern.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const
{
    return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}

HICON CStatic::SetIcon(HICON icon)
{
    // STM_SETICON takes the handle in wParam, unlike STM_SETIMAGE, which has the image type there.
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
}

HICON CStatic::GetIcon() const
{
    return reinterpret_cast<HICON>(SendMessage(STM_GETICON));
}

// ---------------------------------------------------------------- CEdit

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(*this, WC_EDITA, "", style, rect, parent, id);
}

void CEdit::SetLimitText(UINT max)
{
    SendMessage(EM_LIMITTEXT, max);
}

// Same message as SetLimitText, but from a signed int: -1 turns into the largest WPARAM.
void CEdit::LimitText(int max)
{
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max));
}

UINT CEdit::GetLimitText() const
{
    return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT));
}

// The last argument has no effect. An end of -1 keeps its sign in lParam, so 0, -1 selects the
// whole text.
void CEdit::SetSel(int start, int end, BOOL)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
}

void CEdit::GetSel(int& start, int& end) const
{
    DWORD from = 0;
    DWORD to = 0;
    // The positions come back through the two pointers because the packed return value has only 16
    // bits for each, too few beyond 65535.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    start = static_cast<int>(from);
    end = static_cast<int>(to);
}

// ---------------------------------------------------------------- CSliderCtrl

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(*this, TRACKBAR_CLASSA, "", style, rect, parent, id);
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw)
{
    // FALSE holds back the repaint until the maximum is set too, so the slider isn't drawn with
    // half the new range.
    SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw)
{
    SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minimum);
}

void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw)
{
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const
{
    minimum = GetRangeMin();
    maximum = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const
{
    return static_cast<int>(SendMessage(TBM_GETRANGEMIN));
}

int CSliderCtrl::GetRangeMax() const
{
    return static_cast<int>(SendMessage(TBM_GETRANGEMAX));
}

void CSliderCtrl::SetPos(int position)
{
    SendMessage(TBM_SETPOS, TRUE, position);
}

int CSliderCtrl::GetPos() const
{
    return static_cast<int>(SendMessage(TBM_GETPOS));
}

void CSliderCtrl::SetTicFreq(int frequency)
{
    SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency));
}

// ---------------------------------------------------------------- CToolTipCtrl

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    platform::RegisterControlClasses();
    // Doesn't use CreateControl, which would add WS_CHILD: a tip is a popup that must reach
    // outside its parent. It starts with no size.
    return CreateEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, 0, 0, 0, 0, parent ? parent->m_hWnd : nullptr,
                    nullptr);
}

// The window and id together identify a tool, so later calls must pass the same pair as AddTool.
// Id 0 makes the whole window the tool: for a button in a dialog, hwnd is the dialog and uId the
// button's handle. With id 7, hwnd is the window itself, uId is 7 and no flag is set.
void CToolTipCtrl::FillInToolInfo(TOOLINFOA& info, CWnd* wnd, UINT_PTR id)
{
    // Clearing everything leaves the text null and the rect empty for callers that don't fill them
    // in.
    info = TOOLINFOA{};
    info.cbSize = sizeof(info);
    HWND hwnd = wnd ? wnd->m_hWnd : nullptr;
    if (id == 0) {
        info.hwnd = ::GetParent(hwnd);
        info.uFlags = TTF_IDISHWND;
        info.uId = reinterpret_cast<UINT_PTR>(hwnd);
    } else {
        info.hwnd = hwnd;
        info.uId = id;
    }
}

void CToolTipCtrl::Activate(BOOL activate)
{
    SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(activate));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect, UINT_PTR id)
{
    TOOLINFOA info;
    FillInToolInfo(info, wnd, id);
    if (rect) info.rect = *rect;
    info.lpszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id)
{
    TOOLINFOA info;
    FillInToolInfo(info, wnd, id);
    SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id)
{
    TOOLINFOA info;
    FillInToolInfo(info, wnd, id);
    info.lpszText = const_cast<LPSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect)
{
    TOOLINFOA info;
    FillInToolInfo(info, wnd, id);
    // A null rect sends an all-zero rectangle; it does not mean keeping the old one.
    if (rect) info.rect = *rect;
    SendMessage(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&info));
}

// Tools are added without TTF_SUBCLASS, so the tip learns of the mouse over them from the messages
// passed in here.
void CToolTipCtrl::RelayEvent(MSG* msg)
{
    SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
}

int CToolTipCtrl::SetMaxTipWidth(int width)
{
    return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width));
}

void CToolTipCtrl::SetDelayTime(UINT delay)
{
    // TTDT_AUTOMATIC lets the control derive its separate delays from this one value; the overload
    // below sets just the delay named by which.
    SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delay));
}

void CToolTipCtrl::SetDelayTime(DWORD which, int delay)
{
    SendMessage(TTM_SETDELAYTIME, which, delay);
}

int CToolTipCtrl::GetToolCount() const
{
    return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT));
}
