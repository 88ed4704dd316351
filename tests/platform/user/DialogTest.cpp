// The dialog manager: templates into windows and controls, modal runs with
// their owners, keyboard navigation, default buttons, item helpers, and
// message boxes answered from a timer.
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "platform/Testing.h"
#include "platform/Windows.h"
#include "platform/internal/WindowObject.h"
#include "res/resource.h"

using dialogtest::Pump;

namespace {

// ---------------------------------------------------------------- recording dialog procedure

struct Recorded {
    // Every message the dialog procedure was given, in order, so tests can also show that one did
    // not come.
    std::vector<UINT> messages;
    std::vector<int> commands;
    // -1 means WM_SETFONT has not come, which differs from coming while there are 0 children.
    int childrenAtSetFont = -1;
    int childrenAtInit = -1;
    // The control offered the focus, from the wParam of WM_INITDIALOG.
    HWND initFocus = nullptr;
    LPARAM initParam = 0;
    // What WM_INITDIALOG returns: TRUE accepts the offered focus, FALSE leaves the focus as it is.
    INT_PTR initResult = TRUE;
    int endInInit = 0;  // non-zero: EndDialog with it during WM_INITDIALOG
    // Modal tests set this so that a command ends the run with its id; otherwise commands are just
    // noted.
    bool endOnCommand = false;
    // Starts as true, so a test that expects false also proves that the timer branch ran.
    bool ownerEnabledInLoop = true;
    HWND owner = nullptr;
    // Counted by OwnerProc and read in the dialog's timer branch, which ties the end of a modal
    // run to the owner's timers.
    int ownerTicks = 0;
};
// Shared by both procedures and the tests. SetUp replaces it as a whole, so nothing carries over
// from one test to the next.
Recorded g_rec;

// Serves all tests of this group: it records what arrives, and the fields of g_rec set beforehand
// decide how it answers and whether it ends the dialog.
INT_PTR RecordingDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    g_rec.messages.push_back(msg);
    switch (msg) {
    case WM_SETFONT:
        // Counting here and again at WM_INITDIALOG shows on which side of the creation of the
        // controls each message falls.
        g_rec.childrenAtSetFont = static_cast<int>(platform::ChildrenOf(dialog).size());
        return FALSE;
    case WM_INITDIALOG:
        g_rec.childrenAtInit = static_cast<int>(platform::ChildrenOf(dialog).size());
        g_rec.initFocus = reinterpret_cast<HWND>(wParam);
        g_rec.initParam = lParam;
        // Ends the dialog before it was shown; a modal call must then return this value without
        // running its loop visibly.
        if (g_rec.endInInit) EndDialog(dialog, g_rec.endInInit);
        return g_rec.initResult;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;  // edit notifications
        g_rec.commands.push_back(LOWORD(wParam));
        if (g_rec.endOnCommand) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    case WM_TIMER:
        // Waiting for three ticks of the owner proves that its timers fire inside the modal loop.
        // If they did not, the dialog would stay open.
        if (wParam == 7 && g_rec.ownerTicks >= 3) {
            KillTimer(dialog, 7);
            // Read before EndDialog, because the owner is enabled again as the run ends.
            g_rec.ownerEnabledInLoop = IsWindowEnabled(g_rec.owner) != FALSE;
            EndDialog(dialog, 42);
        }
        return TRUE;
    case WM_USER + 100:
        // An ordinary message gives its result through this slot while TRUE says it was handled.
        // The sender must see 77, not 1.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 77);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // Colour messages are an exception: the brush returned here is itself the result, and the
        // message slot is not used.
        return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
    default:
        return FALSE;
    }
}

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Counts ticks of whatever timer the owner has, without looking at the id.
    if (msg == WM_TIMER) ++g_rec.ownerTicks;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------- a dialog of every kind of stop

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Order is the point of this table: Tab visits 10, OK, Cancel, 13 and 14. Between them sit the
// kinds of control it must pass over: a static, a disabled button and one without WS_VISIBLE. Item
// 13 keeps Enter for itself.
const DialogItemTemplate kNavItems[] = {
    {kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 5, 5, 100, 14, 10, "EDIT", ""},
    {kChild | SS_LEFT, 0, 5, 25, 50, 8, IDC_STATIC, "STATIC", "Label"},
    {kChild | BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 5, 40, 50, 14, 11, "BUTTON", "Off"},
    {kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 60, 40, 50, 14, IDOK, "BUTTON", "OK"},
    {kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 115, 40, 50, 14, IDCANCEL, "BUTTON", "Cancel"},
    {WS_CHILD | BS_PUSHBUTTON | WS_TABSTOP, 0, 5, 60, 50, 14, 12, "BUTTON", "Hidden"},
    {kChild | ES_MULTILINE | ES_WANTRETURN | WS_BORDER | WS_TABSTOP, 0, 5, 80, 100, 30, 13, "EDIT", ""},
    {kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 115, 60, 50, 14, 14, "BUTTON", "Other"},
};
// Position and size are in dialog units. At 6/4 across and 13/8 down, 200 by 120 units make 300 by
// 195 pixels.
const DialogTemplate kNav = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                             0,
                             10,
                             10,
                             200,
                             120,
                             "Navigation",
                             "MS Sans Serif",
                             8,
                             kNavItems,
                             static_cast<int>(std::size(kNavItems))};

