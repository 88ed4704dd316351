// Window position, size and shape, showing and hiding, the stacking of
// top-level windows, coordinates, and the move of a window by its caption.
#include "platform/user/User.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/internal/FrameCentre.h"
#include "platform/internal/GdiObjects.h"
#include "platform/user/WindowManager.h"

namespace platform {
namespace {

using namespace user;

// The window's own move, for a desktop without a window manager that moves
// windows: follows the pointer until the left button is released.
void ManualMoveLoop(HWND hwnd)
{
    // The pointer is followed for the widget's whole top-level window, so starting the move from a
    // child moves the window that contains it.
    QWidget* widget = hwnd->widget;
    if (!widget) return;
    QWidget* top = widget->window();
    // Each position is computed from these two fixed points, not from the previous step, so
    // rounding or skipped events cannot add up. With start (500,300) and origin (400,250), a
    // pointer at (520,310) puts the window at (420,260).
    const QPoint start = QCursor::pos();
    const QPoint origin = top->pos();
    QEventLoop loop;
    class MoveFilter : public QObject {
    public:
        MoveFilter(QWidget* w, QPoint s, QPoint o, QEventLoop* l) : top(w), startPos(s), originPos(o), eventLoop(l) {}
        // Installed on the application, so it sees events for all its objects. Returning true
        // swallows the event: mouse and key input reaches no window during the move, while
        // painting and timers pass through.
        bool eventFilter(QObject*, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                top->move(originPos + (me->globalPosition().toPoint() - startPos));
                // A second way out: if the release never arrived, the first move without the left
                // button ends the loop instead of leaving the window stuck to the pointer.
                if (!(me->buttons() & Qt::LeftButton)) eventLoop->quit();
                return true;
            }
            case QEvent::MouseButtonRelease:
                eventLoop->quit();
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return true;
            default:
                return false;
            }
        }
        QWidget* top;
        QPoint startPos;
        QPoint originPos;
        QEventLoop* eventLoop;
    } filter(top, start, origin, &loop);
    // The filter and the loop are locals of this function, so the filter must be removed again
    // before returning. The grab keeps mouse events coming when the pointer outruns the window.
    qApp->installEventFilter(&filter);
    top->grabMouse();
    loop.exec();
    top->releaseMouse();
    qApp->removeEventFilter(&filter);
}

class EarlyRelease : public QObject {
public:
    explicit EarlyRelease(QWidget* window) : QObject(qApp), m_window(window) { qApp->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress) return false;
        if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_window)
            CancelWindowManagerMove(m_window);
        // One release or the next press: the move has ended either way.
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

void WatchForEarlyRelease(QWidget* window)
{
    new EarlyRelease(window);
}

// A top-level window without a sizing border keeps the size the program
// gives it: the window manager offers no resizing.
bool FixedSize(HWND hwnd)
{
    return !hwnd->parent && !(hwnd->style & WS_THICKFRAME);
}

// The screen position of the widget's top left corner, without any frame. The widget must not be
// null; callers check that first.
QPoint ClientOrigin(HWND hwnd)
{
    return hwnd->widget->mapToGlobal(QPoint(0, 0));
}

}  // namespace

namespace user {

void StartWindowMove(HWND hwnd)
{
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    QWidget* top = hwnd->widget ? hwnd->widget->window() : nullptr;
    if (!top) return;
    // A capture holds the pointer for the window itself; the move takes it over.
    if (g_capture) ReleaseCapture();
    QWindow* handle = top->windowHandle();
    if (handle && QGuiApplication::platformName() == QLatin1String("xcb") && handle->startSystemMove()) {
        // The window manager moves the window and takes the button's release.
        // A release that comes to the program instead came before the
        // manager began (a quick click): the move it would begin late, with
        // no button down, is called off.
        WatchForEarlyRelease(top);
        return;
    }
    if (OnNativeWayland()) {
        // On Wayland only the compositor places a window, and it grabs the
        // pointer for popups alone: the move is its own or none.
        if (handle) handle->startSystemMove();
        return;
    }
    ManualMoveLoop(hwnd);
}

// setFixedSize sets the minimum and maximum too, so a later plain resize of such a widget would
// have no effect; size changes must come through here. Negative sizes become 0. The widget must
// exist.
void SetWindowSize(HWND hwnd, int width, int height)
{
    QWidget* widget = hwnd->widget;
    if (FixedSize(hwnd)) widget->setFixedSize(std::max(0, width), std::max(0, height));
    else widget->resize(std::max(0, width), std::max(0, height));
}

}  // namespace user
}  // namespace platform

