// The window manager: window objects on Qt widgets, Qt events turned into
// messages, timers, painting on persistent surfaces, focus, capture, moves.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "platform/gdi/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Resource.h"
#include "platform/internal/DrawingHooks.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/Resources.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"

namespace platform {
namespace {

struct ClassKey {
    std::string name;
    bool operator==(const ClassKey& other) const
    {
        return name.size() == other.name.size() &&
               std::equal(name.begin(), name.end(), other.name.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b)); });
    }
};
struct ClassKeyHash {
    size_t operator()(const ClassKey& key) const
    {
        std::string lower = key.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return std::hash<std::string>()(lower);
    }
};

std::unordered_map<ClassKey, std::unique_ptr<WindowClass>, ClassKeyHash>& Classes()
{
    static std::unordered_map<ClassKey, std::unique_ptr<WindowClass>, ClassKeyHash> classes;
    return classes;
}

std::vector<HWND>& Windows()
{
    static std::vector<HWND> windows;
    return windows;
}

std::unordered_map<const QWidget*, HWND>& WidgetMap()
{
    static std::unordered_map<const QWidget*, HWND> map;
    return map;
}

PLATFORM_PRETRANSLATE g_preTranslate = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;
HWND g_active = nullptr;
HCURSOR g_cursor = nullptr;
HWND g_cursorWindow = nullptr;
MSG g_currentMessage{};
CreationHook g_creationHook = nullptr;
IdleHook g_idleHook = nullptr;
std::vector<MSG> g_sentStack;
bool g_quitPosted = false;
bool g_mainLoopRunning = false;
int g_quitCode = 0;

struct ModalLoop {
    HWND hwnd;
    QEventLoop* loop;
    int result;
    bool done;
};
std::vector<ModalLoop*>& ModalLoops()
{
    static std::vector<ModalLoop*> loops;
    return loops;
}

DWORD Now()
{
    return GetTickCount();
}

POINT ScreenPoint(const QPointF& global)
{
    return POINT{static_cast<LONG>(std::lround(global.x())), static_cast<LONG>(std::lround(global.y()))};
}

LPARAM PackPoint(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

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

int VirtualKey(const QKeyEvent* event)
{
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return 0;
    }
}

// Events that carry posted messages and deferred paints through Qt's queue,
// so that they also arrive inside nested Qt event loops.
const QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kPaintRequestEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage : public QEvent {
public:
    explicit PostedMessage(const MSG& msg) : QEvent(kPostedMessageEvent), message(msg) {}
    MSG message;
};

class PaintRequest : public QEvent {
public:
    explicit PaintRequest(HWND window) : QEvent(kPaintRequestEvent), hwnd(window) {}
    HWND hwnd;
};

void SendPaint(HWND hwnd);
void RunIdleHook();

class Courier : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == kPostedMessageEvent) {
            MSG msg = static_cast<PostedMessage*>(event)->message;
            if (msg.hwnd == nullptr || IsLiveWindow(msg.hwnd)) DeliverQueued(msg);
            return true;
        }
        if (event->type() == kPaintRequestEvent) {
            HWND hwnd = static_cast<PaintRequest*>(event)->hwnd;
            if (IsLiveWindow(hwnd)) {
                hwnd->paintScheduled = false;
                SendPaint(hwnd);
                RunIdleHook();
            }
            return true;
        }
        return QObject::event(event);
    }
};

Courier& TheCourier()
{
    static Courier* courier = new Courier;
    return *courier;
}

void SchedulePaint(HWND hwnd)
{
    if (hwnd->paintScheduled) return;
    hwnd->paintScheduled = true;
    QCoreApplication::postEvent(&TheCourier(), new PaintRequest(hwnd), Qt::LowEventPriority);
}

bool IsVisibleWindow(HWND hwnd)
{
    return hwnd->widget && hwnd->widget->isVisible();
}

void SendPaint(HWND hwnd)
{
    if (!IsVisibleWindow(hwnd) || hwnd->update.isEmpty()) return;
    Dispatch(hwnd, WM_PAINT, 0, 0);
    // A window procedure that ignores the message must not get it forever.
    if (IsLiveWindow(hwnd)) {
        hwnd->update = QRegion();
        hwnd->erasePending = false;
    }
}

void EnsureSurface(HWND hwnd)
{
    if (!hwnd->surfaceWidget || !hwnd->widget) return;
    const QSize size = hwnd->widget->size().expandedTo(QSize(1, 1));
    if (hwnd->surface.size() == size) return;
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(Qt::black);
    if (!hwnd->surface.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, hwnd->surface);
    }
    hwnd->surface = grown;
}

