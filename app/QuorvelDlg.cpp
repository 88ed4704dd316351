// The board's start-up and painting.
#include "app/QuorvelDlg.h"

#include <string>

#include "core/ScoreTable.h"
#include "res/resource.h"
#include "skin/RegionBuilder.h"

namespace {

// Brings the board up and keeps it drawn. CreateBoard creates the window, which runs OnCreate and
// OnInitDialog on the way, then shapes it, loads the pads and skin buttons, derives the drag area
// from their regions and shows the window last. A load that fails ends this sequence with its
// code. Later painting goes from OnPaint to PaintBoard, and a failure there ends the game. The
// layout tables share their indexes with m_pads and m_buttons, so the order of their rows matters.
const char* const kSection = "CQuorvelDlg";

struct PadLayout {
    int x, y;
    UINT lit, normal, mask, wave;
};
// Row i loads m_pads[i], and the round controller uses the same index as its pad number. The steps
// of 250 divide the 500 by 500 area of BuildDragRegion into quarters.
const PadLayout kPads[4] = {
    {0, 0, IDB_PAD0_LIT, IDB_PAD0_NORMAL, IDB_PAD0_MASK, IDR_WAVE_PAD0},
    {250, 0, IDB_PAD1_LIT, IDB_PAD1_NORMAL, IDB_PAD1_MASK, IDR_WAVE_PAD1},
    {0, 250, IDB_PAD2_LIT, IDB_PAD2_NORMAL, IDB_PAD2_MASK, IDR_WAVE_PAD2},
    {250, 250, IDB_PAD3_LIT, IDB_PAD3_NORMAL, IDB_PAD3_MASK, IDR_WAVE_PAD3},
};

struct ButtonLayout {
    UINT normal, pressed;
    int x, y;
};
// The rows follow BUTTON_REPEAT, BUTTON_START, BUTTON_SCORE and BUTTON_EXIT (0 to 3). Swapping two
// rows would give a picture the action of another button in RunButtonAction.
const ButtonLayout kButtons[4] = {
    {IDB_REPEAT_NORMAL, IDB_REPEAT_PRESSED, 87, 253},
    {IDB_START_NORMAL, IDB_START_PRESSED, 200, 105},
    {IDB_SCORE_NORMAL, IDB_SCORE_PRESSED, 210, 378},
    {IDB_EXIT_NORMAL, IDB_EXIT_PRESSED, 362, 237},
};

}  // namespace

BEGIN_MESSAGE_MAP(CQuorvelDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_NCHITTEST()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_TIMER()
ON_WM_SETCURSOR()
ON_WM_CREATE()
ON_WM_CTLCOLOR()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_GETOBJECT, OnGetObject)
ON_COMMAND(ID_MENU_EXIT, OnExit)
ON_COMMAND(ID_MENU_TOPMOST, OnTopmost)
ON_COMMAND(ID_MENU_ABOUT, OnAbout)
ON_COMMAND(ID_MENU_SCORES, OnViewScores)
ON_COMMAND(ID_MENU_WEB, OnWebPage)
ON_COMMAND(ID_MENU_SENDTOFRIEND, OnSendToFriend)
END_MESSAGE_MAP()

CQuorvelDlg::CQuorvelDlg()
    : CDialog(IDD_QUORVEL_DIALOG, nullptr),
      m_hIcon(nullptr),
      m_bTopMost(true),
      m_round(*this),
      m_hHandCursor(nullptr),
      m_hArrowCursor(nullptr),
      m_access(m_pads, m_buttons),
      m_bMouseDown(false),
      m_szStartDir{},
      m_bPaintFailed(false),
      m_nKeyHeld(0),
      m_bKeyMenu(false),
      m_nKeyButton(-1)
{
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    m_bMouseDown = false;
    // With nothing stored the board starts topmost; AskQuit writes the value back.
    m_bTopMost = AfxGetApp()->GetProfileInt(kSection, "TopMost", 1) != 0;
}

CQuorvelDlg::~CQuorvelDlg() = default;

