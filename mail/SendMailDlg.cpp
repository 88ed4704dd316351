/*
 * Moves the three mail texts between controls and members, ties the OK button to the look of the
 * recipient field, and settles on one recipient separator before closing. GetField stands apart
 * from the dialog and splits such lists.
 */
#include "mail/SendMailDlg.h"

#include "res/resource.h"

static const int kMaxSubject = 150;
static const int kMaxTo = 250;
static const int kMaxText = 500;

BEGIN_MESSAGE_MAP(CSendMailDlg, CDialog)
ON_EN_CHANGE(IDC_MAIL_TO, OnToChange)
END_MESSAGE_MAP()

CSendMailDlg::CSendMailDlg(CWnd* pParent) : CDialog(IDD_SENDMAIL, pParent) {}

CSendMailDlg::~CSendMailDlg() = default;

void CSendMailDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_MAIL_SUBJECT, m_strSubject);
    DDV_MaxChars(pDX, m_strSubject, kMaxSubject);
    DDX_Text(pDX, IDC_MAIL_TO, m_strTo);
    DDV_MaxChars(pDX, m_strTo, kMaxTo);
    DDX_Text(pDX, IDC_MAIL_TEXT, m_strText);
    DDV_MaxChars(pDX, m_strText, kMaxText);
}

void CSendMailDlg::OnToChange()
{
    UpdateData(TRUE);
    // Just the presence of both characters counts, not their order: "a.b@c" passes as well.
    const BOOL bLooksLikeAddress = !m_strTo.IsEmpty() && m_strTo.Find('@') >= 0 && m_strTo.Find('.') >= 0;
    GetDlgItem(IDOK)->EnableWindow(bLooksLikeAddress);
}

void CSendMailDlg::OnOK()
{
    UpdateData(TRUE);
    m_strTo.Replace(",", ";");
    EndDialog(IDOK);
}

CString GetField(const CString& strText, char cSeparator, int nIndex)
{
    if (nIndex < 0) return CString();
    const int nLength = strText.GetLength();
    int nStart = 0;
    CString strField;
    for (int i = 0; i <= nIndex; ++i) {
        // A start equal to the length is still a field, the empty one after a trailing separator.
        // With "a;b", index 1 starts at 2 and yields "b"; the next start is 4, past length 3, so
        // index 2 is empty.
        if (nStart > nLength) {
            strField.Empty();
            continue;
        }
        int nEnd = strText.Find(cSeparator, nStart);
        if (nEnd < 0) nEnd = nLength;
        strField = strText.Mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
    }
    return strField;
}
