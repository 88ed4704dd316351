// Input: the Qt input of every window's widget becomes the messages (mouse,
// keys and characters, hit tests and WM_SETCURSOR, focus and activation),
// which pass the framework's filter before they reach the window procedure;
// the focus, the capture, the active window and the keyboard's state.
#include "platform/user/User.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <vector>

#include "platform/user/WindowManager.h"

namespace platform::user {

// Three handles shared by the event filter and the focus, capture and activation calls below. Qt
// events enter at eventFilter, which finds the window behind the widget and hands mouse and key
// events to Mouse and Key; these pick a target window and build a message for DeliverQueued, while
// focus, close, hit-test and cursor messages go straight through Dispatch. A handle can outlive
// its window, so readers test it with IsLiveWindow before following it. Any dispatched message may
// run code that changes these handles or destroys windows, hence the repeated checks after each
// one.
HWND g_focus = nullptr;
HWND g_capture = nullptr;
HWND g_active = nullptr;

POINT ScreenPoint(const QPointF& global)
{
    return POINT{static_cast<LONG>(std::lround(global.x())), static_cast<LONG>(std::lround(global.y()))};
}

InputBridge& TheBridge()
{
    // Created on first use and not deleted, so no destructor runs while the program's other
    // statics are being torn down.
    static InputBridge* bridge = new InputBridge;
    return *bridge;
}

}  // namespace platform::user

namespace platform {
namespace {

using namespace user;

// Each coordinate keeps its low 16 bits, so a negative one survives if the receiver reads the word
// as signed: (-5, 10) packs to 0x000AFFFB. Values outside -32768 to 32767 wrap.
LPARAM PackPoint(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Qt's button set describes the state after the event, so a left release carries no MK_LBUTTON
// unless another event says otherwise.
WPARAM KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// A key as Windows names it: its virtual key, and whether it counts as an
// extended key (the navigation keys of their own block, not those of the
// number pad with Num Lock off, and the number pad's Enter).
struct VirtualKeyCode {
    int vk = 0;
    bool extended = false;
};

VirtualKeyCode VirtualKey(const QKeyEvent* event)
{
    const int key = event->key();
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return {'A' + (key - Qt::Key_A), false};
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return {(keypad ? VK_NUMPAD0 : '0') + (key - Qt::Key_0), false};
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return {VK_F1 + (key - Qt::Key_F1), false};
    switch (key) {
    case Qt::Key_Escape: return {VK_ESCAPE, false};
    case Qt::Key_Return: return {VK_RETURN, false};
    case Qt::Key_Enter: return {VK_RETURN, true};
    case Qt::Key_Space: return {VK_SPACE, false};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {VK_TAB, false};
    case Qt::Key_Backspace: return {VK_BACK, false};
    case Qt::Key_Delete: return {VK_DELETE, !keypad};
    case Qt::Key_Insert: return {VK_INSERT, !keypad};
    case Qt::Key_Left: return {VK_LEFT, !keypad};
    case Qt::Key_Right: return {VK_RIGHT, !keypad};
    case Qt::Key_Up: return {VK_UP, !keypad};
    case Qt::Key_Down: return {VK_DOWN, !keypad};
    case Qt::Key_Home: return {VK_HOME, !keypad};
    case Qt::Key_End: return {VK_END, !keypad};
    case Qt::Key_PageUp: return {VK_PRIOR, !keypad};
    case Qt::Key_PageDown: return {VK_NEXT, !keypad};
    case Qt::Key_Menu: return {VK_APPS, true};
    case Qt::Key_Shift: return {VK_SHIFT, false};
    case Qt::Key_Control: return {VK_CONTROL, false};
    case Qt::Key_Alt: return {VK_MENU, false};
    default: return {};
    }
}

// Alt (without Ctrl, which makes AltGr on many keyboards) turns a key into a
// system key, as F10 is one alone.
bool AltHeld(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier);
}

// The enabled window that a modal loop runs above a disabled window, or null.
HWND EnabledOwnedWindow(HWND top)
{
    const std::vector<HWND> windows = AllWindows();
    // Searched from the back, so with several candidates the last one listed wins. The whole owner
    // chain is followed: a dialog owned by a dialog owned by top is found as well.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        HWND w = *it;
        if (w->parent || w->disabled || w->destroying || !IsVisibleWindow(w)) continue;
        for (HWND o = w->owner; o; o = o->owner)
            if (o == top) return w;
    }
    return nullptr;
}

// Activating a disabled window (a click on it, say) activates the window
// that keeps it disabled instead, so that the keyboard stays with the modal
// window.
void ActivateTopLevel(HWND top)
{
    if (top && top->disabled) {
        if (HWND modal = EnabledOwnedWindow(top)) {
            if (modal->widget) modal->widget->activateWindow();
            // Recorded at once, without waiting for Qt to report the activation. If no enabled
            // window is found above a disabled one, the code falls through and records the
            // disabled window itself.
            g_active = modal;
            return;
        }
    }
    g_active = top;
}

}  // namespace

