/*
 * Exchanges one edit field with m_strName and limits its length.
 */
#include "ui/NameDlg.h"

#include "res/resource.h"

// The scores file keeps 30 bytes of a name.
static const int kMaxNameLength = 30;

BEGIN_MESSAGE_MAP(CNameDlg, CDialog)
END_MESSAGE_MAP()

CNameDlg::CNameDlg() : CDialog(IDD_NAME, nullptr) {}

CNameDlg::~CNameDlg() = default;

void CNameDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_strName);
    // Must directly follow its DDX_Text: a failed check refocuses that control.
    DDV_MaxChars(pDX, m_strName, kMaxNameLength);
}
