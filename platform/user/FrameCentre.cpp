#include "platform/internal/FrameCentre.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/internal/WindowObject.h"

namespace platform {
namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The 32-bit items of a window's property; none when it is not set.
std::optional<std::vector<uint32_t>> Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type, uint32_t count)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::vector<uint32_t>> items;
    if (reply->type == type && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / 4;
        items.emplace(data, data + n);
    }
    std::free(reply);
    return items;
}

// A window manager that follows the desktop conventions names its own
// check window on the root, and that window names itself.
bool WindowManagerRuns(xcb_connection_t* connection)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (!screen || check == XCB_ATOM_NONE) return false;
    const auto named = Cardinals(connection, screen->root, check, XCB_ATOM_WINDOW, 1);
    if (!named || named->empty()) return false;
    const auto self = Cardinals(connection, named->front(), check, XCB_ATOM_WINDOW, 1);
    return self && !self->empty() && self->front() == named->front();
}

// The screen position of the window's client area as the X server has it,
// and its size; Qt's own idea of the position lags behind under some window
// managers.
std::optional<std::pair<QPoint, QSize>> ClientArea(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return std::nullopt;
    const xcb_get_geometry_cookie_t sizeCookie = xcb_get_geometry(connection, window);
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, sizeCookie, nullptr);
    std::optional<std::pair<QPoint, QSize>> area;
    if (reply && geometry)
        area.emplace(QPoint(reply->dst_x, reply->dst_y), QSize(geometry->width, geometry->height));
    std::free(reply);
    std::free(geometry);
    return area;
}

ScreenScale ScaleOf(const QWidget* widget)
{
    ScreenScale scale;
    const QWindow* window = widget->windowHandle();
    if (!window) return scale;
    scale.ratio = window->devicePixelRatio();
    if (const QScreen* screen = window->screen()) scale.origin = screen->geometry().topLeft();
    return scale;
}

