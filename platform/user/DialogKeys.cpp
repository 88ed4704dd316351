// The dialog manager's keyboard: Tab, Enter, Esc, the arrow keys and the
// mnemonics of IsDialogMessageA, the tab and group order, and what the
// controls report to it (their keys and where the focus is). It includes the
// controls' header for the button and edit messages it sends, as the
// system's dialog manager does, and calls no control's code.
#include "platform/user/Dialogs.h"

#include <QString>

#include <vector>

#include "platform/controls/Controls.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/DialogState.h"
#include "platform/user/MessageBox.h"

namespace platform {

using namespace user;

bool HandleDialogKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_KEYDOWN && msg != WM_CHAR && msg != WM_SYSCHAR) return false;
    HWND dialog = DialogOf(hwnd);
    DialogState* state = StateOf(dialog);
    if (!state || !state->handlesKeys) return false;
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    return IsDialogMessageA(dialog, &m) != FALSE;
}

void NoteDialogFocus(HWND control)
{
    if (!IsLiveWindow(control) || !control->parent) return;
    // The search starts at the parent, so the focus is recorded in the dialog around the control
    // even if the control has dialog state of its own.
    if (DialogState* state = StateOf(DialogOf(control->parent))) state->lastFocus = control;
}

char MnemonicOf(const char* text)
{
    if (!text) return 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            ++p;  // "&&" is a plain '&'
            continue;
        }
        return p[1];
    }
    return 0;
}

}  // namespace platform

using namespace platform;
using namespace platform::user;

namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsStaticCode(UINT code)
{
    return (code & DLGC_STATIC) != 0;
}

bool IsStaticClass(HWND control)
{
    return QString::fromStdString(control->className).compare(QLatin1String(WC_STATICA), Qt::CaseInsensitive) == 0;
}

// The letter a control's text marks, for the controls that have one: buttons
// of every kind and statics that show '&' as a mark.
char ControlMnemonic(HWND control)
{
    const UINT code = DlgCode(control, nullptr);
    if (!(code & (DLGC_BUTTON | DLGC_STATIC))) return 0;
    if (IsStaticClass(control) && (control->style & SS_NOPREFIX)) return 0;
    char text[256] = {};
    GetWindowTextA(control, text, sizeof(text));
    return MnemonicOf(text);
}

// The first usable control after from (in template order, round to from
// itself) whose mnemonic is the letter: several controls with one letter are
// reached one after the other.
HWND FindMnemonic(HWND dialog, HWND from, char letter)
{
    if (letter == 0 || letter == ' ') return nullptr;
    const std::vector<HWND> children = Controls(dialog);
    const size_t count = children.size();
    size_t start = count;  // so that the search begins at the first control
    for (size_t i = 0; i < count; ++i)
        if (children[i] == from) start = i;
    for (size_t step = 1; step <= count; ++step) {
        HWND candidate = children[(start + step) % count];
        if (!IsUsable(candidate)) continue;
        if (Upper(ControlMnemonic(candidate)) == Upper(letter)) return candidate;
    }
    return nullptr;
}

// What a mnemonic does: a static or a group box hands the focus to the next
// tab stop after it; a button takes the focus and is clicked (a radio button
// is so selected, a check box toggled).
void UseMnemonic(HWND dialog, HWND control)
{
    if (IsStaticCode(DlgCode(control, nullptr))) {
        HWND next = GetNextDlgTabItem(dialog, control, FALSE);
        if (next && next != control) DlgSetFocus(next);
        return;
    }
    DlgSetFocus(control);
    if (IsLiveWindow(control)) SendMessageA(control, BM_CLICK, 0, 0);
}

