// The dialog item helpers: texts and numbers of items, check boxes and radio
// buttons, messages to items, and dialog units. It includes the controls'
// header for the button messages it sends, and calls no control's code.
#include "platform/user/Dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/internal/WindowObject.h"

namespace platform {

// Converts dialog units to pixels at 6/4 across and 13/8 down, and gives access to a dialog's
// controls by id. Most item helpers find the control with GetDlgItem and pass the work on as
// window text or a message, answering 0 or FALSE when there is no such control. The integer
// helpers are built on the text ones, and MapDialogRect on the two conversions.
int DialogUnitsToPixelsX(int units)
{
    // x * 6 / 4, rounded half away from zero
    const int scaled = units * 6;
    return scaled >= 0 ? (scaled + 2) / 4 : -((-scaled + 2) / 4);
}

int DialogUnitsToPixelsY(int units)
{
    const int scaled = units * 13;
    // Division truncates toward zero, so the sign is taken off first to round both ways alike: 4
    // units give (52 + 4) / 8 = 7, and -4 give -7.
    return scaled >= 0 ? (scaled + 4) / 8 : -((-scaled + 4) / 8);
}

}  // namespace platform

using namespace platform;

// ---------------------------------------------------------------- items

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // Emptied before the lookup, so a missing item leaves a valid empty string.
    buffer[0] = '\0';
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Cleared first so that each early return below reports failure; a returned 0 alone is
    // ambiguous.
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    const int length = GetWindowTextLengthA(item);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(std::max(0, GetWindowTextA(item, text.data(), length + 1))));
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    const size_t digitsStart = i;
    unsigned long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        // Checked after each digit, so value never grows enough to wrap its 64 bits.
        if (value > 0xFFFFFFFFull) return 0;
        ++i;
    }
    // Without a digit, as in "" or "-", there is no number.
    if (i == digitsStart) return 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return 0;
    if (isSigned) {
        // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
        const unsigned long long limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
        if (value > limit) return 0;
    }
    if (translated) *translated = TRUE;
    const long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    // A negative result travels as its two's complement, "-5" as 0xFFFFFFFB; the caller casts it
    // back to int.
    return static_cast<UINT>(signedValue);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char text[16];
    if (isSigned) std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    else std::snprintf(text, sizeof(text), "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (!IsLiveWindow(dialog)) return FALSE;
    // Both ends of the id range are included; a checkId outside it leaves the whole range
    // unchecked.
    for (HWND child : ChildrenOf(dialog))
        if (child->id >= firstId && child->id <= lastId)
            SendMessageA(child, BM_SETCHECK, child->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!IsLiveWindow(dialog) || !rect) return FALSE;
    // Edges are converted in place, each rounded by itself: left 1 and right 2 become 2 and 3.
    rect->left = DialogUnitsToPixelsX(rect->left);
    rect->right = DialogUnitsToPixelsX(rect->right);
    rect->top = DialogUnitsToPixelsY(rect->top);
    rect->bottom = DialogUnitsToPixelsY(rect->bottom);
    return TRUE;
}
