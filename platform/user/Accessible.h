// Active Accessibility, the part the game uses: a window describes the parts
// it draws itself (which are no windows) through an IAccessible that it hands
// out for WM_GETOBJECT, announces their changes with NotifyWinEvent, and
// gives its controls names, roles and values with the dynamic annotation
// calls. Screen readers reach all of it through Qt's AT-SPI bridge
// (Accessible.cpp).
//
// Where the system's interfaces use COM (VARIANT, BSTR, reference counts,
// IAccPropServices), the layer takes plain values: a child is its LONG id, a
// text is a UTF-8 string that the object keeps, the annotation calls are free
// functions, and an IAccessible stays the window's for the window's life.
#pragma once

#include "platform/kernel/WinTypes.h"

typedef LONG HRESULT;
#ifndef S_OK
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_INVALIDARG ((HRESULT)0x80070057)
#endif

#define WM_GETOBJECT 0x003D
#define OBJID_CLIENT ((LONG)0xFFFFFFFC)
#define CHILDID_SELF 0

// Roles
#define ROLE_SYSTEM_CLIENT 0x0A
#define ROLE_SYSTEM_DIALOG 0x12
#define ROLE_SYSTEM_GROUPING 0x14
#define ROLE_SYSTEM_LINK 0x1E
#define ROLE_SYSTEM_GRAPHIC 0x28
#define ROLE_SYSTEM_STATICTEXT 0x29
#define ROLE_SYSTEM_TEXT 0x2A
#define ROLE_SYSTEM_PUSHBUTTON 0x2B
#define ROLE_SYSTEM_CHECKBUTTON 0x2C
#define ROLE_SYSTEM_RADIOBUTTON 0x2D
#define ROLE_SYSTEM_SLIDER 0x33

// States
#define STATE_SYSTEM_NORMAL 0x0
#define STATE_SYSTEM_UNAVAILABLE 0x1
#define STATE_SYSTEM_PRESSED 0x8
#define STATE_SYSTEM_INVISIBLE 0x8000

// Events
#define EVENT_OBJECT_STATECHANGE 0x800A
#define EVENT_OBJECT_NAMECHANGE 0x800C
#define EVENT_OBJECT_VALUECHANGE 0x800E

// The object of a window's client area. Child 0 (CHILDID_SELF) is the object
// itself, 1 to the child count its simple elements, in reading order.
class IAccessible {
public:
    virtual HRESULT get_accChildCount(LONG* pcountChildren) = 0;
    // The name stays valid as long as the object.
    virtual HRESULT get_accName(LONG idChild, LPCSTR* pszName) = 0;
    virtual HRESULT get_accRole(LONG idChild, LONG* pvarRole) = 0;
    virtual HRESULT get_accState(LONG idChild, LONG* pvarState) = 0;
    // Screen coordinates.
    virtual HRESULT accLocation(LONG* pxLeft, LONG* pyTop, LONG* pcxWidth, LONG* pcyHeight, LONG idChild) = 0;

protected:
    ~IAccessible() = default;
};

// What a window returns for WM_GETOBJECT with OBJID_CLIENT in lParam.
LRESULT LresultFromObject(IAccessible* object);

// A change of an object or of one of its simple elements, for the assistive
// tools that listen; costs nothing while none does.
void NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild);

// Dynamic annotation of a window's own object (idObject OBJID_CLIENT,
// idChild CHILDID_SELF). The value map of a slider ("0=Low;1=High") gives
// the text of each position as its value.
typedef int MSAAPROPID;
#define PROPID_ACC_NAME 1
#define PROPID_ACC_VALUE 2
#define PROPID_ACC_DESCRIPTION 3
#define PROPID_ACC_ROLE 4
#define PROPID_ACC_VALUEMAP 5
HRESULT SetHwndPropStr(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp, LPCSTR str);
// PROPID_ACC_ROLE, a ROLE_SYSTEM_* value.
HRESULT SetHwndProp(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp, LONG value);

namespace platform {
// Called for every new window before its widget is made, and once it is known
// as one: the layer's windows report themselves to Qt's accessibility from
// then on. It loads nothing: Qt's bridge starts only when an assistive tool
// asks for it.
void AccessibleWindowCreating();
void AccessibleWindowCreated(HWND hwnd);
namespace testing {
// For tests without a bridge (the offscreen platform has none): the layer
// acts as if a tool listened, handing its events to Qt's update handler.
void SetAccessibilityListening(bool listening);
}  // namespace testing
}  // namespace platform