// The surface widget: shows the window's persistent surface.
class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_hwnd(hwnd)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!IsLiveWindow(m_hwnd)) return;
        EnsureSurface(m_hwnd);
        m_hwnd->inPaintEvent = true;
        QPainter painter(this);
        for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), m_hwnd->surface, r);
        m_hwnd->inPaintEvent = false;
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (IsLiveWindow(m_hwnd)) EnsureSurface(m_hwnd);
    }
    void showEvent(QShowEvent*) override
    {
        // A child becomes visible with its parent: it paints itself then.
        if (IsLiveWindow(m_hwnd) && !m_hwnd->destroying) InvalidateRect(m_hwnd, nullptr, TRUE);
    }

private:
    HWND m_hwnd;
};

// The window's own move, for a desktop without a window manager that moves
// windows: follows the pointer until the left button is released.
void ManualMoveLoop(HWND hwnd)
{
    QWidget* widget = hwnd->widget;
    if (!widget) return;
    QWidget* top = widget->window();
    const QPoint start = QCursor::pos();
    const QPoint origin = top->pos();
    QEventLoop loop;
    class MoveFilter : public QObject {
    public:
        MoveFilter(QWidget* w, QPoint s, QPoint o, QEventLoop* l) : top(w), startPos(s), originPos(o), eventLoop(l) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                top->move(originPos + (me->globalPosition().toPoint() - startPos));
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
    qApp->installEventFilter(&filter);
    top->grabMouse();
    loop.exec();
    top->releaseMouse();
    qApp->removeEventFilter(&filter);
}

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
        return;
    }
    ManualMoveLoop(hwnd);
}

// Translates the Qt input of every window's widget into messages.
class InputBridge : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool Mouse(HWND hwnd, QWidget* widget, QMouseEvent* event);
    bool Key(HWND hwnd, QKeyEvent* event, bool down);
};

InputBridge& TheBridge()
{
    static InputBridge* bridge = new InputBridge;
    return *bridge;
}

HWND TopLevelOf(HWND hwnd)
{
    while (hwnd && hwnd->parent) hwnd = hwnd->parent;
    return hwnd;
}

bool IsSelfOrDescendant(HWND ancestor, HWND hwnd)
{
    for (HWND w = hwnd; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

bool InputBridge::Mouse(HWND hwnd, QWidget* widget, QMouseEvent* event)
{
    // A click that a child control ignored comes back to its ancestors: it
    // was translated once already, for the child.
    if (!IsLiveWindow(g_capture) && !QWidget::mouseGrabber()) {
        HWND under = WindowOfWidget(QApplication::widgetAt(event->globalPosition().toPoint()));
        if (under && under != hwnd && IsLiveWindow(under)) {
            for (HWND w = under->parent; w; w = w->parent)
                if (w == hwnd) return false;
        }
    }
    // A capture left on a window that has since been disabled must not swallow
    // the input of the modal window above it.
    if (IsLiveWindow(g_capture) && InputBlocked(g_capture)) ReleaseCapture();
    HWND target = g_capture && IsLiveWindow(g_capture) ? g_capture : hwnd;
    QWidget* targetWidget = target->widget ? target->widget.data() : widget;
    const QPoint local = targetWidget->mapFromGlobal(event->globalPosition().toPoint());
    const POINT screen = ScreenPoint(event->globalPosition());
    const WPARAM flags = KeyFlags(event->buttons(), event->modifiers());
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
        } else if (event->button() == Qt::MiddleButton) {
            clientMsg = WM_MBUTTONDOWN;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton) {
            const bool dbl = target->cls && (target->cls->style & CS_DBLCLKS);
            clientMsg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
            ncMsg = WM_NCLBUTTONDOWN;
        } else if (event->button() == Qt::RightButton) {
            clientMsg = WM_RBUTTONDOWN;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton) {
            clientMsg = WM_LBUTTONUP;
            ncMsg = WM_NCLBUTTONUP;
        } else if (event->button() == Qt::RightButton) {
            clientMsg = WM_RBUTTONUP;
        } else if (event->button() == Qt::MiddleButton) {
            clientMsg = WM_MBUTTONUP;
        }
        break;
    default:
        return false;
    }
    if (clientMsg == 0) return false;
    if (InputBlocked(target)) return true;

    LRESULT hit = HTCLIENT;
    if (target != g_capture) {
        hit = Dispatch(target, WM_NCHITTEST, 0, PackPoint(screen.x, screen.y));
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
    const int vk = VirtualKey(event);
    // Keys go to the focus only while it lies in the window that Qt gave the
    // key to: a focus left behind in a disabled owner gets nothing.
    HWND target = hwnd;
    if (IsLiveWindow(g_focus) && !InputBlocked(g_focus) && TopLevelOf(g_focus) == TopLevelOf(hwnd)) target = g_focus;
    const bool native = target->cls && target->cls->nativeInput;
    if (InputBlocked(target)) return true;
    if (vk == 0) return !native;
    MSG msg{};
    msg.hwnd = target;
    msg.message = down ? WM_KEYDOWN : WM_KEYUP;
    msg.wParam = static_cast<WPARAM>(vk);
    msg.lParam = static_cast<LPARAM>(1 | (event->isAutoRepeat() ? 0x40000000 : 0) | (down ? 0 : 0xC0000000u));
    msg.time = Now();
    msg.pt = ScreenPoint(QCursor::pos());
    if (DeliverQueued(msg)) return true;
    if (!native && down && !event->text().isEmpty() && event->text().at(0).isPrint() && IsLiveWindow(target)) {
        const QByteArray utf8 = event->text().toUtf8();
        for (unsigned char c : utf8) Dispatch(target, WM_CHAR, c, msg.lParam);
    }
    return !native;
}

// The enabled window that a modal loop runs above a disabled window, or null.
HWND EnabledOwnedWindow(HWND top)
{
    const std::vector<HWND> windows = AllWindows();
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
            g_active = modal;
            return;
        }
    }
    g_active = top;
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

Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle)
{
    Qt::WindowFlags flags = Qt::Window;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // A captioned window is a dialog to the window manager: a title and a
        // close button, never minimize or maximize. (Without any button hint
        // Qt leaves the decorations to the window manager, which then shows
        // all of its buttons.)
        flags |= Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// A top-level window without a sizing border keeps the size the program
// gives it: the window manager offers no resizing.
bool FixedSize(HWND hwnd)
{
    return !hwnd->parent && !(hwnd->style & WS_THICKFRAME);
}

void SetWindowSize(HWND hwnd, int width, int height)
{
    QWidget* widget = hwnd->widget;
    if (FixedSize(hwnd)) widget->setFixedSize(std::max(0, width), std::max(0, height));
    else widget->resize(std::max(0, width), std::max(0, height));
}

void ForgetWindow(HWND hwnd)
{
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), hwnd), windows.end());
    for (auto it = WidgetMap().begin(); it != WidgetMap().end();) {
        if (it->second == hwnd) it = WidgetMap().erase(it);
        else ++it;
    }
    if (g_focus == hwnd) g_focus = nullptr;
    if (g_capture == hwnd) g_capture = nullptr;
    if (g_active == hwnd) g_active = nullptr;
    if (g_cursorWindow == hwnd) g_cursorWindow = nullptr;
}

