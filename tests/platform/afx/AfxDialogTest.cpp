// The framework's dialogs: modal runs over the main window, message maps of
// dialogs, data exchange and its validation, reflection to controls, the
// centring, and the control wrappers.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "platform/Afx.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"

using dialogtest::Pump;

namespace {

constexpr int kFormId = 9001;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The order of the rows matters. It is the tab order that NextDlgCtrl is tested against, WS_GROUP
// on 1013 opens the radio group that the same style on OK closes, and kCentred borrows the two
// buttons by their index.
const DialogItemTemplate kFormItems[] = {
    {kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 5, 5, 80, 14, 1010, "EDIT", ""},
    {kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 5, 22, 80, 14, 1011, "EDIT", ""},
    {kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 5, 40, 60, 10, 1012, "BUTTON", "Flag"},
    {kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 5, 52, 60, 10, 1013, "BUTTON", "A"},
    {kChild | BS_AUTORADIOBUTTON, 0, 5, 64, 60, 10, 1014, "BUTTON", "B"},
    {kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 100, 5, 50, 14, IDOK, "BUTTON", "OK"},
    {kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 100, 22, 50, 14, IDCANCEL, "BUTTON", "Cancel"},
    {kChild | BS_OWNERDRAW | WS_TABSTOP, 0, 100, 40, 50, 20, 1015, "BUTTON", "Draw"},
    {kChild | SS_LEFT, 0, 100, 64, 60, 10, 1016, "STATIC", "Colour"},
};
const DialogTemplate kForm = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                              0,
                              0,
                              0,
                              200,
                              90,
                              "Form",
                              "MS Sans Serif",
                              8,
                              kFormItems,
                              static_cast<int>(std::size(kFormItems))};
constexpr int kCentredId = 9002;
// Reuses two rows of the form from index 5, which are OK and Cancel; a row inserted before them
// would silently give this dialog other controls. Unlike the form it carries DS_CENTER, so its
// position comes from the template style.
const DialogTemplate kCentred = {WS_POPUP | WS_CAPTION | DS_CENTER | DS_SETFONT,
                                 0,
                                 0,
                                 0,
                                 100,
                                 50,
                                 "Centred",
                                 "MS Sans Serif",
                                 8,
                                 kFormItems + 5,
                                 2};
const platform::DialogTemplateEntry kTemplates[] = {{kFormId, &kForm}, {kCentredId, &kCentred}};

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("QuorvelDialogTest") {}
};
// The one application object of these tests. The fixture sets and clears its m_pMainWnd, and its
// name is what the message boxes are expected to show as their caption.
CTestApp g_app;

class CDrawButton : public CButton {
public:
    // The action is recorded before painting, so the test can check both the order and the kind of
    // the draw requests. The brush is made for each call and deleted again, as nothing else owns
    // it.
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        actions.push_back(dis->itemAction);
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 200));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
    }
    std::vector<UINT> actions;
};

class CColourStatic : public CStatic {
public:
    // The brush is handed out on every colour request and used by the painting that follows, so it
    // belongs to the object and is deleted only with it, not at the end of CtlColor.
    CColourStatic() : m_brush(CreateSolidBrush(RGB(250, 10, 10))) {}
    ~CColourStatic() override { DeleteObject(m_brush); }
    HBRUSH CtlColor(CDC* dc, UINT kind)
    {
        kinds.push_back(kind);
        // Transparent text keeps the brush's colour visible behind the letters instead of a box in
        // the DC's own background colour.
        dc->SetBkMode(TRANSPARENT);
        return m_brush;
    }
    std::vector<UINT> kinds;

protected:
    DECLARE_MESSAGE_MAP()

private:
    HBRUSH m_brush;
};