// Tabbing into a group of radio buttons lands on the one that is checked.
HWND CheckedRadioOf(HWND dialog, HWND radio)
{
    if (!(DlgCode(radio, nullptr) & DLGC_RADIOBUTTON)) return radio;
    if (SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return radio;
    HWND other = radio;
    for (size_t n = Controls(dialog).size(); n > 0; --n) {
        other = GetNextDlgGroupItem(dialog, other, FALSE);
        if (!other || other == radio) break;
        if ((DlgCode(other, nullptr) & DLGC_RADIOBUTTON) && SendMessageA(other, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return other;
    }
    return radio;
}

}  // namespace

// ---------------------------------------------------------------- keyboard

BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!msg || !IsLiveWindow(dialog) || !IsLiveWindow(msg->hwnd)) return FALSE;
    if (msg->hwnd != dialog && !IsDescendant(dialog, msg->hwnd)) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR && msg->message != WM_SYSCHAR) return FALSE;
    HWND focus = GetFocus();
    HWND control = focus && IsDescendant(dialog, focus) ? focus : (msg->hwnd != dialog ? msg->hwnd : nullptr);
    const UINT code = control ? DlgCode(control, msg) : 0;
    if (msg->message != WM_KEYDOWN) {
        // A mnemonic: with Alt always, the letter alone where the focused
        // control does not type it.
        if (code & DLGC_WANTMESSAGE) return FALSE;
        if (msg->message == WM_CHAR && (code & DLGC_WANTCHARS)) return FALSE;
        HWND target = FindMnemonic(dialog, control, static_cast<char>(msg->wParam));
        if (!target) return FALSE;
        UseMnemonic(dialog, target);
        return TRUE;
    }
    switch (msg->wParam) {
    case VK_TAB: {
        if (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) return FALSE;
        const BOOL previous = GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE;
        HWND next = GetNextDlgTabItem(dialog, control, previous);
        if (next) DlgSetFocus(CheckedRadioOf(dialog, next));
        return TRUE;
    }
    case VK_RETURN: {
        if (code & DLGC_WANTMESSAGE) return FALSE;
        // A push button with the focus is the one Enter presses.
        const int id = control && IsPushButton(code) ? control->id : (CurrentDefId(dialog) ? CurrentDefId(dialog) : IDOK);
        HWND button = GetDlgItem(dialog, id);
        if (button && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return TRUE;
        }
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    case VK_ESCAPE: {
        if (code & DLGC_WANTMESSAGE) return FALSE;
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (!control || (code & (DLGC_WANTARROWS | DLGC_WANTMESSAGE))) return FALSE;
        const BOOL previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        // Statics and group boxes in the group take no focus.
        HWND next = GetNextDlgGroupItem(dialog, control, previous);
        for (size_t n = Controls(dialog).size(); n > 0 && next && next != control; --n) {
            if (!IsStaticCode(DlgCode(next, nullptr))) break;
            next = GetNextDlgGroupItem(dialog, next, previous);
        }
        if (!next || next == control || IsStaticCode(DlgCode(next, nullptr))) return TRUE;
        DlgSetFocus(next);
        const UINT nextCode = DlgCode(next, nullptr);
        if ((nextCode & DLGC_RADIOBUTTON) &&
            (static_cast<DWORD>(GetWindowLongPtrA(next, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(next, BM_CLICK, 0, 0);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsLiveWindow(dialog)) return nullptr;
    const std::vector<HWND> children = Controls(dialog);
    const int count = static_cast<int>(children.size());
    if (count == 0) return nullptr;
    int start = -1;
    for (int i = 0; i < count; ++i)
        if (children[static_cast<size_t>(i)] == control) start = i;
    // For a control not in the list, start is set so that the first step lands on an end: with 5
    // children, forward 4 + 1 wraps to 0 and backward 0 - 1 wraps to 4.
    if (start < 0) start = previous ? 0 : count - 1;
    for (int step = 1; step <= count; ++step) {
        // The second modulo is needed because % keeps the sign of a negative index. The last step
        // returns to start itself.
        const int i = ((previous ? start - step : start + step) % count + count) % count;
        HWND candidate = children[static_cast<size_t>(i)];
        if ((candidate->style & WS_TABSTOP) && IsUsable(candidate)) return candidate;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsLiveWindow(dialog)) return nullptr;
    const std::vector<HWND> children = Controls(dialog);
    const int count = static_cast<int>(children.size());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (children[static_cast<size_t>(i)] == control) at = i;
    // No group can be found for an unknown control, so the first child is returned without a
    // usability test.
    if (at < 0) return count ? children.front() : nullptr;
    // The group runs from the last WS_GROUP control at or before this one up
    // to the next WS_GROUP control.
    int first = at;
    while (first > 0 && !(children[static_cast<size_t>(first)]->style & WS_GROUP)) --first;
    // The scan starts past the control, since its own WS_GROUP opens the group rather than ending
    // it; last is exclusive.
    int last = at + 1;
    while (last < count && !(children[static_cast<size_t>(last)]->style & WS_GROUP)) ++last;
    const int size = last - first;
    for (int step = 1; step <= size; ++step) {
        // Wraps inside the group: with first 2 and size 3, going forward from 4 gives offset 3 % 3
        // = 0, index 2; going back from 2 gives offset 2, index 4.
        const int offset = ((previous ? at - first - step : at - first + step) % size + size) % size;
        HWND candidate = children[static_cast<size_t>(first + offset)];
        if (IsUsable(candidate)) return candidate;
    }
    return control;
}