void RegisterWidget(HWND hwnd, QWidget* widget)
{
    WidgetMap()[widget] = hwnd;
    widget->installEventFilter(&TheBridge());
    // Children that a native control makes for itself (the line edit of a
    // spin box, for example) report to the same window.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (!WidgetMap().count(child)) {
            WidgetMap()[child] = hwnd;
            child->installEventFilter(&TheBridge());
        }
    }
}

}  // namespace

void RegisterBuiltinClass(const WindowClass& cls)
{
    Classes()[ClassKey{cls.name}] = std::make_unique<WindowClass>(cls);
}

namespace {

struct BuiltinClassSlot {
    BuiltinClassMaker make;
    bool registered;
};

std::vector<BuiltinClassSlot>& BuiltinClassTable()
{
    static std::vector<BuiltinClassSlot> table;
    return table;
}

}  // namespace

BuiltinClassEntry::BuiltinClassEntry(BuiltinClassMaker make)
{
    BuiltinClassTable().push_back(BuiltinClassSlot{make, false});
}

void RegisterBuiltinClasses()
{
    for (BuiltinClassSlot& slot : BuiltinClassTable()) {
        if (slot.registered) continue;
        slot.registered = true;
        const WindowClass cls = slot.make();
        if (!Classes().count(ClassKey{cls.name})) RegisterBuiltinClass(cls);
    }
}

const WindowClass* FindWindowClass(const std::string& name)
{
    auto found = Classes().find(ClassKey{name});
    if (found == Classes().end()) {
        // The built-in classes register on first use.
        RegisterBuiltinClasses();
        found = Classes().find(ClassKey{name});
        if (found == Classes().end()) return nullptr;
    }
    return found->second.get();
}

HWND WindowOfWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        auto found = WidgetMap().find(w);
        if (found != WidgetMap().end()) return found->second;
    }
    return nullptr;
}

bool IsLiveWindow(HWND hwnd)
{
    if (!hwnd) return false;
    const auto& windows = Windows();
    return std::find(windows.begin(), windows.end(), hwnd) != windows.end();
}

QWidget* WidgetOf(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? hwnd->widget.data() : nullptr;
}

std::vector<HWND> AllWindows()
{
    return Windows();
}

std::vector<HWND> ChildrenOf(HWND hwnd)
{
    std::vector<HWND> children;
    for (HWND w : Windows())
        if (w->parent == hwnd) children.push_back(w);
    return children;
}

LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(hwnd) || !hwnd->proc) return 0;
    MSG sent{};
    sent.hwnd = hwnd;
    sent.message = msg;
    sent.wParam = wParam;
    sent.lParam = lParam;
    g_sentStack.push_back(sent);
    const LRESULT result = hwnd->proc(hwnd, msg, wParam, lParam);
    g_sentStack.pop_back();
    return result;
}

