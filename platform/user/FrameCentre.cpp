#include "platform/internal/FrameCentre.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

#include "platform/internal/WindowObject.h"

namespace platform {
namespace {

// The screen position of the window's client area as the X server has it;
// Qt's own idea lags behind under some window managers. Qt's otherwise.
QPoint ClientOrigin(QWidget* widget)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return widget->mapToGlobal(QPoint(0, 0));
    const auto window = static_cast<xcb_window_t>(widget->winId());
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return widget->mapToGlobal(QPoint(0, 0));
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
    if (!reply) return widget->mapToGlobal(QPoint(0, 0));
    const QPoint origin(reply->dst_x, reply->dst_y);
    std::free(reply);
    return origin;
}

// Looks for the frame every few milliseconds while the window shows, and
// ends itself once it has moved the window or given up.
class FrameCentring : public QObject {
public:
    FrameCentring(QWidget* widget, QPoint centre) : QObject(widget), m_widget(widget), m_centre(centre)
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() { Check(); });
        m_timer.start(20);
    }

private:
    void Check()
    {
        if (!m_widget) return;
        if (!m_widget->isVisible()) {
            if (m_shown || ++m_waits > 500) deleteLater();  // hidden again, or never shown
            return;
        }
        m_shown = true;
        if (m_settle > 0) {
            --m_settle;
            return;
        }
        QWindow* handle = m_widget->windowHandle();
        if (!handle || handle->frameMargins().isNull()) {
            if (++m_tries > 50) deleteLater();  // no window manager frames it
            return;
        }
        // How a move lands depends on the window manager's reading of the
        // request, and Qt's own idea of the position may lag behind it: the
        // frame is measured from where the window system says the client
        // area is, again after each move.
        const QMargins margins = handle->frameMargins();
        const QPoint client = ClientOrigin(m_widget);
        const QRect frame(client - QPoint(margins.left(), margins.top()), m_widget->frameGeometry().size());
        const QPoint offset = m_centre - frame.center();
        if (offset.manhattanLength() <= 1 || m_moves == 3) {
            deleteLater();
            return;
        }
        ++m_moves;
        m_widget->move(m_widget->pos() + offset);
        m_settle = 5;
    }

    QPointer<QWidget> m_widget;
    QPoint m_centre;
    QTimer m_timer;
    bool m_shown = false;
    int m_settle = 0;
    int m_moves = 0;
    int m_tries = 0;
    int m_waits = 0;
};

}  // namespace

void CentreFrameWhenKnown(HWND hwnd, POINT centre)
{
    QWidget* widget = WidgetOf(hwnd);
    if (!widget || !widget->isWindow()) return;
    new FrameCentring(widget, QPoint(centre.x, centre.y));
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
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !widget->windowHandle()) return;
    static const char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(kName) - 1, kName), nullptr);
    if (!atom) return;
    const uint32_t hints[5] = {kHintFunctions | kHintDecorations, kFunctionMove, kDecorationBorder | kDecorationTitle,
                               0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget->winId()), atom->atom,
                        atom->atom, 32, 5, hints);
    xcb_flush(connection);
    std::free(atom);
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