// Keeps the handles of what it creates and destroys the remaining windows after the test, newest
// first. As owners are made before their dialogs, a dialog goes before its owner.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rec = Recorded{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = "DialogTestOwner";
        RegisterClassA(&wc);
    }
    void TearDown() override
    {
        // Owned windows first (see the note on DestroyWindow of an owner).
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        Pump();
    }
    // A visible top-level window whose procedure counts timer ticks. It is stored in g_rec too,
    // since the dialog procedure needs it to look at the owner's state.
    HWND Owner()
    {
        HWND owner = CreateWindowExA(0, "DialogTestOwner", "owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                                     nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(owner);
        g_rec.owner = owner;
        return owner;
    }
    // Returns a dialog that is not yet shown; tests that need it on screen call ShowWindow or use
    // Shown.
    HWND Modeless(const DialogTemplate* t, HWND owner = nullptr, LPARAM param = 0)
    {
        HWND dialog = CreateDialogIndirectParamA(nullptr, t, owner, &RecordingDlgProc, param);
        m_windows.push_back(dialog);
        return dialog;
    }
    // A modeless navigation dialog, shown, focus on control id.
    HWND Shown(int focusId)
    {
        HWND dialog = Modeless(&kNav);
        ShowWindow(dialog, SW_SHOW);
        Pump();
        SetFocus(GetDlgItem(dialog, focusId));
        // Drops commands from opening and focusing, so a test sees those of its own keys.
        g_rec.commands.clear();
        return dialog;
    }
    // Asks the dialog manager directly, with no loop to dispatch the message afterwards. FALSE
    // therefore means the key was left for the control, and the control does not get it here.
    static BOOL Key(HWND dialog, WPARAM vk)
    {
        MSG msg{};
        msg.hwnd = GetFocus();
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        msg.lParam = 1;
        return IsDialogMessageA(dialog, &msg);
    }
    std::vector<HWND> m_windows;
};

// ---------------------------------------------------------------- templates

struct CatalogueCase {
    int id;
    const char* caption;
    int width, height;  // client pixels
    int items;
    // Relative to the client area of the dialog. Written as position plus size because the two are
    // rounded on their own.
    RECT first;  // pixels of the first control
};

// Creates each of the game's dialogs and compares it with its template: first the window, then the
// place of the first control, then class, id, style, text and font of every control.
TEST_F(DialogTest, CatalogueTemplatesBuildTheirControlsInOrderAtPixelGeometry)
{
    const CatalogueCase cases[] = {
        {IDD_QUORVEL_DIALOG, "", 495, 488, 3, {188, 268, 188 + 95, 268 + 24}},
        {IDD_SENDMAIL, "Send mail...", 480, 267, 11, {155, 232, 155 + 75, 232 + 23}},
        {IDD_MAILQUESTION, "Question...", 279, 154, 7, {54, 117, 54 + 75, 117 + 23}},
        {IDD_SCORES, "Height scores", 285, 237, 8, {104, 180, 104 + 75, 180 + 42}},
        {IDD_NAME, "Input", 326, 76, 4, {11, 42, 11 + 218, 42 + 23}},
        {IDD_ABOUTBOX, "About Quorvel...", 363, 354, 13, {147, 301, 147 + 68, 301 + 41}},
    };
    for (const CatalogueCase& c : cases) {
        SCOPED_TRACE(c.id);
        const DialogTemplate* t = platform::FindDialogTemplate(c.id);
        ASSERT_NE(t, nullptr);
        HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(c.id), nullptr, &RecordingDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
        m_windows.push_back(dialog);
        char caption[64];
        GetWindowTextA(dialog, caption, sizeof(caption));
        EXPECT_STREQ(caption, c.caption);
        RECT rc;
        GetClientRect(dialog, &rc);
        EXPECT_EQ(rc.right, c.width);
        EXPECT_EQ(rc.bottom, c.height);
        EXPECT_FALSE(IsWindowVisible(dialog));  // no template has WS_VISIBLE

        const std::vector<HWND> children = platform::ChildrenOf(dialog);
        // The loop below uses the same index for template items and children, so a wrong count
        // must stop the test here.
        ASSERT_EQ(static_cast<int>(children.size()), c.items);
        RECT first;
        GetWindowRect(children[0], &first);
        POINT origin{0, 0};
        // GetWindowRect answers in screen coordinates. Subtracting the client origin leaves
        // numbers that do not depend on where the dialog was placed.
        ClientToScreen(dialog, &origin);
        EXPECT_EQ(first.left - origin.x, c.first.left);
        EXPECT_EQ(first.top - origin.y, c.first.top);
        EXPECT_EQ(first.right - origin.x, c.first.right);
        EXPECT_EQ(first.bottom - origin.y, c.first.bottom);
        for (int i = 0; i < c.items; ++i) {
            const DialogItemTemplate& item = t->items[i];
            HWND child = children[static_cast<size_t>(i)];
            SCOPED_TRACE(i);
            char cls[32];
            GetClassNameA(child, cls, sizeof(cls));
            EXPECT_STREQ(cls, item.className);
            EXPECT_EQ(GetDlgCtrlID(child), item.id);
            // The visible bit is masked out on both sides, so the rest of the style must match bit
            // for bit.
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE)) & ~static_cast<DWORD>(WS_VISIBLE),
                      item.style & ~static_cast<DWORD>(WS_VISIBLE));
            // A picture has a resource id in place of a text pointer, and reading that small
            // number as a string would crash.
            if (!IS_INTRESOURCE(item.text)) {
                char text[128];
                GetWindowTextA(child, text, sizeof(text));
                EXPECT_STREQ(text, item.text);
            }
            // Every control has the dialog's font, but a picture, which
            // draws no text, keeps none.
            const DWORD staticType = item.style & SS_TYPEMASK;
            const bool picture = std::string(item.className) == "STATIC" && (staticType == SS_BITMAP || staticType == SS_ICON);
            EXPECT_EQ(SendMessageA(child, WM_GETFONT, 0, 0), picture ? 0 : SendMessageA(dialog, WM_GETFONT, 0, 0));
        }
    }
}