void SetCreationHook(CreationHook hook)
{
    g_creationHook = hook;
}

void SetIdleHook(IdleHook hook)
{
    g_idleHook = hook;
}

namespace {
void RunIdleHook()
{
    if (g_idleHook && g_sentStack.empty()) g_idleHook();
}
}  // namespace

const MSG* CurrentSentMessage()
{
    return g_sentStack.empty() ? nullptr : &g_sentStack.back();
}

bool DeliverQueued(MSG& msg)
{
    if (msg.hwnd && !IsLiveWindow(msg.hwnd)) return true;
    const MSG saved = g_currentMessage;
    g_currentMessage = msg;
    bool handled = false;
    if (g_preTranslate && msg.hwnd) handled = g_preTranslate(&msg);
    if (!handled && msg.hwnd && IsLiveWindow(msg.hwnd)) {
        if (msg.message == WM_TIMER && msg.lParam) {
            reinterpret_cast<TIMERPROC>(msg.lParam)(msg.hwnd, WM_TIMER, static_cast<UINT_PTR>(msg.wParam), msg.time);
        } else {
            Dispatch(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        }
    }
    g_currentMessage = saved;
    RunIdleHook();
    return handled;
}

int DialogUnitsToPixelsX(int units)
{
    // x * 6 / 4, rounded half away from zero
    const int scaled = units * 6;
    return scaled >= 0 ? (scaled + 2) / 4 : -((-scaled + 2) / 4);
}

int DialogUnitsToPixelsY(int units)
{
    const int scaled = units * 13;
    return scaled >= 0 ? (scaled + 4) / 8 : -((-scaled + 4) / 8);
}

bool InputBlocked(HWND hwnd)
{
    for (HWND w = hwnd; w; w = w->parent) {
        if (w->disabled || (w->style & WS_DISABLED)) return true;
    }
    return false;
}

QImage* WindowSurface(HWND hwnd)
{
    if (!IsLiveWindow(hwnd) || !hwnd->surfaceWidget) return nullptr;
    EnsureSurface(hwnd);
    return &hwnd->surface;
}

void PresentWindowSurface(HWND hwnd, const QRegion& changed)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || changed.isEmpty()) return;
    if (hwnd->inPaintEvent || !hwnd->widget->isVisible()) {
        hwnd->widget->update(changed);
        return;
    }
    // repaint() pushes the pixels to the display before it returns, so the
    // change stays visible while the thread then blocks in a sound.
    // No event processing here: on xcb, a pass that excludes input sets the
    // input it reads aside where the event loop does not look, so a click's
    // release would wait for the next X event.
    hwnd->widget->repaint(changed);
}

namespace {

// The drawing layer reaches the surfaces of windows through these.
const bool kSurfaceHooksSet = (SetWindowSurfaceHooks({&WindowSurface, &PresentWindowSurface}), true);

}  // namespace

}  // namespace platform

using namespace platform;

// ---------------------------------------------------------------- classes

