// The framework's command targets, windows and message maps.
//
// A message map is a static table of entries; each entry holds a thunk made
// by one of the ON_ macros below, which calls the handler with its own,
// type-checked signature. Maps chain to the base class's map.
#pragma once

#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxRuntime.h"
#include "platform/afx/AfxString.h"
#include "platform/user/User.h"

class CCmdTarget;
class CWnd;

typedef bool (*AFX_MSG_THUNK)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message, or WM_COMMAND / WM_NOTIFY with nCode and an id range
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_MSG_THUNK thunk;  // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The pseudo message under which the map files every WM_CTLCOLOR* message,
// and the one for reflected control colour requests.
#define WM_CTLCOLOR 0x0019
#define WM_REFLECT_BASE 0xBC00

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;  \
                                                       \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                           \
    const AFX_MSGMAP* theClass::GetMessageMap() const                    \
    {                                                                    \
        return GetThisMessageMap();                                      \
    }                                                                    \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                      \
    {                                                                    \
        using ThisClass [[maybe_unused]] = theClass;                     \
        using TheBaseClass = baseClass;                                  \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                          \
    {0, 0, 0, 0, nullptr}                                                          \
    }                                                                              \
    ;                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                            \
    }

// Handlers of window messages. Each thunk unpacks wParam and lParam as the
// message defines them.
#define AFX_THUNK(body) \
    [](CCmdTarget * pTarget, UINT message, WPARAM wParam, LPARAM lParam, LRESULT * pResult) -> bool { \
        ThisClass* pThis = static_cast<ThisClass*>(pTarget);                                        \
        (void)pThis;                                                                                 \
        (void)message;                                                                               \
        (void)wParam;                                                                                \
        (void)lParam;                                                                                \
        body                                                                                         \
    }

#define AFX_POINT_OF(lp) CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))

#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_THUNK(pThis->OnPaint(); *pResult = 0; return true;)},
#define ON_WM_CREATE() \
    {WM_CREATE, 0, 0, 0, AFX_THUNK(*pResult = pThis->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return true;)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AFX_THUNK(pThis->OnDestroy(); *pResult = 0; return true;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AFX_THUNK(pThis->OnClose(); *pResult = 0; return true;)},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, 0, AFX_THUNK(*pResult = reinterpret_cast<LRESULT>(pThis->OnQueryDragIcon()); return true;)},
#define ON_WM_NCHITTEST() \
    {WM_NCHITTEST, 0, 0, 0, AFX_THUNK(*pResult = static_cast<LRESULT>(pThis->OnNcHitTest(AFX_POINT_OF(lParam))); return true;)},
#define AFX_MOUSE_ENTRY(msg, handler)                                                              \
    {msg, 0, 0, 0, AFX_THUNK(pThis->handler(static_cast<UINT>(wParam), AFX_POINT_OF(lParam)); *pResult = 0; \
                             return true;)},
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_TIMER() \
    {WM_TIMER, 0, 0, 0, AFX_THUNK(pThis->OnTimer(static_cast<UINT_PTR>(wParam)); *pResult = 0; return true;)},
#define ON_WM_SETCURSOR()                                                                                       \
    {WM_SETCURSOR, 0, 0, 0,                                                                                     \
     AFX_THUNK(*pResult = pThis->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),                  \
                                             static_cast<UINT>(static_cast<SHORT>(LOWORD(lParam))), HIWORD(lParam)); \
               return true;)},
#define ON_WM_CTLCOLOR()                                                                                      \
    {WM_CTLCOLOR, 0, 0, 0,                                                                                    \
     AFX_THUNK(*pResult = reinterpret_cast<LRESULT>(pThis->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), \
                                                                      CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                                                      message - WM_CTLCOLORMSGBOX));            \
               return true;)},
#define ON_WM_CTLCOLOR_REFLECT()                                                                               \
    {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                                                   \
     AFX_THUNK(*pResult = reinterpret_cast<LRESULT>(pThis->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), \
                                                                    message - WM_CTLCOLORMSGBOX));               \
               return *pResult != 0;)},
#define ON_WM_ERASEBKGND() \
    {WM_ERASEBKGND, 0, 0, 0, AFX_THUNK(*pResult = pThis->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); return true;)},
#define ON_WM_DRAWITEM()                                                                                      \
    {WM_DRAWITEM, 0, 0, 0,                                                                                    \
     AFX_THUNK(pThis->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); *pResult = TRUE; \
               return true;)},
#define ON_WM_SETFOCUS() \
    {WM_SETFOCUS, 0, 0, 0, AFX_THUNK(pThis->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); *pResult = 0; return true;)},
