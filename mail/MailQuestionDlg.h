// The question how to send the game: through the maker's friend page or by
// mail. Remembers the answer and, on request, stops asking.
#pragma once

#include "platform/Afx.h"

class CMailQuestionDlg : public CDialog {
public:
    explicit CMailQuestionDlg(CWnd* pParent = NULL);
    ~CMailQuestionDlg() override;

    bool m_bUseMailClient;
    BOOL m_bDontAskAgain;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnUseHomePage();
    void OnUseMailClient();
    DECLARE_MESSAGE_MAP()
};

// The settings the question keeps: whether to ask at all, and the way.
#define MAILQUESTION_ASK_SECTION "CVezuDlg"
#define MAILQUESTION_ASK_ENTRY "CMailQuestionDlg"
#define MAILQUESTION_WAY_SECTION "CMailQuestionDlg"
#define MAILQUESTION_WAY_ENTRY "bMapi"