namespace user {

// Turns one Qt mouse event into one client or non-client message. Returning true keeps the event
// from the widget; false lets Qt carry on with it.
bool InputBridge::Mouse(HWND hwnd, QWidget* widget, QMouseEvent* event)
{
    // A click that a child control ignored comes back to its ancestors: it
    // was translated once already, for the child.
    if (!IsLiveWindow(g_capture) && !QWidget::mouseGrabber()) {
        // Looked up in the window that got the event, inside its shape,
        // without asking the X server (QApplication::widgetAt does, twice
        // or more per event).
        QWidget* top = widget->window();
        const QPoint inTop = top->mapFromGlobal(event->globalPosition().toPoint());
        const QRegion shape = top->mask();
        QWidget* at = nullptr;
        if (top->rect().contains(inTop) && (shape.isEmpty() || shape.contains(inTop))) {
            at = top->childAt(inTop);
            if (!at) at = top;
        }
        HWND under = WindowOfWidget(at);
        if (under && under != hwnd && IsLiveWindow(under)) {
            // Only an ancestor of the window under the pointer steps aside here; for an unrelated
            // window the event is still translated.
            for (HWND w = under->parent; w; w = w->parent)
                if (w == hwnd) return false;
        }
    }
    // A capture left on a window that has since been disabled must not swallow
    // the input of the modal window above it.
    if (IsLiveWindow(g_capture) && InputBlocked(g_capture)) ReleaseCapture();
    HWND target = g_capture && IsLiveWindow(g_capture) ? g_capture : hwnd;
    QWidget* targetWidget = target->widget ? target->widget.data() : widget;
    // Mapped from the global position because the capture window may not be the widget that got
    // the event. With the capture window's origin at (100, 100) and the pointer at (90, 120), the
    // local point is (-10, 20).
    const QPoint local = targetWidget->mapFromGlobal(event->globalPosition().toPoint());
    const POINT screen = ScreenPoint(event->globalPosition());
    const WPARAM flags = KeyFlags(event->buttons(), event->modifiers());
    // Windows of a nativeInput class keep Qt's own handling: whatever their message handling
    // leaves unhandled goes on to the widget.
    const bool native = target->cls && target->cls->nativeInput;

    UINT clientMsg = 0;
    UINT ncMsg = 0;
    switch (event->type()) {
    case QEvent::MouseMove:
        clientMsg = WM_MOUSEMOVE;
        ncMsg = WM_NCMOUSEMOVE;
        break;
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) {
            clientMsg = WM_LBUTTONDOWN;
            ncMsg = WM_NCLBUTTONDOWN;
        } else if (event->button() == Qt::RightButton) {
            clientMsg = WM_RBUTTONDOWN;
            ncMsg = WM_NCRBUTTONDOWN;
        } else if (event->button() == Qt::MiddleButton) {
            clientMsg = WM_MBUTTONDOWN;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton) {
            // Without CS_DBLCLKS the second press of a double click arrives as another
            // WM_LBUTTONDOWN, so quick clicks are not lost.
            const bool dbl = target->cls && (target->cls->style & CS_DBLCLKS);
            clientMsg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
            ncMsg = WM_NCLBUTTONDOWN;
        } else if (event->button() == Qt::RightButton) {
            clientMsg = WM_RBUTTONDOWN;
            ncMsg = WM_NCRBUTTONDOWN;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton) {
            clientMsg = WM_LBUTTONUP;
            ncMsg = WM_NCLBUTTONUP;
        } else if (event->button() == Qt::RightButton) {
            clientMsg = WM_RBUTTONUP;
            ncMsg = WM_NCRBUTTONUP;
        } else if (event->button() == Qt::MiddleButton) {
            clientMsg = WM_MBUTTONUP;
        }
        break;
    default:
        return false;
    }
    // Buttons without a message, such as the side buttons, are left to Qt.
    if (clientMsg == 0) return false;
    // Input for a disabled window is swallowed, not passed on, so the widget cannot react to it
    // either.
    if (InputBlocked(target)) return true;

