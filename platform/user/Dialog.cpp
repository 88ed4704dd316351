// The dialog manager on the window layer: a dialog is a top-level window
// of class "#32770" whose procedure is DefDlgProcA, which hands every
// message to the dialog procedure first. It includes the controls' header
// for the button and edit messages it sends, as the system's dialog manager
// does; the controls' code it reaches only through their window classes.
#include "platform/user/Dialogs.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "platform/internal/FrameCentre.h"
#include "platform/internal/Resources.h"
#include "platform/internal/WindowObject.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/DialogState.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Resource.h"

namespace platform::user {

// Builds dialogs from templates, runs them modally or modeless, and answers the messages their
// procedures leave unhandled. Creation makes a hidden window, records its DialogState in this map,
// adds the controls and then sends WM_INITDIALOG. A modal run disables the owner and loops until
// EndDialog stores a result and quits the loop, then restores the owner and destroys the window.
// WM_NCDESTROY erases the state, so a DialogState pointer has to be looked up again after a call
// that may have destroyed the dialog.
std::unordered_map<HWND, std::unique_ptr<DialogState>>& States()
{
    static auto* states = new std::unordered_map<HWND, std::unique_ptr<DialogState>>();  // never destroyed, as the window table
    return *states;
}

DialogState* StateOf(HWND dialog)
{
    if (!IsLiveWindow(dialog)) return nullptr;
    auto found = States().find(dialog);
    return found == States().end() ? nullptr : found->second.get();
}

// Strict: a window is not its own descendant. A dead handle gives false, so a remembered handle
// can be tested here before it is used.
bool IsDescendant(HWND ancestor, HWND hwnd)
{
    if (!IsLiveWindow(hwnd)) return false;
    for (HWND w = hwnd->parent; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

// The walk starts at the control itself, so a dialog handle yields that dialog, and a control in a
// nested dialog yields the innermost one.
HWND DialogOf(HWND control)
{
    if (!IsLiveWindow(control)) return nullptr;
    for (HWND w = control; w; w = w->parent)
        if (StateOf(w)) return w;
    return nullptr;
}

// Qt's isHidden() reads the widget's own flag, not its ancestors', so a control that is merely
// inside a dialog not yet shown can still count as usable.
bool IsUsable(HWND hwnd)
{
    return IsLiveWindow(hwnd) && hwnd->widget && !hwnd->widget->isHidden() && IsWindowEnabled(hwnd);
}

// With a message the control can answer for that one key; a null msg asks for its general dialog
// code.
UINT DlgCode(HWND control, const MSG* msg)
{
    return static_cast<UINT>(
        SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

bool IsPushButton(UINT code)
{
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Text is selected before the focus moves, and only in controls that report DLGC_HASSETSEL, so
// other classes are not sent an edit message.
void DlgSetFocus(HWND control)
{
    if (!IsLiveWindow(control)) return;
    if (DlgCode(control, nullptr) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

// The answer packs DC_HASDEFID in the high word and the id in the low one. Going through SHORT
// restores negative ids: 0xFFFF comes back as -1. Without the marker the result is 0, meaning no
// default button.
int CurrentDefId(HWND dialog)
{
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? static_cast<int>(static_cast<SHORT>(LOWORD(def))) : 0;
}

std::vector<HWND> Controls(HWND dialog)
{
    return ChildrenOf(dialog);
}

}  // namespace platform::user

namespace platform {
namespace {

using namespace user;

// Keeps at most one push button drawn as the default, unless ids repeat. With OK (1) the default
// and id 2 asked for, OK gets BS_PUSHBUTTON and button 2 gets BS_DEFPUSHBUTTON; buttons already in
// the right style are not sent anything. The id is stored even if no child has it.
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
        // Sent to the dialog itself, so it passes through DefDlgProcA and the dialog procedure can
        // supply the background brush.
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
        // Closing is turned into a click on Cancel and posted, so the dialog procedure decides
        // what happens; nothing is destroyed here. This also works without a Cancel button, the
        // command then carrying a null control handle.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: {
        // An id set through DM_SETDEFID comes first. A stored 0 means none was set, and then the
        // first child that reports itself as the default push button answers.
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
        // A nonzero low word of lParam means wParam is the control's handle; otherwise wParam is a
        // direction, nonzero for the previous tab stop and zero for the next.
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
    case WM_CHAR:
    case WM_SYSCHAR:
        if (HandleDialogKey(dialog, msg, wParam, lParam)) return 0;
        return DefWindowProcA(dialog, msg, wParam, lParam);
    case WM_NCDESTROY: {
        // The font is deleted only if DialogFont created it, as the stock font is shared. The
        // local state pointer dangles after the erase and must not be used below it.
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

// Sets owned to true only for a font made here, which WM_NCDESTROY must later delete. The negative
// height asks for character height rather than cell height: 8 points give -MulDiv(8, 96, 72) =
// -11.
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

// Returns null for a missing template, a dead owner, a child without a parent, a control that
// cannot be made, or a dialog destroyed during WM_INITDIALOG. A modal dialog comes back still
// hidden, for RunModal to show.
HWND CreateDialogWindow(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                        LPARAM initParam, bool modal, bool handlesKeys)
{
    RegisterBuiltinClasses();
    if (!dialog || (owner && !IsLiveWindow(owner))) return nullptr;
    const bool child = (dialog->style & WS_CHILD) != 0;
    if (child && !owner) return nullptr;
    // A popup is owned by the top-level window above the given one, whereas a child dialog keeps
    // exactly the parent it was given.
    HWND ownerTop = owner && !child ? GetAncestorTopLevel(owner) : owner;

    int x = DialogUnitsToPixelsX(dialog->x);
    int y = DialogUnitsToPixelsY(dialog->y);
    const int cx = DialogUnitsToPixelsX(dialog->cx);
    const int cy = DialogUnitsToPixelsY(dialog->cy);
    if (!child && (dialog->style & DS_CENTER)) {
        const QRect area = WorkArea();
        // On a work area 1024 wide starting at 0, a dialog 300 wide lands at (1024 - 300) / 2 =
        // 362.
        x = area.left() + (area.width() - cx) / 2;
        y = area.top() + (area.height() - cy) / 2;
    } else if (ownerTop) {
        // A dialog's position counts from its owner's client area.
        POINT origin{x, y};
        ClientToScreen(ownerTop, &origin);
        // For a child, ownerTop is the parent itself, so this undoes the conversion above and the
        // position stays in the parent's client coordinates.
        if (child) ScreenToClient(owner, &origin);
        x = origin.x;
        y = origin.y;
    }

    // Created hidden; a visible dialog is shown once it is initialised.
    const DWORD style = dialog->style & ~static_cast<DWORD>(WS_VISIBLE);
    HWND hwnd = CreateWindowExA(dialog->exStyle, "#32770", dialog->caption ? dialog->caption : "", style, x, y, cx,
                                cy, ownerTop, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;
    if (!child && (dialog->style & DS_CENTER)) {
        const QRect area = WorkArea();
        // The far edges are computed from width and height because QRect's right() and bottom()
        // lie one pixel inside the exclusive edges a RECT uses.
        CentreFrameWhenKnown(hwnd, RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    }

    auto owned = std::make_unique<DialogState>();
    DialogState* state = owned.get();
    States()[hwnd] = std::move(owned);
    state->modal = modal;
    state->handlesKeys = handlesKeys;
    // Stored only once the window exists, so the dialog procedure does not see the messages of
    // window creation. With DS_SETFONT its first message is WM_SETFONT, ahead of WM_INITDIALOG.
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    state->font = DialogFont(dialog, &state->ownsFont);
    if (dialog->style & DS_SETFONT) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);

    for (int i = 0; i < dialog->itemCount; ++i) {
        const DialogItemTemplate& item = dialog->items[i];
        LPCSTR text = item.text ? item.text : "";
        int imageId = 0;
        // An item's text may be a resource number instead of a string. MAKEINTRESOURCE(101) gives
        // imageId 101 and an empty caption; using it as a pointer would crash.
        if (IS_INTRESOURCE(text)) {
            imageId = static_cast<int>(reinterpret_cast<ULONG_PTR>(text));
            text = "";
        }
        HWND control = CreateWindowExA(item.exStyle, item.className, text, item.style | WS_CHILD,
                                       DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
                                       DialogUnitsToPixelsX(item.cx), DialogUnitsToPixelsY(item.cy), hwnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
        if (!control) {
            // One failed control gives up the whole dialog; destroying it also releases the state
            // and font through WM_NCDESTROY.
            DestroyWindow(hwnd);
            return nullptr;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
        if (imageId && control->cls && control->cls->templateImage) control->cls->templateImage(control, instance, imageId);
    }

    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    const LRESULT focusDefault =
        SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    // The procedure may have destroyed the dialog while initialising, so the handle is checked
    // before anything else touches it.
    if (!IsLiveWindow(hwnd) || hwnd->destroying) return nullptr;
    // A procedure that answers FALSE has placed the focus itself, and it is left there.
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
    // EndDialog may already have been called from WM_INITDIALOG. The dialog is then never shown
    // and no loop starts, but its stored result is still returned.
    if (!state->ended) {
        if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
        state->running = true;
        RunModalLoop(dialog);
        // Looked up afresh, because the dialog may have been destroyed inside the loop and its
        // state erased with it.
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
    // RegisterDialogTemplates records exactly this size, so data of another size is refused before
    // the cast treats it as a DialogTemplate.
    if (!data || SizeofResource(instance, found) != sizeof(DialogTemplate)) return nullptr;
    return static_cast<const DialogTemplate*>(LockResource(data));
}

// The same child order a dialog manager tabs through: template order.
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

// Only queues the maker during static initialisation; the class is registered later by
// RegisterBuiltinClasses. DLGWINDOWEXTRA reserves the window bytes that hold DWLP_DLGPROC and
// DWLP_MSGRESULT.
const BuiltinClassEntry kDialogClass([] {
    WindowClass cls;
    cls.name = "#32770";
    cls.style = CS_DBLCLKS;
    cls.proc = &DefDlgProcA;
    cls.windowExtra = DLGWINDOWEXTRA;
    return cls;
});

}  // namespace

// Creates without running: for a modal dialog the caller disables the owner itself and then passes
// the window to RunModalDialog, which restores that owner at the end.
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

}  // namespace platform

using namespace platform;
using namespace platform::user;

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

// Never destroys the dialog. A modal one is destroyed by RunModal after its loop ends, while a
// modeless one is only hidden and remains its creator's to destroy.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* state = StateOf(dialog);
    if (!state) return FALSE;
    state->result = result;
    state->ended = true;
    if (state->modal) {
        // No loop runs yet during WM_INITDIALOG, so there is nothing to quit and the ended flag
        // alone tells RunModal. The full INT_PTR result travels in the state; the loop gets only
        // an int.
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
            // The procedure may have destroyed its own dialog, and then the window's extra bytes
            // can no longer be read for a result.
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
                // For other messages a nonzero return only means "handled". A procedure that sets
                // DWLP_MSGRESULT to 5 and returns TRUE makes SendMessage return 5, not 1.
                return GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
            }
        }
        if (!IsLiveWindow(dialog)) return 0;
    }
    return DefaultDialogProcessing(dialog, msg, wParam, lParam);
}

