// The dialog manager on the window layer: a dialog is a top-level window
// of class "#32770" whose procedure is DefDlgProcA, which hands every
// message to the dialog procedure first. It includes the controls' header
// for the button and edit messages it sends, as the system's dialog manager
// does; the controls' code it reaches only through their window classes.
#include "platform/user/Dialogs.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Resource.h"
#include "platform/internal/Resources.h"
#include "platform/internal/WindowObject.h"

namespace platform {
namespace {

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

std::unordered_map<HWND, std::unique_ptr<DialogState>>& States()
{
    static std::unordered_map<HWND, std::unique_ptr<DialogState>> states;
    return states;
}

DialogState* StateOf(HWND dialog)
{
    if (!IsLiveWindow(dialog)) return nullptr;
    auto found = States().find(dialog);
    return found == States().end() ? nullptr : found->second.get();
}

bool IsDescendant(HWND ancestor, HWND hwnd)
{
    if (!IsLiveWindow(hwnd)) return false;
    for (HWND w = hwnd->parent; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

// The dialog a control belongs to: its nearest ancestor with dialog state.
HWND DialogOf(HWND control)
{
    if (!IsLiveWindow(control)) return nullptr;
    for (HWND w = control; w; w = w->parent)
        if (StateOf(w)) return w;
    return nullptr;
}

// A control the dialog manager may move to: its own WS_VISIBLE (the dialog
// itself may still be hidden) and enabled.
bool IsUsable(HWND hwnd)
{
    return IsLiveWindow(hwnd) && hwnd->widget && !hwnd->widget->isHidden() && IsWindowEnabled(hwnd);
}

UINT DlgCode(HWND control, const MSG* msg)
{
    return static_cast<UINT>(
        SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

bool IsPushButton(UINT code)
{
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Focus moved by the dialog manager: an edit control gets its whole text
// selected, as when tabbing into it.
void DlgSetFocus(HWND control)
{
    if (!IsLiveWindow(control)) return;
    if (DlgCode(control, nullptr) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

int CurrentDefId(HWND dialog)
{
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? static_cast<int>(static_cast<SHORT>(LOWORD(def))) : 0;
}

void SetDefId(HWND dialog, DialogState* state, int id)
{
    for (HWND child : ChildrenOf(dialog)) {
        const UINT code = DlgCode(child, nullptr);
        if (!IsPushButton(code)) continue;
        const bool wantDefault = child->id == id;
        const bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
        if (wantDefault != isDefault)
            SendMessageA(child, BM_SETSTYLE, static_cast<WPARAM>(wantDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                         TRUE);
    }
    state->defId = id;
}

LRESULT DefaultDialogProcessing(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DialogState* state = StateOf(dialog);
    switch (msg) {
    case WM_INITDIALOG:
        return FALSE;
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
        RECT rc;
        GetClientRect(dialog, &rc);
        FillRect(dc, &rc, brush);
        return TRUE;
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: {
        if (state && state->defId) return MAKELONG(static_cast<WORD>(state->defId), DC_HASDEFID);
        for (HWND child : ChildrenOf(dialog))
            if (DlgCode(child, nullptr) & DLGC_DEFPUSHBUTTON)
                return MAKELONG(static_cast<WORD>(child->id), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID:
        if (state) SetDefId(dialog, state, static_cast<int>(wParam));
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(dialog, GetFocus(), wParam ? TRUE : FALSE);
        if (target && IsDescendant(dialog, target)) DlgSetFocus(target);
        return 0;
    }
    case WM_SETFOCUS: {
        // The dialog hands its focus on to the control that had it last.
        HWND target = state && IsDescendant(dialog, state->lastFocus) ? state->lastFocus
                                                                      : GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (target && IsUsable(target)) DlgSetFocus(target);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state ? state->font : nullptr);
    case WM_KEYDOWN:
        if (HandleDialogKey(dialog, msg, wParam, lParam)) return 0;
        return DefWindowProcA(dialog, msg, wParam, lParam);
    case WM_NCDESTROY: {
        auto found = States().find(dialog);
        if (found != States().end()) {
            if (found->second->ownsFont) DeleteObject(found->second->font);
            States().erase(found);
        }
        return DefWindowProcA(dialog, msg, wParam, lParam);
    }
    default:
        return DefWindowProcA(dialog, msg, wParam, lParam);
    }
}

HFONT DialogFont(const DialogTemplate* dialog, bool* owned)
{
    *owned = false;
    if ((dialog->style & DS_SETFONT) && dialog->fontName) {
        // Points at 96 dpi; the drawing layer stands the desktop's sans-serif
        // font in for "MS Sans Serif".
        HFONT font = CreateFontA(-MulDiv(dialog->pointSize, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, dialog->fontName);
        if (font) {
            *owned = true;
            return font;
        }
    }
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

QRect WorkArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

HWND CreateDialogWindow(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                        LPARAM initParam, bool modal, bool handlesKeys)
{
    RegisterBuiltinClasses();
    if (!dialog || (owner && !IsLiveWindow(owner))) return nullptr;
    const bool child = (dialog->style & WS_CHILD) != 0;
    if (child && !owner) return nullptr;
    HWND ownerTop = owner && !child ? GetAncestorTopLevel(owner) : owner;

    int x = DialogUnitsToPixelsX(dialog->x);
    int y = DialogUnitsToPixelsY(dialog->y);
    const int cx = DialogUnitsToPixelsX(dialog->cx);
    const int cy = DialogUnitsToPixelsY(dialog->cy);
    if (!child && (dialog->style & DS_CENTER)) {
        const QRect area = WorkArea();
        x = area.left() + (area.width() - cx) / 2;
        y = area.top() + (area.height() - cy) / 2;
    } else if (ownerTop) {
        // A dialog's position counts from its owner's client area.
        POINT origin{x, y};
        ClientToScreen(ownerTop, &origin);
        if (child) ScreenToClient(owner, &origin);
        x = origin.x;
        y = origin.y;
    }

    // Created hidden; a visible dialog is shown once it is initialised.
    const DWORD style = dialog->style & ~static_cast<DWORD>(WS_VISIBLE);
    HWND hwnd = CreateWindowExA(dialog->exStyle, "#32770", dialog->caption ? dialog->caption : "", style, x, y, cx,
                                cy, ownerTop, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;

    auto owned = std::make_unique<DialogState>();
    DialogState* state = owned.get();
    States()[hwnd] = std::move(owned);
    state->modal = modal;
    state->handlesKeys = handlesKeys;
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    state->font = DialogFont(dialog, &state->ownsFont);
    if (dialog->style & DS_SETFONT) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);

    for (int i = 0; i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        LPCSTR text = item.text ? item.text : "";
        int imageId = 0;
        if (IS_INTRESOURCE(text)) {
            imageId = static_cast<int>(reinterpret_cast<ULONG_PTR>(text));
            text = "";
        }
        HWND control = CreateWindowExA(item.exStyle, item.className, text, item.style | WS_CHILD,
                                       DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
                                       DialogUnitsToPixelsX(item.cx), DialogUnitsToPixelsY(item.cy), hwnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
        if (!control) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
        if (imageId && control->cls && control->cls->templateImage) control->cls->templateImage(control, instance, imageId);
    }

    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    const LRESULT focusDefault =
        SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!IsLiveWindow(hwnd) || hwnd->destroying) return nullptr;
    if (focusDefault && first && IsLiveWindow(first)) DlgSetFocus(first);
    if ((dialog->style & WS_VISIBLE) && !modal) ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

// ownerDisabled: the caller disabled the owner before the dialog was made
// (disabled names it, or null when it was disabled already).
INT_PTR RunModal(HWND dialog, bool ownerDisabled = false, HWND disabled = nullptr)
{
    DialogState* state = StateOf(dialog);
    if (!state) {
        RestoreModalOwner(disabled);
        return -1;
    }
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!ownerDisabled) disabled = DisableModalOwner(owner);
    if (!state->ended) {
        if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
        state->running = true;
        RunModalLoop(dialog);
        state = StateOf(dialog);
        if (state) state->running = false;
    }
    const INT_PTR result = state ? state->result : -1;
    // The owner comes back before the dialog goes, so it is the one activated.
    RestoreModalOwner(disabled);
    if (IsWindow(dialog)) {
        ShowWindow(dialog, SW_HIDE);
        if (owner && IsWindow(owner) && IsWindowEnabled(owner)) SetActiveWindow(owner);
        DestroyWindow(dialog);
    }
    return result;
}

const DialogTemplate* TemplateByName(HINSTANCE instance, LPCSTR name)
{
    if (!name) return nullptr;
    HRSRC found = FindResourceA(instance, name, RT_DIALOG);
    if (!found) return nullptr;
    HGLOBAL data = LoadResource(instance, found);
    if (!data || SizeofResource(instance, found) != sizeof(DialogTemplate)) return nullptr;
    return static_cast<const DialogTemplate*>(LockResource(data));
}

// The same child order a dialog manager tabs through: template order.
std::vector<HWND> Controls(HWND dialog)
{
    return ChildrenOf(dialog);
}

}  // namespace

void RegisterDialogTemplates(const DialogTemplateEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        RegisterResource(RT_DIALOG, entries[i].id, entries[i].dialog, sizeof(DialogTemplate));
}

const DialogTemplate* FindDialogTemplate(int id)
{
    return TemplateByName(nullptr, MAKEINTRESOURCEA(id));
}

namespace {

const BuiltinClassEntry kDialogClass([] {
    WindowClass cls;
    cls.name = "#32770";
    cls.style = CS_DBLCLKS;
    cls.proc = &DefDlgProcA;
    cls.windowExtra = DLGWINDOWEXTRA;
    return cls;
});

}  // namespace

HWND DisableModalOwner(HWND owner)
{
    if (!IsLiveWindow(owner)) return nullptr;
    HWND top = GetAncestorTopLevel(owner);
    if (!top || !IsWindowEnabled(top)) return nullptr;
    EnableWindow(top, FALSE);
    return top;
}

void RestoreModalOwner(HWND disabled)
{
    if (disabled && IsWindow(disabled)) EnableWindow(disabled, TRUE);
}

HWND CreateDialogForFramework(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                              LPARAM initParam, bool modal)
{
    return CreateDialogWindow(instance, dialog, owner, proc, initParam, modal, false);
}

INT_PTR RunModalDialog(HWND dialog, HWND disabledOwner)
{
    return RunModal(dialog, true, disabledOwner);
}

bool IsModalDialog(HWND dialog)
{
    DialogState* state = StateOf(dialog);
    return state && state->modal;
}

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
    if (DialogState* state = StateOf(DialogOf(control->parent))) state->lastFocus = control;
}

}  // namespace platform

using namespace platform;

// ---------------------------------------------------------------- creation

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM initParam)
{
    return CreateDialogWindow(instance, dialog, owner, proc, initParam, false, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam)
{
    return CreateDialogIndirectParamA(instance, TemplateByName(instance, templateName), owner, proc, initParam);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM initParam)
{
    HWND hwnd = CreateDialogWindow(instance, dialog, owner, proc, initParam, true, true);
    if (!hwnd) return -1;
    return RunModal(hwnd);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam)
{
    return DialogBoxIndirectParamA(instance, TemplateByName(instance, templateName), owner, proc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* state = StateOf(dialog);
    if (!state) return FALSE;
    state->result = result;
    state->ended = true;
    if (state->modal) {
        if (state->running) QuitModalLoop(dialog, static_cast<int>(result));
    } else {
        ShowWindow(dialog, SW_HIDE);
    }
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(dialog)) return 0;
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    if (proc) {
        const INT_PTR handled = proc(dialog, msg, wParam, lParam);
        if (handled) {
            if (!IsLiveWindow(dialog)) return handled;
            switch (msg) {
            // These answer with the procedure's own result.
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_QUERYDRAGICON:
            case WM_INITDIALOG:
                return handled;
            default:
                return GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
            }
        }
        if (!IsLiveWindow(dialog)) return 0;
    }
    return DefaultDialogProcessing(dialog, msg, wParam, lParam);
}

// ---------------------------------------------------------------- keyboard

BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!msg || !IsLiveWindow(dialog) || !IsLiveWindow(msg->hwnd)) return FALSE;
    if (msg->hwnd != dialog && !IsDescendant(dialog, msg->hwnd)) return FALSE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    HWND focus = GetFocus();
    HWND control = focus && IsDescendant(dialog, focus) ? focus : (msg->hwnd != dialog ? msg->hwnd : nullptr);
    const UINT code = control ? DlgCode(control, msg) : 0;
    switch (msg->wParam) {
    case VK_TAB: {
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
        if (!next || next == control) return TRUE;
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
    if (start < 0) start = previous ? 0 : count - 1;
    for (int step = 1; step <= count; ++step) {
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
    if (at < 0) return count ? children.front() : nullptr;
    // The group runs from the last WS_GROUP control at or before this one up
    // to the next WS_GROUP control.
    int first = at;
    while (first > 0 && !(children[static_cast<size_t>(first)]->style & WS_GROUP)) --first;
    int last = at + 1;
    while (last < count && !(children[static_cast<size_t>(last)]->style & WS_GROUP)) ++last;
    const int size = last - first;
    for (int step = 1; step <= size; ++step) {
        const int offset = ((previous ? at - first - step : at - first + step) % size + size) % size;
        HWND candidate = children[static_cast<size_t>(first + offset)];
        if (IsUsable(candidate)) return candidate;
    }
    return control;
}

// ---------------------------------------------------------------- items

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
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
        if (value > 0xFFFFFFFFull) return 0;
        ++i;
    }
    if (i == digitsStart) return 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return 0;
    if (isSigned) {
        const unsigned long long limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
        if (value > limit) return 0;
    }
    if (translated) *translated = TRUE;
    const long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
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
    rect->left = DialogUnitsToPixelsX(rect->left);
    rect->right = DialogUnitsToPixelsX(rect->right);
    rect->top = DialogUnitsToPixelsY(rect->top);
    rect->bottom = DialogUnitsToPixelsY(rect->bottom);
    return TRUE;
}
