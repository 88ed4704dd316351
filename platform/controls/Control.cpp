// The built-in controls. Push buttons, check boxes, radio buttons, group
// boxes, edits and the trackbar are Qt widgets whose signals become the
// Windows notifications; statics and owner-drawn buttons draw with GDI on
// their window surface, as the system's own controls do. Every control asks
// its parent for its colours with WM_CTLCOLOR* before it paints.
#include "platform/controls/Controls.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QCheckBox>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/Dialogs.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Resource.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"

namespace platform {
namespace {

// ---------------------------------------------------------------- shared

QString Utf8(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

DWORD TypeOf(HWND hwnd, DWORD mask)
{
    return hwnd->style & mask;
}

void Notify(HWND hwnd, WORD code)
{
    if (!IsLiveWindow(hwnd)) return;
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(hwnd->id), code),
                     reinterpret_cast<LPARAM>(hwnd));
}

// The largest prefix of text that fits in bytes without splitting a UTF-8
// character.
size_t Utf8Fit(const QByteArray& text, size_t bytes)
{
    if (static_cast<size_t>(text.size()) <= bytes) return static_cast<size_t>(text.size());
    size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[static_cast<qsizetype>(n)]) & 0xC0) == 0x80) --n;
    return n;
}

QString CutToBytes(const QString& text, size_t bytes)
{
    const QByteArray utf8 = text.toUtf8();
    return QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(Utf8Fit(utf8, bytes)));
}

