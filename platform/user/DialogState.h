// The state of a dialog, and what its files share of it.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/internal/WindowObject.h"
#include "platform/user/Dialogs.h"

namespace platform::user {

struct DialogState {
    HFONT font = nullptr;
    bool ownsFont = false;
    int defId = 0;  // 0: none set by DM_SETDEFID
    bool modal = false;
    bool handlesKeys = false;  // the dialog manager runs IsDialogMessage for it
    bool running = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND lastFocus = nullptr;
};

// The state of a live dialog, or null.
DialogState* StateOf(HWND dialog);
bool IsDescendant(HWND ancestor, HWND hwnd);
// The dialog a control belongs to: its nearest ancestor with dialog state.
HWND DialogOf(HWND control);
// A control the dialog manager may move to: its own WS_VISIBLE (the dialog
// itself may still be hidden) and enabled.
bool IsUsable(HWND hwnd);
UINT DlgCode(HWND control, const MSG* msg);
bool IsPushButton(UINT code);
// Focus moved by the dialog manager: an edit control gets its whole text
// selected, as when tabbing into it.
void DlgSetFocus(HWND control);
int CurrentDefId(HWND dialog);
// The same child order a dialog manager tabs through: template order.
std::vector<HWND> Controls(HWND dialog);

}  // namespace platform::user
