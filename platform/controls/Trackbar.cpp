// The trackbar on QSlider: its moves become WM_HSCROLL to the parent, with
// the scroll code of the action that made them.
#include "platform/controls/Controls.h"

#include <QSlider>

#include <algorithm>

#include "platform/controls/Control.h"
#include "platform/user/Dialogs.h"

namespace platform::controls {
namespace {

// Separates moves made by the user, which are reported to the parent, from those made by messages
// such as TBM_SETPOS, which stay silent.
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
        // Qt emits actionTriggered before the value changes, so UserChanged finds here the action
        // that caused the move.
        QObject::connect(this, &QAbstractSlider::actionTriggered, [this](int action) { m_lastAction = action; });
        QObject::connect(this, &QAbstractSlider::valueChanged, [this](int value) { UserChanged(value); });
        // A drag sends TB_THUMBTRACK for its changes; letting go adds the final position and then
        // the end of tracking.
        QObject::connect(this, &QAbstractSlider::sliderReleased, [this]() {
            Scroll(TB_THUMBPOSITION, this->value());
            Scroll(TB_ENDTRACK, 0);
        });
    }

    // Runs a change whose valueChanged signals UserChanged must ignore. The former flag is put
    // back rather than cleared, so nested calls stay silent until the outermost one ends.
    template <class F>
    void Programmatic(F change)
    {
        const bool was = m_programmatic;
        m_programmatic = true;
        change();
        m_programmatic = was;
    }
    // Derives page step and tick marks from the range, the style and the frequency, so it has to
    // run again after any of them changes.
    void UpdateSteps()
    {
        HWND hwnd = Hwnd();
        const DWORD style = hwnd ? hwnd->style : 0;
        const int range = maximum() - minimum();
        // A page is a fifth of the range: 0 to 100 gives 20. A range of 0 to 3 would give 0, so it
        // is raised to 1 to keep the page keys working.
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
    // The frequency is kept even when TBS_AUTOTICKS is absent, though it then has no effect on the
    // marks. Zero and negative values become 1.
    void SetFrequency(int frequency)
    {
        m_frequency = std::max(1, frequency);
        UpdateSteps();
    }
    // The trackbar's keys as on Windows: left and up one line towards the
    // minimum, right and down towards the maximum, Page Up and Page Down a
    // page, Home and End to the ends. False for other keys.
    static int KeyAction(WPARAM vk)
    {
        switch (vk) {
        case VK_LEFT:
        case VK_UP: return QAbstractSlider::SliderSingleStepSub;
        case VK_RIGHT:
        case VK_DOWN: return QAbstractSlider::SliderSingleStepAdd;
        case VK_PRIOR: return QAbstractSlider::SliderPageStepSub;
        case VK_NEXT: return QAbstractSlider::SliderPageStepAdd;
        case VK_HOME: return QAbstractSlider::SliderToMinimum;
        case VK_END: return QAbstractSlider::SliderToMaximum;
        default: return QAbstractSlider::SliderNoAction;
        }
    }

protected:
    // Its window procedure has moved it for these keys already.
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        // Accepting the event without calling QSlider keeps one key press from moving the slider
        // twice, and stops it from going on to the parent widget.
        case Qt::Key_End: event->accept(); return;
        default: QSlider::keyPressEvent(event);
        }
    }
    void BeforePaint(HWND hwnd) override
    {
        // The trackbar stands on the brush its parent gives.
        FillWithBrush(this, AskColors(hwnd, WM_CTLCOLORSTATIC).qbrush);
    }

private:
    // Sends synchronously, so the parent has handled the message before this returns. The position
    // is cut to 16 bits: -5 arrives as 65531 unless the parent reads it as signed. TBM_GETPOS
    // gives the full value.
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
        // While the thumb is held, the end of tracking is left to the sliderReleased handler.
        if (isSliderDown()) {
            Scroll(TB_THUMBTRACK, value);
            return;
        }
        // Actions without a case below, such as SliderMove, are reported as a thumb position.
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
        // Line, page and end codes carry no position. From 40 with a page step of 20, Page Down
        // sends TB_PAGEDOWN with 0, and the parent has to ask with TBM_GETPOS to learn 60.
        Scroll(code, code == TB_THUMBPOSITION ? value : 0);
        Scroll(TB_ENDTRACK, 0);
    }

    // True while a change comes from code, not from the user.
    bool m_programmatic = false;
    // The most recent slider action; UserChanged turns it into a scroll code.
    int m_lastAction = QAbstractSlider::SliderNoAction;
    int m_frequency = 1;
};

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Without an attached Trackbar, messages get default handling, so the cases below can rely on
    // the slider.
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
            // Both ends are signed 16-bit halves of lParam, so a low word of 0xFFF6 means -10. A
            // maximum below the minimum is raised to it: 50 and 20 give the range 50 to 50.
            slider->setRange(static_cast<SHORT>(LOWORD(lParam)),
                             std::max<int>(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        });
        slider->UpdateSteps();
        if (wParam) slider->update();
        return 0;
    case TBM_SETRANGEMIN:
        // This takes the full 32-bit value, unlike TBM_SETRANGE. Qt raises the maximum as well if
        // the new minimum passes it.
        slider->Programmatic([&]() { slider->setMinimum(static_cast<int>(lParam)); });
        slider->UpdateSteps();
        if (wParam) slider->update();
        return 0;
    case TBM_SETRANGEMAX:
        // Qt lowers the minimum as well if the new maximum falls below it.
        slider->Programmatic([&]() { slider->setMaximum(static_cast<int>(lParam)); });
        slider->UpdateSteps();
        if (wParam) slider->update();
        return 0;
    case TBM_SETTICFREQ:
        slider->SetFrequency(static_cast<int>(wParam));
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog code to leave the arrow keys to the slider instead of moving the focus
        // with them.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        // The dialog gets the key first; only a key it does not take can move the slider.
        if (DialogKey(hwnd, msg, wParam, lParam)) return 0;
        if (const int action = Trackbar::KeyAction(wParam); action != QAbstractSlider::SliderNoAction) {
            // Runs outside Programmatic, so the parent is notified as for a mouse action. At the
            // end of the range the value does not change and nothing is sent.
            slider->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
            return 0;
        }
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

// Built during static initialization; it ties the class name to the procedure and to the function
// that makes the widget.
const BuiltinClassEntry kTrackbarClass([] {
    return ControlClass(
        TRACKBAR_CLASSA, 0, &TrackbarProc,
        [](HWND hwnd, QWidget* parent) -> QWidget* { return new Trackbar(hwnd, parent); }, true);
});

}  // namespace
}  // namespace platform::controls