    LRESULT hit = HTCLIENT;
    // A capturing window is not hit-tested and gets no WM_SETCURSOR. Its hit stays HTCLIENT, so it
    // receives client messages even with the pointer outside it.
    if (target != g_capture) {
        hit = Dispatch(target, WM_NCHITTEST, 0, PackPoint(screen.x, screen.y));
        // The window procedure may have destroyed the target during the call; the event then ends
        // here, before the handle is used again.
        if (!IsLiveWindow(target)) return true;
        if (clientMsg != WM_LBUTTONUP && clientMsg != WM_RBUTTONUP && clientMsg != WM_MBUTTONUP) {
            g_cursorWindow = target;
            Dispatch(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(hit)), static_cast<WORD>(clientMsg)));
            if (!IsLiveWindow(target)) return true;
        }
    }

    MSG msg{};
    msg.hwnd = target;
    msg.time = Now();
    msg.pt = screen;
    // Client messages carry the button flags and client coordinates; non-client ones carry the hit
    // code and screen coordinates. Middle-button events have no non-client message and use the
    // client form wherever they hit.
    if (hit == HTCLIENT || ncMsg == 0) {
        msg.message = clientMsg;
        msg.wParam = flags;
        msg.lParam = PackPoint(local.x(), local.y());
    } else {
        msg.message = ncMsg;
        msg.wParam = static_cast<WPARAM>(hit);
        msg.lParam = PackPoint(screen.x, screen.y);
    }
    const bool handled = DeliverQueued(msg);
    if (handled) return true;
    return !native;
}