TEST_F(DialogTest, CatalogueDetailsThatTheGameRelies)
{
    HWND mail = Modeless(platform::FindDialogTemplate(IDD_SENDMAIL));
    ASSERT_NE(mail, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(mail, IDOK)));  // Send starts disabled
    char text[64];
    GetDlgItemTextA(mail, IDC_MAIL_TEXT, text, sizeof(text));
    EXPECT_STREQ(text, "");

    HWND name = Modeless(platform::FindDialogTemplate(IDD_NAME));
    EXPECT_EQ(GetFocus(), GetDlgItem(name, IDC_NAME));  // the first tab stop
    // The low word is the id of the default button and the high word says that there is one.
    EXPECT_EQ(SendMessageA(name, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));

    HWND about = Modeless(platform::FindDialogTemplate(IDD_ABOUTBOX));
    // The last control of the template. The window text keeps both ampersands; the pair becomes
    // one only when it is drawn.
    GetWindowTextA(platform::ChildrenOf(about).back(), text, sizeof(text));
    EXPECT_STREQ(text, "Idea && programming:");
}

// Without a template the two calls fail differently: creation gives a null handle, the modal call
// gives -1. An id that no template has fails the same way as a hidden one.
TEST_F(DialogTest, MissingTemplateFailsTheCreation)
{
    platform::testing::HideResource(RT_DIALOG, IDD_QUORVEL_DIALOG);
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_QUORVEL_DIALOG), nullptr, &RecordingDlgProc, 0),
              nullptr);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_QUORVEL_DIALOG), nullptr, &RecordingDlgProc, 0), -1);
    // Must come before the test ends, or later tests in this process would not find the dialog.
    platform::testing::RestoreResources();
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(4711), nullptr, &RecordingDlgProc, 0), nullptr);
}

TEST_F(DialogTest, CreationSendsFontBeforeControlsAndInitDialogAfterThem)
{
    HWND dialog = Modeless(&kNav, nullptr, 1234);
    ASSERT_NE(dialog, nullptr);
    // The font arrives while there are no controls yet, whereas WM_INITDIALOG finds all eight of
    // them.
    EXPECT_EQ(g_rec.childrenAtSetFont, 0);
    EXPECT_EQ(g_rec.childrenAtInit, static_cast<int>(std::size(kNavItems)));
    EXPECT_EQ(g_rec.initParam, 1234);
    EXPECT_EQ(g_rec.initFocus, GetDlgItem(dialog, 10));
    // The dialog procedure never sees WM_CREATE.
    EXPECT_EQ(std::count(g_rec.messages.begin(), g_rec.messages.end(), static_cast<UINT>(WM_CREATE)), 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 10));

    // The reset must come before initResult is set, as it would put that back to TRUE.
    g_rec = Recorded{};
    g_rec.initResult = FALSE;
    HWND before = GetFocus();
    Modeless(&kNav);
    EXPECT_EQ(GetFocus(), before);  // FALSE leaves the focus alone
}

