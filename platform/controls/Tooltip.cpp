// Tooltips: the control keeps its tools and shows their tips as Qt's tool
// tips, after the delays it is given; its own window is never shown.
#include "platform/controls/Controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/Control.h"
#include "platform/user/Resource.h"

namespace platform::controls {
namespace {

// QToolTip::hideText() lets the tip linger for a moment; a tooltip control
// takes its tip away at once, so the label itself is hidden.
void HideTipNow()
{
    QToolTip::hideText();
    // QToolTip gives no access to its label, so the label is found by the object name Qt gives it.
    // If no visible widget has that name, the tip still goes by hideText, with the delay.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) w->hide();
}

// The pair of hwnd and id identifies a tool. With TTF_IDISHWND in flags, id is itself a window
// handle and that whole window is the tool; otherwise the tool is rect, in client coordinates of
// hwnd.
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
    // Zero or less means that tips are not wrapped.
    int maxWidth = -1;
    int initialDelay = 500;
    int autopopDelay = 5000;
    int reshowDelay = 100;

    // The result points into the tools vector, so it is good until a tool is added or removed.
    Tool* Find(HWND hwnd, UINT_PTR id)
    {
        for (Tool& tool : tools)
            if (tool.hwnd == hwnd && tool.id == id) return &tool;
        return nullptr;
    }
    // Takes out the tool with this key, and its tip first if it is the current one. An unknown key
    // removes nothing.
    void Remove(HWND hwnd, UINT_PTR id)
    {
        const Tool* current = m_current >= 0 ? &tools[static_cast<size_t>(m_current)] : nullptr;
        if (current && current->hwnd == hwnd && current->id == id) Pop();
        tools.erase(std::remove_if(tools.begin(), tools.end(),
                                   [&](const Tool& t) { return t.hwnd == hwnd && t.id == id; }),
                    tools.end());
        // Erasing shifts the later tools, so an old index could name the wrong tool or lie past
        // the end. The next mouse move finds the tool again.
        m_current = -1;
    }
    // Follows the mouse through the messages the program passes on: reaching another tool starts
    // the wait for its tip, and a button message ends the tip or the wait.
    void Relay(const MSG& msg)
    {
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            const int tool = ToolAt(msg);
            POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(msg.hwnd, &screen);
            m_point = QPoint(screen.x, screen.y);
            if (tool != m_current) {
                // This has to be read before Pop takes the tip away. Moving straight from a
                // visible tip to another tool uses the shorter reshowDelay, by default 100 ms
                // instead of 500.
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
    // Ends both a pending and a visible tip. QToolTip is shared by the whole application, so the
    // label is hidden only when Showing says that its text came from this control.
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
            // With no current tool, coming back counts as reaching a new one, so the delay runs
            // again and a click made earlier no longer holds the tip back.
            m_current = -1;
            m_suppressed = false;
        }
        return false;
    }
    static HWND ToolWindow(const Tool& tool)
    {
        return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
    }
    // Shows a visible tip again after its text has changed. The tool is recognised by its address,
    // so the pointer must come from Find.
    void Refresh(const Tool* tool)
    {
        if (m_current >= 0 && &tools[static_cast<size_t>(m_current)] == tool && Showing()) Show();
    }
    // Another widget may have replaced the tip or Qt may have timed it out, so the remembered text
    // is compared with what QToolTip shows now.
    bool Showing() const { return !m_shown.isEmpty() && QToolTip::isVisible() && QToolTip::text() == m_shown; }

private:
    // The first match in the order of adding wins where rectangles overlap. The right and bottom
    // edges lie outside: a rect from 10 to 20 holds x = 19 but not x = 20.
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
                    // The second '&' is skipped together with the first: "Save && &Exit" becomes
                    // "Save & Exit".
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
    // Fills each line with words until the next would pass maxWidth pixels. With room for "one
    // two" but not "one two three" the result is "one two", a line break and "three". A single
    // word wider than maxWidth keeps a line to itself, uncut.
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
        // The timer can fire after its tool was removed or the control switched off, so the state
        // is checked again here.
        if (!active || m_current < 0 || static_cast<size_t>(m_current) >= tools.size()) return;
        const Tool& tool = tools[static_cast<size_t>(m_current)];
        const QString text = DisplayText(tool);
        if (text.isEmpty()) return;
        HWND toolWindow = ToolWindow(tool);
        QToolTip::showText(m_point, text, WidgetOf(toolWindow), QRect(), autopopDelay);
        // Read back from QToolTip rather than taken from text: it is empty if no tip came up, and
        // then Showing is false.
        m_shown = QToolTip::text();
    }

    QTimer m_timer;
    int m_current = -1;
    bool m_suppressed = false;
    QPoint m_point;
    QString m_shown;
};

// Returns a copy of the tip text, so the caller's buffer need not outlive the message. A resource
// id in place of the pointer is loaded from hinst, and a failed load gives an empty text.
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
        // Adding a tool whose key is already there replaces it, so Find and Remove deal with one
        // tool per key. The new tool goes to the end of the list.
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
        // The delay is a signed 16-bit number, and a negative one restores the default.
        // TTDT_AUTOMATIC derives all three from it: 500 gives 500 before the tip, 5000 for its
        // stay and 100 between tools.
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

const BuiltinClassEntry kTooltipClass([] {
    return ControlClass(
        TOOLTIPS_CLASSA, 0, &TooltipProc,
        [](HWND hwnd, QWidget* parent) -> QWidget* { return new TooltipControl(hwnd, parent); }, false);
});

}  // namespace
}  // namespace platform::controls
