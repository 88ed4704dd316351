// The application object: starts the board and owns it until the end.
#pragma once

#include "platform/Afx.h"

class CQuorvelDlg;

class CQuorvelApp : public CWinApp {
public:
    CQuorvelApp();
    ~CQuorvelApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    CQuorvelDlg* GetBoard() const { return m_pBoard; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    CQuorvelDlg* m_pBoard;
};