TEST_F(DialogTest, PositionCountsFromTheOwnerUnlessCentred)
{
    HWND owner = Owner();
    HWND dialog = Modeless(&kNav, owner);
    RECT rc;
    GetWindowRect(dialog, &rc);
    POINT ownerOrigin{0, 0};
    ClientToScreen(owner, &ownerOrigin);
    // 10 units across are 10 * 6 / 4 = 15 pixels, and 10 units down are 10 * 13 / 8 = 16.25,
    // rounded to 16. They count from the owner's client area, not from its frame.
    EXPECT_EQ(rc.left, ownerOrigin.x + 15);
    EXPECT_EQ(rc.top, ownerOrigin.y + 16);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);

    // A copy that shares the items with kNav and differs in its style alone.
    DialogTemplate centred = kNav;
    centred.style |= DS_CENTER;
    HWND middle = Modeless(&centred, owner);
    GetWindowRect(middle, &rc);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // DS_CENTER ignores both the template's position and the owner: the 300 by 195 pixels are
    // centred in the usable area of the primary screen.
    EXPECT_EQ(rc.left, area.left() + (area.width() - 300) / 2);
    EXPECT_EQ(rc.top, area.top() + (area.height() - 195) / 2);
}

TEST_F(DialogTest, DialogProcedureResultsGoThroughMsgResultExceptTheDirectOnes)
{
    HWND dialog = Modeless(&kNav);
    EXPECT_EQ(SendMessageA(dialog, WM_USER + 100, 0, 0), 77);
    EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC)), &RecordingDlgProc);
}

// ---------------------------------------------------------------- modal runs

TEST_F(DialogTest, ModalDialogDisablesItsOwnerWhileTimersKeepFiring)
{
    HWND owner = Owner();
    SetTimer(owner, 1, 10, nullptr);
    // Registered before the modal call, which blocks. Timer 7 then polls in the dialog procedure
    // until the owner has ticked three times, and ends the run with 42.
    dialogtest::WhenDialogShows([](HWND dialog) { SetTimer(dialog, 7, 20, nullptr); });
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, &kNav, owner, &RecordingDlgProc, 0);
    KillTimer(owner, 1);
    EXPECT_EQ(result, 42);
    EXPECT_GE(g_rec.ownerTicks, 3);
    EXPECT_FALSE(g_rec.ownerEnabledInLoop);
    // The run must undo what it did to the owner.
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The dialog is gone after the run.
    for (HWND w : platform::AllWindows()) EXPECT_FALSE(dialogtest::IsDialogWindow(w));
}

TEST_F(DialogTest, EndDialogDuringInitialisationReturnsWithoutShowing)
{
    HWND owner = Owner();
    g_rec.endInInit = 5;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kNav, owner, &RecordingDlgProc, 0), 5);
    // EndDialog came during WM_INITDIALOG, so the dialog must be gone without ever having been
    // shown.
    EXPECT_EQ(std::count(g_rec.messages.begin(), g_rec.messages.end(), static_cast<UINT>(WM_SHOWWINDOW)), 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// A modeless dialog has no modal call that could destroy it afterwards, so EndDialog just hides
// it. The window stays until somebody destroys it, here TearDown.
TEST_F(DialogTest, ModelessEndDialogHidesButKeepsTheWindow)
{
    HWND dialog = Modeless(&kNav);
    ShowWindow(dialog, SW_SHOW);
    EXPECT_TRUE(EndDialog(dialog, 3));
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(EndDialog(nullptr, 0));
}

TEST_F(DialogTest, KeysInAModalDialogNavigateAndClose)
{
    // Real key presses inside the modal loop: Tab moves on, Shift+Tab back,
    // Enter in the line edit presses the default button.
    HWND owner = Owner();
    // Lets the IDOK that Enter causes end the run; without it the modal call would wait on.
    g_rec.endOnCommand = true;
    std::vector<int> focusIds;
    dialogtest::WhenDialogShows([&](HWND dialog) {
        QTest::keyClick(platform::WidgetOf(GetFocus()), Qt::Key_Tab);
        focusIds.push_back(GetDlgCtrlID(GetFocus()));
        // Qt reports Shift+Tab as a key of its own, Key_Backtab. It is sent to the top-level
        // window here, a different way in than the widget used for Tab.
        QTest::keyClick(platform::WidgetOf(GetFocus())->window()->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        focusIds.push_back(GetDlgCtrlID(GetFocus()));
        QTest::keyClick(platform::WidgetOf(GetDlgItem(dialog, 10)), Qt::Key_Return);
    });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kNav, owner, &RecordingDlgProc, 0), IDOK);
    // Tab from edit 10 passes the static and the disabled button to reach OK, and Shift+Tab goes
    // back the same way.
    EXPECT_EQ(focusIds, (std::vector<int>{IDOK, 10}));
}

TEST_F(DialogTest, EscapeInAModalDialogCancels)
{
    HWND owner = Owner();
    g_rec.endOnCommand = true;
    dialogtest::WhenDialogShows([](HWND) { QTest::keyClick(platform::WidgetOf(GetFocus()), Qt::Key_Escape); });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kNav, owner, &RecordingDlgProc, 0), IDCANCEL);
    EXPECT_EQ(g_rec.commands, (std::vector<int>{IDCANCEL}));
}

