// The default window procedure: hit tests, the caption's move, cursors,
// painting, text, fonts, icons and the colours of controls.
#include "platform/user/User.h"

#include <QWidget>

#include <algorithm>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/internal/Resources.h"
#include "platform/user/Resource.h"
#include "platform/user/WindowManager.h"

using namespace platform;
using namespace platform::user;

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(hwnd)) return 0;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The message carries screen coordinates, while the client rectangle starts at (0, 0).
        ScreenToClient(hwnd, &pt);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Right and bottom are exclusive: a client area 100 wide covers x from 0 to 99.
        return (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom) ? HTCLIENT : HTNOWHERE;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) StartWindowMove(hwnd);
        return 0;
    case WM_CANCELMODE:
        if (g_capture == hwnd) ReleaseCapture();
        return 0;
    case WM_SETCURSOR: {
        // The parent is asked first, and through this same case its own parent before it. A
        // nonzero answer ends the matter, so an outer window can override the cursor of its
        // children.
        if (hwnd->parent && Dispatch(hwnd->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        // For these classes the cursor is left as it is, and SetCursor is not called.
        if (hwnd->cls && hwnd->cls->nativeInput) return FALSE;
        // Hit codes can be negative, so the low word is read as signed.
        if (static_cast<SHORT>(LOWORD(lParam)) == HTCLIENT) {
            HCURSOR cursor = hwnd->cls ? hwnd->cls->cursor : nullptr;
            SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
            return TRUE;
        }
        return FALSE;
    }
    case WM_PAINT: {
        // The empty paint still matters: in the Windows protocol BeginPaint marks the window as up
        // to date, and without it WM_PAINT would keep coming.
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
        // Only a top-level widget has a title bar; a control just keeps the text.
        if (hwnd->widget && hwnd->widget->isWindow()) hwnd->widget->setWindowTitle(QString::fromUtf8(hwnd->text.c_str()));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        const int size = static_cast<int>(wParam);
        if (!buffer || size <= 0) return 0;
        // Copies at most size - 1 bytes and returns the count without the terminator: "Hello" into
        // 4 bytes gives "Hel" and 3.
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
        // Any wParam other than ICON_BIG counts as the small icon.
        HICON previous = wParam == ICON_BIG ? hwnd->iconBig : hwnd->iconSmall;
        HICON icon = reinterpret_cast<HICON>(lParam);
        if (wParam == ICON_BIG) hwnd->iconBig = icon;
        else hwnd->iconSmall = icon;
        // A null icon clears the stored handle but leaves the picture on the widget.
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
        // Edit fields and list boxes get the window colour, the others the button face. Text
        // background and returned brush must match, or the text would stand in boxes of another
        // colour.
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

