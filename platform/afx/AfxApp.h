// The framework's application object: start-up, the message loop, the
// profile settings and the message box of the application.
#pragma once

#include <string>

#include "platform/afx/AfxWnd.h"

#define ID_HELP 0xE146

// Work a window puts off until it is needed. FALSE: do it now (input has
// come, a screen reader reads the windows, or the window's top-level window
// is visible). TRUE: the window is sent the message later, once, with
// AFX_BEFORE_INPUT as wParam before the first input (pointer, keys, wheel,
// touch) of the process is handled or once a screen reader reads the
// windows; and with AFX_BEFORE_SHOWN whenever its top-level window is shown
// meanwhile, to which it answers TRUE when it is done and waits no more.
#define AFX_BEFORE_INPUT 0
#define AFX_BEFORE_SHOWN 1
BOOL AfxPutOffUntilInput(HWND hwnd, UINT message);

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszExeName = nullptr;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);

    // The settings live under the registry key's organisation and the
    // application's name: an INI file under ~/.config/<key>/<name>.ini.
    void SetRegistryKey(LPCSTR key);
    // The stored int (negative ones too, as the bits of the UINT); a stored
    // number beyond the int range gives INT_MAX or INT_MIN, a missing entry
    // or one that is not a decimal number gives the default.
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    // Where the settings are stored, for tests and diagnostics.
    CString GetProfilePath() const;

    HICON LoadIcon(UINT id) const;
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCSTR name) const;

    // The target of ID_HELP in an application's own message map.
    void OnHelp();

    // Shows a message box owned by the main window with the application's
    // name as caption; adds the framework's default icon when none is given.
    virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT helpId);

    // Disables (FALSE) the application's modeless windows, its visible
    // top-level windows, for modal user interface that is not a dialog of
    // the framework, and enables them again (TRUE); calls nest.
    void EnableModeless(BOOL enable);

    // Runs the framework's start-up for this object: the application's name
    // from the executable, InitInstance, the message loop, ExitInstance.
    int RunApplication();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

private:
    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strExeName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
int AfxMessageBox(LPCSTR text, UINT type = 0, UINT helpId = 0);
// The text of that id in the string table (the framework's own texts are
// in platform/afx/AfxStrings.h).
int AfxMessageBox(UINT idPrompt, UINT type = 0, UINT helpId = 0);
// Makes the rich edit control class "RICHEDIT" available to dialogs.
BOOL AfxInitRichEdit();

// The framework's entry point: makes the Qt application and runs the one
// static application object. Without a display to run on it says so on
// stderr and returns 1.
int AfxWinMain(int argc, char** argv);

namespace platform {

// The Qt platform the program starts on for these arguments and this
// environment, and why it cannot start when it cannot. A choice made with
// "-platform" or QT_QPA_PLATFORM stands (for xcb alone its display, from
// "-display" or DISPLAY, must answer). Else X wherever its display answers,
// XWayland included; else Wayland where a compositor answers and Qt has its
// Wayland platform.
struct PlatformChoice {
    std::string platform;  // to hand to Qt; empty: Qt's own choice stands
    std::string problem;   // one line for stderr; empty: it can start
};
PlatformChoice ChoosePlatform(int argc, char** argv);

}  // namespace platform
