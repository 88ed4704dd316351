// The framework's windows: the maps from handles to wrappers (permanent and
// temporary), the subclassing at creation and the message filter, command
// targets and message maps, windows and their default handlers. The
// wrappers of the window calls are in AfxWndCalls.cpp.
#include "platform/afx/AfxWnd.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <unordered_map>

#include "platform/afx/AfxApp.h"
#include "platform/user/Dialogs.h"
#include "platform/user/MessageBox.h"
#include "platform/internal/WindowObject.h"

namespace {

std::unordered_map<HWND, CWnd*>& PermanentMap()
{
    // Never destroyed: static window objects are destroyed at exit and
    // look themselves up here.
    static auto* map = new std::unordered_map<HWND, CWnd*>();
    return *map;
}

std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryMap()
{
    static auto* map = new std::unordered_map<HWND, std::unique_ptr<CWnd>>();
    return *map;
}

// The object waiting for its window. HookWindowCreate sets it and CreationHook takes it for the
// next window created.
CWnd* g_pWndInit = nullptr;
int g_waitCursorCount = 0;

void DropDeadTemporaries()
{
    auto& temps = TemporaryMap();
    for (auto it = temps.begin(); it != temps.end();) {
        if (!IsWindow(it->first)) {
            // The handle is cleared first so that the wrapper's destructor has no window to act
            // on.
            it->second->m_hWnd = nullptr;
            it = temps.erase(it);
        } else {
            ++it;
        }
    }
}

// The application object sees the message first, then the windows from the message's own up to the
// main window. True means that one of them took it. Without a main window the walk has no stop
// window and ends at the top level.
bool FrameworkPreTranslate(MSG* msg)
{
    CWinApp* app = AfxGetApp();
    if (app && app->PreTranslateMessage(msg)) return true;
    CWnd* main = AfxGetMainWnd();
    return AfxWalkPreTranslateTree(main ? main->m_hWnd : nullptr, msg) != FALSE;
}

// Temporary wrappers live until the message that made them is handled.
void FrameworkIdle()
{
    auto& temps = TemporaryMap();
    // Pointers from FromHandle end here, so code must not keep them beyond the message in which it
    // got them.
    for (auto& entry : temps) entry.second->m_hWnd = nullptr;
    temps.clear();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
}

// Runs from the CWnd constructor and from HookWindowCreate, so no separate start-up call is
// needed; the flag makes later calls do nothing.
void InstallFilter()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        SetPreTranslateFilter(&FrameworkPreTranslate);
        platform::SetIdleHook(&FrameworkIdle);
    }
}

// The framework's subclassing at creation: the window runs the framework's
// procedure from its first message on.
void CreationHook(HWND hwnd)
{
    if (!g_pWndInit) return;
    CWnd* wnd = g_pWndInit;
    // Cleared before the object's own code runs, so that a further window created from
    // PreSubclassWindow is not claimed for the same object.
    g_pWndInit = nullptr;
    wnd->Attach(hwnd);
    wnd->PreSubclassWindow();
}

}  // namespace

// These wrap special z-order values rather than windows. They use the private constructor, which
// stores the handle without attaching.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// ---------------------------------------------------------------- command targets

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root of each map chain: a null thunk ends the entries and a null base function ends the
    // chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

// Searches from the most derived map towards the base, so a derived entry wins over a base entry
// for the same message. A thunk that returns false does not end the search: a reflected colour
// handler that gives no brush lets later entries and base maps try. The result is written only
// when a handler took the message.
bool CCmdTarget::DispatchToMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The handler's message is the real one: WM_CTLCOLOR* entries take their
    // colour kind from it.
    UINT realMessage = message;
    // Callers pass the real colour message as code. The thunk subtracts WM_CTLCOLORMSGBOX from it,
    // so WM_CTLCOLORSTATIC reaches the handler as 6.
    if (message == WM_CTLCOLOR || message == WM_REFLECT_BASE + WM_CTLCOLOR) realMessage = code;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e) {
            if (e->nMessage != message) continue;
            if (message == WM_COMMAND || message == WM_NOTIFY) {
                // The id range includes both ends; ON_COMMAND and ON_CONTROL set both to the same
                // id.
                if (e->nCode != code || id < e->nID || id > e->nLastID) continue;
            } else if (message == WM_REFLECT_BASE + WM_COMMAND || message == WM_REFLECT_BASE + WM_NOTIFY) {
                // A reflected message is already at the control it concerns, so the id is not
                // compared.
                if (e->nCode != code) continue;
            }
            LRESULT r = 0;
            if (e->thunk(this, realMessage, wParam, lParam, &r)) {
                if (result) *result = r;
                return true;
            }
        }
        if (!map->pfnGetBaseMap) break;
    }
    return false;
}

