// Popup menus on the offscreen platform: the items and their flags, the
// QMenu that TrackPopupMenu shows at the point, the choice posted to the
// owner as WM_COMMAND (or returned), dismissal, the right button, the
// owner's timers during the menu, and the framework's CMenu.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Afx.h"
#include "platform/afx/AfxMenu.h"
#include "platform/controls/Menu.h"
#include "platform/internal/WindowObject.h"
#include "DialogTestSupport.h"

namespace {

using dialogtest::Pump;

struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// The window procedure is a plain function with no test object to write to, so the log is a
// global. SetUp empties it, and tests that run several menus or count timers empty it again.
std::vector<Seen> g_seen;

// Only the two message kinds the tests ask about are logged. Both still go on to the default
// procedure, so recording changes nothing for the owner.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND || msg == WM_TIMER) g_seen.push_back({msg, wParam, lParam});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Gives the logged commands in order of arrival, leaving timer ticks out. The whole wParam is
// kept, so comparing it with MAKEWPARAM(id, 0) also checks that the high word is zero.
std::vector<WPARAM> Commands()
{
    std::vector<WPARAM> out;
    for (const Seen& s : g_seen)
        if (s.msg == WM_COMMAND) out.push_back(s.wParam);
    return out;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = "MenuOwner";
        // The result goes unchecked: the class is never unregistered here, so a later test in the
        // same process finds it already there. The assertion on the window below is what counts.
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "MenuOwner", "owner", WS_POPUP | WS_VISIBLE, 40, 30, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        Pump();
        // Emptied after the pump, so that nothing delivered while the window was being created
        // counts as a result of the menu.
        g_seen.clear();
        menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 101, "E&xit");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING | MF_CHECKED, 102, "T&opmost");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 103, "Fish && chips");
        AppendMenuA(menu, MF_STRING, 104, "About...");
    }
    void TearDown() override
    {
        // A test may have destroyed the menu itself, as ItemsKeepOrderTextsAndFlags does.
        if (IsMenu(menu)) DestroyMenu(menu);
        DestroyWindow(owner);
        Pump();
    }

    // Runs the menu; `act` gets the shown QMenu from inside its loop.
    BOOL Track(UINT flags, std::function<void(QMenu*)> act, int x = 120, int y = 90)
    {
        // Queued before the blocking call below, so it fires inside the menu's own loop. `act` has
        // to get the menu closed, by a choice or otherwise, because Track does not do it and would
        // not return.
        QTimer::singleShot(50, [act]() {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            EXPECT_NE(popup, nullptr);
            if (popup) act(popup);
        });
        // The pointer rests where the menu opens, as after the right click
        // that opens it: since Qt 6.8 a menu closes on a press that has not
        // moved from there.
        if (QWidget* w = platform::WidgetOf(owner)) QTest::mouseMove(w->windowHandle(), w->mapFromGlobal(QPoint(x, y)));
        return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
    }

    HWND owner = nullptr;
    HMENU menu = nullptr;
};

TEST_F(MenuTest, ItemsKeepOrderTextsAndFlags)
{
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    // The separator was appended with id 0 but reads back as -1, so the tests address it by
    // position.
    const UINT ids[] = {101, static_cast<UINT>(-1), 102, 103, 104};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetMenuItemID(menu, i), ids[i]) << i;
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, 103, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    char text[32];
    // The returned length counts the ampersand but not the terminating null: "E&xit" gives 5.
    EXPECT_EQ(GetMenuStringA(menu, 0, text, sizeof(text), MF_BYPOSITION), 5);
    EXPECT_STREQ(text, "E&xit");
    // The return value is the state before the change, hence MF_CHECKED here and 0 from the query
    // that follows.
    EXPECT_EQ(CheckMenuItem(menu, 102, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), 0u);
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, 0, "Sub"));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_FALSE(AppendMenuA(menu, MF_STRING, 1, "x"));
    // A destroyed menu answers -1, which keeps it distinct from an empty one with 0 items.
    EXPECT_EQ(GetMenuItemCount(menu), -1);
}

TEST_F(MenuTest, ShowsTheItemsAtThePointAndPostsTheChoice)
{
    // Values are copied out while the menu is open, so nothing is read from the QMenu once Track
    // has returned.
    struct Shown {
        QPoint topLeft;
        std::vector<std::string> texts;
        std::vector<bool> separators, checked, enabled;
    } shown;
    const BOOL result = Track(0, [&](QMenu* popup) {
        shown.topLeft = popup->geometry().topLeft();
        for (QAction* a : popup->actions()) {
            shown.texts.push_back(a->text().toStdString());
            shown.separators.push_back(a->isSeparator());
            shown.checked.push_back(a->isChecked());
            shown.enabled.push_back(a->isEnabled());
        }
        // The mnemonic chooses, as on Windows.
        QTest::keyClick(popup, Qt::Key_O);
    });
    // Without TPM_RETURNCMD the result only says that the menu ran; the chosen id comes through
    // WM_COMMAND.
    EXPECT_TRUE(result);
    EXPECT_EQ(shown.topLeft, QPoint(120, 90));
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"E&xit", "", "T&opmost", "Fish && chips", "About..."}));
    EXPECT_EQ(shown.separators, (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(shown.checked, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(shown.enabled, (std::vector<bool>{true, true, true, false, true}));
    EXPECT_TRUE(Commands().empty()) << "the choice arrives afterwards, through the queue";
    Pump(20);
    // The O key matches the mnemonic in "T&opmost", whose id is 102.
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(102, 0)}));
}

