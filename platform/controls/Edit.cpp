// Edits: the single-line edit on QLineEdit, the multi-line edit (and the
// rich edit used as one) on QPlainTextEdit; texts and their limits count
// UTF-8 bytes, and a character is never split.
#include "platform/controls/Controls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTextCursor>
#include <QTimer>
#include <QValidator>

#include <algorithm>

#include "platform/controls/Control.h"
#include "platform/user/Dialogs.h"

namespace platform::controls {
namespace {

// An edit window is served by a Qt widget, a LineEdit or a TextEdit as MakeEdit chooses, and
// EditProc turns the window's messages into calls on it. Each widget owns an EditState whose byte
// count is renewed by the widget's textChanged signal; typing and pasting are measured against
// that count and the limit. Messages give offsets in UTF-8 bytes while Qt counts UTF-16 units, so
// selections are converted in both directions. One CaretRest, shared by the whole application,
// stops the caret's blinking when input pauses.
constexpr size_t kDefaultLimit = 32767;

// Zero asks for the largest limit, which differs between the two kinds of edit; any other value is
// taken as it is.
size_t LimitFromMessage(WPARAM wParam, bool multiline)
{
    if (wParam) return static_cast<size_t>(wParam);
    return multiline ? 0xFFFFFFFFu : 0x7FFFFFFEu;
}

// Refuses a change that makes the text longer than the limit in bytes; a text
// that was already longer (WM_SETTEXT ignores the limit) may still shrink.
class ByteLimitValidator : public QValidator {
public:
    // Both pointers lead into the EditState of the owning edit, so a limit set later by
    // EM_LIMITTEXT counts at the next change without a new validator. The state must live as long
    // as the validator is in use.
    ByteLimitValidator(const size_t* limit, const size_t* currentBytes, QObject* parent)
        : QValidator(parent), m_limit(limit), m_currentBytes(currentBytes)
    {
    }
    State validate(QString& input, int&) const override
    {
        const size_t bytes = static_cast<size_t>(input.toUtf8().size());
        // While a change is being checked, m_currentBytes still holds the size before it, since
        // textChanged comes only afterwards. With a limit of 5 and a text of 8 bytes, a change to
        // 7 bytes passes and one to 9 is refused.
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

// Bytes that may still be inserted when the selection is replaced, which is why the selected bytes
// count as free. With limit 10, 8 bytes of text and 3 selected, 5 are kept and 5 fit; a text
// already over its limit leaves 0.
size_t RoomFor(const EditState& state, size_t selectedBytes)
{
    // The sizes are unsigned: without the min, a selection counted larger than the text would wrap
    // to a huge number.
    const size_t kept = state.bytes - std::min(state.bytes, selectedBytes);
    return state.limit > kept ? state.limit - kept : 0;
}

// The caret blinks at the desktop's rate while the player types, and rests,
// shown and still, once no key or button has come for five seconds, as the
// system's caret does: a dialog that waits for a name then wakes nothing.
// The next key or button makes it blink again.
class CaretRest : public QObject {
public:
    static constexpr int kRestAfterMs = 5000;
    // The single watcher is made with the first edit and belongs to the application object. Later
    // calls count as activity and start the five seconds anew.
    static void Watch()
    {
        static CaretRest* rest = nullptr;
        if (!rest && qApp) rest = new CaretRest(qApp);
        if (rest) rest->Wake();
    }

    // Installed on the application, this sees the events of all its objects, so it returns false
    // to let each one go on to its receiver. Only spontaneous events, those from the window
    // system, wake the caret; keys the program sends itself do not.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
            if (event->spontaneous()) Wake();
            break;
        default: break;
        }
        return false;
    }

private:
    explicit CaretRest(QObject* application) : QObject(application)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kRestAfterMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Rest(); });
        application->installEventFilter(this);
    }
    void Wake()
    {
        if (m_resting) {
            m_resting = false;
            QGuiApplication::styleHints()->setCursorFlashTime(m_desktopFlashMs);
        }
        // Starting a running timer restarts its countdown, so Rest comes five seconds after the
        // last input, not the first.
        m_timer.start();
    }
    void Rest()
    {
        QStyleHints* hints = QGuiApplication::styleHints();
        // A flash time of zero or less means the caret does not blink anyway. Leaving here keeps
        // m_resting false, so Wake never restores a rate that was not saved.
        if (m_resting || hints->cursorFlashTime() <= 0) return;
        m_desktopFlashMs = hints->cursorFlashTime();
        m_resting = true;
        hints->setCursorFlashTime(0);
    }

    QTimer m_timer;
    bool m_resting = false;
    int m_desktopFlashMs = 0;
};