BOOL RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
    WindowClass cls;
    cls.name = wc->lpszClassName;
    cls.style = wc->style;
    cls.proc = wc->lpfnWndProc;
    cls.windowExtra = wc->cbWndExtra;
    cls.cursor = wc->hCursor;
    RegisterBuiltinClass(cls);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc)
{
    if (!className || !wc) return FALSE;
    const WindowClass* cls = FindWindowClass(className);
    if (!cls) return FALSE;
    std::memset(wc, 0, sizeof(*wc));
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbWndExtra = cls->windowExtra;
    wc->hCursor = cls->cursor;
    wc->lpszClassName = cls->name.c_str();
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size)
{
    if (!IsLiveWindow(hwnd) || !buffer || size <= 0) return 0;
    const int n = std::min<int>(size - 1, static_cast<int>(hwnd->className.size()));
    std::memcpy(buffer, hwnd->className.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE, LPVOID param)
{
    if (!className || IS_INTRESOURCE(className)) return nullptr;
    const WindowClass* cls = FindWindowClass(className);
    if (!cls) return nullptr;
    if (parent && !IsLiveWindow(parent)) return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !parent) return nullptr;

    auto* hwnd = new HWND__;
    hwnd->className = cls->name;
    hwnd->cls = cls;
    hwnd->proc = cls->proc;
    hwnd->style = style & ~WS_VISIBLE;
    hwnd->exStyle = exStyle;
    hwnd->text = windowName ? windowName : "";
    hwnd->extra.assign(static_cast<size_t>(std::max(1, (cls->windowExtra + 7) / 8)), 0);
    if (child) {
        hwnd->parent = parent;
        hwnd->id = static_cast<int>(reinterpret_cast<INT_PTR>(menuOrId));
    } else {
        hwnd->owner = parent ? TopLevelOf(parent) : nullptr;
    }

    QWidget* parentWidget = child ? parent->widget.data() : (hwnd->owner ? hwnd->owner->widget.data() : nullptr);
    QWidget* widget = nullptr;
    if (cls->factory) {
        widget = cls->factory(hwnd, parentWidget);
    } else {
        widget = new SurfaceWidget(hwnd, parentWidget, child ? Qt::Widget : TopLevelFlags(style, exStyle));
        hwnd->surfaceWidget = true;
    }
    if (!widget) {
        delete hwnd;
        return nullptr;
    }
    if (!child && cls->factory) widget->setWindowFlags(TopLevelFlags(style, exStyle));
    hwnd->widget = widget;
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    widget->setWindowTitle(QString::fromUtf8(hwnd->text.c_str()));
    if (x == static_cast<int>(0x80000000)) x = 0;
    if (y == static_cast<int>(0x80000000)) y = 0;
    if (width == static_cast<int>(0x80000000)) width = 100;
    if (height == static_cast<int>(0x80000000)) height = 100;
    widget->move(x, y);
    SetWindowSize(hwnd, width, height);
    if (child && (style & WS_DISABLED)) widget->setEnabled(false);
    // Qt would show a child together with its parent; the window shows only
    // when its style or ShowWindow says so.
    if (child) widget->hide();
    Windows().push_back(hwnd);
    RegisterWidget(hwnd, widget);
    EnsureSurface(hwnd);
    if (g_creationHook) g_creationHook(hwnd);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    Dispatch(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!IsLiveWindow(hwnd)) return nullptr;
    if (Dispatch(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsLiveWindow(hwnd)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!IsLiveWindow(hwnd) || hwnd->destroying) return FALSE;
    hwnd->destroying = true;
    if (hwnd->widget) hwnd->widget->hide();
    // Owned windows go first, then children, as the system does.
    // Destroying one window can take others of the list with it: each is
    // looked at only while it lives.
    for (HWND w : AllWindows())
        if (IsLiveWindow(w) && w->owner == hwnd) DestroyWindow(w);
    for (HWND w : ChildrenOf(hwnd))
        if (IsLiveWindow(w)) DestroyWindow(w);
    for (ModalLoop* loop : ModalLoops())
        if (loop->hwnd == hwnd && !loop->done) {
            loop->done = true;
            loop->loop->exit(0);
        }
    if (g_capture == hwnd) ReleaseCapture();
    Dispatch(hwnd, WM_DESTROY, 0, 0);
    Dispatch(hwnd, WM_NCDESTROY, 0, 0);
    hwnd->timers.clear();
    QWidget* widget = hwnd->widget;
    ForgetWindow(hwnd);
    if (hwnd->windowRgn) DeleteObject(hwnd->windowRgn);
    if (widget) {
        for (QWidget* w : widget->findChildren<QWidget*>()) WidgetMap().erase(w);
        WidgetMap().erase(widget);
        widget->removeEventFilter(&TheBridge());
        widget->deleteLater();
        widget->setParent(nullptr);
    }
    delete hwnd;
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return IsLiveWindow(hwnd) && !hwnd->destroying ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(hwnd)) return 0;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &pt);
        RECT rc;
        GetClientRect(hwnd, &rc);
        return (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom) ? HTCLIENT : HTNOWHERE;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) StartWindowMove(hwnd);
        return 0;
    case WM_CANCELMODE:
        if (g_capture == hwnd) ReleaseCapture();
        return 0;
    case WM_SETCURSOR: {
        if (hwnd->parent && Dispatch(hwnd->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (hwnd->cls && hwnd->cls->nativeInput) return FALSE;
        if (static_cast<SHORT>(LOWORD(lParam)) == HTCLIENT) {
            HCURSOR cursor = hwnd->cls ? hwnd->cls->cursor : nullptr;
            SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
            return TRUE;
        }
        return FALSE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT:
        hwnd->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (hwnd->widget && hwnd->widget->isWindow()) hwnd->widget->setWindowTitle(QString::fromUtf8(hwnd->text.c_str()));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        const int size = static_cast<int>(wParam);
        if (!buffer || size <= 0) return 0;
        const int n = std::min<int>(size - 1, static_cast<int>(hwnd->text.size()));
        std::memcpy(buffer, hwnd->text.data(), static_cast<size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(hwnd->text.size());
    case WM_SETFONT:
        hwnd->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(hwnd->font);
    case WM_SETICON: {
        HICON previous = wParam == ICON_BIG ? hwnd->iconBig : hwnd->iconSmall;
        HICON icon = reinterpret_cast<HICON>(lParam);
        if (wParam == ICON_BIG) hwnd->iconBig = icon;
        else hwnd->iconSmall = icon;
        if (hwnd->widget && icon) hwnd->widget->setWindowIcon(platform::IconOf(icon));
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_QUERYDRAGICON:
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    if (!IsLiveWindow(hwnd)) return 0;
    switch (index) {
    case GWL_STYLE: {
        DWORD style = hwnd->style;
        if (hwnd->widget && !hwnd->widget->isHidden()) style |= WS_VISIBLE;
        return static_cast<LONG_PTR>(style);
    }
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(hwnd->exStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(hwnd->proc);
    case GWLP_ID: return hwnd->id;
    case GWLP_USERDATA: return hwnd->userData;
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(hwnd->parent ? hwnd->parent : hwnd->owner);
    case GWLP_HINSTANCE: return 0;
    default:
        if (index >= 0 && static_cast<size_t>(index / 8) < hwnd->extra.size() && index % 8 == 0)
            return hwnd->extra[static_cast<size_t>(index / 8)];
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    if (!IsLiveWindow(hwnd)) return 0;
    const LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWL_STYLE: {
        const DWORD style = static_cast<DWORD>(value);
        hwnd->style = style & ~WS_VISIBLE;
        if (hwnd->parent && hwnd->widget) hwnd->widget->setEnabled(!(style & WS_DISABLED));
        break;
    }
    case GWL_EXSTYLE: hwnd->exStyle = static_cast<DWORD>(value); break;
    case GWLP_WNDPROC: hwnd->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_ID: hwnd->id = static_cast<int>(value); break;
    case GWLP_USERDATA: hwnd->userData = value; break;
    default:
        if (index >= 0 && static_cast<size_t>(index / 8) < hwnd->extra.size() && index % 8 == 0)
            hwnd->extra[static_cast<size_t>(index / 8)] = value;
        break;
    }
    return previous;
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    LONG_PTR v = index == GWL_STYLE || index == GWL_EXSTYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value;
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, v));
}

// ---------------------------------------------------------------- messages

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Dispatch(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !IsLiveWindow(hwnd)) return FALSE;
    if (!hwnd && msg == WM_QUIT) {
        PostQuitMessage(static_cast<int>(wParam));
        return TRUE;
    }
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = ScreenPoint(QCursor::pos());
    QCoreApplication::postEvent(&TheCourier(), new PostedMessage(m));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    g_quitPosted = true;
    g_quitCode = exitCode;
    for (ModalLoop* loop : ModalLoops())
        if (!loop->done) {
            loop->done = true;
            loop->loop->exit(0);
        }
    // Qt remembers an exit asked for outside its loop and would end every
    // later loop at once; the quit is only handed on to a running loop.
    if (g_mainLoopRunning) QCoreApplication::exit(exitCode);
}

BOOL GetMessageA(LPMSG msg, HWND, UINT, UINT)
{
    // Messages are delivered from Qt's event loop; this waits for the quit.
    if (!msg) return FALSE;
    if (!g_quitPosted) RunMessageLoop();
    std::memset(msg, 0, sizeof(*msg));
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(g_quitCode);
    return FALSE;
}

BOOL PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT remove)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (g_quitPosted && msg) {
        std::memset(msg, 0, sizeof(*msg));
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(g_quitCode);
        if (remove & PM_REMOVE) g_quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), msg->time);
        return 0;
    }
    return Dispatch(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos()
{
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(g_currentMessage.pt.x)),
                                       static_cast<WORD>(static_cast<SHORT>(g_currentMessage.pt.y))));
}

