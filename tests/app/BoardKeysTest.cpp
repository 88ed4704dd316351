// The board by keyboard on the offscreen platform, through Qt's key events
// as the player's keys arrive: the table of keys, each pad key counted by
// the round controller as that pad's click, the skin-button keys acting at
// their release, a held key acting once, the level on the arrows, the menu
// on the Menu key and Shift+F10, the keys the board keeps (Esc, Enter), and
// a whole Beginner game won, the name typed and the table closed by keys
// alone.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/BoardKeys.h"
#include "app/QuorvelApp.h"
#include "app/QuorvelDlg.h"
#include "core/TickCount.h"
#include "platform/Testing.h"
#include "platform/internal/WindowObject.h"
#include "res/resource.h"
#include "tests/platform/DialogTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sounds go to a device that does not pace, so that flashes take no time.
class QuietSound : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quorvel-keys-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        std::ofstream(dir / "asound.conf")
            << "pcm.!default { type plug; slave.pcm { type file; slave.pcm { type null }; file \""
            << (dir / "sound.raw").string() << "\"; format \"raw\"; truncate true } }\n";
        setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};
const auto* const g_sound = ::testing::AddGlobalTestEnvironment(new QuietSound);

TEST(BoardKeyTable, EachKeyAndWhatItStandsFor)
{
    const struct {
        const char* name;
        UINT vk;
        bool extended, shift, ctrlOrAlt;
        BoardKey key;
    } cases[] = {
        {"1", '1', false, false, false, BoardKey::Pad0},
        {"2", '2', false, false, false, BoardKey::Pad1},
        {"3", '3', false, false, false, BoardKey::Pad2},
        {"4", '4', false, false, false, BoardKey::Pad3},
        {"5", '5', false, false, false, BoardKey::None},
        {"number pad 7, top-left", VK_NUMPAD7, false, false, false, BoardKey::Pad0},
        {"number pad 9, top-right", VK_NUMPAD9, false, false, false, BoardKey::Pad1},
        {"number pad 1, bottom-left", VK_NUMPAD1, false, false, false, BoardKey::Pad2},
        {"number pad 3, bottom-right", VK_NUMPAD3, false, false, false, BoardKey::Pad3},
        {"number pad 5", VK_NUMPAD5, false, false, false, BoardKey::None},
        {"number pad 7 without Num Lock", VK_HOME, false, false, false, BoardKey::Pad0},
        {"number pad 9 without Num Lock", VK_PRIOR, false, false, false, BoardKey::Pad1},
        {"number pad 1 without Num Lock", VK_END, false, false, false, BoardKey::Pad2},
        {"number pad 3 without Num Lock", VK_NEXT, false, false, false, BoardKey::Pad3},
        {"Home of its own block", VK_HOME, true, false, false, BoardKey::None},
        {"Page Down of its own block", VK_NEXT, true, false, false, BoardKey::None},
        {"Space", VK_SPACE, false, false, false, BoardKey::Start},
        {"R", 'R', false, false, false, BoardKey::Repeat},
        {"H", 'H', false, false, false, BoardKey::Scores},
        {"Shift+H", 'H', false, true, false, BoardKey::Scores},
        {"Right", VK_RIGHT, true, false, false, BoardKey::LevelUp},
        {"Up", VK_UP, true, false, false, BoardKey::LevelUp},
        {"Left", VK_LEFT, true, false, false, BoardKey::LevelDown},
        {"Down", VK_DOWN, true, false, false, BoardKey::LevelDown},
        {"number pad 8 without Num Lock", VK_UP, false, false, false, BoardKey::LevelUp},
        {"the Menu key", VK_APPS, true, false, false, BoardKey::Menu},
        {"Shift+F10", VK_F10, false, true, false, BoardKey::Menu},
        {"F10 alone", VK_F10, false, false, false, BoardKey::None},
        {"Ctrl or Alt with a pad key", '1', false, false, true, BoardKey::None},
        {"Ctrl or Alt with Space", VK_SPACE, false, false, true, BoardKey::None},
        {"Esc stays the board's own", VK_ESCAPE, false, false, false, BoardKey::None},
        {"Enter too", VK_RETURN, false, false, false, BoardKey::None},
        {"Tab", VK_TAB, false, false, false, BoardKey::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoardKeyFor(c.vk, c.extended, c.shift, c.ctrlOrAlt), c.key);
    }
    EXPECT_EQ(PadOfKey(BoardKey::Pad2), 2);
    EXPECT_EQ(PadOfKey(BoardKey::Start), -1);
    EXPECT_EQ(ButtonOfKey(BoardKey::Start), int{CQuorvelDlg::BUTTON_START});
    EXPECT_EQ(ButtonOfKey(BoardKey::Repeat), int{CQuorvelDlg::BUTTON_REPEAT});
    EXPECT_EQ(ButtonOfKey(BoardKey::Scores), int{CQuorvelDlg::BUTTON_SCORE});
    EXPECT_EQ(ButtonOfKey(BoardKey::Pad0), -1);
}