#define ON_WM_KILLFOCUS() \
    {WM_KILLFOCUS, 0, 0, 0, AFX_THUNK(pThis->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); *pResult = 0; return true;)},
#define ON_WM_KEYDOWN()                                                                                      \
    {WM_KEYDOWN, 0, 0, 0,                                                                                    \
     AFX_THUNK(pThis->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); *pResult = 0; return true;)},
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, AFX_THUNK(*pResult = pThis->OnGetDlgCode(); return true;)},
#define ON_WM_HSCROLL()                                                                                      \
    {WM_HSCROLL, 0, 0, 0,                                                                                    \
     AFX_THUNK(pThis->OnHScroll(LOWORD(wParam), static_cast<UINT>(static_cast<SHORT>(HIWORD(wParam))),        \
                                reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))); \
               *pResult = 0; return true;)},

// Commands by id: WM_COMMAND with notification code 0 (menus, accelerators,
// button clicks).
#define ON_COMMAND(id, handler) \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK(pThis->handler(); *pResult = 0; return true;)},
#define ON_CONTROL(code, id, handler) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK(pThis->handler(); *pResult = 0; return true;)},
#define ON_BN_CLICKED(id, handler) ON_CONTROL(0, id, handler)
#define ON_EN_CHANGE(id, handler) ON_CONTROL(EN_CHANGE, id, handler)
// Reflected notifications, handled by the control itself.
#define ON_CONTROL_REFLECT(code, handler) \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, AFX_THUNK(pThis->handler(); *pResult = 0; return true;)},
#define ON_MESSAGE(msg, handler) {static_cast<UINT>(msg), 0, 0, 0, AFX_THUNK(*pResult = pThis->handler(wParam, lParam); return true;)},

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    static const CRuntimeClass classCCmdTarget;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;

    // Looks the message up in this object's map chain and calls the handler.
    bool DispatchToMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The wait cursor that the framework shows during long operations.
    void BeginWaitCursor();
    void EndWaitCursor();
};

class CScrollBar;

// A mark of CWnd::m_nFlags: the window stays disabled when modal user
// interface of the framework that it owns (a dialog, a message box) ends.
#define WF_STAYDISABLED 0x0001

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)

public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    // The framework's marks of the window (WF_*).
    UINT m_nFlags = 0;

    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The permanent object of a window, or a temporary one that lives until
    // the window is destroyed.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    // The owner for modal user interface: the first window that is no child,
    // from parent or else the main window. When topLevel is given, the
    // top-level window above that owner, if it is another one and enabled,
    // is disabled and handed back there (else null).
    static CWnd* GetSafeOwner(CWnd* parent = nullptr, HWND* topLevel = nullptr);

    BOOL Attach(HWND hwnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    // Message handling
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PreSubclassWindow();
    virtual void PostNcDestroy();
    LRESULT Default();

    // Default handlers that derived maps may call
    void OnPaint();
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnClose();
    HCURSOR OnQueryDragIcon();
    LRESULT OnNcHitTest(CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDrawItem(int idCtl, LPDRAWITEMSTRUCT dis);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    UINT OnGetDlgCode();
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);

    // Wrappers
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL ShowWindow(int cmd);
    void UpdateWindow();
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void InvalidateRgn(CRgn* rgn, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    void SetWindowText(LPCSTR text);
    int GetWindowText(LPSTR buffer, int size) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc);
    BOOL KillTimer(UINT_PTR id);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    int SetWindowRgn(HRGN rgn, BOOL redraw);
    HICON SetIcon(HICON icon, BOOL bigIcon);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    CWnd* SetActiveWindow();
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, CString& text) const;

    // The framework's window procedure, which every window of a CWnd runs.
    static LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Tells the framework which object the next created window belongs to.
    static void HookWindowCreate(CWnd* wnd);
    static void UnhookWindowCreate();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

    WNDPROC m_pfnSuper = nullptr;  // the window procedure before the framework's

private:
    explicit CWnd(HWND special);
    friend void AfxCleanupWindow(HWND hwnd);
};

// Disables hwnd again when its CWnd carries WF_STAYDISABLED.
void AfxKeepStayDisabled(HWND hwnd);

// The framework's message filter: every queued message runs through the
// PreTranslateMessage chain from its window up to the main window.
BOOL AfxWalkPreTranslateTree(HWND stop, MSG* msg);

// The paint scope of a window: BeginPaint at construction, EndPaint at the
// end, which validates the update region and shows what was drawn.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd;
};