void CQuorvelDlg::DoDataExchange(CDataExchange* pDX)
{
    // CDialog::OnInitDialog leads here, and DDX_Control then binds the members to their controls.
    // Before that m_slider and m_link have no window to send messages to.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LINK, m_link);
    DDX_Control(pDX, IDC_SLIDER, m_slider);
}

int CQuorvelDlg::CreateBoard()
{
    if (!Create(IDD_QUORVEL_DIALOG, nullptr)) return 1;
    ShowWindow(SW_HIDE);
    SetBoardRegion();
    for (int i = 0; i < 4; ++i) {
        const PadLayout& p = kPads[i];
        const int code = m_pads[i].Load(p.x, p.y, m_hWnd, p.lit, p.normal, p.mask, p.wave);
        if (code != RESULT_OK) return code;
    }
    for (int j = 0; j < 4; ++j) {
        const ButtonLayout& b = kButtons[j];
        const int code = m_buttons[j].Load(m_hWnd, b.normal, b.pressed, b.x, b.y);
        if (code != RESULT_OK) return code;
    }
    // Comes after both loops because it combines the regions of all pads and buttons.
    if (!BuildDragRegion()) return 6;
    m_hHandCursor = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_HAND_CURSOR));
    if (!m_hHandCursor) return 7;
    m_hArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    if (!m_hArrowCursor) return 8;
    int code = m_soundFanfare.Load(IDR_WAVE_FANFARE);
    if (code != RESULT_OK) return code;
    code = m_soundFail.Load(IDR_WAVE_FAIL);
    if (code != RESULT_OK) return code;
    m_szStartDir[0] = '\0';
    if (GetCurrentDirectoryA(sizeof(m_szStartDir), m_szStartDir) == 0) return 9;
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return RESULT_OK;
}

int CQuorvelDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    // The stored choice is applied as soon as the window exists; the flags make Windows ignore the
    // zero position and size.
    if (m_bTopMost) SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

BOOL CQuorvelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    CBitmap gold;
    if (gold.LoadBitmap(IDB_GOLD)) {
        // A pattern brush keeps its own copy of the pattern, so the bitmap can go at once.
        m_brush.CreatePatternBrush(&gold);
        gold.DeleteObject();
    }

    m_slider.ModifyStyleEx(0, WS_EX_WINDOWEDGE);
    m_slider.SendMessage(TBM_SETRANGEMIN, FALSE, 0);
    m_slider.SendMessage(TBM_SETRANGEMAX, FALSE, 3);
    // The range is 0 to 3, the levels that have a pace in the round controller. The trackbar
    // limits a stored level to its range, so 7 would become 3.
    m_slider.SendMessage(TBM_SETPOS, TRUE, static_cast<LPARAM>(static_cast<int>(AfxGetApp()->GetProfileInt(kSection, "Level", 0))));
    // For assistive tools: the slider's name and the mode name of each level.
    std::string levels;
    // Builds one string of pairs, "0=name;1=name;2=name;3=name", with a semicolon before every
    // pair but the first.
    for (int level = 0; level <= 3; ++level) {
        if (level) levels += ';';
        levels += std::to_string(level);
        levels += '=';
        levels += CScoreTable::GetModeName(level);
    }
    SetHwndPropStr(m_slider.m_hWnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, "Level");
    SetHwndPropStr(m_slider.m_hWnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_VALUEMAP, levels.c_str());

    m_tooltip.Create(this);
    m_tooltip.Activate(TRUE);
    m_tooltip.AddTool(this, "Right click for an extended menu");
    m_tooltip.AddTool(&m_slider, "Adjust the level of difficulty");
    return TRUE;
}

int CQuorvelDlg::SetBoardRegion()
{
    CRegionBuilder builder;
    HRGN region = builder.RegionFromResource(IDB_REGION);
    // After a successful call Windows owns the region and it must not be deleted here; only on
    // failure does it still belong to this method. No redraw is asked for, as the window is still
    // hidden. A failure is reported but does not stop the start-up.
    if (!SetWindowRgn(region, FALSE)) {
        if (region) DeleteObject(region);
        MessageBoxA(m_hWnd, "failed to set the region for that window", AfxGetAppName(), MB_OK);
    }
    return RESULT_OK;
}