uint32_t g_fakeTicks = 1000;

// A key as a keyboard sends it to the window with the focus.
struct Stroke {
    Stroke(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, QString t = QString())
        : key(k), modifiers(m), text(std::move(t))
    {
    }
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// The widget with the focus; a dialog that has just shown gets Qt's
// keyboard focus a moment later, as a person looks at it before typing.
QWidget* FocusWidget()
{
    QWidget* focus = platform::WidgetOf(GetFocus());
    for (int i = 0; i < 100 && (!focus || QApplication::focusWidget() != focus); ++i) {
        dialogtest::Pump(10);
        focus = platform::WidgetOf(GetFocus());
    }
    return focus ? focus : QApplication::focusWidget();
}

void SendKey(QEvent::Type type, const Stroke& s, bool autoRepeat = false)
{
    QWidget* target = FocusWidget();
    ASSERT_NE(target, nullptr);
    // Shift and Ctrl are held on the keyboard too, where GetKeyState reads them.
    QWindow* window = target->window()->windowHandle();
    const bool shift = (s.modifiers & Qt::ShiftModifier) != 0;
    const bool ctrl = (s.modifiers & Qt::ControlModifier) != 0;
    if (type == QEvent::KeyPress && !autoRepeat) {
        if (shift) QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
        if (ctrl) QTest::keyPress(window, Qt::Key_Control, s.modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
    }
    QKeyEvent event(type, s.key, s.modifiers, s.text, autoRepeat);
    QApplication::sendEvent(FocusWidget(), &event);
    if (type == QEvent::KeyRelease && !autoRepeat) {
        if (ctrl) QTest::keyRelease(window, Qt::Key_Control, s.modifiers & Qt::ShiftModifier);
        if (shift) QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
    }
}

void Down(const Stroke& s) { SendKey(QEvent::KeyPress, s); }
void Up(const Stroke& s) { SendKey(QEvent::KeyRelease, s); }
void Tap(const Stroke& s)
{
    Down(s);
    Up(s);
}

Stroke Digit(int n, bool keypad = false)
{
    return Stroke{static_cast<Qt::Key>(Qt::Key_0 + n), keypad ? Qt::KeypadModifier : Qt::NoModifier,
                  QString::number(n)};
}

// The board as the game makes it, telling which pads the round controller
// flashed.
class SpyBoard : public CQuorvelDlg {
public:
    void FlashPad(int pad) override
    {
        flashed.push_back(pad);
        CQuorvelDlg::FlashPad(pad);
    }
    void StartTimer(int id, int milliseconds) override
    {
        timers.emplace_back(id, milliseconds);
        CQuorvelDlg::StartTimer(id, milliseconds);
    }
    std::vector<int> flashed;
    std::vector<std::pair<int, int>> timers;  // id, milliseconds
};

class BoardKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quorvel-cwd-XXXXXX").string();
        cwd = mkdtemp(pattern.data());
        previous = fs::current_path();
        fs::current_path(cwd);
        app.m_pszAppName = "Quorvel";
        fs::remove(SettingsFile());
        SetTickSourceForTesting([] { return g_fakeTicks; });
        // A table exists, so the score key shows it without a box first.
        std::ofstream(cwd / "scores.dat", std::ios::binary) << std::string(1280, '\0');
        app.SetRegistryKey("Merovix");
        dlg = new SpyBoard;
        ASSERT_EQ(dlg->CreateBoard(), RESULT_OK);
        app.m_pMainWnd = dlg;
        dialogtest::Pump();
    }
    void TearDown() override
    {
        if (IsWindow(dlg->m_hWnd)) dlg->DestroyWindow();
        app.m_pMainWnd = nullptr;
        delete dlg;
        MSG quit;
        PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE);
        platform::testing::RestoreResources();
        SetTickSourceForTesting(nullptr);
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(cwd, ignored);
        dialogtest::Pump();
    }
    std::string SettingsFile() const
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "Merovix", "Quorvel").fileName().toStdString();
    }
    CQuorvelApp app;
    SpyBoard* dlg = nullptr;
    fs::path cwd;
    fs::path previous;
};

