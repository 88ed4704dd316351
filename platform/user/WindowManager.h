// What the files of the window manager share: the live windows and their
// widgets, the state of focus, capture and activation, the modal loops, and
// the steps of one topic that another takes (a deferred paint, a window's
// size, its move, the input of its widgets). Qt is allowed here.
#pragma once

#include <QObject>
#include <QPointF>
#include <QWidget>

#include <unordered_map>
#include <vector>

#include "platform/internal/WindowObject.h"
#include "platform/kernel/Kernel.h"

class QEventLoop;
class QKeyEvent;
class QMouseEvent;

namespace platform::user {

// ---------------------------------------------------------------- windows (Window.cpp)

// The live windows in creation order, and the window of every widget.
std::vector<HWND>& Windows();
std::unordered_map<const QWidget*, HWND>& WidgetMap();
HWND TopLevelOf(HWND hwnd);
bool IsSelfOrDescendant(HWND ancestor, HWND hwnd);

// ---------------------------------------------------------------- messages (Message.cpp)

struct ModalLoop {
    HWND hwnd;
    QEventLoop* loop;
    int result;
    bool done;
};
std::vector<ModalLoop*>& ModalLoops();

inline DWORD Now()
{
    return GetTickCount();
}

// Paints the window from Qt's queue, once for any number of requests.
void SchedulePaint(HWND hwnd);

// ---------------------------------------------------------------- input (Input.cpp)

extern HWND g_focus;
extern HWND g_capture;
extern HWND g_active;

POINT ScreenPoint(const QPointF& global);

// Translates the Qt input of every window's widget into messages.
class InputBridge : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool Mouse(HWND hwnd, QWidget* widget, QMouseEvent* event);
    bool Key(HWND hwnd, QKeyEvent* event, bool down);
};

InputBridge& TheBridge();

// ---------------------------------------------------------------- painting (Painting.cpp)

bool IsVisibleWindow(HWND hwnd);
// Sends WM_PAINT now when the window is visible and has an update region.
void SendPaint(HWND hwnd);
// Sizes the surface of a surface widget to the widget, keeping its pixels.
void EnsureSurface(HWND hwnd);
// The widget of a window whose class makes none: it shows the surface.
QWidget* NewSurfaceWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
// Whether the program runs on Wayland itself, which has neither window
// shapes nor client-placed windows (XWayland is X).
bool OnNativeWayland();
// The alpha of a translucent top-level window of that size with that region.
QImage ShapeAlpha(const QRegion& region, const QSize& size);

// ---------------------------------------------------------------- position and moves (WinPos.cpp)

void SetWindowSize(HWND hwnd, int width, int height);
// The move of a window by its caption: the window manager's, or our own loop.
void StartWindowMove(HWND hwnd);

// ---------------------------------------------------------------- cursors (CursorIcon.cpp)

// The window whose cursor SetCursor sets.
extern HWND g_cursorWindow;

}  // namespace platform::user