// A won game opens its dialogs from inside a mouse press, with the board
// holding the capture, and the board's colour handler then asks for the focus:
// the dialog must still get every key and click.
TEST_F(DialogTest, AModalDialogTakesTheKeyboardAndKeepsItAgainstItsDisabledOwner)
{
    HWND owner = Owner();
    HWND ownerButton = CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 40, 20, owner,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(1019)), nullptr, nullptr);
    Pump();
    SetCapture(owner);
    g_rec.endOnCommand = true;
    // These five start with the opposite of what is expected, so the checks fail if the lambda
    // does not run.
    HWND captureInLoop = owner;
    bool grabbedInLoop = true;
    HWND refused = owner;
    bool focusInDialog = false;
    bool activeIsDialog = false;
    dialogtest::WhenDialogShows([&](HWND dialog) {
        captureInLoop = GetCapture();
        grabbedInLoop = QWidget::mouseGrabber() != nullptr;
        // SetFocus returns null when it refuses. Had it worked, it would have returned the control
        // of the dialog that had the focus.
        refused = SetFocus(ownerButton);
        focusInDialog = GetFocus() && GetAncestorTopLevel(GetFocus()) == dialog;
        // A click on the disabled owner hands the activation back to the dialog.
        platform::WidgetOf(owner)->activateWindow();
        // The change of activation comes through events, so they have to run before the active
        // window is looked at.
        Pump(20);
        activeIsDialog = QApplication::activeWindow() == platform::WidgetOf(dialog);
        QTest::keyClick(platform::WidgetOf(GetFocus()), Qt::Key_Escape);
    });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kNav, owner, &RecordingDlgProc, 0), IDCANCEL);
    EXPECT_EQ(captureInLoop, nullptr);
    EXPECT_FALSE(grabbedInLoop);
    EXPECT_EQ(refused, nullptr);
    EXPECT_TRUE(focusInDialog);
    EXPECT_TRUE(activeIsDialog);
    // The refused request must not be carried out later, when the owner is enabled again.
    EXPECT_NE(GetFocus(), ownerButton);
}

// ---------------------------------------------------------------- IsDialogMessage

TEST_F(DialogTest, TabVisitsUsableTabStopsInTemplateOrder)
{
    HWND dialog = Shown(10);
    std::vector<int> forward;
    // Five usable stops, so five steps make a full circle and end on 10 again.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Key(dialog, VK_TAB));
        forward.push_back(GetDlgCtrlID(GetFocus()));
    }
    // 11 is disabled, 12 hidden, the static no tab stop.
    EXPECT_EQ(forward, (std::vector<int>{IDOK, IDCANCEL, 13, 14, 10}));
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, 10), TRUE), GetDlgItem(dialog, 14));
    // A null start means the beginning of the dialog, which gives the first usable stop.
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), GetDlgItem(dialog, 10));
    EXPECT_TRUE(g_rec.commands.empty());
}

TEST_F(DialogTest, TabIntoAnEditSelectsItsText)
{
    HWND dialog = Shown(14);
    SetDlgItemTextA(dialog, 10, "hello");
    // An empty selection after the first letter, so that a full selection afterwards can only come
    // from Tab.
    SendDlgItemMessageA(dialog, 10, EM_SETSEL, 1, 1);
    // Item 14 is the last stop, so this Tab wraps round to the edit.
    Key(dialog, VK_TAB);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, 10));
    // A value that is not expected, which shows whether EM_GETSEL wrote to both variables.
    DWORD start = 9;
    DWORD end = 9;
    SendDlgItemMessageA(dialog, 10, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
}

struct EnterCase {
    const char* name;
    int focusId;
    int setDefId;  // 0: leave it
    // Disables OK, so it makes sense for a case in which Enter would go there.
    bool disableTarget;
    std::vector<int> expected;
};

// Enter looks at the focused control first: a push button is pressed itself. From an edit it goes
// to the default button, which DM_SETDEFID can move, so with 14 set the command is 14 and not
// IDOK.
TEST_F(DialogTest, EnterPressesTheFocusedPushButtonOrTheDefault)
{
    const EnterCase cases[] = {
        {"edit uses BS_DEFPUSHBUTTON", 10, 0, false, {IDOK}},
        {"focused push button is pressed", IDCANCEL, 0, false, {IDCANCEL}},
        {"DM_SETDEFID moves the default", 10, 14, false, {14}},
        {"disabled default beeps only", 10, 0, true, {}},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = Shown(c.focusId);
        if (c.setDefId) SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(c.setDefId), 0);
        if (c.disableTarget) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        // The counter runs on through the whole process, so the difference is compared. A disabled
        // default costs one beep, and the key still counts as taken.
        const int beeps = platform::MessageBeepCount();
        EXPECT_TRUE(Key(dialog, VK_RETURN));
        EXPECT_EQ(g_rec.commands, c.expected);
        EXPECT_EQ(platform::MessageBeepCount(), beeps + (c.disableTarget ? 1 : 0));
        DestroyWindow(dialog);
    }
}

