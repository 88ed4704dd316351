// The window manager: window objects on Qt widgets. Every window is backed
// by a Qt widget, made by its class or a surface widget that shows the
// window's persistent surface; the window's children, owner, styles, text
// and extra bytes live in its window object. The other topics of the window
// manager have files of their own: classes, messages, input, painting,
// position and moves, timers, cursors.
#include "platform/user/User.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/gdi/Gdi.h"
#include "platform/internal/FrameCentre.h"
#include "platform/user/Accessible.h"
#include "platform/user/WindowManager.h"

namespace platform::user {

// The window layer's tables are never destroyed: the application object and
// the windows it holds are static objects too, destroyed at exit() (Qt's xcb
// platform calls it when the X connection breaks) after any table made on
// first use would be, and their destructors still destroy windows.
std::vector<HWND>& Windows()
{
    static auto* windows = new std::vector<HWND>();
    return *windows;
}

std::unordered_map<const QWidget*, HWND>& WidgetMap()
{
    static auto* map = new std::unordered_map<const QWidget*, HWND>();
    return *map;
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

}  // namespace platform::user

namespace platform {
namespace {

using namespace user;

CreationHook g_creationHook = nullptr;

Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle)
{
    Qt::WindowFlags flags = Qt::Window;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // A captioned window is a dialog to the window manager: a title,
        // never minimize or maximize, and a close button only with the
        // system menu. (Without any button hint Qt leaves the decorations to
        // the window manager, which then shows all of its buttons: a window
        // without the close button gets its hints from NoCloseButton.)
        flags |= Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    return flags;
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

void SetCreationHook(CreationHook hook)
{
    g_creationHook = hook;
}

}  // namespace platform

using namespace platform;
using namespace platform::user;

// ---------------------------------------------------------------- objects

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
    AccessibleWindowCreating();
    QWidget* widget = nullptr;
    if (cls->factory) {
        widget = cls->factory(hwnd, parentWidget);
    } else {
        widget = NewSurfaceWidget(hwnd, parentWidget, child ? Qt::Widget : TopLevelFlags(style, exStyle));
        hwnd->surfaceWidget = true;
    }
    if (!widget) {
        delete hwnd;
        return nullptr;
    }
    if (!child && cls->factory) widget->setWindowFlags(TopLevelFlags(style, exStyle));
    if (!child && (style & WS_CAPTION) == WS_CAPTION && !(style & WS_SYSMENU)) NoCloseButton(widget);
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
    AccessibleWindowCreated(hwnd);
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

