// The board's popup menu and its commands on the offscreen platform, on a
// desktop of the test's own with a browser stand-in: the items in order with
// the check mark following the on-top state, the menu at the cursor of a
// real right press, where the press opens no menu, each item's effect, the
// maker's page by the language and the site setting, and the double click.
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/QuorvelApp.h"
#include "app/QuorvelDlg.h"
#include "platform/internal/WindowObject.h"
#include "res/resource.h"
#include "tests/platform/DialogTestSupport.h"
#include "tests/platform/shell/XdgTree.h"

namespace fs = std::filesystem;
using xdgtest::XdgTree;
using Words = std::vector<std::string>;

namespace {

// Filled by the timer callback in RightPress and read after the popup has closed. With no popup
// active, shown stays false and the other fields keep their defaults.
struct MenuSeen {
    bool shown = false;
    QPoint topLeft;
    std::vector<std::string> texts;  // "-" for a separator
    bool topmostChecked = false;
};

class BoardMenuTest : public ::testing::Test {
protected:
    // The browser entry, the locale and the working directory are set before InitInstance, because
    // the board takes its start directory, where scores.dat is looked for, from the current one.
    void SetUp() override
    {
        browser = tree.Browser();
        tree.Entry("web.desktop", browser.string() + " %u");
        tree.DefaultBrowser("web.desktop");
        tree.Set("LANG", "en_US.UTF-8");
        // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the machine
        // would override the language a test sets.
        tree.Unset("LC_ALL");
        tree.Unset("LC_MESSAGES");
        previous = fs::current_path();
        fs::current_path(tree.root);
        app.m_pszAppName = "Quorvel";
        // A fatal failure here skips the test body but not TearDown, which therefore checks
        // board() for null before using it.
        ASSERT_TRUE(app.InitInstance());
        dialogtest::Pump();
        ASSERT_NE(board(), nullptr);
    }
    void TearDown() override
    {
        // A null value deletes the entry, so a site written by one test does not reach the next.
        AfxGetApp()->WriteProfileString("CQuorvelDlg", "WebSite", nullptr);
        if (board() && IsWindow(board()->m_hWnd)) board()->DestroyWindow();
        app.ExitInstance();
        MSG quit;
        PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE);
        // The working directory leaves the tree before the tree member is destroyed.
        fs::current_path(previous);
        dialogtest::Pump();
    }
    CQuorvelDlg* board() { return app.GetBoard(); }
    QWindow* window() { return platform::WidgetOf(board()->m_hWnd)->windowHandle(); }
    // Probes every third point of a 500 by 500 square, 167 per axis, and returns the middle hit in
    // row order: of 101 hits, the one at index 50. The result is itself a hit, which the geometric
    // centre of a curved region need not be.
    CPoint PointOn(int what)
    {
        std::vector<CPoint> points;
        for (int y = 0; y < 500; y += 3)
            for (int x = 0; x < 500; x += 3)
                if (board()->HitTest(CPoint(x, y)) == what) points.emplace_back(x, y);
        // A value-returning function cannot use ASSERT, so an empty result is recorded as a
        // failure and the caller goes on with (0, 0).
        EXPECT_FALSE(points.empty()) << what;
        return points.empty() ? CPoint(0, 0) : points[points.size() / 2];
    }
    // A real right press at the point; `act` gets the menu, if one shows.
    MenuSeen RightPress(CPoint at, std::function<void(QMenu*)> act)
    {
        auto seen = std::make_shared<MenuSeen>();
        // Started before the press, since the input calls may not return while a menu is open; the
        // callback then runs inside the menu's own loop. It has to see the popup closed through
        // act.
        QTimer::singleShot(60, [seen, act]() {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup) return;
            seen->shown = true;
            seen->topLeft = popup->geometry().topLeft();
            for (QAction* a : popup->actions()) {
                seen->texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
                // The text is compared with its mnemonic ampersand. Without such an item
                // topmostChecked stays false.
                if (a->text() == "T&opmost") seen->topmostChecked = a->isChecked();
            }
            act(popup);
        });
        QTest::mousePress(window(), Qt::RightButton, Qt::NoModifier, QPoint(at.x, at.y));
        QTest::mouseRelease(window(), Qt::RightButton, Qt::NoModifier, QPoint(at.x, at.y));
        // Pumping for 100 ms outlasts the 60 ms timer, so when no menu opens the callback still
        // runs before the result is copied.
        dialogtest::Pump(100);
        return *seen;
    }
    // The callback holds its own copy of the text, which must match the item exactly, ampersand
    // and dots included. It clicks the centre of the first match.
    static std::function<void(QMenu*)> Choose(const std::string& text)
    {
        return [text](QMenu* popup) {
            for (QAction* a : popup->actions()) {
                if (a->text().toStdString() != text) continue;
                QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(a).center());
                return;
            }
            ADD_FAILURE() << "no item " << text;
            // An unmatched popup is closed here, as it would otherwise stay open and hold up the
            // press.
            popup->close();
        };
    }
    static void Dismiss(QMenu* popup) { QTest::keyClick(popup, Qt::Key_Escape); }

    XdgTree tree;
    fs::path browser;
    fs::path previous;
    CQuorvelApp app;
};

