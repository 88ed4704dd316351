// The dialog that asks a player whose time earned a place for a name.
#pragma once

#include "platform/Afx.h"

class CNameDlg : public CDialog {
public:
    CNameDlg();
    ~CNameDlg() override;

    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()
};