bool CQuorvelDlg::BuildDragRegion()
{
    CRgn whole;
    CRgn covered;
    // CombineRgn writes into an existing region, so covered starts as a small dummy rectangle
    // whose shape is overwritten by the first combination. The same holds for m_rgnDrag below.
    if (!whole.CreateRectRgn(0, 0, 500, 500) || !covered.CreateRectRgn(1, 1, 5, 5)) return false;
    if (covered.CombineRgn(CRgn::FromHandle(m_pads[1].m_hRgn), CRgn::FromHandle(m_pads[0].m_hRgn), RGN_OR) == ERROR)
        return false;
    HRGN parts[] = {m_pads[2].m_hRgn, m_pads[3].m_hRgn, m_buttons[0].m_hRgn, m_buttons[1].m_hRgn,
                    m_buttons[2].m_hRgn, m_buttons[3].m_hRgn};
    // FromHandle only wraps the handles; the pads and buttons keep their regions.
    for (HRGN part : parts) {
        if (covered.CombineRgn(&covered, CRgn::FromHandle(part), RGN_OR) == ERROR) return false;
    }
    CRegionBuilder builder;
    CRgn centre;
    // Attach makes centre the owner, so this region is freed on return.
    centre.Attach(builder.RegionFromResource(IDB_CENTER));
    if (covered.CombineRgn(&covered, &centre, RGN_OR) == ERROR) return false;
    if (!m_rgnDrag.CreateRectRgn(1, 1, 5, 5)) return false;
    // What remains is the part of the square outside pads, buttons and centre; OnNcHitTest treats
    // it as the caption.
    if (m_rgnDrag.CombineRgn(&whole, &covered, RGN_DIFF) == ERROR) return false;
    return true;
}

void CQuorvelDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        // Centres the icon, rounding half pixels up: a width of 101 and an icon of 32 give 35.
        const int x = (rect.Width() - cxIcon + 1) / 2;
        const int y = (rect.Height() - cyIcon + 1) / 2;
        DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
        return;
    }
    int code = RESULT_OK;
    {
        // Constructing the paint DC validates the window even when nothing is drawn; without it
        // Windows would keep sending WM_PAINT. The block ends the DC before an error box opens.
        // That box pumps messages, so m_bPaintFailed is set first and a repaint behind it returns
        // here instead of reporting again.
        CPaintDC dc(this);
        if (m_bPaintFailed) return;
        code = PaintBoard();
    }
    if (code != RESULT_OK) {
        // The board cannot show itself: say so once and end the game.
        m_bPaintFailed = true;
        ShowError(code);
        m_round.Discard();
        DestroyWindow();
    }
}

int CQuorvelDlg::PaintBoard()
{
    for (CSkinPad& pad : m_pads) {
        const int code = pad.Paint();
        if (code != RESULT_OK) return code;
    }
    for (CSkinButton& button : m_buttons) {
        const int code = button.Paint();
        if (code != RESULT_OK) return code;
    }
    return RESULT_OK;
}

void CQuorvelDlg::ShowError(int code)
{
    CString text;
    text.Format("Error # %d.", code);
    AfxMessageBox(text, MB_OK);
}

BOOL CQuorvelDlg::OnEraseBkgnd(CDC*)
{
    // Claims the background as erased, so Windows does not fill it before the pads are painted.
    return TRUE;
}

LRESULT CQuorvelDlg::OnGetObject(WPARAM, LPARAM lParam)
{
    // OBJID_CLIENT is a negative 32-bit number; the cast makes the comparison hold even if the
    // upper half of a 64-bit lParam is zero.
    return static_cast<LONG>(lParam) == OBJID_CLIENT ? LresultFromObject(&m_access) : 0;
}

HBRUSH CQuorvelDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Runs whenever a control asks for its colours, which takes the focus back to this button. The
    // brush of the base class is dropped in favour of the gold pattern.
    if (CWnd* focus = GetDlgItem(IDC_FOCUS_BUTTON)) focus->SetFocus();
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

HCURSOR CQuorvelDlg::OnQueryDragIcon()
{
    return m_hIcon;
}