TEST_F(BoardMenuTest, ARightPressShowsTheItemsAtTheCursorWithTheOnTopCheck)
{
    const CPoint pad = PointOn(0);
    MenuSeen seen = RightPress(pad, Dismiss);
    ASSERT_TRUE(seen.shown);
    // ClientToScreen changes the point in place, so it works on a copy and pad stays in client
    // coordinates for the later presses.
    CPoint screen = pad;
    board()->ClientToScreen(&screen);
    EXPECT_EQ(seen.topLeft, QPoint(screen.x, screen.y));
    EXPECT_EQ(seen.texts, (Words{"E&xit", "-", "T&opmost", "&View height scores", "-",
                                 "&Send the game to a friend...", "Quorvel on the Web", "About Quorvel..."}));
    EXPECT_TRUE(board()->IsTopMost());
    EXPECT_TRUE(seen.topmostChecked);

    // Choosing it takes the board off the top, and the mark goes with it.
    RightPress(PointOn(CQuorvelDlg::HIT_BUTTON + CQuorvelDlg::BUTTON_START), Choose("T&opmost"));
    // The board's own flag, the extended window style and the Qt window flag have to change
    // together.
    EXPECT_FALSE(board()->IsTopMost());
    EXPECT_FALSE(board()->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_FALSE(window()->flags() & Qt::WindowStaysOnTopHint);
    // The mark is read before the click lands, so this one press shows the unchecked state left by
    // the first choice and then puts the board back on top.
    seen = RightPress(pad, Choose("T&opmost"));
    EXPECT_FALSE(seen.topmostChecked);
    EXPECT_TRUE(board()->IsTopMost());
    EXPECT_TRUE(board()->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(window()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(RightPress(pad, Dismiss).topmostChecked);
}

TEST_F(BoardMenuTest, NoMenuOverTheDragRegionOrTheSlider)
{
    // A point of the gold rays, which drag the board.
    const CPoint drag(250, 60);
    CPoint screen = drag;
    board()->ClientToScreen(&screen);
    // Confirms first that the point drags the board; otherwise a missing menu would prove nothing
    // about the drag region. WM_NCHITTEST takes screen coordinates.
    ASSERT_EQ(board()->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), HTCAPTION);
    EXPECT_FALSE(RightPress(drag, Dismiss).shown);

    CRect slider;
    board()->GetSlider().GetWindowRect(slider);
    // GetWindowRect gives screen coordinates, while RightPress expects them relative to the board.
    board()->ScreenToClient(slider);
    EXPECT_FALSE(RightPress(slider.CenterPoint(), Dismiss).shown);
}

TEST_F(BoardMenuTest, EachItemDoesItsCommand)
{
    const CPoint pad = PointOn(2);
    struct Opened {
        std::string caption;
        // Starts as true so that the check for a disabled board fails if no dialog ever appears.
        bool boardEnabled = true;
    };
    // The dialog is looked at and closed with the command its keys give
    // (which the dialogs' own tests press).
    auto watchDialog = [](Opened* opened, int answer) {
        dialogtest::WhenDialogShows([opened, answer](HWND hwnd) {
            char text[64] = "";
            GetWindowTextA(hwnd, text, sizeof(text));
            opened->caption = text;
            opened->boardEnabled = IsWindowEnabled(GetWindow(hwnd, GW_OWNER)) != FALSE;
            // Posted rather than sent, so the callback returns before the dialog handles its
            // closing command.
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        });
    };

    // About: the about box, modal over the board.
    Opened about;
    watchDialog(&about, IDCANCEL);
    RightPress(pad, Choose("About Quorvel..."));
    EXPECT_EQ(about.caption, "About Quorvel...");
    EXPECT_FALSE(about.boardEnabled);

    // The high scores of the slider's level.
    XdgTree::Write(tree.root / "scores.dat", std::string(1280, '\0'));
    // The 1280 zero bytes make an empty table: 64 bytes a record, five places for each of four
    // levels. Without the file a "was not found" message would come up before the table.
    Opened scores;
    watchDialog(&scores, IDOK);
    RightPress(pad, Choose("&View height scores"));
    EXPECT_EQ(scores.caption, "Best results in - Beginner - mode");

    // The maker's page.
    RightPress(pad, Choose("Quorvel on the Web"));
    EXPECT_EQ(XdgTree::ArgsOf(browser), Words{"http://www.merovix.com/en/serapplets.html"});

    // Sending to a friend, on a machine without a mail program: the mail
    // system's message, then the download page.
    XdgTree::Forget(browser);
    // A path with no program behind it makes the outcome independent of any mail program installed
    // on the machine.
    AfxGetApp()->WriteProfileString("Mail", "Program", (tree.root / "bin" / "no-sendmail").c_str());
    auto noMail = dialogtest::AnswerNextMessageBox(IDOK);
    RightPress(pad, Choose("&Send the game to a friend..."));
    EXPECT_EQ(noMail->text, "Unable to load mail system support.");
    EXPECT_EQ(XdgTree::ArgsOf(browser), Words{"http://www.merovix.com/en/merovixdownload.html"});
    EXPECT_TRUE(IsWindowEnabled(board()->m_hWnd));

    // Exit asks; No keeps the board.
    auto question = dialogtest::AnswerNextMessageBox(IDNO);
    RightPress(pad, Choose("E&xit"));
    EXPECT_TRUE(question->shown);
    EXPECT_EQ(question->text, "Do you want to quit Quorvel 1.0.0.1");
    EXPECT_TRUE(IsWindow(board()->m_hWnd));
}

// The board's procedure, seen from outside: whether the level slider was
// left to be painted again when a command has returned.
WNDPROC g_boardProc = nullptr;
HWND g_slider = nullptr;
std::vector<int> g_sliderDue;  // the commands after which it was
LRESULT WatchingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallWindowProcA(g_boardProc, hwnd, msg, wParam, lParam);
    if (msg == WM_COMMAND && GetUpdateRect(g_slider, nullptr, FALSE)) g_sliderDue.push_back(LOWORD(wParam));
    return result;
}

// Once a dialog over the board has closed, its command leaves the level
// slider to be painted again.
TEST_F(BoardMenuTest, TheAboutBoxAndTheScoresLeaveTheSliderToBePaintedAgain)
{
    XdgTree::Write(tree.root / "scores.dat", std::string(1280, '\0'));
    g_slider = board()->GetSlider().m_hWnd;
    g_sliderDue.clear();
    dialogtest::Pump(50);
    ASSERT_FALSE(GetUpdateRect(g_slider, nullptr, FALSE)) << "painted before";
    g_boardProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(board()->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchingProc)));
    for (const char* item : {"About Quorvel...", "&View height scores"}) {
        dialogtest::WhenDialogShows(
            [](HWND hwnd) { PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
        RightPress(PointOn(2), Choose(item));
    }
    SetWindowLongPtrA(board()->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_boardProc));
    EXPECT_EQ(g_sliderDue, (std::vector<int>{ID_MENU_ABOUT, ID_MENU_SCORES}));
    dialogtest::Pump(50);
    EXPECT_FALSE(GetUpdateRect(g_slider, nullptr, FALSE)) << "painted since";
}