TEST_F(MenuTest, ChoosingWithTheMouseAndDismissing)
{
    struct Case {
        const char* name;
        UINT flags;
        std::function<void(QMenu*)> act;
        BOOL result;
        std::vector<WPARAM> posted;
    };
    // Builds an action for Track that clicks the item at a position, separators included: 0 is
    // "E&xit", 3 the grayed item and 4 "About...".
    auto clickOn = [](int index, Qt::MouseButton button) {
        return [index, button](QMenu* popup) {
            const QPoint at = popup->actionGeometry(popup->actions().at(index)).center();
            QTest::mouseClick(popup, button, Qt::NoModifier, at);
            // A click that chooses nothing can leave the menu open, and Track would then never
            // return.
            if (popup->isVisible()) popup->close();
        };
    };
    // Dismissal also returns TRUE when flags are 0, so there only the posted commands tell a
    // choice from none. With TPM_RETURNCMD the result is the id itself, or 0 when dismissed, and
    // nothing is posted.
    const Case cases[] = {
        {"left click", 0, clickOn(4, Qt::LeftButton), TRUE, {MAKEWPARAM(104, 0)}},
        {"right click without TPM_RIGHTBUTTON", 0, clickOn(4, Qt::RightButton), TRUE, {}},
        {"right click with it", TPM_RIGHTBUTTON, clickOn(4, Qt::RightButton), TRUE, {MAKEWPARAM(104, 0)}},
        {"a grayed item", 0, clickOn(3, Qt::LeftButton), TRUE, {}},
        {"Esc", 0, [](QMenu* popup) { QTest::keyClick(popup, Qt::Key_Escape); }, TRUE, {}},
        {"TPM_RETURNCMD", TPM_RETURNCMD, clickOn(0, Qt::LeftButton), 101, {}},
        {"TPM_RETURNCMD dismissed", TPM_RETURNCMD, [](QMenu* popup) { QTest::keyClick(popup, Qt::Key_Escape); }, 0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one owner and one menu, so commands from the previous case must go
        // first.
        g_seen.clear();
        EXPECT_EQ(Track(c.flags, c.act), c.result);
        Pump(20);
        EXPECT_EQ(Commands(), c.posted);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(MenuTest, AnyPressOutsideTheMenuClosesIt)
{
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        for (const UINT flags : {0u, static_cast<UINT>(TPM_RIGHTBUTTON)}) {
            SCOPED_TRACE(testing::Message() << "button " << button << ", flags " << flags);
            g_seen.clear();
            bool stayedOpen = false;
            EXPECT_EQ(Track(flags,
                            [&stayedOpen, button](QMenu* popup) {
                                // The point is relative to the popup: with the menu at (120, 90)
                                // the press lands at (100, 70) on the screen, outside the menu but
                                // still over the owner.
                                QTest::mousePress(popup, button, Qt::NoModifier, QPoint(-20, -20));
                                QTest::mouseRelease(popup, button, Qt::NoModifier, QPoint(-20, -20));
                                QCoreApplication::processEvents();
                                // Read before the fallback close, so that a menu that ignored the
                                // press fails the expectation below instead of hanging the test.
                                stayedOpen = popup->isVisible();
                                if (stayedOpen) popup->close();
                            }),
                      TRUE);
            EXPECT_FALSE(stayedOpen);
            Pump(20);
            EXPECT_EQ(Commands(), std::vector<WPARAM>{});
        }
    }
}

TEST_F(MenuTest, OwnersTimersRunWhileTheMenuIsOpen)
{
    SetTimer(owner, 7, 10, nullptr);
    int timersSeen = 0;
    Track(0, [&](QMenu* popup) {
        // The timer has been running since before the menu opened; clearing here leaves only ticks
        // that arrive while it is open.
        g_seen.clear();
        Pump(100);
        for (const Seen& s : g_seen) timersSeen += s.msg == WM_TIMER && s.wParam == 7;
        popup->close();
    });
    KillTimer(owner, 7);
    // Any tick is enough, since the exact number depends on how busy the machine is.
    EXPECT_GT(timersSeen, 0);
}

TEST_F(MenuTest, RefusesBadMenusAndOwners)
{
    // Each call has one bad argument, first the owner and then the menu. They bypass Track because
    // no menu should appear for an action to close.
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    HMENU gone = CreatePopupMenu();
    DestroyMenu(gone);
    EXPECT_FALSE(TrackPopupMenu(gone, 0, 0, 0, 0, owner, nullptr));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenuTest, FrameworkMenuOwnsItsHandle)
{
    // Declared outside the block so the handle's value can still be tested after the CMenu is
    // gone.
    HMENU held = nullptr;
    {
        CMenu popup;
        ASSERT_TRUE(popup.CreatePopupMenu());
        EXPECT_FALSE(popup.CreatePopupMenu()) << "it holds one already";
        popup.AppendMenu(MF_STRING, 5, "&Five");
        popup.AppendMenu(MF_SEPARATOR);
        EXPECT_EQ(popup.GetMenuItemCount(), 2u);
        EXPECT_EQ(popup.GetMenuItemID(0), 5u);
        CString text;
        EXPECT_EQ(popup.GetMenuString(5, text, MF_BYCOMMAND), 5);
        EXPECT_STREQ(text, "&Five");
        // Copies the handle only; the CMenu remains its owner and destroys it at the end of the
        // block.
        held = popup;
        EXPECT_TRUE(IsMenu(held));
    }
    EXPECT_FALSE(IsMenu(held));
}

}  // namespace