LONG GetMessageTime()
{
    return static_cast<LONG>(g_currentMessage.time);
}

void SetPreTranslateFilter(PLATFORM_PRETRANSLATE filter)
{
    g_preTranslate = filter;
}

int RunModalLoop(HWND modalWindow)
{
    QEventLoop loop;
    ModalLoop entry{modalWindow, &loop, 0, false};
    ModalLoops().push_back(&entry);
    if (!g_quitPosted) loop.exec();
    auto& loops = ModalLoops();
    loops.erase(std::remove(loops.begin(), loops.end(), &entry), loops.end());
    return entry.result;
}

void QuitModalLoop(HWND modalWindow, int result)
{
    for (auto it = ModalLoops().rbegin(); it != ModalLoops().rend(); ++it) {
        ModalLoop* loop = *it;
        if (loop->hwnd == modalWindow && !loop->done) {
            loop->result = result;
            loop->done = true;
            loop->loop->exit(result);
            return;
        }
    }
}

int RunMessageLoop()
{
    if (!g_quitPosted) {
        g_mainLoopRunning = true;
        QCoreApplication::exec();
        g_mainLoopRunning = false;
    }
    // The loop has taken the quit; a later loop runs afresh.
    g_quitPosted = false;
    return g_quitCode;
}

// ---------------------------------------------------------------- geometry and state

BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget) return FALSE;
    QWidget* widget = hwnd->widget;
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
            if (!IsLiveWindow(hwnd)) return wasVisible;
            widget->show();
            if (widget->isWindow() && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
                widget->raise();
                widget->activateWindow();
                g_active = hwnd;
            }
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

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    const bool wasDisabled = hwnd->parent ? (hwnd->style & WS_DISABLED) != 0 : hwnd->disabled;
    if (hwnd->parent) {
        if (enable) hwnd->style &= ~static_cast<DWORD>(WS_DISABLED);
        else hwnd->style |= WS_DISABLED;
        if (hwnd->widget) hwnd->widget->setEnabled(enable != FALSE);
    } else {
        // A top-level window refuses input while disabled but keeps its look,
        // as an owner behind a modal dialog does.
        hwnd->disabled = !enable;
    }
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (!enable) {
        // A disabled window gives up any mouse mode it is in and its capture
        // (or a child's). A disabled control loses the focus; a top-level
        // window keeps the one of its children, to have it back when it is
        // enabled, but no key reaches it meanwhile.
        Dispatch(hwnd, WM_CANCELMODE, 0, 0);
        if (!IsLiveWindow(hwnd)) return FALSE;
        if (IsLiveWindow(g_capture) && IsSelfOrDescendant(hwnd, g_capture)) ReleaseCapture();
        if (IsLiveWindow(g_focus) && (g_focus == hwnd || (hwnd->parent && IsSelfOrDescendant(hwnd, g_focus))))
            SetFocus(nullptr);
    }
    Dispatch(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (IsLiveWindow(hwnd) && hwnd->surfaceWidget) InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    return hwnd->parent ? !(hwnd->style & WS_DISABLED) : !hwnd->disabled;
}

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
        SetWindowSize(hwnd, cx, cy);
        EnsureSurface(hwnd);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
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

namespace {
QPoint ClientOrigin(HWND hwnd)
{
    return hwnd->widget->mapToGlobal(QPoint(0, 0));
}
}  // namespace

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

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    QPoint delta(0, 0);
    if (from && IsLiveWindow(from) && from->widget) delta += ClientOrigin(from);
    if (to && IsLiveWindow(to) && to->widget) delta -= ClientOrigin(to);
    for (UINT i = 0; i < count; ++i) {
        points[i].x += delta.x();
        points[i].y += delta.y();
    }
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(delta.x())), static_cast<WORD>(static_cast<SHORT>(delta.y())));
}

HWND GetParent(HWND hwnd)
{
    if (!IsLiveWindow(hwnd)) return nullptr;
    return hwnd->parent ? hwnd->parent : hwnd->owner;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    if (!IsLiveWindow(hwnd)) return nullptr;
    if (cmd == GW_OWNER) return hwnd->owner;
    if (cmd == GW_CHILD) {
        auto children = ChildrenOf(hwnd);
        return children.empty() ? nullptr : children.front();
    }
    std::vector<HWND> siblings;
    if (hwnd->parent) {
        siblings = ChildrenOf(hwnd->parent);
    } else {
        for (HWND w : Windows())
            if (!w->parent) siblings.push_back(w);
    }
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT: return (it != siblings.end() && it + 1 != siblings.end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return (it != siblings.end() && it != siblings.begin()) ? *(it - 1) : nullptr;
    default: return nullptr;
    }
}

HWND GetDesktopWindow()
{
    return nullptr;
}

HWND GetAncestorTopLevel(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? TopLevelOf(hwnd) : nullptr;
}

HWND WindowFromPoint(POINT screenPoint)
{
    QWidget* widget = QApplication::widgetAt(QPoint(screenPoint.x, screenPoint.y));
    return WindowOfWidget(widget);
}

