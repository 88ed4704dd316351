// Statics: text, bitmap and icon statics, drawn with GDI on their window
// surface on the brush their parent gives.
#include "platform/controls/Controls.h"

#include "platform/controls/Control.h"
#include "platform/user/Dialogs.h"
#include "platform/user/Resource.h"

namespace platform::controls {
namespace {

// Shows a text, bitmap or icon, as the window's style asks. StaticProc finds the StaticControl
// that holds the picture handles; new pictures go through SetStaticImage, and WM_PAINT goes to
// PaintStatic, which gets the background from the parent before it draws the content. The
// ownsImage flag tells whether the picture dies with the window. SetStaticImageResource, which
// kStaticClass offers for dialog templates, loads a picture, sends it to the control as a message
// and sets that flag afterwards.
class StaticControl : public DrawnControl {
public:
    using DrawnControl::DrawnControl;
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    bool ownsImage = false;
};

// ownsImage is set for pictures that SetStaticImageResource loaded. A handle that came through a
// plain STM_SETIMAGE still belongs to the program, and deleting it here would pull it away from
// its owner. Clearing the flag makes a second call do nothing.
void ReleaseOwnedImage(StaticControl* control)
{
    if (!control->ownsImage) return;
    if (control->bitmap) DeleteObject(control->bitmap);
    if (control->icon) DestroyIcon(control->icon);
    control->ownsImage = false;
}

bool IsPicture(HWND hwnd)
{
    const DWORD type = TypeOf(hwnd, SS_TYPEMASK);
    return type == SS_BITMAP || type == SS_ICON;
}

bool IsHollow(HBRUSH brush)
{
    LOGBRUSH lb{};
    return GetObjectA(brush, sizeof(lb), &lb) == sizeof(lb) && lb.lbStyle == BS_NULL;
}

// A 1-pixel sunken edge inside the control: shadow above and left, light
// below and right.
void DrawSunkenEdge(HDC dc, RECT* rc)
{
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    RECT top{rc->left, rc->top, rc->right, rc->top + 1};
    RECT left{rc->left, rc->top, rc->left + 1, rc->bottom};
    RECT bottom{rc->left, rc->bottom - 1, rc->right, rc->bottom};
    RECT right{rc->right - 1, rc->top, rc->right, rc->bottom};
    // The light sides go first and the shadow sides over them: the strips share the top right and
    // bottom left corner pixels, and these end up in the shadow colour.
    FillRect(dc, &bottom, light);
    FillRect(dc, &right, light);
    FillRect(dc, &top, shadow);
    FillRect(dc, &left, shadow);
    // The caller's rectangle shrinks so that the content stays inside the edge: 100 by 20 becomes
    // 98 by 18.
    rc->left += 1;
    rc->top += 1;
    rc->right -= 1;
    rc->bottom -= 1;
}

// A transparent background: what the parent's surface shows under the control.
void CopyParentBackground(HWND hwnd, HDC dc, const RECT& rc)
{
    HWND parent = hwnd->parent;
    if (!parent || !WindowSurface(parent)) return;
    HDC parentDC = GetDC(parent);
    if (!parentDC) return;
    POINT origin{0, 0};
    // The control's corner in the parent's coordinates is the offset into the parent's surface:
    // for a control at (10, 20), its pixel (0, 0) is copied from (10, 20) there.
    MapWindowPoints(hwnd, parent, &origin, 1);
    BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, parentDC, origin.x + rc.left,
           origin.y + rc.top, SRCCOPY);
    ReleaseDC(parent, parentDC);
}

void PaintStatic(HWND hwnd, StaticControl* control)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    HGDIOBJ oldFont = hwnd->font ? SelectObject(dc, hwnd->font) : nullptr;
    // These are defaults, set before the parent is asked for its brush, so that its
    // WM_CTLCOLORSTATIC handler can replace them on the same dc.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = AskBrush(hwnd, WM_CTLCOLORSTATIC, dc);
    // The parent's handler can destroy this control; after that neither hwnd nor control may be
    // touched, so painting stops here.
    if (!IsLiveWindow(hwnd)) return;
    if (IsHollow(brush)) CopyParentBackground(hwnd, dc, rc);
    else FillRect(dc, &rc, brush);
    if (hwnd->style & SS_SUNKEN) DrawSunkenEdge(dc, &rc);

