// The framework's windows: message maps with type-checked handlers, their
// chaining, reflection to controls, the translate chain, Default() to the
// window's own procedure, the application's settings and its end.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Afx.h"
#include "platform/internal/WindowObject.h"

namespace {

// Both the window procedure and the handlers append here, so comparing the whole vector checks
// which code ran, in what order, and that nothing else logged. SetUp empties it before each
// fixture test.
std::vector<std::string> g_log;

void Log(const std::string& line)
{
    g_log.push_back(line);
}

// Stands for the window's own procedure beneath the message map. The 77 is an arbitrary result
// that lets a test see the value travel back through SendMessage.
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 50) {
        Log("super " + std::to_string(wParam));
        return 77;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The result of the registration is ignored because the fixture calls this before each test, when
// the class name may already be taken.
void RegisterPlain()
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = "AfxTestPlain";
    RegisterClassA(&wc);
}

class CBaseWnd : public CWnd {
public:
    void OnLButtonDown(UINT flags, CPoint point)
    {
        Log("base down " + std::to_string(flags) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    void OnTimer(UINT_PTR id) { Log("base timer " + std::to_string(id)); }
    void OnBaseCommand() { Log("base command"); }

protected:
    DECLARE_MESSAGE_MAP()
};

// The timer and command 200 are mapped here. The derived map repeats the timer but not the button
// or command 200, so one fixture shows both an overridden and an inherited entry.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_COMMAND(200, OnBaseCommand)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
public:
    // This hides the base method and doesn't override it, as OnTimer isn't virtual. It runs
    // because the derived map has its own timer entry, which is found before the base one.
    void OnTimer(UINT_PTR id) { Log("derived timer " + std::to_string(id)); }
    void OnDerivedCommand() { Log("derived command"); }
    // The 5 is a made-up handle that is only compared and never painted with. It tells the
    // parent's answer from the child's 9.
    HBRUSH OnCtlColor(CDC*, CWnd* wnd, UINT kind)
    {
        Log("parent colour " + std::to_string(kind) + " " + std::to_string(wnd ? wnd->GetDlgCtrlID() : -1));
        return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(5));
    }
    // Returning TRUE for Escape ends that message's handling. Other keys are logged and passed on.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN) {
            Log("parent translate " + std::to_string(msg->wParam));
            return msg->wParam == VK_ESCAPE;
        }
        return FALSE;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
ON_WM_TIMER()
ON_COMMAND(201, OnDerivedCommand)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class CReflectingChild : public CWnd {
public:
    // When false, CtlColor returns null, which hands the colour request on to the parent's
    // OnCtlColor.
    bool answer = true;
    HBRUSH CtlColor(CDC*, UINT kind)
    {
        Log("child colour " + std::to_string(kind));
        return answer ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(9)) : nullptr;
    }
    void OnClicked() { Log("child clicked"); }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN) Log("child translate " + std::to_string(msg->wParam));
        return FALSE;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

// Code 0 in the reflect entry is BN_CLICKED, so a WM_COMMAND sent to the parent with this child's
// handle ends in OnClicked.
BEGIN_MESSAGE_MAP(CReflectingChild, CWnd)
ON_WM_CTLCOLOR_REFLECT()
ON_CONTROL_REFLECT(0, OnClicked)
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("QuorvelFrameworkTest") {}
};

class AfxWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPlain();
        g_log.clear();
        ASSERT_TRUE(parent.CreateEx(0, "AfxTestPlain", "parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
        // The parent must exist first because its handle is passed here. The id 31 is what
        // OnCtlColor logs and what the notification test sends.
        ASSERT_TRUE(child.CreateEx(0, "AfxTestPlain", "child", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent.m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(31))));
        app.m_pMainWnd = &parent;
    }
    void TearDown() override
    {
        // Cleared before the parent goes, because destroying the window registered as the main one
        // ends the message loop, as the last test shows.
        app.m_pMainWnd = nullptr;
        child.DestroyWindow();
        parent.DestroyWindow();
        // Drains what the destruction left in the queue, so it can't reach the next test.
        QCoreApplication::processEvents();
    }
    // Declared before the windows, so the application object is constructed first and destroyed
    // last.
    CTestApp app;
    CDerivedWnd parent;
    CReflectingChild child;
};