bool InputBridge::Key(HWND hwnd, QKeyEvent* event, bool down)
{
    // A key that a native control ignored comes back to its ancestors: it
    // was translated once already, at the focused widget.
    QWidget* focusWidget = QApplication::focusWidget();
    if (focusWidget && WindowOfWidget(focusWidget) != hwnd && IsLiveWindow(WindowOfWidget(focusWidget))) return false;
    const VirtualKeyCode code = VirtualKey(event);
    const int vk = code.vk;
    // Keys go to the focus only while it lies in the window that Qt gave the
    // key to: a focus left behind in a disabled owner gets nothing.
    HWND target = hwnd;
    if (IsLiveWindow(g_focus) && !InputBlocked(g_focus) && TopLevelOf(g_focus) == TopLevelOf(hwnd)) target = g_focus;
    const bool native = target->cls && target->cls->nativeInput;
    if (InputBlocked(target)) return true;
    if (vk == 0) return !native;
    // Windows repeats only the press of a held key; the releases that X
    // reports in between are not keys let go. Qt tells a repeat by the press
    // that follows the release at the same server time, which may not have
    // arrived yet when the release does: that press is a repeat all the same.
    bool repeat = event->isAutoRepeat();
    static int releasedKey = 0;
    static quint64 releasedAt = 0;
    if (down && !repeat && vk == releasedKey && event->timestamp() != 0 && event->timestamp() == releasedAt)
        repeat = true;
    if (!down && !repeat) {
        releasedKey = vk;
        releasedAt = event->timestamp();
    }
    if (!down && repeat) return !native;
    const bool alt = AltHeld(event);
    const bool system = alt || vk == VK_F10 || vk == VK_MENU;
    DWORD flags = 1;
    if (code.extended) flags |= static_cast<DWORD>(KF_EXTENDED) << 16;
    if (alt) flags |= static_cast<DWORD>(KF_ALTDOWN) << 16;
    if (!down || repeat) flags |= static_cast<DWORD>(KF_REPEAT) << 16;
    if (!down) flags |= static_cast<DWORD>(KF_UP) << 16;
    MSG msg{};
    msg.hwnd = target;
    msg.message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    msg.wParam = static_cast<WPARAM>(vk);
    msg.lParam = static_cast<LPARAM>(flags);
    msg.time = Now();
    msg.pt = ScreenPoint(QCursor::pos());
    if (DeliverQueued(msg)) return true;
    // The characters follow through the queue too, so that the dialog
    // manager sees them (mnemonics); a native control that nobody took them
    // from types them itself.
    if (down && !event->text().isEmpty() && event->text().at(0).isPrint() && IsLiveWindow(target)) {
        const QByteArray utf8 = event->text().toUtf8();
        bool taken = false;
        for (unsigned char c : utf8) {
            if (!IsLiveWindow(target)) break;
            MSG chr = msg;
            chr.message = system ? WM_SYSCHAR : WM_CHAR;
            chr.wParam = c;
            if (DeliverQueued(chr)) taken = true;
        }
        // A character typed with Alt is never text, as on Windows.
        if (taken || system) return true;
    }
    return !native;
}