    const DWORD type = TypeOf(hwnd, SS_TYPEMASK);
    if (type == SS_BITMAP) {
        BITMAP bm{};
        if (control->bitmap && GetObjectA(control->bitmap, sizeof(bm), &bm)) {
            int x = rc.left;
            int y = rc.top;
            if (hwnd->style & SS_CENTERIMAGE) {
                // Half of the spare space goes on each side: a picture 40 wide in a control 100
                // wide starts at 30. For a picture wider than the control the offset is negative,
                // and both sides are cut alike.
                x += (rc.right - rc.left - bm.bmWidth) / 2;
                y += (rc.bottom - rc.top - bm.bmHeight) / 2;
            }
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, control->bitmap);
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    } else if (type == SS_ICON) {
        if (control->icon) {
            int x = rc.left;
            int y = rc.top;
            if (hwnd->style & SS_CENTERIMAGE) {
                x += (rc.right - rc.left - GetSystemMetrics(SM_CXICON)) / 2;
                y += (rc.bottom - rc.top - GetSystemMetrics(SM_CYICON)) / 2;
            }
            DrawIcon(dc, x, y, control->icon);
        }
    } else {
        UINT format = DT_EXPANDTABS;
        if (type == SS_CENTER) format |= DT_CENTER;
        else if (type == SS_RIGHT) format |= DT_RIGHT;
        // For text, SS_CENTERIMAGE means vertical centring, which DrawTextA does for a single
        // line; other text wraps between words.
        format |= (hwnd->style & SS_CENTERIMAGE) ? (DT_SINGLELINE | DT_VCENTER) : DT_WORDBREAK;
        if (hwnd->style & SS_NOPREFIX) format |= DT_NOPREFIX;
        // Set after the parent has answered, so that a disabled text is grey whatever colour the
        // parent chose.
        if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        if (!hwnd->text.empty()) DrawTextA(dc, hwnd->text.c_str(), -1, &rc, format);
    }
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// A picture static takes the size of its picture, as on Windows, unless it
// centres the picture.
void FitToImage(HWND hwnd, int width, int height)
{
    if ((hwnd->style & SS_CENTERIMAGE) || width <= 0 || height <= 0) return;
    // The sunken edge takes one pixel on each side, so a 32 by 32 picture needs a 34 by 34
    // control.
    const int border = (hwnd->style & SS_SUNKEN) ? 2 : 0;
    SetWindowPos(hwnd, nullptr, 0, 0, width + border, height + border, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Swaps the picture of one type and returns the old handle of that type. An icon is fitted to the
// system icon size, a bitmap to its own size; a null bitmap takes the picture away and leaves the
// control's size as it is.
LRESULT SetStaticImage(HWND hwnd, StaticControl* control, WPARAM type, HANDLE image)
{
    HANDLE previous = type == IMAGE_ICON ? static_cast<HANDLE>(control->icon) : static_cast<HANDLE>(control->bitmap);
    // The caller gets the previous picture back and owns it from now on.
    control->ownsImage = false;
    if (type == IMAGE_ICON) {
        control->icon = static_cast<HICON>(image);
        FitToImage(hwnd, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    } else if (type == IMAGE_BITMAP) {
        control->bitmap = static_cast<HBITMAP>(image);
        BITMAP bm{};
        if (control->bitmap && GetObjectA(control->bitmap, sizeof(bm), &bm)) FitToImage(hwnd, bm.bmWidth, bm.bmHeight);
    } else {
        return 0;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* control = WidgetAs<StaticControl>(hwnd);
    if (!control) return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        HideUnlessVisible(hwnd, lParam);
        return 0;
    case WM_NCHITTEST:
        // HTTRANSPARENT hands the mouse to the window beneath, so without SS_NOTIFY a click passes
        // through the static to what lies under it.
        return (hwnd->style & SS_NOTIFY) ? DefWindowProcA(hwnd, msg, wParam, lParam) : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (hwnd->style & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (hwnd->style & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
        return 0;
    case WM_PAINT:
        PaintStatic(hwnd, control);
        return 0;
    case WM_ERASEBKGND:
        return TRUE;  // the background is painted with the text
    case WM_SETFONT:
        // A picture draws no text, so it keeps no font: WM_GETFONT answers
        // none for it.
        if (IsPicture(hwnd)) return 0;
        return StoreAndRepaint(hwnd, msg, wParam, lParam);
    case WM_SETTEXT:
        return StoreAndRepaint(hwnd, msg, wParam, lParam);
    case STM_SETIMAGE:
        return SetStaticImage(hwnd, control, wParam, reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE:
        return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(control->icon)
                                    : reinterpret_cast<LRESULT>(control->bitmap);
    case STM_SETICON:
        return SetStaticImage(hwnd, control, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(control->icon);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_KEYDOWN:
        if (DialogKey(hwnd, msg, wParam, lParam)) return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        NoteDialogFocus(hwnd);
        return 0;
    case WM_NCDESTROY:
        ReleaseOwnedImage(control);
        control->Forget();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

const BuiltinClassEntry kStaticClass([] {
    WindowClass cls = ControlClass(
        WC_STATICA, CS_DBLCLKS, &StaticProc,
        [](HWND hwnd, QWidget* parent) -> QWidget* { return new StaticControl(hwnd, parent); }, false);
    // A dialog template names the picture of a picture static by its id.
    cls.templateImage = &SetStaticImageResource;
    return cls;
});

}  // namespace
}  // namespace platform::controls

namespace platform {

// Works for bitmap and icon statics; one that shows text is left alone. If the resource cannot be
// loaded, the present picture stays.
void SetStaticImageResource(HWND control, HINSTANCE instance, int id)
{
    using namespace controls;
    auto* stat = WidgetAs<StaticControl>(control);
    if (!stat) return;
    const DWORD type = TypeOf(control, SS_TYPEMASK);
    if (type == SS_BITMAP) {
        HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
        if (!bitmap) return;
        SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    } else if (type == SS_ICON) {
        HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(id));
        if (!icon) return;
        SendMessageA(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    } else {
        return;
    }
    // Ownership is claimed after the message, because SetStaticImage clears the flag. The control
    // is looked up again since fitting its size sends messages, and a handler may have destroyed
    // it meanwhile.
    if (auto* again = WidgetAs<StaticControl>(control)) again->ownsImage = true;
}

}  // namespace platform