// A pad key is the pad's click: the round controller counts it as that pad.
TEST_F(BoardKeysTest, EachPadKeyCountsAsItsPad)
{
    const struct {
        const char* name;
        Stroke stroke;
        int pad;
    } cases[] = {
        {"1", Digit(1), 0},
        {"2", Digit(2), 1},
        {"3", Digit(3), 2},
        {"4", Digit(4), 3},
        {"number pad 7", Digit(7, true), 0},
        {"number pad 9", Digit(9, true), 1},
        {"number pad 1", Digit(1, true), 2},
        {"number pad 3", Digit(3, true), 3},
        {"number pad 7 without Num Lock", {Qt::Key_Home, Qt::KeypadModifier}, 0},
        {"number pad 9 without Num Lock", {Qt::Key_PageUp, Qt::KeypadModifier}, 1},
        {"number pad 1 without Num Lock", {Qt::Key_End, Qt::KeypadModifier}, 2},
        {"number pad 3 without Num Lock", {Qt::Key_PageDown, Qt::KeypadModifier}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Before any game a pad only flashes, as under the mouse.
        dlg->flashed.clear();
        Tap(c.stroke);
        EXPECT_EQ(dlg->flashed, std::vector<int>{c.pad});
        // In a game it is the answer the controller checks.
        dlg->GetRound().NewGame();
        const int due = dlg->GetRound().GetSequence()->GetPad(0);
        Tap(c.stroke);
        EXPECT_EQ(dlg->GetRound().IsFreePlay(), c.pad != due);
        EXPECT_EQ(dlg->GetRound().GetRoundLength(), c.pad == due ? 2 : 1);
        // A wrong answer ends the game, back to free play.
        if (!dlg->GetRound().IsFreePlay()) dlg->GetRound().PadPressed((due + 1) % 4);
    }
}

TEST_F(BoardKeysTest, KeysThatAreNoPadsCountNothing)
{
    const struct {
        const char* name;
        Stroke stroke;
    } cases[] = {
        {"5", Digit(5)},
        {"number pad 5", Digit(5, true)},
        {"Home of its own block", {Qt::Key_Home}},
        {"Alt+1", {Qt::Key_1, Qt::AltModifier, QStringLiteral("1")}},
        {"Ctrl+1", {Qt::Key_1, Qt::ControlModifier, QString()}},
        {"Enter", {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")}},
        {"Tab", {Qt::Key_Tab}},
        {"F10 alone", {Qt::Key_F10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->flashed.clear();
        Tap(c.stroke);
        dialogtest::Pump();
        EXPECT_TRUE(dlg->flashed.empty());
        EXPECT_EQ(dlg->GetRound().GetSequence(), nullptr);
        EXPECT_EQ(dlg->GetLevel(), 0);
        EXPECT_FALSE(QApplication::activePopupWidget());
    }
}

// A skin button shows pressed while its key is down and acts at the release,
// as it does under the mouse; a held key acts once.
TEST_F(BoardKeysTest, SpaceAndRPressTheirButtonsAndActAtTheRelease)
{
    const Stroke space{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};
    CSkinButton& start = dlg->GetButton(CQuorvelDlg::BUTTON_START);
    Down(space);
    EXPECT_TRUE(start.m_bPressed);
    EXPECT_EQ(dlg->GetRound().GetSequence(), nullptr);
    SendKey(QEvent::KeyPress, space, true);
    SendKey(QEvent::KeyRelease, space, true);  // X's releases between repeats
    SendKey(QEvent::KeyPress, space, true);
    EXPECT_TRUE(start.m_bPressed);
    EXPECT_EQ(dlg->GetRound().GetSequence(), nullptr);
    Up(space);
    EXPECT_FALSE(start.m_bPressed);
    ASSERT_NE(dlg->GetRound().GetSequence(), nullptr);
    EXPECT_FALSE(dlg->GetRound().IsFreePlay());
    const CPadSequence* first = dlg->GetRound().GetSequence();

    // A held pad key counts once: its repeats would be wrong answers.
    const int pad = first->GetPad(0);
    dlg->flashed.clear();
    Down(Digit(pad + 1));
    SendKey(QEvent::KeyPress, Digit(pad + 1), true);
    SendKey(QEvent::KeyPress, Digit(pad + 1), true);
    Up(Digit(pad + 1));
    EXPECT_EQ(dlg->flashed, std::vector<int>{pad});
    EXPECT_FALSE(dlg->GetRound().IsFreePlay());
    EXPECT_EQ(dlg->GetRound().GetRoundLength(), 2);

    // R repeats the round: the replay shows its pads again.
    const Stroke r{Qt::Key_R, Qt::NoModifier, QStringLiteral("r")};
    CSkinButton& repeat = dlg->GetButton(CQuorvelDlg::BUTTON_REPEAT);
    dialogtest::Pump(800);  // the playback of round 2
    dlg->flashed.clear();
    Down(r);
    EXPECT_TRUE(repeat.m_bPressed);
    dialogtest::Pump(800);
    EXPECT_TRUE(dlg->flashed.empty());
    Up(r);
    EXPECT_FALSE(repeat.m_bPressed);
    dialogtest::Pump(1200);
    EXPECT_EQ(dlg->flashed, (std::vector<int>{first->GetPad(0), first->GetPad(1)}));
    EXPECT_EQ(dlg->GetRound().GetSequence(), first);  // no new game

    // The focus is where the board keeps it, and the hidden button there
    // was never pressed by Space.
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_FOCUS_BUTTON);
}

TEST_F(BoardKeysTest, TheArrowsMoveTheLevelAndTheNextGameTakesIt)
{
    const struct {
        Qt::Key key;
        int level;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Up, 2},    {Qt::Key_Right, 3}, {Qt::Key_Up, 3},
                 {Qt::Key_Left, 2},  {Qt::Key_Down, 1}, {Qt::Key_Down, 0},  {Qt::Key_Left, 0}};
    for (const auto& s : steps) {
        Tap({s.key});
        EXPECT_EQ(dlg->GetLevel(), s.level) << s.key;
    }
    // Held, it moves one step only.
    Down({Qt::Key_Right});
    SendKey(QEvent::KeyPress, {Qt::Key_Right}, true);
    Up({Qt::Key_Right});
    EXPECT_EQ(dlg->GetLevel(), 1);
    // The next game is an Advanced one: 17 pads, and its timers count in
    // steps of 200 ms (the first, after the first pad, ten of them).
    dlg->timers.clear();
    Tap({Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")});
    ASSERT_NE(dlg->GetRound().GetSequence(), nullptr);
    EXPECT_EQ(dlg->GetRound().GetSequence()->GetCount(), 17);
    ASSERT_FALSE(dlg->timers.empty());
    for (const auto& [id, ms] : dlg->timers) EXPECT_EQ(ms, id == TIMER_TIMEOUT ? 2000 : 200) << id;
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_FOCUS_BUTTON);
}

TEST_F(BoardKeysTest, HShowsTheTableOfTheSlidersLevel)
{
    Tap({Qt::Key_Right});
    std::string title;
    bool pressedMeanwhile = false;
    dialogtest::WhenCaptionShows("Best results", [&](HWND table) {
        char text[128] = {};
        GetWindowTextA(table, text, sizeof(text));
        title = text;
        pressedMeanwhile = dlg->GetButton(CQuorvelDlg::BUTTON_SCORE).m_bPressed;
        Tap({Qt::Key_Escape});
    });
    const Stroke h{Qt::Key_H, Qt::NoModifier, QStringLiteral("h")};
    Down(h);
    EXPECT_TRUE(dlg->GetButton(CQuorvelDlg::BUTTON_SCORE).m_bPressed);
    Up(h);
    EXPECT_EQ(title, "Best results in - Advanced - mode");
    EXPECT_FALSE(pressedMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(dlg->m_hWnd));
}

TEST_F(BoardKeysTest, TheMenuKeyAndShiftF10OpenTheMenuAtTheCentre)
{
    const struct {
        const char* name;
        Stroke stroke;
    } cases[] = {
        {"the Menu key", {Qt::Key_Menu}},
        {"Shift+F10", {Qt::Key_F10, Qt::ShiftModifier}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint at;
        QStringList items;
        auto* timer = new QTimer(qApp);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&]() {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup) return;
            timer->stop();
            at = popup->geometry().topLeft();
            for (QAction* a : popup->actions())
                if (!a->isSeparator()) items << a->text();
            // Chosen by the keyboard: down to the Topmost item, Enter.
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        });
        timer->start();
        const bool topMost = dlg->IsTopMost();
        Down(c.stroke);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // it opens at the release
        Up(c.stroke);
        dialogtest::Pump(50);
        delete timer;
        EXPECT_EQ(items.size(), 6) << items.join(QStringLiteral(", ")).toStdString();
        CRect client;
        dlg->GetClientRect(&client);
        CPoint centre = client.CenterPoint();
        dlg->ClientToScreen(&centre);
        EXPECT_NEAR(at.x(), centre.x, 1);
        EXPECT_NEAR(at.y(), centre.y, 1);
        EXPECT_EQ(dlg->IsTopMost(), !topMost);
    }
}

TEST_F(BoardKeysTest, EscStillAsksAndEnterStillDoesNothing)
{
    auto none = dialogtest::AnswerNextMessageBox(IDYES, nullptr, 0, 300);
    Tap({Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
    dialogtest::Pump(400);
    EXPECT_FALSE(none->shown);
    auto no = dialogtest::AnswerNextMessageBox(IDNO);
    Tap({Qt::Key_Escape});
    dialogtest::Pump(50);
    EXPECT_TRUE(no->shown);
    EXPECT_EQ(no->caption, "Question");
    EXPECT_TRUE(IsWindow(dlg->m_hWnd));
}

// The whole flow a player without a mouse goes through.
TEST_F(BoardKeysTest, AWholeBeginnerGameIsWonTheNameTypedAndTheTableClosedByKeys)
{
    g_fakeTicks = 1000;
    Tap({Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")});
    const CPadSequence* sequence = dlg->GetRound().GetSequence();
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->GetCount(), 9);

    std::string title;
    bool nameSeen = false;
    dialogtest::WhenCaptionShows("Input", [&](HWND) {
        nameSeen = true;
        QTest::keyClicks(FocusWidget(), QStringLiteral("Kai"));
        dialogtest::WhenCaptionShows("Best results", [&](HWND table) {
            char text[128] = {};
            GetWindowTextA(table, text, sizeof(text));
            title = text;
            Tap({Qt::Key_Escape});
        });
        Tap({Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
    });
    // Keys 1 to 4 and the number pad's corners, in turn.
    const Stroke row[4] = {Digit(1), Digit(2), Digit(3), Digit(4)};
    const Stroke corners[4] = {Digit(7, true), Digit(9, true), Digit(1, true), Digit(3, true)};
    int presses = 0;
    for (int round = 1; round <= 9; ++round) {
        for (int i = 0; i < round; ++i) {
            if (round == 9 && i == 8) g_fakeTicks = 1000 + 41500;
            const int pad = sequence->GetPad(i);
            Tap(presses++ % 2 ? corners[pad] : row[pad]);
            if (round == 9 && i == 8) break;
            ASSERT_FALSE(dlg->GetRound().IsFreePlay()) << "round " << round << " press " << i;
        }
    }
    EXPECT_TRUE(nameSeen);
    EXPECT_EQ(title, "Best results in - Beginner - mode");
    std::ifstream file(cwd / "scores.dat", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1280u);
    EXPECT_EQ(std::string(bytes.data(), 4), std::string("Kai\0", 4));
    EXPECT_EQ(static_cast<unsigned char>(bytes[60]), 41u);
    EXPECT_TRUE(IsWindowEnabled(dlg->m_hWnd));
    EXPECT_TRUE(dlg->GetRound().IsFreePlay());
}

}  // namespace
