// The built-in controls. Push buttons, check boxes, radio buttons, group
// boxes, edits and the trackbar are Qt widgets whose signals become the
// Windows notifications; statics and owner-drawn buttons draw with GDI on
// their window surface, as the system's own controls do. Every control asks
// its parent for its colours with WM_CTLCOLOR* before it paints.
//
// This file holds what the controls share (Control.h); each control class
// has a file of its own, which adds the class to the table of built-in
// classes.
#include "platform/controls/Control.h"

#include <cstring>

#include "platform/user/Dialogs.h"

namespace platform::controls {

QString Utf8(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

DWORD TypeOf(HWND hwnd, DWORD mask)
{
    return hwnd->style & mask;
}

void Notify(HWND hwnd, WORD code)
{
    if (!IsLiveWindow(hwnd)) return;
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(hwnd->id), code),
                     reinterpret_cast<LPARAM>(hwnd));
}

size_t Utf8Fit(const QByteArray& text, size_t bytes)
{
    if (static_cast<size_t>(text.size()) <= bytes) return static_cast<size_t>(text.size());
    size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[static_cast<qsizetype>(n)]) & 0xC0) == 0x80) --n;
    return n;
}

QString CutToBytes(const QString& text, size_t bytes)
{
    const QByteArray utf8 = text.toUtf8();
    return QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(Utf8Fit(utf8, bytes)));
}

LRESULT CopyText(const QByteArray& utf8, WPARAM size, LPARAM buffer)
{
    auto* out = reinterpret_cast<LPSTR>(buffer);
    if (!out || size == 0) return 0;
    const size_t n = Utf8Fit(utf8, static_cast<size_t>(size) - 1);
    std::memcpy(out, utf8.constData(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

ControlLink* LinkOf(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? dynamic_cast<ControlLink*>(hwnd->widget.data()) : nullptr;
}

bool DialogKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!HandleDialogKey(hwnd, msg, wParam, lParam)) return false;
    // A key typed with Alt never reaches the widget anyway.
    if (ControlLink* link = LinkOf(hwnd); link && msg != WM_SYSCHAR) link->swallowKey = true;
    return true;
}

HBRUSH AskBrush(HWND hwnd, UINT msg, HDC dc)
{
    HWND parent = GetParent(hwnd);
    auto brush = reinterpret_cast<HBRUSH>(
        parent ? SendMessageA(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)) : 0);
    if (!brush) {
        if (!parent) DefWindowProcA(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
        brush = GetSysColorBrush(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
    }
    return brush;
}

Colors AskColors(HWND hwnd, UINT msg)
{
    Colors colors;
    HDC dc = CreateCompatibleDC(nullptr);
    if (hwnd->font) SelectObject(dc, hwnd->font);
    SetTextColor(dc, GetSysColor(msg == WM_CTLCOLORBTN ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
    colors.brush = AskBrush(hwnd, msg, dc);
    colors.text = GetTextColor(dc);
    colors.bk = GetBkColor(dc);
    colors.bkMode = GetBkMode(dc);
    DeleteDC(dc);
    if (!BrushOf(colors.brush, &colors.qbrush)) colors.qbrush = QBrush(Qt::NoBrush);
    return colors;
}

void FillWithBrush(QWidget* widget, const QBrush& brush)
{
    if (brush.style() == Qt::NoBrush) return;
    QPainter painter(widget);
    painter.setBrushOrigin(0, 0);  // a pattern starts at the control's corner
    painter.fillRect(widget->rect(), brush);
}

void HideUnlessVisible(HWND hwnd, LPARAM createStruct)
{
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(createStruct);
    if (cs && !(static_cast<DWORD>(cs->style) & WS_VISIBLE) && hwnd->widget) hwnd->widget->hide();
}

void FocusPolicyFor(QWidget* widget, DWORD style)
{
    widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
}

LRESULT StoreAndRepaint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_SETTEXT || lParam) InvalidateRect(hwnd, nullptr, TRUE);
    return r;
}

void TakePendingFont(HWND hwnd)
{
    ControlLink* link = LinkOf(hwnd);
    if (!link || !link->fontPending) return;
    link->fontPending = false;
    hwnd->widget->setFont(FontOf(hwnd->font));
}

LRESULT StoreFontOnWidget(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
    if (ControlLink* link = LinkOf(hwnd)) {
        link->fontPending = true;
        if (hwnd->widget->isVisible() && !HiddenByWindowRegion(hwnd)) TakePendingFont(hwnd);
    } else if (hwnd->widget) {
        hwnd->widget->setFont(FontOf(hwnd->font));
    }
    return r;
}

WindowClass ControlClass(const char* name, UINT style, WNDPROC proc, WidgetFactory factory, bool native)
{
    WindowClass cls;
    cls.name = name;
    cls.style = style;
    cls.proc = proc;
    cls.factory = std::move(factory);
    cls.nativeInput = native;
    return cls;
}

}  // namespace platform::controls

namespace platform {

void RegisterControlClasses()
{
    RegisterBuiltinClasses();
}

}  // namespace platform
