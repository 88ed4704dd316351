/*
 * Attaches the about box's button and links to their dialog controls, then sets their look and
 * names its pictures for screen readers.
 */
#include "ui/AboutDlg.h"

#include <cstring>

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
    // The base call runs DoDataExchange, which attaches the members; the lines below need their
    // window handles.
    CDialog::OnInitDialog();
    // These colours belong to the whole process and outlast this dialog.
    SetLinkColors(RGB(0, 0, 220), RGB(0, 0, 220), RGB(0, 0, 220), static_cast<COLORREF>(-1));
    m_btnOK.SetBitmap(IDB_OK_STAR, 32, 32, RGB(0, 0, 0));
    m_btnOK.SetDefault(TRUE);
    m_btnOK.SetImagePos(5, 5);
    // The picture spans 5 to 37 across, which leaves 6 pixels before the caption.
    m_btnOK.SetTextPos(43, 14);
    // The pictures have no text of their own for a screen reader to read.
    SetHwndPropStr(m_linkPicture.m_hWnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME,
                   "Quorvel, a memory game of light and sound; pictures, sounds and code by Merovix");
    char cls[16];
    // Static types are numbers within SS_TYPEMASK, not single flags, hence the masked comparison.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (GetClassNameA(child, cls, sizeof cls) > 0 && strcmp(cls, WC_STATICA) == 0 &&
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            SetHwndPropStr(child, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, "Quorvel");
    return TRUE;
}