TEST_F(DialogTest, EnterWithoutAnyDefaultSendsIdok)
{
    const DialogItemTemplate items[] = {
        {kChild | ES_AUTOHSCROLL | WS_TABSTOP, 0, 5, 5, 100, 14, 10, "EDIT", ""},
    };
    DialogTemplate plain = kNav;
    plain.items = items;
    // Must go with items: the count copied from kNav would read past this array of one.
    plain.itemCount = 1;
    HWND dialog = Modeless(&plain);
    ShowWindow(dialog, SW_SHOW);
    SetFocus(GetDlgItem(dialog, 10));
    g_rec.commands.clear();
    // 0 has no DC_HASDEFID in its high word, which means there is no default button.
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), 0);
    EXPECT_TRUE(Key(dialog, VK_RETURN));
    // IDOK is sent though no control of this dialog has that id.
    EXPECT_EQ(g_rec.commands, (std::vector<int>{IDOK}));
}

TEST_F(DialogTest, KeysTheFocusedControlWantsAreLeftToIt)
{
    HWND dialog = Shown(13);  // multi-line edit with ES_WANTRETURN
    // Enter is a new line for this edit, so the dialog manager must leave it alone although the
    // dialog has a default button.
    EXPECT_FALSE(Key(dialog, VK_RETURN));
    EXPECT_FALSE(Key(dialog, 'A'));
    SetFocus(GetDlgItem(dialog, 10));
    EXPECT_FALSE(Key(dialog, VK_LEFT));  // an edit wants its arrows
    // Esc is taken even from an edit that keeps its arrows.
    EXPECT_TRUE(Key(dialog, VK_ESCAPE));
    EXPECT_EQ(g_rec.commands, (std::vector<int>{IDCANCEL}));
    // Messages of other windows are not the dialog's.
    HWND other = Modeless(&kNav);
    MSG msg{GetDlgItem(other, 10), WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessageA(dialog, &msg));
}

TEST_F(DialogTest, SetDefIdSwitchesTheDefaultStyleOfPushButtons)
{
    HWND dialog = Shown(10);
    // Looks at the default in two places, the window style and Qt's button, and fails when they
    // disagree. The style decides the result.
    auto isDefault = [&](int id) {
        // Button types are numbers in the low bits, so the whole type is compared; testing the one
        // bit would match other types as well.
        const bool style = (GetWindowLongPtrA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        auto* button = qobject_cast<QPushButton*>(platform::WidgetOf(GetDlgItem(dialog, id)));
        EXPECT_EQ(style, button && button->isDefault()) << id;
        return style;
    };
    EXPECT_TRUE(isDefault(IDOK));
    EXPECT_FALSE(isDefault(14));
    SendMessageA(dialog, DM_SETDEFID, 14, 0);
    EXPECT_FALSE(isDefault(IDOK));
    EXPECT_TRUE(isDefault(14));
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(14, DC_HASDEFID));
}

TEST_F(DialogTest, ArrowsMoveWithinTheGroupAndCheckAutomaticRadioButtons)
{
    // WS_GROUP opens a group that runs up to the next control with WS_GROUP. Here 21 to 23 belong
    // together and OK is a group of its own.
    const DialogItemTemplate items[] = {
        {kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 5, 5, 80, 10, 21, "BUTTON", "One"},
        {kChild | BS_AUTORADIOBUTTON, 0, 5, 20, 80, 10, 22, "BUTTON", "Two"},
        {kChild | BS_AUTORADIOBUTTON, 0, 5, 35, 80, 10, 23, "BUTTON", "Three"},
        {kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 5, 50, 50, 14, IDOK, "BUTTON", "OK"},
    };
    DialogTemplate radios = kNav;
    radios.items = items;
    radios.itemCount = static_cast<int>(std::size(items));
    HWND dialog = Modeless(&radios);
    ShowWindow(dialog, SW_SHOW);
    CheckRadioButton(dialog, 21, 23, 21);
    SetFocus(GetDlgItem(dialog, 21));
    // Down goes from 21 to 22, the first Up back to 21 and the second wraps to 23. The arrow
    // checks the button it reaches and unchecks the one it left.
    EXPECT_TRUE(Key(dialog, VK_DOWN));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 22);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 22), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 21), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_TRUE(Key(dialog, VK_UP));
    EXPECT_TRUE(Key(dialog, VK_UP));  // wraps within the group, never to OK
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 23);
    // A group of one has no other member to go to, so the control itself comes back.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, IDOK), FALSE), GetDlgItem(dialog, IDOK));
}

TEST_F(DialogTest, CloseAsksForCancel)
{
    HWND dialog = Shown(10);
    // WM_CLOSE does not close the dialog. It posts the command for Cancel, which arrives once
    // messages are run.
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(g_rec.commands.empty());  // posted
    Pump();
    EXPECT_EQ(g_rec.commands, (std::vector<int>{IDCANCEL}));
    EXPECT_TRUE(IsWindow(dialog));  // only the dialog procedure ends a dialog
}