using namespace platform;
using namespace platform::user;

// Returns whether the window was shown before, not whether the call worked; FALSE also stands for
// a dead window. Commands without a case of their own, such as SW_SHOW and SW_SHOWNORMAL, take the
// default branch.
BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget) return FALSE;
    QWidget* widget = hwnd->widget;
    // isHidden is the widget's own flag. A child that was shown inside a hidden parent counts as
    // visible here, though IsWindowVisible says FALSE for it.
    const BOOL wasVisible = widget->isHidden() ? FALSE : TRUE;
    switch (cmd) {
    case SW_HIDE:
        if (wasVisible) {
            Dispatch(hwnd, WM_SHOWWINDOW, FALSE, 0);
            widget->hide();
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        break;
    case SW_RESTORE:
        widget->showNormal();
        break;
    default:
        if (!wasVisible) {
            Dispatch(hwnd, WM_SHOWWINDOW, TRUE, 0);
            // The WM_SHOWWINDOW handler may destroy the window, and then widget is no longer
            // valid.
            if (!IsLiveWindow(hwnd)) return wasVisible;
            widget->show();
            if (widget->isWindow() && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
                widget->raise();
                widget->activateWindow();
                g_active = hwnd;
            }
            // The first showing invalidates the whole window so that it gets painted. Later
            // showings do so only for windows with a surfaceWidget.
            if (!hwnd->everShown || hwnd->surfaceWidget) {
                hwnd->everShown = true;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        break;
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    return IsLiveWindow(hwnd) && hwnd->widget && hwnd->widget->isVisible() ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    return IsLiveWindow(hwnd) && hwnd->widget && hwnd->widget->isMinimized() ? TRUE : FALSE;
}

// Works in a fixed order: stacking, position, size, then visibility. A hidden window therefore
// already has its new place and size when SWP_SHOWWINDOW makes it appear.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget) return FALSE;
    QWidget* widget = hwnd->widget;
    if (!(flags & SWP_NOZORDER) && !hwnd->parent) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            const bool top = insertAfter == HWND_TOPMOST;
            if (top) hwnd->exStyle |= WS_EX_TOPMOST;
            else hwnd->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            if (QWindow* handle = widget->windowHandle()) {
                // Changing the handle's flag keeps the native window (and its shape).
                handle->setFlag(Qt::WindowStaysOnTopHint, top);
                widget->setAttribute(Qt::WA_AlwaysStackOnTop, false);
            } else {
                // Without a native handle the flag is kept on the widget and takes effect when the
                // window is created.
                widget->setWindowFlag(Qt::WindowStaysOnTopHint, top);
            }
            if (top && widget->isVisible()) widget->raise();
        } else if (insertAfter == HWND_TOP) {
            widget->raise();
        } else if (insertAfter == HWND_BOTTOM) {
            widget->lower();
        }
    }
    if (!(flags & SWP_NOMOVE)) widget->move(x, y);
    if (!(flags & SWP_NOSIZE)) {
        // EnsureSurface comes after the resize so that it meets the widget at its new size.
        SetWindowSize(hwnd, cx, cy);
        EnsureSurface(hwnd);
    }
    // Going through ShowWindow sends WM_SHOWWINDOW as well. If both visibility flags are given,
    // the hide below comes last and wins.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // The null insertAfter equals HWND_TOP, so without SWP_NOZORDER each move would also raise a
    // top-level window.
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER)) return FALSE;
    if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || !rect) return FALSE;
    QWidget* widget = hwnd->widget;
    // A top-level window's rectangle includes the frame a window manager adds.
    const QRect frame = widget->isWindow() ? widget->frameGeometry()
                                           : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    rect->left = frame.left();
    rect->top = frame.top();
    // right and bottom are exclusive, unlike QRect::right(), which is left + width - 1. With left
    // 100 and width 200 this gives 300, where QRect::right() would give 299.
    rect->right = frame.left() + frame.width();
    rect->bottom = frame.top() + frame.height();
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || !rect) return FALSE;
    rect->left = 0;
    rect->top = 0;
    rect->right = hwnd->widget->width();
    rect->bottom = hwnd->widget->height();
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || !point) return FALSE;
    const QPoint origin = ClientOrigin(hwnd);
    point->x -= origin.x();
    point->y -= origin.y();
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || !point) return FALSE;
    const QPoint origin = ClientOrigin(hwnd);
    point->x += origin.x();
    point->y += origin.y();
    return TRUE;
}