TEST_F(AfxWndTest, HandlersGetTheirUnpackedArgumentsAndDerivedEntriesWin)
{
    // MK_LBUTTON is 1 and MK_CONTROL is 8, hence the logged flags 9. The packed LPARAM comes back
    // as the point 12,34.
    parent.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(12, 34));
    parent.SendMessage(WM_TIMER, 3, 0);
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(200, 0), 0);
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(201, 0), 0);
    // Command 202 is in neither map, so it must add nothing to the log.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(202, 0), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"base down 9 12,34", "derived timer 3", "base command", "derived command"}));
}

TEST_F(AfxWndTest, UnhandledMessagesGoToTheWindowsOwnProcedure)
{
    EXPECT_EQ(parent.SendMessage(WM_USER + 50, 4, 0), 77);
    EXPECT_EQ(g_log, (std::vector<std::string>{"super 4"}));
}

TEST_F(AfxWndTest, ControlColourIsReflectedToTheControlFirst)
{
    CDC* unused = nullptr;
    (void)unused;
    HDC dc = GetDC(child.m_hWnd);
    // WM_CTLCOLORSTATIC reaches the handlers as kind 6, its distance from the first WM_CTLCOLOR
    // message.
    LRESULT brush = parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(brush, 9);
    child.answer = false;
    // With a null answer from the child both handlers run, so this second request adds two log
    // lines and returns the parent's 5.
    brush = parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(brush, 5);
    ReleaseDC(child.m_hWnd, dc);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child colour 6", "child colour 6", "parent colour 6 31"}));
}

TEST_F(AfxWndTest, NotificationsAreReflectedToTheControl)
{
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(31, 0), reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(g_log, (std::vector<std::string>{"child clicked"}));
}

TEST_F(AfxWndTest, QueuedMessagesWalkTheTranslateChainUpToTheMainWindow)
{
    // Posted and not sent, since the translate chain works on queued messages. Escape is 27 and
    // space is 32; the child declines both, so each goes on to the parent, and the parent logs
    // Escape before it swallows it.
    PostMessageA(child.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(child.m_hWnd, WM_KEYDOWN, VK_SPACE, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(g_log, (std::vector<std::string>{"child translate 27", "parent translate 27", "child translate 32",
                                               "parent translate 32"}));
}

TEST_F(AfxWndTest, TemporaryObjectsStandInForWindowsWithoutOne)
{
    HWND bare = CreateWindowExA(0, "AfxTestPlain", "bare", WS_CHILD, 0, 0, 5, 5, parent.m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(44)), nullptr, nullptr);
    // No CWnd was attached to this handle, so FromHandle supplies a temporary object while
    // FromHandlePermanent finds none. GetDlgItem must then return that same temporary object.
    CWnd* temp = CWnd::FromHandle(bare);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, bare);
    EXPECT_EQ(CWnd::FromHandlePermanent(bare), nullptr);
    EXPECT_EQ(parent.GetDlgItem(44), temp);
    EXPECT_EQ(CWnd::FromHandle(child.m_hWnd), &child);
    DestroyWindow(bare);
}

TEST_F(AfxWndTest, ProfileSettingsRoundTripUnderTheRegistryKey)
{
    app.SetRegistryKey("Merovix");
    EXPECT_EQ(app.GetProfileInt("Section", "Missing", 17), 17u);
    EXPECT_TRUE(app.WriteProfileInt("Section", "Level", 3));
    EXPECT_TRUE(app.WriteProfileInt("Section", "Negative", -2));
    EXPECT_EQ(app.GetProfileInt("Section", "Level", 0), 3u);
    // The getter returns an unsigned value, so -2 comes back as 4294967294 and needs the cast to
    // compare as negative.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Section", "Negative", 0)), -2);
    const QString path = QString::fromUtf8(app.GetProfilePath().GetString());
    // The registry key becomes the directory and the name given to the CTestApp constructor
    // becomes the file name.
    EXPECT_TRUE(path.endsWith("/Merovix/QuorvelFrameworkTest.ini")) << path.toStdString();
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(AfxApp, DestroyingTheMainWindowEndsTheMessageLoop)
{
    RegisterPlain();
    CTestApp app;
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, "AfxTestPlain", "main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    app.m_pMainWnd = &main;
    // The timer can only fire once RunMessageLoop is running, so the window dies inside the loop.
    // If that didn't end the loop, the test would never return.
    QTimer::singleShot(10, [&main]() { main.DestroyWindow(); });
    RunMessageLoop();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(main.m_hWnd, nullptr);
}

}  // namespace