bool InputBridge::eventFilter(QObject* object, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    auto found = WidgetMap().find(widget);
    if (found == WidgetMap().end()) return false;
    HWND hwnd = found->second;
    if (!IsLiveWindow(hwnd) || hwnd->destroying) return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return Mouse(hwnd, widget, static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
        return Key(hwnd, static_cast<QKeyEvent*>(event), true);
    case QEvent::KeyRelease:
        return Key(hwnd, static_cast<QKeyEvent*>(event), false);
    case QEvent::ShortcutOverride:
        // Alt with a letter is the dialog manager's mnemonic, not a Qt
        // shortcut of a button's text: it comes as a key press.
        if (AltHeld(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::FocusIn:
        // A disabled window cannot take the focus, even when Qt hands it over.
        if (g_focus != hwnd && !InputBlocked(hwnd)) {
            HWND previous = g_focus;
            g_focus = hwnd;
            if (previous && IsLiveWindow(previous)) Dispatch(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
            if (IsLiveWindow(hwnd)) Dispatch(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
        }
        return false;
    case QEvent::Close:
        if (widget->isWindow()) {
            event->ignore();
            Dispatch(hwnd, WM_CLOSE, 0, 0);
            return true;
        }
        return false;
    case QEvent::WindowActivate:
        ActivateTopLevel(TopLevelOf(hwnd));
        return false;
    default:
        return false;
    }
}

}  // namespace user

// A window is blocked when it or any parent is disabled, by the flag or by the style bit. Owners
// are not looked at, so a dialog stays usable while its owner is disabled. Null counts as not
// blocked.
bool InputBlocked(HWND hwnd)
{
    for (HWND w = hwnd; w; w = w->parent) {
        if (w->disabled || (w->style & WS_DISABLED)) return true;
    }
    return false;
}

}  // namespace platform

using namespace platform;
using namespace platform::user;

// ---------------------------------------------------------------- focus, capture, keyboard

HWND SetFocus(HWND hwnd)
{
    HWND previous = IsLiveWindow(g_focus) ? g_focus : nullptr;
    // Null is returned for a refused request too, so callers cannot tell it from there having been
    // no focus before.
    if (hwnd && !IsLiveWindow(hwnd)) return nullptr;
    // A window that is disabled, or lies in one, cannot take the focus: a
    // modal dialog keeps it whatever its disabled owner asks for.
    if (hwnd && InputBlocked(hwnd)) return nullptr;
    if (hwnd == previous) return previous;
    g_focus = hwnd;
    if (previous) Dispatch(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window, so it is checked again. A null
    // hwnd also ends here, with the focus cleared.
    if (hwnd && IsLiveWindow(hwnd)) {
        if (hwnd->widget) {
            // A widget that took no focus gets StrongFocus and keeps it afterwards; any other
            // policy is written back unchanged.
            hwnd->widget->setFocusPolicy(hwnd->widget->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus
                                                                                       : hwnd->widget->focusPolicy());
            hwnd->widget->setFocus(Qt::OtherFocusReason);
        }
        // Set again because handlers run since the first assignment may have moved the focus, and
        // WM_SETFOCUS must find this window in place.
        g_focus = hwnd;
        Dispatch(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus()
{
    return IsLiveWindow(g_focus) ? g_focus : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    HWND previous = IsLiveWindow(g_capture) ? g_capture : nullptr;
    if (!IsLiveWindow(hwnd) || !hwnd->widget) return previous;
    // Wayland grabs the pointer for popups alone; while a button is held
    // its events go on to the pressed window anyway, as Qt's do to the
    // pressed widget.
    const bool grab = !user::OnNativeWayland();
    if (grab && previous && previous != hwnd && previous->widget) previous->widget->releaseMouse();
    g_capture = hwnd;
    if (grab) hwnd->widget->grabMouse();
    if (previous && previous != hwnd) Dispatch(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = IsLiveWindow(g_capture) ? g_capture : nullptr;
    g_capture = nullptr;
    if (previous) {
        if (previous->widget && !user::OnNativeWayland()) previous->widget->releaseMouse();
        Dispatch(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture()
{
    return IsLiveWindow(g_capture) ? g_capture : nullptr;
}

// Qt's view comes first; the recorded g_active answers only when Qt has no active window or that
// window is not one of ours.
HWND GetActiveWindow()
{
    if (QWidget* active = QApplication::activeWindow()) {
        if (HWND hwnd = WindowOfWidget(active)) return TopLevelOf(hwnd);
    }
    return IsLiveWindow(g_active) ? g_active : nullptr;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND previous = GetActiveWindow();
    if (IsLiveWindow(hwnd) && hwnd->widget) {
        // Activation applies to top-level windows, so a child passed in stands for the one that
        // contains it.
        HWND top = TopLevelOf(hwnd);
        if (top->widget) top->widget->activateWindow();
        g_active = top;
    }
    return previous;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    if (hwnd->widget) hwnd->widget->window()->raise();
    SetActiveWindow(hwnd);
    return TRUE;
}

namespace {

SHORT KeyStateOf(int virtualKey, Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    bool down = false;
    switch (virtualKey) {
    case VK_SHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    case 0x01: down = buttons & Qt::LeftButton; break;
    case 0x02: down = buttons & Qt::RightButton; break;
    case 0x04: down = buttons & Qt::MiddleButton; break;
    default: break;
    }
    return down ? static_cast<SHORT>(0x8000) : 0;
}

}  // namespace

// As of the input being handled, as Windows keeps it with the queue: a key
// handled late still sees the Shift that was held with it.
SHORT GetKeyState(int virtualKey)
{
    return KeyStateOf(virtualKey, QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons());
}

SHORT GetAsyncKeyState(int virtualKey)
{
    return KeyStateOf(virtualKey, QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
}

