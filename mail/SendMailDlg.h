// The mail dialog: recipients, subject and text of the mail that carries
// the game.
#pragma once

#include "platform/Afx.h"

class CSendMailDlg : public CDialog {
public:
    explicit CSendMailDlg(CWnd* pParent = NULL);
    ~CSendMailDlg() override;

    CString m_strSubject;
    CString m_strTo;
    CString m_strText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void OnToChange();
    DECLARE_MESSAGE_MAP()
};

// The field number nIndex (from 0) of strText split at cSeparator; empty for
// a negative index and for every field past the end of the text.
CString GetField(const CString& strText, char cSeparator, int nIndex);