void CCmdTarget::BeginWaitCursor()
{
    // Calls nest: only the step from 0 to 1 sets the cursor, and only the step back to 0 restores
    // it. Qt keeps override cursors on a stack, so each set needs exactly one restore.
    if (g_waitCursorCount++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CCmdTarget::EndWaitCursor()
{
    // A call without a matching begin is ignored, which keeps the count from going negative.
    if (g_waitCursorCount > 0 && --g_waitCursorCount == 0) QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- windows

CWnd::CWnd()
{
    InstallFilter();
    platform::SetCreationHook(&CreationHook);
}

// Stores the handle without registering or subclassing. The z-order constants and the temporary
// wrappers are made this way.
CWnd::CWnd(HWND special) : m_hWnd(special) {}

// Destroys the window only if this object is its registered owner, so deleting a temporary wrapper
// leaves the window alone. The derived parts are already gone here, so messages sent during the
// destruction reach CWnd's own map and virtuals; a class that must handle WM_DESTROY itself needs
// its window destroyed earlier.
CWnd::~CWnd()
{
    if (m_hWnd == HWND_TOP || m_hWnd == HWND_BOTTOM || m_hWnd == HWND_TOPMOST || m_hWnd == HWND_NOTOPMOST) return;
    // The count comes first because operator[] would insert an empty entry for an unknown handle.
    if (m_hWnd && PermanentMap().count(m_hWnd) && PermanentMap()[m_hWnd] == this) {
        // A copy is needed because WM_NCDESTROY runs Detach, which clears m_hWnd before the erase
        // below.
        HWND hwnd = m_hWnd;
        if (IsWindow(hwnd)) ::DestroyWindow(hwnd);
        PermanentMap().erase(hwnd);
    }
    if (g_pWndInit == this) g_pWndInit = nullptr;
}

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

// A pure lookup that gives null for a window without an attached object; message routing uses it
// so that no wrappers are made on the way.
CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    auto found = PermanentMap().find(hwnd);
    return found == PermanentMap().end() ? nullptr : found->second;
}

// Prefers the attached object, then an existing temporary, and makes a new temporary last. Two
// calls within one message therefore give the same pointer.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd) return nullptr;
    if (CWnd* permanent = FromHandlePermanent(hwnd)) return permanent;
    DropDeadTemporaries();
    auto& temps = TemporaryMap();
    auto found = temps.find(hwnd);
    if (found != temps.end()) return found->second.get();
    auto temp = std::unique_ptr<CWnd>(new CWnd(hwnd));
    CWnd* raw = temp.get();
    temps.emplace(hwnd, std::move(temp));
    return raw;
}

// Ties this object to an existing window and puts the framework's procedure in front of the
// window's own. It fails for a dead or null handle and for an object that already has a window,
// which must be detached first.
BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd || !IsWindow(hwnd)) return FALSE;
    m_hWnd = hwnd;
    PermanentMap()[hwnd] = this;
    // Deletes an earlier temporary wrapper, so pointers to it become invalid. The window survives,
    // because the permanent map already names this object and not the wrapper.
    TemporaryMap().erase(hwnd);
    m_pfnSuper = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    // If the framework's procedure is already installed, saving it would make DefWindowProc call
    // back into this object without end.
    if (m_pfnSuper == &CWnd::AfxWndProc) m_pfnSuper = nullptr;
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc));
    return TRUE;
}

// Gives the window back without destroying it and returns its handle, or null if there was none.
HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd) {
        // With no saved procedure the window keeps AfxWndProc, which uses the system default once
        // the map entry is gone.
        if (IsWindow(hwnd) && m_pfnSuper) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        PermanentMap().erase(hwnd);
    }
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd)) return FALSE;
    // Called after Attach so that an override can already use m_hWnd.
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent) return FALSE;
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    return Detach();
}