// Shifts the points in place by the difference of the two origins. With from at (100,50) and to at
// (30,20), delta is (70,30) and the point (5,5) becomes (75,35).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    QPoint delta(0, 0);
    // A null or dead window adds nothing to delta, so its side counts as screen coordinates.
    if (from && IsLiveWindow(from) && from->widget) delta += ClientOrigin(from);
    if (to && IsLiveWindow(to) && to->widget) delta -= ClientOrigin(to);
    for (UINT i = 0; i < count; ++i) {
        points[i].x += delta.x();
        points[i].y += delta.y();
    }
    // x goes in the low word and y in the high word. The casts cut each to 16 bits, so -70 becomes
    // 0xFFBA and its sign does not spill into the other half. A zero shift also returns 0.
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(delta.x())), static_cast<WORD>(static_cast<SHORT>(delta.y())));
}

HWND WindowFromPoint(POINT screenPoint)
{
    QWidget* widget = QApplication::widgetAt(QPoint(screenPoint.x, screenPoint.y));
    return WindowOfWidget(widget);
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget) return 0;
    QWidget* widget = hwnd->widget;
    if (rgn) {
        QRegion region;
        if (!platform::RegionOf(rgn, &region)) return 0;
        if (widget->isWindow() && OnNativeWayland()) {
            // The mask is only the input region there: what lies outside
            // it is drawn fully transparent instead.
            widget->setAttribute(Qt::WA_TranslucentBackground);
            hwnd->shapeAlpha = ShapeAlpha(region, widget->size());
        }
        widget->setMask(region);
    } else {
        widget->clearMask();
        hwnd->shapeAlpha = QImage();
    }
    if (hwnd->windowRgn && hwnd->windowRgn != rgn) DeleteObject(hwnd->windowRgn);
    hwnd->windowRgn = rgn;
    // Children that the old region hid paint once the new one shows them.
    std::vector<HWND> below = platform::ChildrenOf(hwnd);
    while (!below.empty()) {
        HWND child = below.back();
        below.pop_back();
        if (!child->update.isEmpty()) platform::user::SchedulePaint(child);
        for (HWND grandchild : platform::ChildrenOf(child)) below.push_back(grandchild);
    }
    // A mask changed on a visible window reaches the display with the next flush.
    if (widget->isVisible()) {
        if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
        widget->repaint();
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn)
{
    if (!IsLiveWindow(hwnd) || !hwnd->windowRgn || !rgn) return 0;
    // Copies into the caller's region, so the window's own handle is never given away. The result
    // is CombineRgn's region type, and the 0 above means no region.
    return CombineRgn(rgn, hwnd->windowRgn, nullptr, RGN_COPY);
}

int GetSystemMetrics(int index)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
    case SM_CXSCREEN: return screen ? screen->geometry().width() : 1024;
    case SM_CYSCREEN: return screen ? screen->geometry().height() : 768;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    // Metrics not listed here give 0, so a caller that needs another one must add a case first.
    default: return 0;
    }
}