BEGIN_MESSAGE_MAP(CColourStatic, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CFormDlg : public CDialog {
public:
    explicit CFormDlg(CWnd* parent = nullptr) : CDialog(kFormId, parent) {}

    CString m_strName;
    // The starting value tells the tests whether an exchange reached this field: it must show up
    // as "7" in the edit, and must still be 7 after a refused OK.
    int m_nNumber = 7;
    int m_bFlag = TRUE;
    CDrawButton m_draw;
    CColourStatic m_colour;
    int radioClicks = 0;
    int nameChanges = 0;
    int cancels = 0;
    bool endOnCancel = true;
    std::function<void(CFormDlg&)> onInit;

    // The base class goes first, because it attaches the controls and writes the members into
    // them; onInit can then replace a text or move the window without being overwritten. TRUE
    // leaves the choice of the first focus to the dialog.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (onInit) onInit(*this);
        return TRUE;
    }
    // The call is counted even when it does not end the dialog. With endOnCancel off the base
    // class is skipped, so the dialog stays open until a test calls EndDialog itself.
    void OnCancel() override
    {
        ++cancels;
        if (endOnCancel) CDialog::OnCancel();
    }
    void OnRadioA() { ++radioClicks; }
    void OnNameChange() { ++nameChanges; }

protected:
    // One routine serves both directions. Each validation must directly follow the transfer of its
    // own field, since a failure puts the focus on the control handled last. A failure also ends
    // the exchange: with a name that is too long, 1011 and 1012 are not read.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, 1015, m_draw);
        DDX_Control(dx, 1016, m_colour);
        DDX_Text(dx, 1010, m_strName);
        DDV_MaxChars(dx, m_strName, 5);
        DDX_Text(dx, 1011, m_nNumber);
        DDX_Check(dx, 1012, m_bFlag);
    }
    DECLARE_MESSAGE_MAP()
};

// Only the first radio button has a handler, so radioClicks does not count clicks on 1014.
BEGIN_MESSAGE_MAP(CFormDlg, CDialog)
ON_BN_CLICKED(1013, OnRadioA)
ON_CONTROL(EN_CHANGE, 1010, OnNameChange)
END_MESSAGE_MAP()

LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class AfxDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RegisterDialogTemplates(kTemplates, std::size(kTemplates));
        WNDCLASSA wc{};
        wc.lpfnWndProc = &MainProc;
        wc.lpszClassName = "AfxDialogTestMain";
        // The result is not checked: with several tests in one process the name is already
        // registered from the second on, and the existing class serves just as well.
        RegisterClassA(&wc);
        ASSERT_TRUE(main.CreateEx(0, "AfxDialogTestMain", "main", WS_POPUP | WS_VISIBLE, 120, 90, 500, 400, nullptr,
                                  nullptr));
        // Dialogs built without a parent take this window as their owner, so it must exist and be
        // set before a test runs one.
        g_app.m_pMainWnd = &main;
        Pump();
    }
    void TearDown() override
    {
        // Cleared before the window is destroyed, so that nothing run by the destruction or the
        // pump finds a dying window as the owner.
        g_app.m_pMainWnd = nullptr;
        main.DestroyWindow();
        Pump();
    }
    // Works in screen coordinates, so centres of different windows can be compared directly. The
    // main window, 500 by 400 at (120, 90), gives (370, 290).
    static POINT Centre(HWND hwnd)
    {
        RECT rc;
        GetWindowRect(hwnd, &rc);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    CWnd main;
};

