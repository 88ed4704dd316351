#include "platform/internal/FrameCentre.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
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

// The screen position of the window's client area as the X server has it;
// Qt's own idea lags behind under some window managers.
std::optional<QPoint> ClientOrigin(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return std::nullopt;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
    if (!reply) return std::nullopt;
    const QPoint origin(reply->dst_x, reply->dst_y);
    std::free(reply);
    return origin;
}

// Waits for the window manager to frame the window, then moves the frame's
// centre onto the point. Nothing polls: the frame's arrival and each move
// come as events of the window (its frame extents, reparenting, mapping and
// configuration), and the window's state is read from the X server then.
// Ends once the frame is centred, after three moves, when the window manager
// gives the window no frame, or when the window is hidden again.
class FrameCentring : public QObject, public QAbstractNativeEventFilter {
public:
    FrameCentring(QWidget* widget, QPoint centre, xcb_connection_t* connection)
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
        const std::optional<QPoint> client = ClientOrigin(m_connection, window);
        if (!client) return;
        // A move is seen to land when the client area has moved; until then
        // the events are the window manager's earlier ones.
        if (m_moved && *client == m_before) return;
        const QSize size = m_widget->size();
        const QPoint frameCentre(client->x() - static_cast<int>(left) + (size.width() + static_cast<int>(left + right)) / 2,
                                 client->y() - static_cast<int>(top) + (size.height() + static_cast<int>(top + bottom)) / 2);
        const QPoint offset = m_centre - frameCentre;
        if (offset.manhattanLength() <= 1 || m_moves == 3) {
            Finish();
            return;
        }
        ++m_moves;
        m_moved = true;
        m_before = *client;
        m_widget->move(m_widget->pos() + offset);
    }

    void Finish()
    {
        if (m_done) return;
        m_done = true;
        deleteLater();
    }

    QPointer<QWidget> m_widget;
    QPoint m_centre;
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

void CentreFrameWhenKnown(HWND hwnd, POINT centre)
{
    QWidget* widget = WidgetOf(hwnd);
    if (!widget || !widget->isWindow()) return;
    xcb_connection_t* connection = Connection();
    // Without a window manager no frame comes.
    if (!connection || !WindowManagerRuns(connection)) return;
    new FrameCentring(widget, QPoint(centre.x, centre.y), connection);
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

void NoCloseButton(QWidget* widget)
{
    if (widget && widget->isWindow()) new NoCloseHints(widget);
}

}  // namespace platform