HWND GetDlgItem(HWND dialog, int id)
{
    if (!IsLiveWindow(dialog)) return nullptr;
    for (HWND w : ChildrenOf(dialog))
        if (w->id == id) return w;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? hwnd->id : 0;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget) return 0;
    QWidget* widget = hwnd->widget;
    if (rgn) {
        QRegion region;
        if (!platform::RegionOf(rgn, &region)) return 0;
        widget->setMask(region);
    } else {
        widget->clearMask();
    }
    if (hwnd->windowRgn && hwnd->windowRgn != rgn) DeleteObject(hwnd->windowRgn);
    hwnd->windowRgn = rgn;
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
    return CombineRgn(rgn, hwnd->windowRgn, nullptr, RGN_COPY);
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    return static_cast<BOOL>(Dispatch(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    if (!IsLiveWindow(hwnd) || !buffer || size <= 0) return 0;
    buffer[0] = '\0';
    return static_cast<int>(Dispatch(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd)
{
    return static_cast<int>(Dispatch(hwnd, WM_GETTEXTLENGTH, 0, 0));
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
    default: return 0;
    }
}

// ---------------------------------------------------------------- painting

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget) return FALSE;
    QRect area = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                      : hwnd->widget->rect();
    area = area.intersected(hwnd->widget->rect());
    if (!hwnd->surfaceWidget) {
        // Native controls paint themselves.
        hwnd->widget->update(area);
        return TRUE;
    }
    if (area.isEmpty()) return TRUE;
    hwnd->update += area;
    if (erase) hwnd->erasePending = true;
    SchedulePaint(hwnd);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    if (!IsLiveWindow(hwnd)) return FALSE;
    QRegion region;
    if (!platform::RegionOf(rgn, &region)) return FALSE;
    if (!hwnd->surfaceWidget) {
        if (hwnd->widget) hwnd->widget->update(region);
        return TRUE;
    }
    hwnd->update += region.intersected(hwnd->widget->rect());
    if (erase) hwnd->erasePending = true;
    if (!hwnd->update.isEmpty()) SchedulePaint(hwnd);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    if (!rect) hwnd->update = QRegion();
    else hwnd->update -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    SendPaint(hwnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    const QRect bounds = hwnd->update.boundingRect();
    if (rect) {
        rect->left = bounds.left();
        rect->top = bounds.top();
        rect->right = bounds.isEmpty() ? bounds.left() : bounds.right() + 1;
        rect->bottom = bounds.isEmpty() ? bounds.top() : bounds.bottom() + 1;
    }
    return hwnd->update.isEmpty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!IsLiveWindow(hwnd) || !ps) return nullptr;
    std::memset(ps, 0, sizeof(*ps));
    const QRegion update = hwnd->update;
    const bool erase = hwnd->erasePending;
    hwnd->update = QRegion();
    hwnd->erasePending = false;
    HDC dc = platform::CreateWindowPaintDC(hwnd, update);
    ps->hdc = dc;
    const QRect bounds = update.boundingRect();
    ps->rcPaint = RECT{bounds.left(), bounds.top(), bounds.isEmpty() ? bounds.left() : bounds.right() + 1,
                       bounds.isEmpty() ? bounds.top() : bounds.bottom() + 1};
    ps->fErase = TRUE;
    if (erase && dc) ps->fErase = Dispatch(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc) return FALSE;
    ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

// ---------------------------------------------------------------- focus, capture, keyboard

HWND SetFocus(HWND hwnd)
{
    HWND previous = IsLiveWindow(g_focus) ? g_focus : nullptr;
    if (hwnd && !IsLiveWindow(hwnd)) return nullptr;
    // A window that is disabled, or lies in one, cannot take the focus: a
    // modal dialog keeps it whatever its disabled owner asks for.
    if (hwnd && InputBlocked(hwnd)) return nullptr;
    if (hwnd == previous) return previous;
    g_focus = hwnd;
    if (previous) Dispatch(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsLiveWindow(hwnd)) {
        if (hwnd->widget) {
            hwnd->widget->setFocusPolicy(hwnd->widget->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus
                                                                                       : hwnd->widget->focusPolicy());
            hwnd->widget->setFocus(Qt::OtherFocusReason);
        }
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
    if (previous && previous != hwnd && previous->widget) previous->widget->releaseMouse();
    g_capture = hwnd;
    hwnd->widget->grabMouse();
    if (previous && previous != hwnd) Dispatch(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = IsLiveWindow(g_capture) ? g_capture : nullptr;
    g_capture = nullptr;
    if (previous) {
        if (previous->widget) previous->widget->releaseMouse();
        Dispatch(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture()
{
    return IsLiveWindow(g_capture) ? g_capture : nullptr;
}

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

SHORT GetKeyState(int virtualKey)
{
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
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

SHORT GetAsyncKeyState(int virtualKey)
{
    return GetKeyState(virtualKey);
}

// ---------------------------------------------------------------- timers

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (!IsLiveWindow(hwnd)) return 0;
    auto& slot = hwnd->timers[id];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        slot->setTimerType(Qt::PreciseTimer);
    }
    QTimer* timer = slot.get();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    QObject::connect(timer, &QTimer::timeout, [hwnd, id, proc]() {
        if (!IsLiveWindow(hwnd)) return;
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = WM_TIMER;
        msg.wParam = id;
        msg.lParam = reinterpret_cast<LPARAM>(proc);
        msg.time = GetTickCount();
        msg.pt = ScreenPoint(QCursor::pos());
        DeliverQueued(msg);
    });
    // A restart replaces the earlier due time.
    timer->start(static_cast<int>(std::max<UINT>(elapse, 1)));
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    auto found = hwnd->timers.find(id);
    if (found == hwnd->timers.end()) return FALSE;
    found->second->stop();
    // The timer object may be the one whose signal is running right now.
    found->second.release()->deleteLater();
    hwnd->timers.erase(found);
    return TRUE;
}

// ---------------------------------------------------------------- cursors

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = g_cursor;
    g_cursor = cursor;
    HWND target = IsLiveWindow(g_capture) ? g_capture : (IsLiveWindow(g_cursorWindow) ? g_cursorWindow : nullptr);
    if (target && target->widget) {
        if (cursor) target->widget->setCursor(platform::CursorOf(cursor));
        else target->widget->setCursor(Qt::BlankCursor);
    }
    return previous;
}

HCURSOR GetCursor()
{
    return g_cursor;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point) return FALSE;
    const QPoint pos = QCursor::pos();
    point->x = pos.x();
    point->y = pos.y();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    QCursor::setPos(x, y);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return platform::DrawIconOn(dc, x, y, icon);
}
