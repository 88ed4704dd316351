// Buttons: push buttons, check boxes, radio buttons and group boxes are Qt
// widgets whose signals become the notifications; the owner-drawn button is
// drawn by its parent through WM_DRAWITEM on the button's surface.
#include "platform/controls/Controls.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

#include "platform/controls/Control.h"
#include "platform/internal/SystemPalette.h"
#include "platform/user/Dialogs.h"

namespace platform::controls {
namespace {

// Two buttons share a group when walking back from each leads to the same start: the nearest
// sibling with WS_GROUP, or the first child if none has it. With children A (WS_GROUP), B, C, D
// (WS_GROUP) and E, both B and C lead to A, while E leads to D.
bool InSameRadioGroup(HWND a, HWND b)
{
    if (!a->parent || a->parent != b->parent) return false;
    // One list serves both walks, because the iterators compared at the end must belong to the
    // same vector.
    const std::vector<HWND> children = ChildrenOf(a->parent);
    auto groupStart = [&](HWND w) {
        auto it = std::find(children.begin(), children.end(), w);
        while (it != children.begin() && !((*it)->style & WS_GROUP)) --it;
        return it;
    };
    return groupStart(a) == groupStart(b);
}

// An automatic radio button clears the others of its group when it is checked.
void ClearRadioGroup(HWND button)
{
    if (!button->parent) return;
    for (HWND other : ChildrenOf(button->parent)) {
        // The type bits in a style mean something only within one window class, so siblings of
        // another class are passed over before their type is read.
        if (other == button || other->className != button->className) continue;
        // Manual radio buttons are cleared as well, although clicking one of them does not start
        // the clearing.
        const DWORD type = TypeOf(other, BS_TYPEMASK);
        if ((type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) && InSameRadioGroup(button, other))
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

class PushButton : public NativeControl<QPushButton> {
public:
    PushButton(HWND hwnd, QWidget* parent) : NativeControl<QPushButton>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        setPalette(SystemPalette());
        // Qt would otherwise let a button in a dialog become the default by taking focus; here the
        // default changes only through the button type, set below and later by BM_SETSTYLE.
        setAutoDefault(false);
        setDefault(TypeOf(hwnd, BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        FocusPolicyFor(this, hwnd->style);
        // The window is looked up through Hwnd() at each click instead of being captured from the
        // constructor.
        QObject::connect(this, &QAbstractButton::clicked, [this]() { Notify(Hwnd(), BN_CLICKED); });
    }

protected:
    void BeforePaint(HWND hwnd) override
    {
        // Push buttons take only the background from the parent, as on Windows.
        FillWithBrush(this, AskColors(hwnd, WM_CTLCOLORBTN).qbrush);
    }
};

// Check boxes and radio buttons take their text colour and background from
// the parent, as statics do.
template <class Widget>
class StaticColouredControl : public NativeControl<Widget> {
public:
    template <class... Args>
    explicit StaticColouredControl(HWND hwnd, Args&&... args) : NativeControl<Widget>(hwnd, std::forward<Args>(args)...)
    {
        this->setPalette(SystemPalette());
    }

protected:
    void BeforePaint(HWND hwnd) override
    {
        // The parent is asked anew for each paint, so it can change the colours between two
        // paints. The background is filled only in OPAQUE mode; otherwise what lies behind the
        // control stays visible.
        const Colors colors = AskColors(hwnd, WM_CTLCOLORSTATIC);
        this->m_palette.Apply(this, colors, QPalette::WindowText, QPalette::NoRole);
        if (colors.bkMode == OPAQUE) FillWithBrush(this, colors.qbrush);
    }
};

class CheckBox : public StaticColouredControl<QCheckBox> {
public:
    CheckBox(HWND hwnd, QWidget* parent) : StaticColouredControl<QCheckBox>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        FocusPolicyFor(this, hwnd->style);
        QObject::connect(this, &QAbstractButton::clicked, [this]() { Notify(Hwnd(), BN_CLICKED); });
    }

protected:
    // Qt calls this on a click before it emits clicked, so an automatic box already has its new
    // state when BN_CLICKED goes out. A plain BS_CHECKBOX keeps its state until someone sends
    // BM_SETCHECK.
    void nextCheckState() override
    {
        HWND hwnd = Hwnd();
        if (hwnd && TypeOf(hwnd, BS_TYPEMASK) == BS_AUTOCHECKBOX) QCheckBox::nextCheckState();
    }
};

class RadioButton : public StaticColouredControl<QRadioButton> {
public:
    RadioButton(HWND hwnd, QWidget* parent)
        : StaticColouredControl<QRadioButton>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        // Auto-exclusion would also make Qt refuse to uncheck the checked button of a group, and
        // ClearRadioGroup and BM_SETCHECK depend on that being possible.
        setAutoExclusive(false);  // groups follow WS_GROUP, not Qt's parent widget
        FocusPolicyFor(this, hwnd->style);
        QObject::connect(this, &QAbstractButton::clicked, [this]() { Notify(Hwnd(), BN_CLICKED); });
    }

protected:
    void nextCheckState() override
    {
        HWND hwnd = Hwnd();
        if (!hwnd || TypeOf(hwnd, BS_TYPEMASK) != BS_AUTORADIOBUTTON) return;
        // Set, not toggled, so clicking a checked radio button leaves it checked. The others are
        // cleared before clicked is emitted, so the parent finds the group settled when BN_CLICKED
        // arrives.
        setChecked(true);
        ClearRadioGroup(hwnd);
    }
};

// An etched frame, as the system draws it: a shadow line with a highlight
// line inside it along the top and the left, the reverse along the bottom
// and the right.
void DrawEtchedFrame(QPainter& painter, const QRect& r)
{
    const QColor shadow = ColorOf(GetSysColor(COLOR_BTNSHADOW));
    const QColor light = ColorOf(GetSysColor(COLOR_BTNHIGHLIGHT));
    // QRect's right and bottom are the last pixels inside: a frame 10 wide from 0 has x1 = 9, with
    // its outer shadow on pixels 0 to 8 and the highlight on 9.
    const int x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    painter.fillRect(QRect(QPoint(x0, y0), QPoint(x1 - 1, y0)), shadow);
    painter.fillRect(QRect(QPoint(x0, y0), QPoint(x0, y1 - 1)), shadow);
    // The inner highlight stops at x1 - 2 and y1 - 2, because the inner shadow of the opposite
    // sides occupies x1 - 1 and y1 - 1.
    painter.fillRect(QRect(QPoint(x0 + 1, y0 + 1), QPoint(x1 - 2, y0 + 1)), light);
    painter.fillRect(QRect(QPoint(x0 + 1, y0 + 1), QPoint(x0 + 1, y1 - 2)), light);
    painter.fillRect(QRect(QPoint(x0 + 1, y1 - 1), QPoint(x1 - 1, y1 - 1)), shadow);
    painter.fillRect(QRect(QPoint(x1 - 1, y0 + 1), QPoint(x1 - 1, y1 - 1)), shadow);
    // These two lines run the full length and so own the bottom left, bottom right and top right
    // corners, which the outer shadow leaves free.
    painter.fillRect(QRect(QPoint(x0, y1), QPoint(x1, y1)), light);
    painter.fillRect(QRect(QPoint(x1, y0), QPoint(x1, y1)), light);
}

// The group box draws itself as the system's does, not in Qt's style (which
// puts the title above a shaded frame): the frame's top line runs through
// the middle of the title, the title stands a little in from the frame's
// left end on the static brush, and the inside is left to the dialog.
class GroupBox : public NativeControl<QGroupBox> {
public:
    GroupBox(HWND hwnd, QWidget* parent) : NativeControl<QGroupBox>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        setPalette(SystemPalette());
        // A frame only: clicks reach the controls inside it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void BeforePaint(HWND hwnd) override
    {
        // Kept in the member because PaintWidget needs the brush for the ground behind the title
        // and the text colour for its pen.
        m_colors = AskColors(hwnd, WM_CTLCOLORSTATIC);
        m_palette.Apply(this, m_colors, QPalette::WindowText, QPalette::NoRole);
    }
    void PaintWidget(QPaintEvent*) override
    {
        HWND hwnd = Hwnd();
        if (!hwnd) return;
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int lineHeight = metrics.height();
        // Moves the top edge down by half a line: with a line height of 16 the frame starts at y =
        // 8, level with the middle of the title.
        DrawEtchedFrame(painter, rect().adjusted(0, lineHeight / 2, 0, 0));
        if (hwnd->text.empty()) return;
        constexpr int kInset = 8;
        const QString title = Utf8(hwnd->text.c_str());
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
        // Measured with the same flags as the drawing below, so that the mnemonic marker counts
        // alike in both; the title may use the width less 8 pixels at either end.
        const QRect text = metrics.boundingRect(QRect(kInset, 0, width() - 2 * kInset, lineHeight), flags, title);
        // One pixel wider than the text on both sides: text at 8 with width 40 gives a ground from
        // 7 to 48. Filling it after the frame is what breaks the top line; without a brush the
        // line stays visible behind the title.
        const QRect ground(text.left() - 1, 0, text.width() + 2, lineHeight);
        if (m_colors.qbrush.style() != Qt::NoBrush) {
            painter.setBrushOrigin(0, 0);
            painter.fillRect(ground, m_colors.qbrush);
        }
        painter.setPen(IsWindowEnabled(hwnd) ? ColorOf(m_colors.text) : ColorOf(GetSysColor(COLOR_GRAYTEXT)));
        painter.drawText(text, flags, title);
    }

private:
    Colors m_colors;
};

// The owner-drawn button: its parent draws it through WM_DRAWITEM on the
// button's persistent surface.
class OwnerDrawButton : public DrawnControl {
public:
    OwnerDrawButton(HWND hwnd, QWidget* parent) : DrawnControl(hwnd, parent)
    {
        // WS_TABSTOP decides whether Tab can reach the button; a click gives it focus either way.
        setFocusPolicy((hwnd->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // The pressed look, which the owner sees as ODS_SELECTED. The mouse, the space bar and
    // BM_SETSTATE all change it through SetPushed.
    bool pushed = false;
    bool tracking = false;  // the left button went down on it and the capture is held
    // Set only by a press that began here, so releasing a space bar that went down in another
    // window does not count as a click.
    bool spaceDown = false;
    // False until BM_SETSTYLE says otherwise; it feeds both ODS_DEFAULT and the answer to
    // WM_GETDLGCODE.
    bool isDefault = false;
};

UINT ItemState(HWND hwnd, const OwnerDrawButton* button)
{
    UINT state = 0;
    if (button->pushed) state |= ODS_SELECTED;
    if (GetFocus() == hwnd) state |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
    if (button->isDefault) state |= ODS_DEFAULT;
    return state;
}

// Sends the owner one WM_DRAWITEM. WM_PAINT passes its own DC; state changes pass null, and then a
// DC is fetched here and released at the end, so the new look appears without waiting for a paint.
void DrawOwnerButton(HWND hwnd, UINT action, HDC paintDC)
{
    auto* button = WidgetAs<OwnerDrawButton>(hwnd);
    if (!button) return;
    // Outside WM_PAINT only a visible button draws.
    if (!paintDC && !IsWindowVisible(hwnd)) return;
    HDC dc = paintDC ? paintDC : GetDC(hwnd);
    if (!dc) return;
    HGDIOBJ oldFont = hwnd->font ? SelectObject(dc, hwnd->font) : nullptr;
    HWND parent = GetParent(hwnd);
    AskBrush(hwnd, WM_CTLCOLORBTN, dc);
    // Asking for the brush can run the parent's code, which may destroy the button, so the window
    // is checked again before the button's state is read.
    if (IsLiveWindow(hwnd) && parent) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(hwnd->id);
        dis.itemAction = action;
        dis.itemState = ItemState(hwnd, button);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        GetClientRect(hwnd, &dis.rcItem);
        // SendMessageA returns only after the parent has handled the message, so the structure can
        // live on the stack.
        SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(hwnd->id), reinterpret_cast<LPARAM>(&dis));
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (!paintDC) ReleaseDC(hwnd, dc);
}

void SetPushed(HWND hwnd, OwnerDrawButton* button, bool pushed)
{
    // An unchanged state draws nothing, so mouse moves within the button do not make the owner
    // redraw it each time.
    if (button->pushed == pushed) return;
    button->pushed = pushed;
    DrawOwnerButton(hwnd, ODA_SELECT, nullptr);
}

// The button turns input into the pushed state and, on release, into BN_CLICKED. Mouse and space
// bar are tracked apart, and losing the focus cancels both.
LRESULT OwnerDrawProc(HWND hwnd, OwnerDrawButton* button, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) DrawOwnerButton(hwnd, ODA_DRAWENTIRE, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return TRUE;  // the owner draws every pixel
    case WM_LBUTTONDOWN:
    // The second press of a double click counts as an ordinary press, so two quick clicks give two
    // BN_CLICKED.
    case WM_LBUTTONDBLCLK:
        if (!button->tracking) {
            SetFocus(hwnd);
            // The focus change can run handlers that destroy the window, and the button object
            // must not be touched after that.
            if (!IsLiveWindow(hwnd)) return 0;
            SetCapture(hwnd);
            button->tracking = true;
            SetPushed(hwnd, button, true);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (button->tracking) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            const int x = GET_X_LPARAM(lParam);
            const int y = GET_Y_LPARAM(lParam);
            // While captured, the button springs up when the pointer leaves it and goes down again
            // on its return. The right and bottom edges are outside: in a client area 80 wide, x =
            // 79 is in and x = 80 is out.
            SetPushed(hwnd, button, x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom);
        }
        return 0;
    case WM_LBUTTONUP:
        if (button->tracking) {
            // Read before SetPushed clears it: a release outside the button finds pushed false and
            // gives no click.
            const bool click = button->pushed;
            // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED this causes finds no
            // tracking to cancel. The notification comes last because its handler may destroy the
            // button.
            button->tracking = false;
            SetPushed(hwnd, button, false);
            ReleaseCapture();
            if (click) Notify(hwnd, BN_CLICKED);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Still tracking here means that the capture was taken by something else, so the press
        // ends without a click.
        if (button->tracking) {
            button->tracking = false;
            SetPushed(hwnd, button, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            // Bit 30 of lParam says that the key was already down, which filters out auto-repeat.
            // A space is also ignored while the mouse holds the button.
            if (!button->tracking && !button->spaceDown && !(lParam & 0x40000000)) {
                button->spaceDown = true;
                SetPushed(hwnd, button, true);
            }
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE && button->spaceDown) {
            button->spaceDown = false;
            SetPushed(hwnd, button, false);
            Notify(hwnd, BN_CLICKED);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        NoteDialogFocus(hwnd);
        DrawOwnerButton(hwnd, ODA_FOCUS, nullptr);
        if (hwnd->style & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (button->tracking) {
            // As on button up, tracking ends before the capture is released, so WM_CAPTURECHANGED
            // has nothing left to do.
            button->tracking = false;
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        // A space bar released after the focus has gone must not click, so the pending press is
        // dropped here.
        button->spaceDown = false;
        SetPushed(hwnd, button, false);
        DrawOwnerButton(hwnd, ODA_FOCUS, nullptr);
        if (hwnd->style & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_BUTTON | (button->isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE:
        // The type stays owner-drawn; the default look goes to the owner as ODS_DEFAULT.
        button->isDefault = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case BM_GETSTATE:
        return (button->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(hwnd, button, wParam != 0);
        return 0;
    case BM_CLICK:
        // Reports the click directly, without showing the button pushed; a disabled button ignores
        // the message.
        if (IsWindowEnabled(hwnd)) Notify(hwnd, BN_CLICKED);
        return 0;
    case WM_SETTEXT:
    case WM_SETFONT:
        return StoreAndRepaint(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// A group box is no QAbstractButton, so callers have to test the result for null.
QAbstractButton* AbstractButtonOf(HWND hwnd)
{
    return WidgetAs<QAbstractButton>(hwnd);
}

// Handles destruction and dialog keys for every kind of button first, then passes owner-drawn ones
// to OwnerDrawProc; the rest is for the Qt widgets.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(hwnd)) return 0;
    if (msg == WM_NCDESTROY) {
        if (ControlLink* link = LinkOf(hwnd)) link->Forget();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_CREATE) HideUnlessVisible(hwnd, lParam);
    // The dialog sees keys before the button does, owner-drawn ones included; a key it uses goes
    // no further.
    if ((msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_SYSCHAR) && DialogKey(hwnd, msg, wParam, lParam)) return 0;
    if (auto* owner = WidgetAs<OwnerDrawButton>(hwnd)) return OwnerDrawProc(hwnd, owner, msg, wParam, lParam);

    // Read from the style on each message, because BM_SETSTYLE can change it between push button
    // and default push button.
    const DWORD type = TypeOf(hwnd, BS_TYPEMASK);
    QAbstractButton* button = AbstractButtonOf(hwnd);
    auto* group = WidgetAs<QGroupBox>(hwnd);
    switch (msg) {
    case WM_GETDLGCODE:
        switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
        }
    case BM_GETCHECK:
        return button && button->isCheckable() && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (button && button->isCheckable()) {
            // Any value other than BST_CHECKED unchecks the button. setChecked does not emit
            // clicked, so no BN_CLICKED follows, and ClearRadioGroup can use this message without
            // notifying the parent.
            button->setChecked(wParam == BST_CHECKED);
            // Checking a radio button by message leaves the others alone, as on Windows.
        }
        return 0;
    case BM_GETSTATE: {
        LRESULT state = (button && button->isCheckable() && button->isChecked()) ? BST_CHECKED : 0;
        if (button && button->isDown()) state |= BST_PUSHED;
        if (GetFocus() == hwnd) state |= BST_FOCUS;
        return state;
    }
    case BM_SETSTATE:
        if (button) button->setDown(wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        const DWORD newType = static_cast<DWORD>(wParam) & BS_TYPEMASK;
        const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
        const bool newPush = newType == BS_PUSHBUTTON || newType == BS_DEFPUSHBUTTON;
        // Only a change between the two push button types is accepted, since both use the same
        // widget; any other type would need a widget of another class, which MakeButton picks just
        // once.
        if (push && newPush) {
            hwnd->style = (hwnd->style & ~static_cast<DWORD>(BS_TYPEMASK)) | newType;
            if (auto* push = WidgetAs<QPushButton>(hwnd)) push->setDefault(newType == BS_DEFPUSHBUTTON);
        }
        if (lParam && hwnd->widget) hwnd->widget->update();
        return 0;
    }
    case BM_CLICK:
        // Qt's click() takes the same path as a user's click, including nextCheckState and the
        // clicked signal, and does nothing on a disabled button.
        if (button) button->click();
        return 0;
    case WM_SETTEXT: {
        // Runs first because the widget's caption is taken from hwnd->text afterwards.
        const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        if (button) button->setText(Utf8(hwnd->text.c_str()));
        if (group) group->setTitle(Utf8(hwnd->text.c_str()));
        return r;
    }
    case WM_SETFONT:
        return StoreFontOnWidget(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        NoteDialogFocus(hwnd);
        if (hwnd->style & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (hwnd->style & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// Chooses the widget class from the type bits; a type not listed here gives null and so no widget.
QWidget* MakeButton(HWND hwnd, QWidget* parent)
{
    switch (TypeOf(hwnd, BS_TYPEMASK)) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return new PushButton(hwnd, parent);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return new CheckBox(hwnd, parent);
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return new RadioButton(hwnd, parent);
    case BS_GROUPBOX: return new GroupBox(hwnd, parent);
    case BS_OWNERDRAW: return new OwnerDrawButton(hwnd, parent);
    default: return nullptr;
    }
}

// Ties the class name WC_BUTTONA to ButtonProc for its messages and MakeButton for its widgets;
// being a namespace-scope object, it is constructed during static initialisation.
const BuiltinClassEntry kButtonClass([] { return ControlClass(WC_BUTTONA, 0, &ButtonProc, &MakeButton, true); });

}  // namespace
}  // namespace platform::controls
