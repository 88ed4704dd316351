/*
 * Starts from the way stored in the profile, follows clicks in m_bUseMailClient and stores both
 * answers on OK, so leaving by Cancel writes nothing here. The check box goes through
 * DoDataExchange, while the two way buttons are set and tracked by hand.
 */
#include "mail/MailQuestionDlg.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CMailQuestionDlg, CDialog)
ON_BN_CLICKED(IDC_USE_HOMEPAGE, OnUseHomePage)
ON_BN_CLICKED(IDC_USE_MAILCLIENT, OnUseMailClient)
END_MESSAGE_MAP()

CMailQuestionDlg::CMailQuestionDlg(CWnd* pParent)
    : CDialog(IDD_MAILQUESTION, pParent), m_bUseMailClient(false), m_bDontAskAgain(FALSE)
{
}

CMailQuestionDlg::~CMailQuestionDlg() = default;

void CMailQuestionDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_DONT_ASK, m_bDontAskAgain);
}

BOOL CMailQuestionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A missing entry reads as 0, the home page; any other number means the mail client.
    m_bUseMailClient = AfxGetApp()->GetProfileInt(MAILQUESTION_WAY_SECTION, MAILQUESTION_WAY_ENTRY, 0) != 0;
    GetDlgItem(m_bUseMailClient ? IDC_USE_MAILCLIENT : IDC_USE_HOMEPAGE)->SendMessage(BM_SETCHECK, BST_CHECKED);
    return TRUE;
}

void CMailQuestionDlg::OnUseHomePage()
{
    m_bUseMailClient = false;
}

void CMailQuestionDlg::OnUseMailClient()
{
    m_bUseMailClient = true;
}

void CMailQuestionDlg::OnOK()
{
    // Must precede the writes, which would otherwise store the check box's old state.
    UpdateData(TRUE);
    AfxGetApp()->WriteProfileInt(MAILQUESTION_WAY_SECTION, MAILQUESTION_WAY_ENTRY, m_bUseMailClient ? 1 : 0);
    AfxGetApp()->WriteProfileInt(MAILQUESTION_ASK_SECTION, MAILQUESTION_ASK_ENTRY, m_bDontAskAgain ? 1 : 0);
    CDialog::OnOK();
}
