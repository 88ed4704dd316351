/*
 * Binds the OK button and the links to their controls while the base OnInitDialog runs the data
 * exchange, then styles them.
 */
#include "ui/AboutDlg.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDC_ABOUT_GRAPHICS, m_linkGraphics);
    DDX_Control(pDX, IDC_ABOUT_PICTURE, m_linkPicture);
    DDX_Control(pDX, IDC_ABOUT_MAKER, m_linkMaker);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The colours are process-wide, so links outside this dialog take them too.
    SetLinkColors(RGB(0, 0, 220), RGB(0, 0, 220), RGB(0, 0, 220), static_cast<COLORREF>(-1));
    m_btnOK.SetBitmap(IDB_OK_STAR, 32, 32, RGB(0, 0, 0));
    m_btnOK.SetDefault(TRUE);
    m_btnOK.SetImagePos(5, 5);
    m_btnOK.SetTextPos(43, 14);
    return TRUE;
}