TEST_F(AfxDialogTest, ModalDialogRunsOverTheMainWindowAndExchangesItsData)
{
    CFormDlg dlg;
    dlg.m_strName = "Bob";
    // These start with values other than the expected ones, so a callback that did not run cannot
    // let the checks pass.
    bool mainEnabled = true;
    std::string number;
    UINT flag = 9;
    LRESULT limit = 0;
    POINT centre{};
    // Has to be set up before DoModal, which does not return until the dialog ends; the callback
    // acts from inside that modal run and must also bring it to an end.
    dialogtest::WhenDialogShows([&](HWND dialog) {
        mainEnabled = IsWindowEnabled(main.m_hWnd) != FALSE;
        char text[32];
        GetDlgItemTextA(dialog, 1011, text, sizeof(text));
        number = text;
        flag = IsDlgButtonChecked(dialog, 1012);
        limit = SendDlgItemMessageA(dialog, 1010, EM_GETLIMITTEXT, 0, 0);
        centre = Centre(dialog);
        SetDlgItemTextA(dialog, 1010, "Ann");
        // The leading blank must be skipped when the text is read as a number, giving 42.
        SetDlgItemTextA(dialog, 1011, " 42");
        CheckDlgButton(dialog, 1012, BST_UNCHECKED);
        QTest::mouseClick(platform::WidgetOf(GetDlgItem(dialog, 1013)), Qt::LeftButton, {}, QPoint(4, 7));
        // Enter in the edit presses OK through the framework's translation.
        SetFocus(GetDlgItem(dialog, 1010));
        QTest::keyClick(platform::WidgetOf(GetFocus()), Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));
    EXPECT_EQ(number, "7");
    EXPECT_EQ(flag, static_cast<UINT>(BST_CHECKED));
    // The limit was not set by the test: DDV_MaxChars passes its 5 on to the edit while the
    // members are written to the dialog.
    EXPECT_EQ(limit, 5);
    // Template at (0, 0) without DS_CENTER: centred over the main window
    // (within the frame the platform puts around a captioned window).
    const POINT mainCentre = Centre(main.m_hWnd);
    EXPECT_LE(std::abs(centre.x - mainCentre.x), 3) << centre.x << "," << centre.y;
    EXPECT_LE(std::abs(centre.y - mainCentre.y), 3);
    EXPECT_EQ(dlg.m_strName, "Ann");
    EXPECT_EQ(dlg.m_nNumber, 42);
    EXPECT_EQ(dlg.m_bFlag, 0);
    EXPECT_EQ(dlg.radioClicks, 1);
    EXPECT_GE(dlg.nameChanges, 1);
    // The window is gone once DoModal returns, and both the dialog and the attached button must
    // have let go of their handles.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_draw.m_hWnd, nullptr);
}

TEST_F(AfxDialogTest, TheOwnerIsDisabledWhileTheDialogInitialises)
{
    // A box shown from OnInitDialog must find its owner disabled already, or
    // closing it would activate the owner instead of the dialog.
    CFormDlg dlg;
    bool enabledInInit = true;
    dlg.onInit = [&](CFormDlg&) { enabledInInit = IsWindowEnabled(main.m_hWnd) != FALSE; };
    dialogtest::WhenDialogShows([](HWND dialog) { EndDialog(dialog, IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(enabledInInit);
    EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));
}

TEST_F(AfxDialogTest, TooLongTextIsRefusedAndTheDialogStaysOpen)
{
    CFormDlg dlg;
    dlg.onInit = [](CFormDlg& d) { d.SetDlgItemText(1010, "abcdefgh"); };  // WM_SETTEXT passes the limit
    std::shared_ptr<dialogtest::MessageBoxSeen> seen;
    bool stillOpen = false;
    int focusId = 0;
    DWORD selStart = 9;
    DWORD selEnd = 9;
    dialogtest::WhenDialogShows([&](HWND dialog) {
        // A valid number is entered on purpose: if m_nNumber is still 7 afterwards, the exchange
        // stopped at the name and did not merely fail to parse this field.
        SetDlgItemTextA(dialog, 1011, "99");
        // The answer is arranged first, because the message box blocks the SendMessage below until
        // somebody closes it.
        seen = dialogtest::AnswerNextMessageBox(IDOK);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        stillOpen = IsWindowVisible(dialog) != FALSE;
        focusId = GetDlgCtrlID(GetFocus());
        SendDlgItemMessageA(dialog, 1010, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                            reinterpret_cast<LPARAM>(&selEnd));
        QTest::keyClick(platform::WidgetOf(GetFocus()), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_TRUE(seen && seen->shown);
    EXPECT_EQ(seen->text, "Please enter no more than 5 characters.");
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->caption, "QuorvelDialogTest");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(focusId, 1010);
    EXPECT_EQ(selStart, 0u);
    // The whole refused text is selected, positions 0 to 8 for "abcdefgh", so typing replaces it.
    EXPECT_EQ(selEnd, 8u);
    EXPECT_EQ(dlg.m_nNumber, 7);  // the exchange stopped at the failure
    EXPECT_EQ(dlg.cancels, 1);
}

TEST_F(AfxDialogTest, NonNumberIsRefusedForAnIntegerField)
{
    CFormDlg dlg;
    std::shared_ptr<dialogtest::MessageBoxSeen> seen;
    int focusId = 0;
    BOOL updated = TRUE;
    dialogtest::WhenDialogShows([&](HWND dialog) {
        SetDlgItemTextA(dialog, 1011, "4x");
        seen = dialogtest::AnswerNextMessageBox(IDOK);
        // Calls the exchange directly, without OK, so its result can be checked. The dialog is
        // then ended with 3, a code that none of its buttons returns.
        updated = dlg.UpdateData(TRUE);
        focusId = GetDlgCtrlID(GetFocus());
        dlg.EndDialog(3);
    });
    EXPECT_EQ(dlg.DoModal(), 3);
    EXPECT_FALSE(updated);
    ASSERT_TRUE(seen && seen->shown);
    EXPECT_EQ(seen->text, "Please enter an integer.");
    EXPECT_EQ(focusId, 1011);
}

TEST_F(AfxDialogTest, ControlsGetTheirDrawingAndColoursReflected)
{
    CFormDlg dlg;
    std::vector<UINT> actions;
    COLORREF staticPixel = 0;
    dialogtest::WhenDialogShows([&](HWND dialog) {
        // Lets the first full painting happen before the focus moves; otherwise the focus request
        // could not be told from it by order.
        Pump(20);
        SetFocus(GetDlgItem(dialog, 1015));
        actions = dlg.m_draw.actions;
        HWND colour = GetDlgItem(dialog, 1016);
        // Paints at once, so the surface read next already holds the reflected colour. The sample
        // is taken near the top edge and away from the start of the left-aligned text, to hit
        // background and not a letter.
        UpdateWindow(colour);
        const QRgb p = platform::WindowSurface(colour)->pixel(59, 1);
        staticPixel = RGB(qRed(p), qGreen(p), qBlue(p));
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(actions.front(), static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(actions.back(), static_cast<UINT>(ODA_FOCUS));
    ASSERT_FALSE(dlg.m_colour.kinds.empty());
    EXPECT_EQ(dlg.m_colour.kinds.front(), static_cast<UINT>(CTLCOLOR_STATIC));
    EXPECT_EQ(staticPixel, RGB(250, 10, 10));
}

TEST_F(AfxDialogTest, CancelThatDoesNotEndKeepsTheDialog)
{
    CFormDlg dlg;
    dlg.endOnCancel = false;
    bool open = false;
    dialogtest::WhenDialogShows([&](HWND dialog) {
        QTest::keyClick(platform::WidgetOf(GetFocus()), Qt::Key_Escape);
        SendMessageA(dialog, WM_CLOSE, 0, 0);
        Pump();
        open = IsWindowVisible(dialog) != FALSE;
        // Ends the dialog without going through OnCancel, so the count stays at the two attempts
        // above.
        dlg.EndDialog(IDABORT);
    });
    EXPECT_EQ(dlg.DoModal(), IDABORT);
    EXPECT_TRUE(open);
    EXPECT_EQ(dlg.cancels, 2);  // Esc and the close box
}

TEST_F(AfxDialogTest, ModelessDialogIsCentredUnlessMovedOrCentredByItsTemplate)
{
    g_app.m_pMainWnd = nullptr;  // no owner: the screen
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        CFormDlg dlg;
        ASSERT_TRUE(dlg.Create(kFormId));
        EXPECT_FALSE(dlg.IsWindowVisible());
        EXPECT_EQ(GetWindow(dlg.m_hWnd, GW_OWNER), nullptr);
        const POINT c = Centre(dlg.m_hWnd);
        // The middle is computed from left and width, as QRect's right() lies one pixel short of
        // the true edge. One pixel of tolerance covers the halving of odd sizes.
        EXPECT_LE(std::abs(c.x - (area.left() + area.width() / 2)), 1);
        EXPECT_LE(std::abs(c.y - (area.top() + area.height() / 2)), 1);
        dlg.ShowWindow(SW_SHOW);
        dlg.EndDialog(IDOK);  // modeless: hidden, not destroyed
        EXPECT_FALSE(dlg.IsWindowVisible());
        EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    }
    {
        CFormDlg dlg;
        // A position chosen during initialisation must win over the automatic centring that comes
        // after it.
        dlg.onInit = [](CFormDlg& d) { d.MoveWindow(7, 9, 300, 146); };
        ASSERT_TRUE(dlg.Create(kFormId));
        RECT rc;
        dlg.GetWindowRect(&rc);
        EXPECT_EQ(rc.left, 7);
        EXPECT_EQ(rc.top, 9);
    }
    g_app.m_pMainWnd = &main;
    {
        CDialog dlg(kCentredId);
        ASSERT_TRUE(dlg.Create(kCentredId));
        const POINT c = Centre(dlg.m_hWnd);  // the screen, not the main window
        EXPECT_LE(std::abs(c.x - (area.left() + area.width() / 2)), 1);
        EXPECT_LE(std::abs(c.y - (area.top() + area.height() / 2)), 1);
        EXPECT_EQ(GetWindow(dlg.m_hWnd, GW_OWNER), main.m_hWnd);
    }
    // No template is registered under this id, so creation fails and DoModal reports -1 instead of
    // a button's id.
    CDialog missing(4711);
    EXPECT_FALSE(missing.Create(4711));
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(AfxDialogTest, NextDlgCtrlAndDefaultId)
{
    CFormDlg dlg;
    ASSERT_TRUE(dlg.Create(kFormId));
    dlg.ShowWindow(SW_SHOW);
    dlg.GotoDlgCtrl(dlg.GetDlgItem(1011));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1011);
    dlg.NextDlgCtrl();
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1012);
    dlg.PrevDlgCtrl();
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1011);
    // The low word holds the id of the default button and the high word the flag that there is
    // one.
    EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID)));
    dlg.SetDefID(IDCANCEL);
    EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(IDCANCEL, DC_HASDEFID)));
}

