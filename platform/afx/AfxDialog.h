// The framework's dialogs and dialog data exchange.
#pragma once

#include "platform/afx/AfxString.h"
#include "platform/afx/AfxWnd.h"
#include "platform/user/Dialogs.h"

class CDataExchange;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless: creates the dialog window from the template (owner: the
    // parent, else the main window); it stays hidden unless the template is
    // WS_VISIBLE.
    using CWnd::Create;
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    virtual BOOL CreateIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);

    // Modal: the parent, else the application's main window, is the owner and
    // is disabled while the dialog runs. Returns EndDialog's result, -1 when
    // the dialog cannot be made.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // TRUE: controls to members, with validation; FALSE: members to controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL PreTranslateMessage(MSG* msg) override;

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;

    // The framework's dialog procedure: WM_INITDIALOG runs OnInitDialog and
    // then centres a hidden dialog that OnInitDialog did not move.
    static INT_PTR AfxDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange* dx);

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    const DialogTemplate* Template() const;
    HWND OwnerWindow() const;
};

// One run of data exchange: its direction and the control it works on, so
// that a failed validation can put the focus there.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
    // Set by Fail: the exchange stops, the later DDX_/DDV_ calls do nothing.
    BOOL m_bFailed = FALSE;

    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Gives the focus to the last control (all its text selected when it is
    // an edit) and marks the exchange as failed.
    void Fail();
};

// Attaches (subclasses) the control to the object the first time.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// Filling the controls limits the last edit to count bytes; reading refuses
// a longer text with the framework's message.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);