// Waits for the window manager to frame the window, then moves the frame's
// centre onto the point. Nothing polls: the frame's arrival and each move
// come as events of the window (its frame extents, reparenting, mapping and
// configuration), and the window's state is read from the X server then.
// Ends once the frame is centred, after three moves, when the window manager
// gives the window no frame, or when the window is hidden again.
class FrameCentring : public QObject, public QAbstractNativeEventFilter {
public:
    FrameCentring(QWidget* widget, QPointF centre, xcb_connection_t* connection)
        : QObject(widget),
          m_widget(widget),
          m_centre(centre),
          m_connection(connection),
          m_extents(Atom(connection, "_NET_FRAME_EXTENTS"))
    {
        widget->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameCentring() override
    {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_mapped) Finish();
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_done || !m_widget || type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto window = static_cast<xcb_window_t>(m_widget->internalWinId());
        if (!window) return false;
        bool ours = false;
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window) {
                m_mapped = true;
                ours = true;
            }
            break;
        case XCB_REPARENT_NOTIFY:
            ours = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            ours = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == window;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            ours = property->window == window && property->atom == m_extents;
            break;
        }
        default: break;
        }
        // Looked at once Qt has handled the event, and once for a burst.
        if (ours && m_mapped && !m_queued) {
            m_queued = true;
            QMetaObject::invokeMethod(this, [this]() { Check(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Check()
    {
        m_queued = false;
        if (m_done || !m_widget) return;
        const auto window = static_cast<xcb_window_t>(m_widget->internalWinId());
        if (!window) return;
        // left, right, top, bottom; not there before the frame is made.
        const auto extents = Cardinals(m_connection, window, m_extents, XCB_ATOM_CARDINAL, 4);
        if (!extents || extents->size() < 4) return;
        const uint32_t left = (*extents)[0], right = (*extents)[1], top = (*extents)[2], bottom = (*extents)[3];
        if (!left && !right && !top && !bottom) {  // no frame: the window sits where it was put
            Finish();
            return;
        }
        const auto client = ClientArea(m_connection, window);
        if (!client) return;
        // A move is seen to land when the client area has moved; until then
        // the events are the window manager's earlier ones.
        if (m_moved && client->first == m_before) return;
        const FrameSeen seen{client->first, client->second, static_cast<int>(left), static_cast<int>(right),
                             static_cast<int>(top), static_cast<int>(bottom)};
        const QPoint offset = FrameCentringMove(seen, m_centre, ScaleOf(m_widget));
        if (offset.isNull() || m_moves == 3) {
            Finish();
            return;
        }
        ++m_moves;
        m_moved = true;
        m_before = client->first;
        m_widget->move(m_widget->pos() + offset);
    }

    void Finish()
    {
        if (m_done) return;
        m_done = true;
        deleteLater();
    }

    QPointer<QWidget> m_widget;
    QPointF m_centre;
    xcb_connection_t* m_connection;
    xcb_atom_t m_extents;
    QPoint m_before;
    bool m_mapped = false;
    bool m_queued = false;
    bool m_moved = false;
    bool m_done = false;
    int m_moves = 0;
};

}  // namespace

QPoint FrameCentringMove(const FrameSeen& frame, QPointF centre, const ScreenScale& scale)
{
    // In device pixels, where the frame is measured: a move in Qt's pixels
    // becomes ratio times as many of them.
    const QPointF target = scale.ToDevice(centre);
    const QPointF frameCentre(frame.client.x() - frame.left + (frame.size.width() + frame.left + frame.right) / 2.0,
                              frame.client.y() - frame.top + (frame.size.height() + frame.top + frame.bottom) / 2.0);
    const QPointF offset = (target - frameCentre) / (scale.ratio > 0 ? scale.ratio : 1.0);
    // Half a pixel off either way is as near as it gets: no move, or the
    // frame would step to and fro.
    const auto nearest = [](qreal v) { return std::abs(v) <= 0.5 ? 0 : static_cast<int>(std::lround(v)); };
    return QPoint(nearest(offset.x()), nearest(offset.y()));
}

void CentreFrameWhenKnown(QWidget* window, QPointF centre)
{
    if (!window || !window->isWindow()) return;
    xcb_connection_t* connection = Connection();
    // Without a window manager no frame comes.
    if (!connection || !WindowManagerRuns(connection)) return;
    new FrameCentring(window, centre, connection);
}

void CentreFrameWhenKnown(HWND hwnd, const RECT& area)
{
    CentreFrameWhenKnown(WidgetOf(hwnd), QPointF((area.left + area.right) / 2.0, (area.top + area.bottom) / 2.0));
}

}  // namespace platform

namespace platform {
namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t kHintFunctions = 1;
constexpr uint32_t kHintDecorations = 2;
constexpr uint32_t kFunctionMove = 4;
constexpr uint32_t kDecorationBorder = 2;
constexpr uint32_t kDecorationTitle = 8;

void WriteNoCloseHints(QWidget* widget)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !widget->windowHandle()) return;
    const xcb_atom_t atom = Atom(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE) return;
    const uint32_t hints[5] = {kHintFunctions | kHintDecorations, kFunctionMove, kDecorationBorder | kDecorationTitle,
                               0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget->winId()), atom, atom, 32,
                        5, hints);
    xcb_flush(connection);
}

// Qt writes its own hints whenever it sets the window up, so these follow
// every show: once before the window maps, once just after.
class NoCloseHints : public QObject {
public:
    explicit NoCloseHints(QWidget* widget) : QObject(widget), m_widget(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_widget) {
            WriteNoCloseHints(m_widget);
            QTimer::singleShot(0, this, [this]() {
                if (m_widget && m_widget->isVisible()) WriteNoCloseHints(m_widget);
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

}  // namespace

void CancelWindowManagerMove(QWidget* window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window || !window->windowHandle()) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t atom = Atom(connection, "_NET_WM_MOVERESIZE");
    if (!screen || atom == XCB_ATOM_NONE) return;
    constexpr uint32_t kMoveResizeCancel = 11;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = atom;
    message.data.data32[2] = kMoveResizeCancel;
    message.data.data32[3] = 1;  // the left button
    message.data.data32[4] = 1;  // asked for by an application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void NoCloseButton(QWidget* widget)
{
    if (widget && widget->isWindow()) new NoCloseHints(widget);
}

}  // namespace platform