// Must come right before the creation call, because the next window created is the one claimed.
void CWnd::HookWindowCreate(CWnd* wnd)
{
    InstallFilter();
    platform::SetCreationHook(&CreationHook);
    g_pWndInit = wnd;
}

void CWnd::UnhookWindowCreate()
{
    g_pWndInit = nullptr;
}

// The hook attaches this object while CreateWindowExA is still running, so handlers see the
// creation messages sent after that point with m_hWnd already set.
BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    HookWindowCreate(this);
    HWND hwnd = CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu,
                                AfxGetResourceHandle(), param);
    // If creation failed before a window existed, the waiting pointer would otherwise claim some
    // later, unrelated window.
    UnhookWindowCreate();
    if (!hwnd) {
        // Creation can fail after the hook attached the object, as when WM_CREATE returns -1; a
        // dead handle left here would block the next Attach.
        if (m_hWnd && !IsWindow(m_hWnd)) Detach();
        return FALSE;
    }
    // Success also requires that the hook attached this very window.
    return m_hWnd == hwnd ? TRUE : FALSE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param)
{
    // Turns the rectangle's edges into a size, so left 10 and right 110 give a width of 100. A
    // child window takes its id through the menu parameter.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// Finds the object anew for each message, so after a Detach messages go straight to the system
// default.
LRESULT CWnd::AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    return wnd->WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// A subclassed control goes on to its original procedure, which keeps its built-in behaviour; a
// window without one gets the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the message now being handled with its original parameters, so changes a handler made to
// its own arguments have no effect. Outside a message of this window it returns 0.
LRESULT CWnd::Default()
{
    const MSG* msg = platform::CurrentSentMessage();
    if (!msg || msg->hwnd != m_hWnd) return 0;
    return DefWindowProc(msg->message, msg->wParam, msg->lParam);
}

// Routes one message and returns TRUE with the result set if something handled it; FALSE makes
// WindowProc run the default. Commands, notifications, colour requests, owner drawing and
// scrolling are offered to the child control's object first, then to this window's map.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    switch (message) {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        if (OnNotify(wParam, lParam, &r)) {
            *result = r;
            return TRUE;
        }
        return FALSE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HWND child = reinterpret_cast<HWND>(lParam);
        // The control may pick its own colours first. The comparison keeps a window that names
        // itself from being asked as its own child.
        if (child != m_hWnd) {
            if (CWnd* control = FromHandlePermanent(child)) {
                if (control->OnChildNotify(message, wParam, lParam, &r)) {
                    *result = r;
                    return TRUE;
                }
            }
        }
        // The seven colour messages share one map entry, so the real message travels in the code
        // argument.
        if (DispatchToMap(WM_CTLCOLOR, message, 0, wParam, lParam, &r)) {
            *result = r;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        if (dis && dis->hwndItem) {
            if (CWnd* control = FromHandlePermanent(dis->hwndItem)) {
                if (control->OnChildNotify(message, wParam, lParam, &r)) {
                    *result = TRUE;
                    return TRUE;
                }
            }
        }
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A null lParam means the window's own scroll bar, which has no control to ask.
        if (lParam) {
            if (CWnd* control = FromHandlePermanent(reinterpret_cast<HWND>(lParam))) {
                if (control->OnChildNotify(message, wParam, lParam, &r)) {
                    *result = r;
                    return TRUE;
                }
            }
        }
        break;
    default:
        break;
    }
    if (DispatchToMap(message, 0, 0, wParam, lParam, &r)) {
        *result = r;
        if (message == WM_NCDESTROY) {
            PostNcDestroy();
        }
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        // The window is gone: the object lets go of it and, for the main
        // window, the application's message loop ends.
        CWinApp* app = AfxGetApp();
        // Worked out before the default handling, while the application still points to this
        // window.
        const bool mainWindow = app && app->m_pMainWnd == this;
        *result = DefWindowProc(message, wParam, lParam);
        // Comes after the default handling, which still needs m_hWnd and m_pfnSuper.
        Detach();
        if (mainWindow) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        // Comes last because an override may delete the object; no member is used afterwards.
        PostNcDestroy();
        return TRUE;
    }
    return FALSE;
}