// WM_GETTEXT of a text held by the widget: at most size - 1 bytes, whole
// characters only.
LRESULT CopyText(const QByteArray& utf8, WPARAM size, LPARAM buffer)
{
    auto* out = reinterpret_cast<LPSTR>(buffer);
    if (!out || size == 0) return 0;
    const size_t n = Utf8Fit(utf8, static_cast<size_t>(size) - 1);
    std::memcpy(out, utf8.constData(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

// The link between a control's widget and its window, which the widget may
// outlive for a moment (widgets are deleted later).
class ControlLink {
public:
    explicit ControlLink(HWND hwnd) : m_hwnd(hwnd) {}
    virtual ~ControlLink() = default;
    HWND Hwnd() const { return m_hwnd && IsLiveWindow(m_hwnd) ? m_hwnd : nullptr; }
    void Forget() { m_hwnd = nullptr; }
    // A key that the dialog manager took must not reach the Qt widget too.
    bool swallowKey = false;

private:
    HWND m_hwnd;
};

ControlLink* LinkOf(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? dynamic_cast<ControlLink*>(hwnd->widget.data()) : nullptr;
}

template <class T>
T* WidgetAs(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? dynamic_cast<T*>(hwnd->widget.data()) : nullptr;
}

bool DialogKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!HandleDialogKey(hwnd, msg, wParam, lParam)) return false;
    if (ControlLink* link = LinkOf(hwnd)) link->swallowKey = true;
    return true;
}

// What the parent answers to a control's colour request.
struct Colors {
    HBRUSH brush = nullptr;
    QBrush qbrush;
    COLORREF text = 0;
    COLORREF bk = 0;
    int bkMode = OPAQUE;
};

HBRUSH AskBrush(HWND hwnd, UINT msg, HDC dc)
{
    HWND parent = GetParent(hwnd);
    auto brush = reinterpret_cast<HBRUSH>(
        parent ? SendMessageA(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)) : 0);
    if (!brush) {
        if (!parent) DefWindowProcA(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
        brush = GetSysColorBrush(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
    }
    return brush;
}

// For the Qt widgets: the request on a memory context, whose colours are
// read back afterwards.
Colors AskColors(HWND hwnd, UINT msg)
{
    Colors colors;
    HDC dc = CreateCompatibleDC(nullptr);
    if (hwnd->font) SelectObject(dc, hwnd->font);
    SetTextColor(dc, GetSysColor(msg == WM_CTLCOLORBTN ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
    colors.brush = AskBrush(hwnd, msg, dc);
    colors.text = GetTextColor(dc);
    colors.bk = GetBkColor(dc);
    colors.bkMode = GetBkMode(dc);
    DeleteDC(dc);
    if (!BrushOf(colors.brush, &colors.qbrush)) colors.qbrush = QBrush(Qt::NoBrush);
    return colors;
}

void FillWithBrush(QWidget* widget, const QBrush& brush)
{
    if (brush.style() == Qt::NoBrush) return;
    QPainter painter(widget);
    painter.setBrushOrigin(0, 0);  // a pattern starts at the control's corner
    painter.fillRect(widget->rect(), brush);
}

// Applies the parent's text colour (and background) to a widget's palette
// when they change; palettes are compared by what was asked, so a brush with
// a picture does not repaint forever.
class PaletteCache {
public:
    void Apply(QWidget* widget, const Colors& colors, QPalette::ColorRole textRole, QPalette::ColorRole baseRole)
    {
        if (m_valid && colors.brush == m_brush && colors.text == m_text) return;
        m_valid = true;
        m_brush = colors.brush;
        m_text = colors.text;
        QPalette palette = widget->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, textRole, ColorOf(colors.text));
            if (baseRole != QPalette::NoRole && colors.qbrush.style() != Qt::NoBrush)
                palette.setBrush(group, baseRole, colors.qbrush);
        }
        widget->setPalette(palette);
    }

private:
    bool m_valid = false;
    HBRUSH m_brush = nullptr;
    COLORREF m_text = 0;
};

// A Qt widget behind a control: it swallows keys the dialog manager took and
// asks for colours before it paints.
template <class Base>
class NativeControl : public Base, public ControlLink {
public:
    template <class... Args>
    explicit NativeControl(HWND hwnd, Args&&... args) : Base(std::forward<Args>(args)...), ControlLink(hwnd)
    {
        // Every control hears the mouse move over it, as tool tips rely on.
        Base::setMouseTracking(true);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && swallowKey) {
            swallowKey = false;
            event->accept();
            return true;
        }
        return Base::event(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        if (HWND hwnd = Hwnd()) BeforePaint(hwnd);
        Base::paintEvent(event);
    }
    virtual void BeforePaint(HWND) {}
    PaletteCache m_palette;
};

// A control drawn with GDI on its window surface.
class DrawnControl : public QWidget, public ControlLink {
public:
    DrawnControl(HWND hwnd, QWidget* parent) : QWidget(parent), ControlLink(hwnd)
    {
        hwnd->surfaceWidget = true;
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        HWND hwnd = Hwnd();
        if (!hwnd) return;
        QImage* surface = WindowSurface(hwnd);
        if (!surface) return;
        hwnd->inPaintEvent = true;
        QPainter painter(this);
        for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), *surface, r);
        hwnd->inPaintEvent = false;
    }
    // A control made while its dialog was hidden paints when it shows.
    void showEvent(QShowEvent*) override
    {
        if (HWND hwnd = Hwnd()) InvalidateRect(hwnd, nullptr, TRUE);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (HWND hwnd = Hwnd()) {
            WindowSurface(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
    // The window procedure had the input already; it goes no further.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }
    void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
};

// A child made without WS_VISIBLE must stay hidden when its parent shows.
void HideUnlessVisible(HWND hwnd, LPARAM createStruct)
{
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(createStruct);
    if (cs && !(static_cast<DWORD>(cs->style) & WS_VISIBLE) && hwnd->widget) hwnd->widget->hide();
}

void FocusPolicyFor(QWidget* widget, DWORD style)
{
    widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
}

// ---------------------------------------------------------------- buttons

bool InSameRadioGroup(HWND a, HWND b)
{
    if (!a->parent || a->parent != b->parent) return false;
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
        if (other == button || other->className != button->className) continue;
        const DWORD type = TypeOf(other, BS_TYPEMASK);
        if ((type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) && InSameRadioGroup(button, other))
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

class PushButton : public NativeControl<QPushButton> {
public:
    PushButton(HWND hwnd, QWidget* parent) : NativeControl<QPushButton>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        setAutoDefault(false);
        setDefault(TypeOf(hwnd, BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        FocusPolicyFor(this, hwnd->style);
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
    using NativeControl<Widget>::NativeControl;

protected:
    void BeforePaint(HWND hwnd) override
    {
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
        setAutoExclusive(false);  // groups follow WS_GROUP, not Qt's parent widget
        FocusPolicyFor(this, hwnd->style);
        QObject::connect(this, &QAbstractButton::clicked, [this]() { Notify(Hwnd(), BN_CLICKED); });
    }

protected:
    void nextCheckState() override
    {
        HWND hwnd = Hwnd();
        if (!hwnd || TypeOf(hwnd, BS_TYPEMASK) != BS_AUTORADIOBUTTON) return;
        setChecked(true);
        ClearRadioGroup(hwnd);
    }
};

class GroupBox : public NativeControl<QGroupBox> {
public:
    GroupBox(HWND hwnd, QWidget* parent) : NativeControl<QGroupBox>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        // A frame only: clicks reach the controls inside it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void BeforePaint(HWND hwnd) override
    {
        m_palette.Apply(this, AskColors(hwnd, WM_CTLCOLORSTATIC), QPalette::WindowText, QPalette::NoRole);
    }
};

// The owner-drawn button: its parent draws it through WM_DRAWITEM on the
// button's persistent surface.
class OwnerDrawButton : public DrawnControl {
public:
    OwnerDrawButton(HWND hwnd, QWidget* parent) : DrawnControl(hwnd, parent)
    {
        setFocusPolicy((hwnd->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    bool pushed = false;
    bool tracking = false;  // the left button went down on it and the capture is held
    bool spaceDown = false;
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
    if (IsLiveWindow(hwnd) && parent) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(hwnd->id);
        dis.itemAction = action;
        dis.itemState = ItemState(hwnd, button);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        GetClientRect(hwnd, &dis.rcItem);
        SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(hwnd->id), reinterpret_cast<LPARAM>(&dis));
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (!paintDC) ReleaseDC(hwnd, dc);
}

void SetPushed(HWND hwnd, OwnerDrawButton* button, bool pushed)
{
    if (button->pushed == pushed) return;
    button->pushed = pushed;
    DrawOwnerButton(hwnd, ODA_SELECT, nullptr);
}

// A control drawn on its surface keeps a new text or font and shows it at
// its next paint (a font only when the message asks for a redraw).
LRESULT StoreAndRepaint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_SETTEXT || lParam) InvalidateRect(hwnd, nullptr, TRUE);
    return r;
}

// A Qt widget control keeps the font and takes it over at once.
LRESULT StoreFontOnWidget(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
    if (hwnd->widget) hwnd->widget->setFont(FontOf(hwnd->font));
    return r;
}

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
    case WM_LBUTTONDBLCLK:
        if (!button->tracking) {
            SetFocus(hwnd);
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
            SetPushed(hwnd, button, x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom);
        }
        return 0;
    case WM_LBUTTONUP:
        if (button->tracking) {
            const bool click = button->pushed;
            button->tracking = false;
            SetPushed(hwnd, button, false);
            ReleaseCapture();
            if (click) Notify(hwnd, BN_CLICKED);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (button->tracking) {
            button->tracking = false;
            SetPushed(hwnd, button, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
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
            button->tracking = false;
            if (GetCapture() == hwnd) ReleaseCapture();
        }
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
        if (IsWindowEnabled(hwnd)) Notify(hwnd, BN_CLICKED);
        return 0;
    case WM_SETTEXT:
    case WM_SETFONT:
        return StoreAndRepaint(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

QAbstractButton* AbstractButtonOf(HWND hwnd)
{
    return WidgetAs<QAbstractButton>(hwnd);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(hwnd)) return 0;
    if (msg == WM_NCDESTROY) {
        if (ControlLink* link = LinkOf(hwnd)) link->Forget();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_CREATE) HideUnlessVisible(hwnd, lParam);
    if (msg == WM_KEYDOWN && DialogKey(hwnd, msg, wParam, lParam)) return 0;
    if (auto* owner = WidgetAs<OwnerDrawButton>(hwnd)) return OwnerDrawProc(hwnd, owner, msg, wParam, lParam);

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
        if (push && newPush) {
            hwnd->style = (hwnd->style & ~static_cast<DWORD>(BS_TYPEMASK)) | newType;
            if (auto* push = WidgetAs<QPushButton>(hwnd)) push->setDefault(newType == BS_DEFPUSHBUTTON);
        }
        if (lParam && hwnd->widget) hwnd->widget->update();
        return 0;
    }
    case BM_CLICK:
        if (button) button->click();
        return 0;
    case WM_SETTEXT: {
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

// ---------------------------------------------------------------- statics

class StaticControl : public DrawnControl {
public:
    using DrawnControl::DrawnControl;
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    bool ownsImage = false;
};

void ReleaseOwnedImage(StaticControl* control)
{
    if (!control->ownsImage) return;
    if (control->bitmap) DeleteObject(control->bitmap);
    if (control->icon) DestroyIcon(control->icon);
    control->ownsImage = false;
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
    FillRect(dc, &bottom, light);
    FillRect(dc, &right, light);
    FillRect(dc, &top, shadow);
    FillRect(dc, &left, shadow);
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
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = AskBrush(hwnd, WM_CTLCOLORSTATIC, dc);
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
        format |= (hwnd->style & SS_CENTERIMAGE) ? (DT_SINGLELINE | DT_VCENTER) : DT_WORDBREAK;
        if (hwnd->style & SS_NOPREFIX) format |= DT_NOPREFIX;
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
    const int border = (hwnd->style & SS_SUNKEN) ? 2 : 0;
    SetWindowPos(hwnd, nullptr, 0, 0, width + border, height + border, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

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
    case WM_SETTEXT:
    case WM_SETFONT:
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

// ---------------------------------------------------------------- edits

constexpr size_t kDefaultLimit = 32767;

size_t LimitFromMessage(WPARAM wParam, bool multiline)
{
    if (wParam) return static_cast<size_t>(wParam);
    return multiline ? 0xFFFFFFFFu : 0x7FFFFFFEu;
}

// Refuses a change that makes the text longer than the limit in bytes; a text
// that was already longer (WM_SETTEXT ignores the limit) may still shrink.
class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(const size_t* limit, const size_t* currentBytes, QObject* parent)
        : QValidator(parent), m_limit(limit), m_currentBytes(currentBytes)
    {
    }
    State validate(QString& input, int&) const override
    {
        const size_t bytes = static_cast<size_t>(input.toUtf8().size());
        return bytes <= *m_limit || bytes <= *m_currentBytes ? Acceptable : Invalid;
    }

private:
    const size_t* m_limit;
    const size_t* m_currentBytes;
};

// The edit state both edit widgets share.
struct EditState {
    size_t limit = kDefaultLimit;
    size_t bytes = 0;  // bytes of the current text
    bool settingText = false;
};

size_t RoomFor(const EditState& state, size_t selectedBytes)
{
    const size_t kept = state.bytes - std::min(state.bytes, selectedBytes);
    return state.limit > kept ? state.limit - kept : 0;
}

class LineEdit : public NativeControl<QLineEdit> {
public:
    LineEdit(HWND hwnd, QWidget* parent) : NativeControl<QLineEdit>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        state.bytes = static_cast<size_t>(text().toUtf8().size());
        setValidator(new ByteLimitValidator(&state.limit, &state.bytes, this));
        setFrame((hwnd->style & WS_BORDER) != 0);
        setReadOnly((hwnd->style & ES_READONLY) != 0);
        const DWORD align = hwnd->style & 3;
        setAlignment(align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
        FocusPolicyFor(this, hwnd->style);
        QObject::connect(this, &QLineEdit::textChanged, [this](const QString& now) {
            state.bytes = static_cast<size_t>(now.toUtf8().size());
            Notify(Hwnd(), EN_CHANGE);
        });
    }
    EditState state;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
            // A paste is cut to what still fits, at a character boundary.
            QString pasted = QGuiApplication::clipboard()->text();
            const qsizetype lineEnd = pasted.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
            if (lineEnd >= 0) pasted.truncate(lineEnd);
            insert(CutToBytes(pasted, RoomFor(state, static_cast<size_t>(selectedText().toUtf8().size()))));
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void BeforePaint(HWND hwnd) override
    {
        const UINT msg = (isReadOnly() || !isEnabled()) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        m_palette.Apply(this, AskColors(hwnd, msg), QPalette::Text, QPalette::Base);
    }
};

class TextEdit : public NativeControl<QPlainTextEdit> {
public:
    TextEdit(HWND hwnd, QWidget* parent) : NativeControl<QPlainTextEdit>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        state.bytes = static_cast<size_t>(toPlainText().toUtf8().size());
        setFrameStyle((hwnd->style & WS_BORDER) ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
        setReadOnly((hwnd->style & ES_READONLY) != 0);
        setLineWrapMode((hwnd->style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        setTabChangesFocus(true);
        FocusPolicyFor(this, hwnd->style);
        QObject::connect(this, &QPlainTextEdit::textChanged, [this]() {
            state.bytes = static_cast<size_t>(toPlainText().toUtf8().size());
            // A multi-line edit reports typing, not WM_SETTEXT.
            if (!state.settingText) Notify(Hwnd(), EN_CHANGE);
        });
    }
    EditState state;

protected:
    size_t Room() const
    {
        return RoomFor(state, static_cast<size_t>(textCursor().selectedText().toUtf8().size()));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        QString typed = event->text();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
        const bool inserts = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QStringLiteral("\n"));
        if (inserts && !isReadOnly() && static_cast<size_t>(typed.toUtf8().size()) > Room()) {
            event->accept();  // refused: the text is full
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source || !source->hasText()) return;
        textCursor().insertText(CutToBytes(source->text(), Room()));
    }
    void BeforePaint(HWND hwnd) override
    {
        const UINT msg = (isReadOnly() || !isEnabled()) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        m_palette.Apply(this, AskColors(hwnd, msg), QPalette::Text, QPalette::Base);
    }
};

EditState* EditStateOf(HWND hwnd)
{
    if (auto* line = WidgetAs<LineEdit>(hwnd)) return &line->state;
    if (auto* text = WidgetAs<TextEdit>(hwnd)) return &text->state;
    return nullptr;
}

QString EditText(HWND hwnd)
{
    if (auto* line = WidgetAs<LineEdit>(hwnd)) return line->text();
    if (auto* text = WidgetAs<TextEdit>(hwnd)) return text->toPlainText();
    return QString();
}

// Byte offsets of the UTF-8 text and character positions of Qt.
int PositionOfByte(const QString& text, LPARAM byteOffset)
{
    if (byteOffset < 0) return static_cast<int>(text.size());
    size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (bytes >= static_cast<size_t>(byteOffset)) return static_cast<int>(i);
        const char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            bytes += 4;
            ++i;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return static_cast<int>(text.size());
}

DWORD ByteOfPosition(const QString& text, int position)
{
    return static_cast<DWORD>(text.left(position).toUtf8().size());
}

void SetSelection(HWND hwnd, WPARAM start, LPARAM end)
{
    const QString text = EditText(hwnd);
    const auto signedStart = static_cast<LPARAM>(static_cast<int>(start));
    if (auto* line = WidgetAs<LineEdit>(hwnd)) {
        if (signedStart < 0) {
            line->deselect();
            return;
        }
        const int from = PositionOfByte(text, signedStart);
        const int to = PositionOfByte(text, end);
        line->setSelection(std::min(from, to), std::abs(to - from));
        if (to < from) line->setCursorPosition(to);
    } else if (auto* edit = WidgetAs<TextEdit>(hwnd)) {
        QTextCursor cursor = edit->textCursor();
        if (signedStart < 0) {
            cursor.clearSelection();
        } else {
            cursor.setPosition(PositionOfByte(text, signedStart));
            cursor.setPosition(PositionOfByte(text, end), QTextCursor::KeepAnchor);
        }
        edit->setTextCursor(cursor);
    }
}

LRESULT GetSelection(HWND hwnd, WPARAM startOut, LPARAM endOut)
{
    const QString text = EditText(hwnd);
    int from = 0;
    int to = 0;
    if (auto* line = WidgetAs<LineEdit>(hwnd)) {
        from = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        to = line->hasSelectedText() ? line->selectionEnd() : from;
    } else if (auto* edit = WidgetAs<TextEdit>(hwnd)) {
        from = edit->textCursor().selectionStart();
        to = edit->textCursor().selectionEnd();
    }
    const DWORD start = ByteOfPosition(text, from);
    const DWORD end = ByteOfPosition(text, to);
    if (startOut) *reinterpret_cast<DWORD*>(startOut) = start;
    if (endOut) *reinterpret_cast<DWORD*>(endOut) = end;
    return MAKELONG(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(end, 0xFFFF)));
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    EditState* state = EditStateOf(hwnd);
    if (!state) return DefWindowProcA(hwnd, msg, wParam, lParam);
    const bool multiline = WidgetAs<TextEdit>(hwnd) != nullptr;
    switch (msg) {
    case WM_CREATE:
        HideUnlessVisible(hwnd, lParam);
        return 0;
    case WM_SETTEXT: {
        DefWindowProcA(hwnd, msg, wParam, lParam);
        const QString text = Utf8(reinterpret_cast<LPCSTR>(lParam));
        if (auto* line = WidgetAs<LineEdit>(hwnd)) {
            line->setText(text);
        } else if (auto* edit = WidgetAs<TextEdit>(hwnd)) {
            state->settingText = true;
            edit->setPlainText(text);
            state->settingText = false;
        }
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyText(EditText(hwnd).toUtf8(), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(EditText(hwnd).toUtf8().size());
    case WM_SETFONT:
        return StoreFontOnWidget(hwnd, msg, wParam, lParam);
    case EM_LIMITTEXT:
        state->limit = LimitFromMessage(wParam, multiline);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(state->limit);
    case EM_SETSEL:
        SetSelection(hwnd, wParam, lParam);
        return 0;
    case EM_GETSEL:
        return GetSelection(hwnd, wParam, lParam);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const auto* m = reinterpret_cast<const MSG*>(lParam);
        if (multiline && m && m->message == WM_KEYDOWN) {
            if (m->wParam == VK_RETURN && (hwnd->style & ES_WANTRETURN)) code |= DLGC_WANTMESSAGE;
            if (m->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) code |= DLGC_WANTMESSAGE;
        }
        return code;
    }
    case WM_KEYDOWN:
        if (DialogKey(hwnd, msg, wParam, lParam)) return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        NoteDialogFocus(hwnd);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_NCDESTROY:
        if (ControlLink* link = LinkOf(hwnd)) link->Forget();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

QWidget* MakeEdit(HWND hwnd, QWidget* parent)
{
    if (hwnd->style & ES_MULTILINE) return new TextEdit(hwnd, parent);
    return new LineEdit(hwnd, parent);
}

// ---------------------------------------------------------------- trackbar

class Trackbar : public NativeControl<QSlider> {
public:
    Trackbar(HWND hwnd, QWidget* parent) : NativeControl<QSlider>(hwnd, Qt::Horizontal, parent)
    {
        Programmatic([this]() {
            setRange(0, 100);
            setValue(0);
        });
        setSingleStep(1);
        UpdateSteps();
        FocusPolicyFor(this, hwnd->style);
        QObject::connect(this, &QAbstractSlider::actionTriggered, [this](int action) { m_lastAction = action; });
        QObject::connect(this, &QAbstractSlider::valueChanged, [this](int value) { UserChanged(value); });
        QObject::connect(this, &QAbstractSlider::sliderReleased, [this]() {
            Scroll(TB_THUMBPOSITION, this->value());
            Scroll(TB_ENDTRACK, 0);
        });
    }

    template <class F>
    void Programmatic(F change)
    {
        const bool was = m_programmatic;
        m_programmatic = true;
        change();
        m_programmatic = was;
    }
    void UpdateSteps()
    {
        HWND hwnd = Hwnd();
        const DWORD style = hwnd ? hwnd->style : 0;
        const int range = maximum() - minimum();
        setPageStep(std::max(1, range / 5));
        if (style & TBS_NOTICKS) {
            setTickPosition(QSlider::NoTicks);
        } else {
            setTickPosition((style & TBS_BOTH) ? QSlider::TicksBothSides
                            : (style & TBS_TOP) ? QSlider::TicksAbove
                                                : QSlider::TicksBelow);
            // Without TBS_AUTOTICKS only the two ends have a mark.
            setTickInterval((style & TBS_AUTOTICKS) ? m_frequency : std::max(1, range));
        }
    }
    void SetFrequency(int frequency)
    {
        m_frequency = std::max(1, frequency);
        UpdateSteps();
    }

protected:
    void BeforePaint(HWND hwnd) override
    {
        // The trackbar stands on the brush its parent gives.
        FillWithBrush(this, AskColors(hwnd, WM_CTLCOLORSTATIC).qbrush);
    }

private:
    void Scroll(WORD code, int position)
    {
        HWND hwnd = Hwnd();
        if (!hwnd) return;
        HWND parent = GetParent(hwnd);
        if (parent)
            SendMessageA(parent, WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
                         reinterpret_cast<LPARAM>(hwnd));
    }
    void UserChanged(int value)
    {
        if (m_programmatic) return;
        if (isSliderDown()) {
            Scroll(TB_THUMBTRACK, value);
            return;
        }
        WORD code = TB_THUMBPOSITION;
        switch (m_lastAction) {
        case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
        default: break;
        }
        Scroll(code, code == TB_THUMBPOSITION ? value : 0);
        Scroll(TB_ENDTRACK, 0);
    }

    bool m_programmatic = false;
    int m_lastAction = QAbstractSlider::SliderNoAction;
    int m_frequency = 1;
};

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* slider = WidgetAs<Trackbar>(hwnd);
    if (!slider) return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE:
        HideUnlessVisible(hwnd, lParam);
        return 0;
    case TBM_GETPOS: return slider->value();
    case TBM_GETRANGEMIN: return slider->minimum();
    case TBM_GETRANGEMAX: return slider->maximum();
    case TBM_SETPOS:
        // The position stays within the range.
        slider->Programmatic([&]() { slider->setValue(static_cast<int>(lParam)); });
        return 0;
    case TBM_SETRANGE:
        slider->Programmatic([&]() {
            slider->setRange(static_cast<SHORT>(LOWORD(lParam)),
                             std::max<int>(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        });
        slider->UpdateSteps();
        if (wParam) slider->update();
        return 0;
    case TBM_SETRANGEMIN:
        slider->Programmatic([&]() { slider->setMinimum(static_cast<int>(lParam)); });
        slider->UpdateSteps();
        if (wParam) slider->update();
        return 0;
    case TBM_SETRANGEMAX:
        slider->Programmatic([&]() { slider->setMaximum(static_cast<int>(lParam)); });
        slider->UpdateSteps();
        if (wParam) slider->update();
        return 0;
    case TBM_SETTICFREQ:
        slider->SetFrequency(static_cast<int>(wParam));
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (DialogKey(hwnd, msg, wParam, lParam)) return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        NoteDialogFocus(hwnd);
        return 0;
    case WM_NCDESTROY:
        slider->Forget();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- tooltips

// QToolTip::hideText() lets the tip linger for a moment; a tooltip control
// takes its tip away at once, so the label itself is hidden.
void HideTipNow()
{
    QToolTip::hideText();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) w->hide();
}

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    std::string text;
};

// The tooltip control's window is never shown: its tips are Qt's tool tips.
class TooltipControl : public QWidget, public ControlLink {
public:
    TooltipControl(HWND hwnd, QWidget* parent) : QWidget(parent), ControlLink(hwnd)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { Show(); });
    }

    std::vector<Tool> tools;
    bool active = true;
    int maxWidth = -1;
    int initialDelay = 500;
    int autopopDelay = 5000;
    int reshowDelay = 100;

    Tool* Find(HWND hwnd, UINT_PTR id)
    {
        for (Tool& tool : tools)
            if (tool.hwnd == hwnd && tool.id == id) return &tool;
        return nullptr;
    }
    void Remove(HWND hwnd, UINT_PTR id)
    {
        const Tool* current = m_current >= 0 ? &tools[static_cast<size_t>(m_current)] : nullptr;
        if (current && current->hwnd == hwnd && current->id == id) Pop();
        tools.erase(std::remove_if(tools.begin(), tools.end(),
                                   [&](const Tool& t) { return t.hwnd == hwnd && t.id == id; }),
                    tools.end());
        m_current = -1;
    }
    void Relay(const MSG& msg)
    {
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            const int tool = ToolAt(msg);
            POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(msg.hwnd, &screen);
            m_point = QPoint(screen.x, screen.y);
            if (tool != m_current) {
                const bool wasShowing = Showing();
                Pop();
                m_current = tool;
                m_suppressed = false;
                if (tool >= 0 && active) m_timer.start(wasShowing ? reshowDelay : initialDelay);
            } else if (tool >= 0 && active && !m_suppressed && !Showing() && !m_timer.isActive()) {
                m_timer.start(initialDelay);
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            // A click takes the tip away until the mouse reaches another tool.
            Pop();
            m_suppressed = true;
            break;
        default:
            break;
        }
    }
    void Pop()
    {
        m_timer.stop();
        if (Showing()) HideTipNow();
        m_shown.clear();
    }
    // Leaving the tool's window leaves the tool: no move message says so.
    void Watch(HWND toolWindow)
    {
        if (QWidget* widget = WidgetOf(toolWindow)) widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Leave && m_current >= 0 && static_cast<size_t>(m_current) < tools.size() &&
            WidgetOf(ToolWindow(tools[static_cast<size_t>(m_current)])) == watched) {
            Pop();
            m_current = -1;
            m_suppressed = false;
        }
        return false;
    }
    static HWND ToolWindow(const Tool& tool)
    {
        return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
    }
    void Refresh(const Tool* tool)
    {
        if (m_current >= 0 && &tools[static_cast<size_t>(m_current)] == tool && Showing()) Show();
    }
    bool Showing() const { return !m_shown.isEmpty() && QToolTip::isVisible() && QToolTip::text() == m_shown; }

private:
    int ToolAt(const MSG& msg) const
    {
        for (size_t i = 0; i < tools.size(); ++i) {
            const Tool& tool = tools[i];
            if (tool.flags & TTF_IDISHWND) {
                if (reinterpret_cast<HWND>(tool.id) == msg.hwnd) return static_cast<int>(i);
            } else if (tool.hwnd == msg.hwnd) {
                const int x = GET_X_LPARAM(msg.lParam);
                const int y = GET_Y_LPARAM(msg.lParam);
                if (x >= tool.rect.left && x < tool.rect.right && y >= tool.rect.top && y < tool.rect.bottom)
                    return static_cast<int>(i);
            }
        }
        return -1;
    }
    QString DisplayText(const Tool& tool) const
    {
        QString text = Utf8(tool.text.c_str());
        HWND self = Hwnd();
        if (self && !(self->style & TTS_NOPREFIX)) {
            // Without TTS_NOPREFIX a single '&' disappears and "&&" shows one.
            QString plain;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) == QLatin1Char('&')) {
                    if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) plain += QLatin1Char('&'), ++i;
                    continue;
                }
                plain += text.at(i);
            }
            text = plain;
        }
        if (maxWidth > 0) text = Wrapped(text);
        return text;
    }
    QString Wrapped(const QString& text) const
    {
        const QFontMetrics metrics(QToolTip::font());
        QString out;
        QString line;
        for (const QString& word : text.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > maxWidth) {
                out += line + QLatin1Char('\n');
                line = word;
            } else {
                line = candidate;
            }
        }
        return out + line;
    }
    void Show()
    {
        if (!active || m_current < 0 || static_cast<size_t>(m_current) >= tools.size()) return;
        const Tool& tool = tools[static_cast<size_t>(m_current)];
        const QString text = DisplayText(tool);
        if (text.isEmpty()) return;
        HWND toolWindow = ToolWindow(tool);
        QToolTip::showText(m_point, text, WidgetOf(toolWindow), QRect(), autopopDelay);
        m_shown = QToolTip::text();
    }

    QTimer m_timer;
    int m_current = -1;
    bool m_suppressed = false;
    QPoint m_point;
    QString m_shown;
};

std::string ToolText(const TOOLINFOA* info)
{
    if (!info->lpszText) return std::string();
    if (IS_INTRESOURCE(info->lpszText)) {
        char buffer[1024];
        const int n = LoadStringA(info->hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info->lpszText)),
                                  buffer, sizeof(buffer));
        return std::string(buffer, static_cast<size_t>(std::max(0, n)));
    }
    return info->lpszText;
}

LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* tip = WidgetAs<TooltipControl>(hwnd);
    if (!tip) return DefWindowProcA(hwnd, msg, wParam, lParam);
    auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
    switch (msg) {
    case TTM_ACTIVATE:
        tip->active = wParam != 0;
        if (!tip->active) tip->Pop();
        return 0;
    case TTM_ADDTOOLA: {
        if (!info) return FALSE;
        Tool tool;
        tool.flags = info->uFlags;
        tool.hwnd = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        tool.text = ToolText(info);
        tip->Remove(tool.hwnd, tool.id);
        tip->tools.push_back(tool);
        tip->Watch(TooltipControl::ToolWindow(tool));
        return TRUE;
    }
    case TTM_DELTOOLA:
        if (info) tip->Remove(info->hwnd, info->uId);
        return 0;
    case TTM_UPDATETIPTEXTA:
        if (info) {
            if (Tool* tool = tip->Find(info->hwnd, info->uId)) {
                tool->text = ToolText(info);
                tip->Refresh(tool);
            }
        }
        return 0;
    case TTM_NEWTOOLRECTA:
        if (info) {
            if (Tool* tool = tip->Find(info->hwnd, info->uId)) tool->rect = info->rect;
        }
        return 0;
    case TTM_GETTOOLINFOA: {
        if (!info) return FALSE;
        const Tool* tool = tip->Find(info->hwnd, info->uId);
        if (!tool) return FALSE;
        info->uFlags = tool->flags;
        info->rect = tool->rect;
        if (info->lpszText && !IS_INTRESOURCE(info->lpszText)) {
            // The caller's buffer holds 80 characters.
            const size_t n = Utf8Fit(QByteArray::fromStdString(tool->text), 79);
            std::memcpy(info->lpszText, tool->text.data(), n);
            info->lpszText[n] = '\0';
        }
        return TRUE;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(tip->tools.size());
    case TTM_RELAYEVENT: {
        const auto* relayed = reinterpret_cast<const MSG*>(lParam);
        if (relayed && IsLiveWindow(relayed->hwnd)) tip->Relay(*relayed);
        return 0;
    }
    case TTM_SETMAXTIPWIDTH: {
        const int previous = tip->maxWidth;
        tip->maxWidth = static_cast<int>(lParam);
        return previous;
    }
    case TTM_GETMAXTIPWIDTH:
        return tip->maxWidth;
    case TTM_SETDELAYTIME: {
        int ms = static_cast<SHORT>(LOWORD(lParam));
        switch (wParam) {
        case TTDT_AUTOMATIC:
            if (ms < 0) ms = 500;
            tip->initialDelay = ms;
            tip->autopopDelay = ms * 10;
            tip->reshowDelay = ms / 5;
            break;
        case TTDT_INITIAL: tip->initialDelay = ms < 0 ? 500 : ms; break;
        case TTDT_AUTOPOP: tip->autopopDelay = ms < 0 ? 5000 : ms; break;
        case TTDT_RESHOW: tip->reshowDelay = ms < 0 ? 100 : ms; break;
        default: break;
        }
        return 0;
    }
    case TTM_POP:
        tip->Pop();
        return 0;
    case WM_DESTROY:
        tip->Pop();
        return 0;
    case WM_NCDESTROY:
        tip->Forget();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- registration

void Register(const char* name, UINT style, WNDPROC proc, WidgetFactory factory, bool native)
{
    WindowClass cls;
    cls.name = name;
    cls.style = style;
    cls.proc = proc;
    cls.factory = std::move(factory);
    cls.nativeInput = native;
    RegisterBuiltinClass(cls);
}

const bool kRegisteredAtStart = (RegisterControlClasses(), true);

}  // namespace

void RegisterControlClasses()
{
    static bool registered = false;
    if (registered && FindWindowClass(WC_BUTTONA)) return;
    registered = true;
    Register(WC_BUTTONA, 0, &ButtonProc, &MakeButton, true);
    Register(WC_STATICA, CS_DBLCLKS, &StaticProc,
             [](HWND hwnd, QWidget* parent) -> QWidget* { return new StaticControl(hwnd, parent); }, false);
    Register(WC_EDITA, 0, &EditProc, &MakeEdit, true);
    Register(RICHEDIT_CLASSA, 0, &EditProc, &MakeEdit, true);
    Register(TRACKBAR_CLASSA, 0, &TrackbarProc,
             [](HWND hwnd, QWidget* parent) -> QWidget* { return new Trackbar(hwnd, parent); }, true);
    Register(TOOLTIPS_CLASSA, 0, &TooltipProc,
             [](HWND hwnd, QWidget* parent) -> QWidget* { return new TooltipControl(hwnd, parent); }, false);
}

void SetStaticImageResource(HWND control, HINSTANCE instance, int id)
{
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
    if (auto* again = WidgetAs<StaticControl>(control)) again->ownsImage = true;
}

}  // namespace platform