TEST_F(BoardMenuTest, TheMakersPageByLanguageAndSiteSetting)
{
    struct Case {
        const char* lang;
        const char* site;  // null: the default
        const char* page;
    };
    // The Austrian row shows that the country part does not matter, and French and C fall back to
    // the English page. The row with a site comes last, because the setting stays in force once
    // written.
    const Case cases[] = {
        {"de_DE.UTF-8", nullptr, "http://www.merovix.com/de/serapplets.html"},
        {"de_AT.UTF-8", nullptr, "http://www.merovix.com/de/serapplets.html"},
        {"fr_FR.UTF-8", nullptr, "http://www.merovix.com/en/serapplets.html"},
        {"C", nullptr, "http://www.merovix.com/en/serapplets.html"},
        {"de_CH.UTF-8", "https://mirror.example.org/", "https://mirror.example.org/de/serapplets.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        tree.Set("LANG", c.lang);
        if (c.site) AfxGetApp()->WriteProfileString("CQuorvelDlg", "WebSite", c.site);
        // Clears the recorded call, so the page compared below comes from this case and not the
        // one before.
        XdgTree::Forget(browser);
        board()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MENU_WEB, 0), 0);
        EXPECT_EQ(XdgTree::ArgsOf(browser), Words{c.page});
        EXPECT_STREQ(board()->GetLink().GetUrl(), c.page);
        EXPECT_TRUE(board()->GetLink().IsVisited());
    }
}

TEST_F(BoardMenuTest, ADoubleClickOpensTheMakersPage)
{
    const CPoint button = PointOn(CQuorvelDlg::HIT_BUTTON + CQuorvelDlg::BUTTON_REPEAT);
    // Qt delivers a full click before the double click, so the button is also pressed and released
    // once.
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(button.x, button.y));
    dialogtest::Pump();
    EXPECT_EQ(XdgTree::ArgsOf(browser), Words{"http://www.merovix.com/en/serapplets.html"});
}

TEST_F(BoardMenuTest, AMissingBrowserIsReported)
{
    // Replaces the entry from SetUp: the default browser is still registered, but its command
    // names a program that does not exist.
    tree.Entry("web.desktop", (tree.root / "bin" / "gone").string() + " %u");
    auto box = dialogtest::AnswerNextMessageBox(IDOK);
    board()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MENU_WEB, 0), 0);
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->text, "Can't open link:\n\nThe specified file was not found.");
    // A link counts as visited after a successful opening, as in the language test, but not after
    // a failed one.
    EXPECT_FALSE(board()->GetLink().IsVisited());
}

}  // namespace
