// The dialog manager's keyboard: Tab, Enter, Esc and the arrow keys of
// IsDialogMessageA, the tab and group order, and what the controls report to
// it (their keys and where the focus is). It includes the controls' header
// for the button and edit messages it sends, as the system's dialog manager
// does, and calls no control's code.
#include "platform/user/Dialogs.h"

#include "platform/controls/Controls.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/DialogState.h"
#include "platform/user/MessageBox.h"

namespace platform {

using namespace user;

// Turns key presses into dialog navigation and commands. A key that reached a control comes in
// through HandleDialogKey, which wraps it in a MSG for IsDialogMessageA; a message loop may also
// call that directly. There the control's WM_GETDLGCODE flags decide whether it keeps the key;
// otherwise Tab and the arrows move the focus, and Enter and Esc send WM_COMMAND to the dialog.
// NoteDialogFocus records the last focused control in the dialog's state.
bool HandleDialogKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_KEYDOWN) return false;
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

}  // namespace platform

using namespace platform;
using namespace platform::user;

// ---------------------------------------------------------------- keyboard

BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!msg || !IsLiveWindow(dialog) || !IsLiveWindow(msg->hwnd)) return FALSE;
    if (msg->hwnd != dialog && !IsDescendant(dialog, msg->hwnd)) return FALSE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    HWND focus = GetFocus();
    // The focused control counts before the message's target; control stays null when the focus is
    // outside the dialog and the key went to the dialog itself.
    HWND control = focus && IsDescendant(dialog, focus) ? focus : (msg->hwnd != dialog ? msg->hwnd : nullptr);
    const UINT code = control ? DlgCode(control, msg) : 0;
    switch (msg->wParam) {
    case VK_TAB: {
        // FALSE hands the key back to the caller, so the control can still receive it.
        if (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) return FALSE;
        const BOOL previous = GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE;
        HWND next = GetNextDlgTabItem(dialog, control, previous);
        if (next) DlgSetFocus(next);
        return TRUE;
    }
    case VK_RETURN: {
        if (code & DLGC_WANTMESSAGE) return FALSE;
        // A push button with the focus is the one Enter presses.
        const int id = control && IsPushButton(code) ? control->id : (CurrentDefId(dialog) ? CurrentDefId(dialog) : IDOK);
        HWND button = GetDlgItem(dialog, id);
        // A disabled button uses up the key with a beep. A missing one does not stop the command,
        // which then goes out with a null lParam.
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
        HWND next = GetNextDlgGroupItem(dialog, control, previous);
        // With nowhere else to go the key still counts as handled, and the current button is not
        // clicked again.
        if (!next || next == control) return TRUE;
        DlgSetFocus(next);
        const UINT nextCode = DlgCode(next, nullptr);
        // Focus moves first, then the click selects the button; other kinds of control in the
        // group only get the focus.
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

