// The window object behind an HWND, for the families of the layer that build
// on windows (dialogs, controls, message boxes). Qt is allowed here.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/User.h"

class QTimer;

namespace platform {

// How a window class makes the Qt widget that backs its windows. The widget
// is made with the given parent widget (null for a top-level window) and
// belongs to the window object; a null factory makes a surface widget.
using WidgetFactory = std::function<QWidget*(HWND hwnd, QWidget* parent)>;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int windowExtra = 0;
    HCURSOR cursor = nullptr;
    WidgetFactory factory;  // empty: a surface widget that paints the window's surface
    bool nativeInput = false;  // true: Qt handles the widget's own input after the messages went out
    // How a control of the class takes the picture that a dialog template
    // names by resource id in place of its text; null: it takes none.
    void (*templateImage)(HWND control, HINSTANCE instance, int id) = nullptr;
};

// Registers a built-in class (BUTTON, STATIC, EDIT, the trackbar, the tooltip
// class, the dialog class). A later registration of the same name replaces it.
void RegisterBuiltinClass(const WindowClass& cls);
const WindowClass* FindWindowClass(const std::string& name);

// The table of built-in classes. The file of each (every control, the dialog
// manager) adds its class from a static initialiser, so that the window
// manager knows them without including their files; the layer's objects are
// all linked into every program (platform/CMakeLists.txt), so no entry is
// left out. The classes of the table register when a class name is first
// not found, or by RegisterBuiltinClasses; a class that the program
// registered under the same name before stays.
using BuiltinClassMaker = WindowClass (*)();
struct BuiltinClassEntry {
    explicit BuiltinClassEntry(BuiltinClassMaker make);
};
void RegisterBuiltinClasses();

}  // namespace platform

struct HWND__ {
    std::string className;
    const platform::WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr;  // WS_CHILD windows
    HWND owner = nullptr;   // top-level windows
    std::string text;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;  // window extra bytes, by LONG_PTR index (DWLP_MSGRESULT is 0)
    HFONT font = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;

    QPointer<QWidget> widget;
    bool surfaceWidget = false;  // the widget paints `surface`
    QImage surface;              // persistent surface of windows drawn with device contexts
    QImage sharp;                // `surface` at the screen's pixel ratio where that is not 1; see Painting.cpp
    QRegion update;              // pending update region, client coordinates
    bool erasePending = false;
    bool paintScheduled = false;
    bool inPaintEvent = false;
    int inPaintMessage = 0;   // WM_PAINT calls running for this window
    QRegion presentPending;   // drawn inside them, shown when the outermost returns

    bool disabled = false;  // top-level windows: input refused while a modal loop runs
    bool destroying = false;
    bool everShown = false;
    HRGN windowRgn = nullptr;  // owned by the system once set
    // Where no window shape exists (Wayland) a top-level window with a
    // region is translucent: 255 inside the region, 0 outside.
    QImage shapeAlpha;
    std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;
};

namespace platform {

// The window of a Qt widget (the widget itself or the nearest ancestor that
// backs a window), or null.
HWND WindowOfWidget(const QWidget* widget);
// Whether hwnd is a live window object.
bool IsLiveWindow(HWND hwnd);
// The widget of a live window, or null.
QWidget* WidgetOf(HWND hwnd);
// All live windows, in creation order.
std::vector<HWND> AllWindows();
// Children of a window in creation order (the order of their dialog template).
std::vector<HWND> ChildrenOf(HWND hwnd);

// Sends a message to a window procedure (SendMessageA without the checks).
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs a queue message through the framework's filter and then dispatches it,
// as a message loop would. Returns true when the filter handled it.
bool DeliverQueued(MSG& msg);

// The framework's hook: called for every new window right after it exists,
// before its first message.
using CreationHook = void (*)(HWND hwnd);
void SetCreationHook(CreationHook hook);

// The framework's idle work (dropping temporary wrapper objects): runs after
// a queue message has been handled when no window procedure is running.
using IdleHook = void (*)();
void SetIdleHook(IdleHook hook);

// The message that the innermost running window procedure call received, or
// null outside any (what the framework's Default() passes on).
const MSG* CurrentSentMessage();

// Converts dialog units of the fixed base units (6 across, 13 down) to pixels.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// Whether input to this window is refused because it or a window above it is
// disabled.
bool InputBlocked(HWND hwnd);

// Whether the window regions of the windows above a child leave nothing of
// it to be seen: such a child is neither painted nor measured.
bool HiddenByWindowRegion(HWND hwnd);

}  // namespace platform
