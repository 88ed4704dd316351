// What the built-in controls share: the link between a control's Qt widget
// and its window, notifications to the parent, texts counted in bytes, and
// their shared drawing: the parent's colours (WM_CTLCOLOR*), the base of the
// controls that are Qt widgets and the base of those drawn with GDI on their
// window surface. Qt is allowed here.
#pragma once

#include <QBrush>
#include <QByteArray>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <utility>

#include "platform/controls/Controls.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"

namespace platform::controls {

QString Utf8(const char* text);
DWORD TypeOf(HWND hwnd, DWORD mask);
// WM_COMMAND with the notification code to the control's parent.
void Notify(HWND hwnd, WORD code);

// The largest prefix of text that fits in bytes without splitting a UTF-8
// character.
size_t Utf8Fit(const QByteArray& text, size_t bytes);
QString CutToBytes(const QString& text, size_t bytes);
// WM_GETTEXT of a text held by the widget: at most size - 1 bytes, whole
// characters only.
LRESULT CopyText(const QByteArray& utf8, WPARAM size, LPARAM buffer);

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
    // A font that the widget takes over once it can be seen: measuring the
    // font loads the font system, which a control that never shows need not.
    bool fontPending = false;

private:
    HWND m_hwnd;
};

ControlLink* LinkOf(HWND hwnd);
// The widget takes over a font that is still pending.
void TakePendingFont(HWND hwnd);

template <class T>
T* WidgetAs(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? dynamic_cast<T*>(hwnd->widget.data()) : nullptr;
}

// A key of a dialog's control goes through the dialog manager first; true
// when the dialog manager took it.
bool DialogKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// What the parent answers to a control's colour request.
struct Colors {
    HBRUSH brush = nullptr;
    QBrush qbrush;
    COLORREF text = 0;
    COLORREF bk = 0;
    int bkMode = OPAQUE;
};

HBRUSH AskBrush(HWND hwnd, UINT msg, HDC dc);
// For the Qt widgets: the request on a memory context, whose colours are
// read back afterwards.
Colors AskColors(HWND hwnd, UINT msg);
void FillWithBrush(QWidget* widget, const QBrush& brush);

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
        if (event->type() == QEvent::Show && fontPending) {
            if (HWND hwnd = Hwnd(); hwnd && !HiddenByWindowRegion(hwnd)) TakePendingFont(hwnd);
        }
        return Base::event(event);
    }
    // A control that the window region hides is not painted: Qt leaves it
    // out of later paints, but the first paint of a shaped window on X11
    // covers the whole window.
    void paintEvent(QPaintEvent* event) override
    {
        HWND hwnd = Hwnd();
        if (hwnd && HiddenByWindowRegion(hwnd)) return;
        if (hwnd) {
            TakePendingFont(hwnd);
            BeforePaint(hwnd);
        }
        PaintWidget(event);
        if ((hwnd = Hwnd())) hwnd->update -= event->region();
    }
    virtual void BeforePaint(HWND) {}
    virtual void PaintWidget(QPaintEvent* event) { Base::paintEvent(event); }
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
        PaintSurface(this, *surface, event->region());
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
void HideUnlessVisible(HWND hwnd, LPARAM createStruct);
void FocusPolicyFor(QWidget* widget, DWORD style);

// A control drawn on its surface keeps a new text or font and shows it at
// its next paint (a font only when the message asks for a redraw).
LRESULT StoreAndRepaint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A Qt widget control keeps the font; its widget takes it over at once when
// it can be seen, else when it first shows or paints where it can be.
LRESULT StoreFontOnWidget(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The window class of a built-in control, for its entry in the table of
// built-in classes.
WindowClass ControlClass(const char* name, UINT style, WNDPROC proc, WidgetFactory factory, bool native);

}  // namespace platform::controls