TEST_F(AfxDialogTest, ControlWrappers)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_AUTOTICKS | TBS_TOP, CRect(10, 10, 105, 34), &main, 1018));
    slider.SetRangeMin(0);
    slider.SetRangeMax(3);
    // Positions beyond the range are pulled back to its end, so 7 in the range 0 to 3 becomes 3.
    slider.SetPos(7);
    EXPECT_EQ(slider.GetPos(), 3);
    int low = -1;
    int high = -1;
    slider.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 3);

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 40, 110, 60), &main, 1010));
    edit.SetLimitText(30);
    EXPECT_EQ(edit.GetLimitText(), 30u);
    edit.SetWindowText("abc");
    // The end is exclusive: 1 to 2 selects just the "b".
    edit.SetSel(1, 2);
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);

    CButton check;
    ASSERT_TRUE(check.Create("Check", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 70, 110, 90), &main, 1011));
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    // Only the button type is returned, without window styles such as WS_VISIBLE.
    EXPECT_EQ(check.GetButtonStyle(), static_cast<UINT>(BS_AUTOCHECKBOX));

    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&main));
    tip.Activate(TRUE);
    // A short delay, so that the pumping after the relayed mouse move outlasts it and the tip is
    // visible when checked.
    tip.SetDelayTime(TTDT_INITIAL, 10);
    EXPECT_TRUE(tip.AddTool(&main, "Right click for an extended menu"));
    EXPECT_TRUE(tip.AddTool(&slider, "Adjust the level of difficulty"));
    EXPECT_EQ(tip.GetToolCount(), 2);
    // A tool without an id is the window itself, registered for its parent.
    TOOLINFOA info{};
    info.cbSize = sizeof(info);
    info.hwnd = main.m_hWnd;
    info.uId = reinterpret_cast<UINT_PTR>(slider.m_hWnd);
    EXPECT_TRUE(tip.SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.uFlags, static_cast<UINT>(TTF_IDISHWND));
    // The tip learns of the mouse only through relayed messages, so a move over the slider is
    // built by hand; (5, 5) lies inside its 95 by 24 pixels.
    MSG move{slider.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {0, 0}};
    tip.RelayEvent(&move);
    Pump(60);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Adjust the level of difficulty"));
    // The tip is still showing here, so the new text must reach the visible tip and not just the
    // stored tool.
    tip.UpdateTipText("Level", &slider);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Level"));
    tip.DelTool(&slider);
    EXPECT_EQ(tip.GetToolCount(), 1);
    // Qt's tooltip is shared by the whole program and would otherwise stay up after this test.
    QToolTip::hideText();
}

}  // namespace