TEST_F(DialogTest, NextDlgCtlMovesTheFocusAndTheDialogHandsItsFocusBack)
{
    HWND dialog = Shown(10);
    // With lParam FALSE the wParam is a direction, and 0 means the next stop. From 10 that is OK,
    // as 11 is disabled.
    SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
    // With lParam TRUE the wParam is the handle of the control that is to get the focus.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 14)), TRUE);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 14);
    // A dialog does not keep the focus for itself: it goes on to the control that had it last.
    SetFocus(dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 14);
}

// ---------------------------------------------------------------- item helpers

TEST_F(DialogTest, ItemTextAndIntegers)
{
    HWND dialog = Shown(10);
    // The cases sit on the limits: 4294967295 is the largest unsigned value and one more fails.
    // Signed, 2147483648 is one too many while -2147483648 just fits. Spaces around a number are
    // accepted, other characters after it are not.
    struct IntCase {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    } cases[] = {
        {" 42 ", FALSE, TRUE, 42},
        {"-5", TRUE, TRUE, static_cast<UINT>(-5)},
        {"-5", FALSE, FALSE, 0},
        {"12x", FALSE, FALSE, 0},
        {"", FALSE, FALSE, 0},
        {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},
        {"2147483648", TRUE, FALSE, 0},
        {"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        SetDlgItemTextA(dialog, 10, c.text);
        // Neither TRUE nor FALSE, so the check below also shows that the call has written its
        // answer.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, 10, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    // The last argument decides how the same bits are shown: read as signed, they give "-17".
    SetDlgItemInt(dialog, 10, static_cast<UINT>(-17), TRUE);
    char text[16];
    EXPECT_EQ(GetDlgItemTextA(dialog, 10, text, sizeof(text)), 3u);
    EXPECT_STREQ(text, "-17");
    // Above the signed maximum, so a signed conversion would show a negative number.
    SetDlgItemInt(dialog, 10, 4000000000u, FALSE);
    GetDlgItemTextA(dialog, 10, text, sizeof(text));
    EXPECT_STREQ(text, "4000000000");
    // For an id that does not exist the length is 0 and the buffer, which still holds the number
    // from before, is emptied.
    EXPECT_EQ(GetDlgItemTextA(dialog, 999, text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SendDlgItemMessageA(dialog, 999, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(DialogTest, MapDialogRectUsesTheFixedBaseUnits)
{
    HWND dialog = Shown(10);
    // With 6/4 and 13/8 the edges come to 187.5, 268.125, 282 and 292.5, and a half is rounded up.
    // Each edge is converted on its own, not as a position with a size.
    RECT rc{125, 165, 188, 180};
    EXPECT_TRUE(MapDialogRect(dialog, &rc));
    EXPECT_EQ(rc.left, 188);
    EXPECT_EQ(rc.top, 268);
    EXPECT_EQ(rc.right, 282);
    EXPECT_EQ(rc.bottom, 293);
}

// ---------------------------------------------------------------- message boxes

struct BoxCase {
    UINT type;
    int answer;  // 0: Esc
    // Differs from answer where Esc is used: a lone OK gives IDOK, and a box with Cancel gives
    // IDCANCEL.
    int expected;
    QMessageBox::Icon icon;
};

TEST_F(DialogTest, MessageBoxAnswersAndIcons)
{
    HWND owner = Owner();
    const BoxCase cases[] = {
        {MB_OK, IDOK, IDOK, QMessageBox::NoIcon},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, IDCANCEL, IDCANCEL, QMessageBox::Warning},
        {MB_YESNO | MB_ICONQUESTION, IDYES, IDYES, QMessageBox::Question},
        {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO, QMessageBox::Question},
        {MB_YESNOCANCEL | MB_ICONSTOP, IDNO, IDNO, QMessageBox::Critical},
        {MB_OK | MB_ICONINFORMATION, 0, IDOK, QMessageBox::Information},
        {MB_OKCANCEL, 0, IDCANCEL, QMessageBox::NoIcon},
        {MB_YESNOCANCEL, 0, IDCANCEL, QMessageBox::NoIcon},
        {MB_ABORTRETRYIGNORE, IDRETRY, IDRETRY, QMessageBox::NoIcon},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Must be arranged before MessageBoxA, which blocks. What it saw is read from the returned
        // record after the box has closed.
        auto seen = dialogtest::AnswerNextMessageBox(c.answer, owner);
        EXPECT_EQ(MessageBoxA(owner, "Do you want to quit Quorvel 1.0.0.1", "Question", c.type), c.expected);
        EXPECT_TRUE(seen->shown);
        EXPECT_EQ(seen->text, "Do you want to quit Quorvel 1.0.0.1");
        EXPECT_EQ(seen->caption, "Question");
        EXPECT_EQ(seen->icon, c.icon);
        EXPECT_EQ(seen->type, c.type);
        // The owner is disabled while the box is open and enabled again when the call returns.
        EXPECT_FALSE(seen->ownerEnabled);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(seen->closedByEscape, c.answer == 0);
    }
}

TEST_F(DialogTest, YesNoBoxIgnoresEscape)
{
    // Without Cancel (and other than a lone OK) Windows gives Esc no answer.
    HWND owner = Owner();
    // Esc is tried first and must leave the box open; IDNO then closes it, so the call can return.
    auto seen = dialogtest::AnswerNextMessageBox(0, owner, IDNO);
    EXPECT_EQ(MessageBoxA(owner, "Sure?", "Question", MB_YESNO), IDNO);
    EXPECT_TRUE(seen->shown);
    EXPECT_FALSE(seen->closedByEscape);
}

TEST_F(DialogTest, MessageBoxDefaultsAndOwnerlessBoxes)
{
    // No owner is given, so the box must also work when there is no window to disable.
    auto seen = dialogtest::AnswerNextMessageBox(IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Error # 7.", nullptr, MB_OK), IDOK);
    EXPECT_EQ(seen->caption, "Error");  // the system's caption when none is given
    EXPECT_EQ(seen->buttons.size(), 1u);
}

TEST_F(DialogTest, MessageBoxButtonsFollowTheMessagesLocale)
{
    // The buttons are the system's texts; the box's own text stays as given.
    struct Case {
        const char* lcAll;
        const char* lang;
        std::vector<std::string> buttons;
    };
    // LC_ALL wins over LANG in both directions: C there gives English buttons with a German LANG,
    // and German there gives German ones with LANG set to C. Austria gets the same texts as
    // Germany.
    const Case cases[] = {
        {"", "de_DE.UTF-8", {"&Ja", "&Nein"}},
        {"", "de_AT.UTF-8", {"&Ja", "&Nein"}},
        {"C", "de_DE.UTF-8", {"&Yes", "&No"}},
        {"", "C", {"&Yes", "&No"}},
        {"", "en_US.UTF-8", {"&Yes", "&No"}},
        {"", "", {"&Yes", "&No"}},
        {"de_DE.UTF-8", "C", {"&Ja", "&Nein"}},
    };
    HWND owner = Owner();
    // Copied into strings, as the pointer from getenv may no longer be good after setenv.
    const std::string oldAll = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    const std::string oldLang = std::getenv("LANG") ? std::getenv("LANG") : "";
    // This variable ranks between the other two and would override the LANG of the table.
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LC_ALL=") + c.lcAll + " LANG=" + c.lang);
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LANG", c.lang, 1);
        auto seen = dialogtest::AnswerNextMessageBox(IDNO, owner);
        EXPECT_EQ(MessageBoxA(owner, "Do you want to quit Quorvel 1.0.0.1", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_EQ(seen->buttons, c.buttons);
        EXPECT_EQ(seen->text, "Do you want to quit Quorvel 1.0.0.1");
        EXPECT_EQ(seen->caption, "Question");
    }
    setenv("LC_ALL", oldAll.c_str(), 1);
    setenv("LANG", oldLang.c_str(), 1);
    // Loads the button texts again after the variables are back, so later tests do not see the
    // language of the last case.
    platform::LoadSystemTexts();
}

TEST_F(DialogTest, TimersFireWhileAMessageBoxIsOpen)
{
    HWND owner = Owner();
    SetTimer(owner, 1, 10, nullptr);
    // Queued before the box exists; it first runs when the event loop of the box does.
    QTimer::singleShot(0, [] {
        // Answer only once the owner's timer has run a few times.
        auto* poll = new QTimer(qApp);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            // Leaves the box open until the owner has ticked three times. If its timer stood
            // still, the box would not be answered and the test would hang.
            if (g_rec.ownerTicks < 3) return;
            poll->stop();
            // The timer is still sending the signal that runs this lambda, so it may not be
            // deleted on the spot.
            poll->deleteLater();
            if (QMessageBox* box = dialogtest::VisibleMessageBox()) box->button(QMessageBox::Ok)->click();
        });
        poll->start();
    });
    EXPECT_EQ(MessageBoxA(owner, "wait", "t", MB_OK), IDOK);
    KillTimer(owner, 1);
    EXPECT_GE(g_rec.ownerTicks, 3);
}

TEST_F(DialogTest, MessageBeepCountsItsCalls)
{
    // Earlier tests in the same process may have beeped already, so the count is compared with
    // this value and not with 0.
    const int before = platform::MessageBeepCount();
    EXPECT_TRUE(MessageBeep(MB_ICONWARNING));
    EXPECT_EQ(platform::MessageBeepCount(), before + 1);
    EXPECT_EQ(platform::LastMessageBeepType(), static_cast<UINT>(MB_ICONWARNING));
}

}  // namespace