// The single-line edit. The validator refuses typing beyond the limit, while a paste is shortened
// in keyPressEvent before the validator sees it.
class LineEdit : public NativeControl<QLineEdit> {
public:
    LineEdit(HWND hwnd, QWidget* parent) : NativeControl<QLineEdit>(hwnd, Utf8(hwnd->text.c_str()), parent)
    {
        // The base constructor set the text before textChanged was connected, so the first count
        // is taken by hand.
        state.bytes = static_cast<size_t>(text().toUtf8().size());
        setValidator(new ByteLimitValidator(&state.limit, &state.bytes, this));
        setFrame((hwnd->style & WS_BORDER) != 0);
        setReadOnly((hwnd->style & ES_READONLY) != 0);
        const DWORD align = hwnd->style & 3;
        setAlignment(align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
        FocusPolicyFor(this, hwnd->style);
        // The count is renewed before the parent hears EN_CHANGE, so a handler that sends messages
        // back finds it current. Unlike the multi-line edit, this one also reports a text set by
        // WM_SETTEXT.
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
            // Only the first line of the clipboard is used: "ab", a line break and "cd" pastes
            // "ab".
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

// The multi-line edit. QPlainTextEdit takes no validator, so the limit is applied where text
// enters: keyPressEvent refuses a typed character that does not fit, and insertFromMimeData cuts
// inserted text.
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
        // Enter's own text is a carriage return, which isPrint rejects; as a line feed it is
        // measured as the one byte a new line adds.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
        // Backspace, the arrows and the like carry no printable text, so they go on working when
        // the text is full.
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
    // A negative offset means the end of the text, so EM_SETSEL with 0 and -1 selects everything.
    if (byteOffset < 0) return static_cast<int>(text.size());
    size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An offset inside a character moves on to the position after it. In "aéb", whose
        // characters start at bytes 0, 1 and 3, offset 2 gives position 2, before the "b".
        if (bytes >= static_cast<size_t>(byteOffset)) return static_cast<int>(i);
        const char32_t c = text.at(i).unicode();
        // A surrogate pair is one character of four UTF-8 bytes but two Qt positions; skipping
        // both keeps the result from falling between them.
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
    // The cast through int makes -1 negative whether it arrived as 0xFFFFFFFF or as a full 64-bit
    // value.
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
            // The anchor goes to the start and the caret to the end, so a start beyond the end
            // selects backwards.
            cursor.setPosition(PositionOfByte(text, signedStart));
            cursor.setPosition(PositionOfByte(text, end), QTextCursor::KeepAnchor);
        }
        // textCursor() hands out a copy; the widget changes only when the copy is set back.
        edit->setTextCursor(cursor);
    }
}

LRESULT GetSelection(HWND hwnd, WPARAM startOut, LPARAM endOut)
{
    const QString text = EditText(hwnd);
    int from = 0;
    int to = 0;
    if (auto* line = WidgetAs<LineEdit>(hwnd)) {
        // Without a selection QLineEdit has no start to report, so both ends are the caret's
        // position.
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
    // Each half of the result holds 16 bits, so an offset such as 70000 is reported as 65535; the
    // full values go through the pointers, either of which may be null.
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
            // setPlainText emits textChanged before it returns; the flag stops EN_CHANGE there,
            // while the bytes are still counted.
            state->settingText = true;
            edit->setPlainText(text);
            state->settingText = false;
        }
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyText(EditText(hwnd).toUtf8(), wParam, lParam);
    case WM_GETTEXTLENGTH:
        // The length is in bytes without the terminator, so a buffer for WM_GETTEXT needs one
        // more.
        return static_cast<LRESULT>(EditText(hwnd).toUtf8().size());
    case WM_SETFONT:
        return StoreFontOnWidget(hwnd, msg, wParam, lParam);
    case EM_LIMITTEXT:
        // A lower limit does not shorten the present text; it only governs later changes.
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
            // DLGC_WANTMESSAGE claims this key from the dialog manager, so Enter reaches the edit
            // instead of pressing the default button.
            if (m->wParam == VK_RETURN && (hwnd->style & ES_WANTRETURN)) code |= DLGC_WANTMESSAGE;
            if (m->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) code |= DLGC_WANTMESSAGE;
        }
        return code;
    }
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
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
        // Qt may delete the widget after the window is gone; from here Hwnd() gives it null, so
        // late signals and paints no longer use the window.
        if (ControlLink* link = LinkOf(hwnd)) link->Forget();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

QWidget* MakeEdit(HWND hwnd, QWidget* parent)
{
    CaretRest::Watch();
    if (hwnd->style & ES_MULTILINE) return new TextEdit(hwnd, parent);
    return new LineEdit(hwnd, parent);
}

const BuiltinClassEntry kEditClass([] { return ControlClass(WC_EDITA, 0, &EditProc, &MakeEdit, true); });
// Both classes share the procedure and the factory, so a rich edit is multi-line only if its style
// has ES_MULTILINE.
const BuiltinClassEntry kRichEditClass([] { return ControlClass(RICHEDIT_CLASSA, 0, &EditProc, &MakeEdit, true); });

}  // namespace
}  // namespace platform::controls