// Splits wParam into id and code: 0x03000065 gives id 101 and code 0x300, which is EN_CHANGE. A
// control that handles its own notification keeps it from this window's map. Menu commands have no
// control handle and go straight to the map.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    LRESULT r = 0;
    if (control) {
        if (CWnd* child = FromHandlePermanent(control)) {
            if (child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
        }
    }
    return DispatchToMap(WM_COMMAND, code, id, wParam, lParam, &r) ? TRUE : FALSE;
}

// The sender's id comes from the header, not from wParam. The control is again asked before this
// window's map, and a null header counts as not handled.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    if (CWnd* child = FromHandlePermanent(header->hwndFrom)) {
        if (child != this && child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, result)) return TRUE;
    }
    return DispatchToMap(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), header->idFrom, lParam, result)
               ? TRUE
               : FALSE;
}

// Called on the control's object by its parent; an override can handle the notification before the
// reflected map entries are tried.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The colour messages form one numeric range and are filed under a single reflected entry,
    // with the real message as code.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return DispatchToMap(WM_REFLECT_BASE + WM_CTLCOLOR, message, 0, wParam, lParam, result) ? TRUE : FALSE;
    switch (message) {
    case WM_COMMAND:
        return DispatchToMap(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, wParam, lParam, result) ? TRUE : FALSE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        return header && DispatchToMap(WM_REFLECT_BASE + WM_NOTIFY, header->code, 0, wParam, lParam, result) ? TRUE
                                                                                                          : FALSE;
    }
    default:
        // Other messages keep their number above the base: WM_HSCROLL, 0x0114, is looked up as
        // 0xBD14.
        return DispatchToMap(WM_REFLECT_BASE + message, 0, 0, wParam, lParam, result) ? TRUE : FALSE;
    }
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::PreSubclassWindow() {}

// An override may delete the object here, since Detach has already released the window in the
// default path of OnWndMsg.
void CWnd::PostNcDestroy() {}

BOOL AfxWalkPreTranslateTree(HWND stop, MSG* msg)
{
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        // Windows without an attached object are passed over, and the walk goes on with their
        // parent.
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd)) {
            if (wnd->PreTranslateMessage(msg)) return TRUE;
        }
        // Tested after the window's own turn, so the stop window still sees the message.
        if (hwnd == stop) break;
        // A PreTranslateMessage call may have destroyed the target window; the message then counts
        // as taken, since it has nowhere to go.
        if (!IsWindow(msg->hwnd)) return TRUE;
        // The walk ends at the message's top-level window: the owner of a
        // dialog does not see the keys that the dialog's controls take
        // (Enter in a multi-line edit), as the dialog manager keeps them.
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

// ---------------------------------------------------------------- default handlers

#define AFX_DEFAULT(...) \
    do {                 \
        Default();       \
    } while (0)

// The handlers from here on ignore their arguments and call Default, so a derived handler that
// calls its base version gets the normal handling of the current message.
void CWnd::OnPaint() { AFX_DEFAULT(); }
// The default result is passed on because a value of -1 makes the creation fail.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { AFX_DEFAULT(); }
void CWnd::OnClose() { AFX_DEFAULT(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { AFX_DEFAULT(); }
void CWnd::OnLButtonUp(UINT, CPoint) { AFX_DEFAULT(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { AFX_DEFAULT(); }
void CWnd::OnRButtonDown(UINT, CPoint) { AFX_DEFAULT(); }
void CWnd::OnRButtonUp(UINT, CPoint) { AFX_DEFAULT(); }
void CWnd::OnMouseMove(UINT, CPoint) { AFX_DEFAULT(); }
void CWnd::OnTimer(UINT_PTR) { AFX_DEFAULT(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { AFX_DEFAULT(); }
void CWnd::OnSetFocus(CWnd*) { AFX_DEFAULT(); }
void CWnd::OnKillFocus(CWnd*) { AFX_DEFAULT(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { AFX_DEFAULT(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { AFX_DEFAULT(); }

#undef AFX_DEFAULT

