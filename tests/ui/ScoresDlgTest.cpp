// The high-score dialog and the name dialog over a main window, with a real
// scores.dat in a temporary working directory: the table of a level, the
// flow after a win with its name dialog, the limit of the name, the file
// failures shown in message boxes, and the OK button's look.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/CalendarTime.h"
#include "platform/Afx.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"
#include "res/resource.h"
#include "tests/platform/DialogTestSupport.h"
#include "ui/IconButton.h"
#include "ui/ScoresDlg.h"

namespace fs = std::filesystem;
using dialogtest::Pump;

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Quorvel") {}
};
// Outlives every fixture, so SetUp lends it the main window through m_pMainWnd and TearDown takes
// the pointer back.
CTestApp g_app;

// ---------------------------------------------------------------- what the user was shown

struct BoxSeen {
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The MB_ flags of the call, read back from the box's "platformType" property; 0 if the
    // property is missing.
    UINT type = 0;
    size_t buttons = 0;
    // Starts as true, the opposite of what the tests expect of a modal box, so a value that was
    // not recorded cannot pass for a disabled owner.
    bool ownerEnabled = true;
    // Whether scores.dat was on disk while the box was still open, which shows if the report came
    // before or after the file was made.
    bool fileExisted = false;
};

// Answers every message box of the layer with its first button and records
// it, for as long as it lives.
class BoxRecorder {
public:
    // A message box blocks its caller in an event loop of its own, so the test cannot answer it in
    // line. The timer keeps firing inside that loop and does the work there.
    BoxRecorder(HWND owner, fs::path file) : m_owner(owner), m_file(std::move(file))
    {
        m_timer.setInterval(5);
        // The lambda holds this, and m_timer is a member, so the connection ends together with the
        // recorder.
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { Poll(); });
        m_timer.start();
    }
    std::vector<BoxSeen> boxes;

private:
    void Poll()
    {
        QMessageBox* box = dialogtest::VisibleMessageBox();
        if (!box) return;
        BoxSeen seen;
        seen.text = box->text().toStdString();
        seen.icon = box->icon();
        seen.type = box->property("platformType").toUInt();
        seen.buttons = box->buttons().size();
        seen.ownerEnabled = IsWindowEnabled(m_owner) != FALSE;
        // This must be read before the click below, because once the box closes the code under
        // test runs on and may create the file.
        seen.fileExisted = fs::exists(m_file);
        boxes.push_back(seen);
        // Pressing the first button ends the box's loop and lets the blocked call return. The
        // record is stored before this, so it is complete when the test goes on.
        if (!box->buttons().isEmpty()) box->buttons().front()->click();
    }
    HWND m_owner;
    fs::path m_file;
    QTimer m_timer;
};

// Hands each dialog window that shows, in order, to the next handler; a
// dialog beyond them is counted and cancelled, so that no test hangs.
class DialogWatcher {
public:
    // The handlers run from the timer while the dialog's modal loop is active, so they can read
    // and drive a dialog although the test itself is still waiting in ShowScores or EnterScore.
    // What they capture must live as long as the watcher.
    explicit DialogWatcher(std::vector<std::function<void(HWND)>> handlers) : m_handlers(std::move(handlers))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { Poll(); });
        m_timer.start();
    }
    int shown = 0;

private:
    // Mark put in a dialog's DWLP_USER slot once it has been handed out. It sits in the window
    // itself, so later polls skip that dialog while a new one, which lacks the mark, is picked up.
    static constexpr LONG_PTR kSeen = 0x5C0DE;
    void Poll()
    {
        for (HWND w : platform::AllWindows()) {
            if (!dialogtest::IsDialogWindow(w) || !IsWindowVisible(w) || GetWindowLongPtrA(w, DWLP_USER) == kSeen)
                continue;
            // Marked before the handler runs: a handler that processes events can let the timer
            // fire again, and the same dialog would then go to the next handler.
            SetWindowLongPtrA(w, DWLP_USER, kSeen);
            // The index is the count before this dialog. With one handler, the first dialog gets
            // index 0 and is handled; a second gets index 1, is cancelled and still leaves shown
            // at 2, which the tests can check.
            const size_t index = static_cast<size_t>(shown++);
            if (index < m_handlers.size()) m_handlers[index](w);
            else PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            // Stops after one dialog, since the handler may have closed or opened windows and the
            // list being walked may no longer be right. Others wait for the next tick.
            return;
        }
    }
    std::vector<std::function<void(HWND)>> m_handlers;
    QTimer m_timer;
};

// Runs action once condition holds, polled from a timer.
void WhenReady(std::function<bool()> condition, std::function<void()> action)
{
    // The call returns at once, so the timer lives on the heap and copies both functions. Locals
    // they refer to must still exist when the condition comes true; the caller ensures this by
    // waiting in a modal dialog.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        if (!condition()) return;
        // Stopped before the action, so that an action which processes events cannot be started a
        // second time. The timer is released with deleteLater because this code runs inside its
        // own signal.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

std::string WindowText(HWND hwnd)
{
    // Zeroed first, so a call that writes nothing gives an empty string. The 256 bytes are ample
    // for a table line, which is at most about 63: name 30, date 11, a number of up to 11 and the
    // fixed text.
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

std::string ItemText(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

// The high-score dialog as it showed.
struct TableSeen {
    // Stays false unless ReadTable ran, so a test can tell a table that never opened from one with
    // empty lines.
    bool shown = false;
    std::string title;
    std::vector<std::string> lines;
    HWND owner = nullptr;
    bool ownerEnabled = true;
    bool isDefault = false;
    SIZE image{0, 0};
    // A copy of the pixels, so it can be examined after the dialog and its button are gone.
    QImage ok;  // the OK button's surface
    POINT centre{0, 0};
};

// Must run while the dialog is open, since it reads live windows. The tests compare the returned
// snapshot after the modal call has ended.
TableSeen ReadTable(HWND dialog, HWND main)
{
    TableSeen seen;
    seen.shown = true;
    seen.title = WindowText(dialog);
    // Relies on the five place controls having consecutive ids from IDC_PLACE0 upwards.
    for (int k = 0; k < 5; ++k) seen.lines.push_back(ItemText(dialog, IDC_PLACE0 + k));
    seen.owner = GetWindow(dialog, GW_OWNER);
    seen.ownerEnabled = IsWindowEnabled(main) != FALSE;
    HWND ok = GetDlgItem(dialog, IDOK);
    // If the button is not attached to a CIconButton the cast gives null, and isDefault and image
    // keep their defaults of false and 0 by 0.
    if (auto* button = dynamic_cast<CIconButton*>(CWnd::FromHandlePermanent(ok))) {
        seen.isDefault = button->IsDefault() != FALSE;
        seen.image = button->GetImageSize();
    }
    // Has any pending paint done now; otherwise the surface could still hold the look from before
    // the button was dressed.
    UpdateWindow(ok);
    if (const QImage* surface = platform::WindowSurface(ok)) seen.ok = surface->copy();
    RECT rc;
    GetWindowRect(dialog, &rc);
    seen.centre = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    return seen;
}

// Types text as key events that carry it (QTest's own typing knows only
// Latin-1 keys).
void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        // ASCII goes through QTest, which makes real key codes. Other characters, such as a
        // two-byte letter, are sent as events with an unknown key whose text carries the
        // character. Each QChar is one event, so this suits characters that fit in a single UTF-16
        // unit, as those in these tests do.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The name dialog: its edit box as Qt shows it.
QLineEdit* NameEdit(HWND dialog)
{
    // Gives null if the control is not backed by a QLineEdit. The tests use the result unchecked,
    // so the dialog must be open and have the edit box.
    return qobject_cast<QLineEdit*>(platform::WidgetOf(GetDlgItem(dialog, IDC_NAME)));
}

// ---------------------------------------------------------------- the file

struct Entry {
    // At most 30 bytes, the width of the field in the file. WriteTable copies it without a check,
    // and a longer name would run into the date.
    std::string name;
    std::string date;
    int32_t seconds;
};

// The line the table is expected to show. Anna's is "Anna 05/Dec/2000 73 seconds."; an empty name
// leaves a line that begins with the blank before the date.
std::string LineOf(const Entry& e)
{
    return e.name + " " + e.date + " " + std::to_string(e.seconds) + " seconds.";
}

std::vector<char> ReadBytes(const fs::path& file)
{
    // A file that is missing or cannot be opened gives an empty vector and no error.
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file with the level's block replaced by the entries (and empty
// entries after them); a missing or short file is filled up to 1280 bytes.
void WriteTable(const fs::path& file, int level, const std::vector<Entry>& entries)
{
    // The old contents are read first so that the blocks of the other levels survive. This lets a
    // test fill several levels with one call each.
    std::vector<char> bytes = fs::exists(file) ? ReadBytes(file) : std::vector<char>();
    // Fills up but does not shorten: a file longer than 1280 bytes keeps its tail. The size is 4
    // levels of 5 entries of 64 bytes.
    bytes.resize(std::max<size_t>(bytes.size(), 1280), '\0');
    std::fill(bytes.begin() + level * 320, bytes.begin() + (level + 1) * 320, '\0');
    for (size_t k = 0; k < entries.size(); ++k) {
        // Level 1, entry 2 starts at 320 + 128 = 448. A level must be 0 to 3 and hold at most five
        // entries, as 5 * 64 is the whole block and nothing here checks it.
        char* at = bytes.data() + level * 320 + k * 64;
        std::fill(at, at + 64, '\0');
        std::copy(entries[k].name.begin(), entries[k].name.end(), at);
        // The name takes bytes 0 to 29, the date starts at 30 and the seconds at 60. Shorter texts
        // are followed by the zeros filled in above.
        std::copy(entries[k].date.begin(), entries[k].date.end(), at + 30);
        const auto s = static_cast<uint32_t>(entries[k].seconds);
        // Lowest byte first, whatever the byte order of the machine: 120 is stored as 78 00 00 00
        // in hex, and 300 would be 2C 01 00 00.
        for (int i = 0; i < 4; ++i) at[60 + i] = static_cast<char>((s >> (8 * i)) & 0xFF);
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the code under test opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The name field of entry k of a level, up to its first zero.
std::string StoredName(const std::vector<char>& bytes, int level, int k)
{
    const char* at = bytes.data() + level * 320 + k * 64;
    // Stops at 30 as well as at a zero, because a name of full length has no zero after it and the
    // date follows directly.
    size_t n = 0;
    while (n < 30 && at[n]) ++n;
    return std::string(at, n);
}

// Holds the file the way another game would: an exclusive lock of its own.
class OtherOpener {
public:
    // flock ties the lock to this particular open of the file, so it conflicts with a lock sought
    // through another open even within the same process. That is how one test program can play
    // both games.
    explicit OtherOpener(const fs::path& file) : m_fd(open(file.c_str(), O_RDWR)) { m_locked = m_fd >= 0 && flock(m_fd, LOCK_EX) == 0; }
    ~OtherOpener() { Release(); }
    void Release()
    {
        // Closing the descriptor gives up the lock. Setting it to -1 makes a second call, such as
        // the one from the destructor, do nothing.
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }
    // Tells whether the lock was obtained at construction; it is not reset by Release.
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The date of every win in these tests: 5 December 2000.
std::time_t WinDay()
{
    std::tm day{};
    // tm counts years from 1900 and months from 0, so 100 and 11 mean December 2000.
    day.tm_year = 100;
    day.tm_mon = 11;
    day.tm_mday = 5;
    // Noon, so that an hour's shift for summer time could not move the date to another day. The -1
    // below leaves it to mktime to find out whether summer time applies.
    day.tm_hour = 12;
    day.tm_isdst = -1;
    return std::mktime(&day);
}

// Gives each test its own directory, main window and box recorder. The calendar source, working
// directory and application object are shared by the whole process, so TearDown has to restore
// what SetUp changes there.
class ScoresDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quorvel-scores-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer, and
        // pattern holds the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "scores.dat";
        previous = fs::current_path();
        fs::current_path(dir);
        SetCalendarSourceForTesting([] { return WinDay(); });

        WNDCLASSA wc{};
        wc.lpfnWndProc = &MainProc;
        wc.lpszClassName = "ScoresDlgTestMain";
        // SetUp runs for every test, so the same class name is registered again and again. The
        // result is not looked at; the creation of the window below is what must succeed.
        RegisterClassA(&wc);
        ASSERT_TRUE(main.CreateEx(0, "ScoresDlgTestMain", "main", WS_POPUP | WS_VISIBLE, 160, 120, 500, 400, nullptr,
                                  nullptr));
        // Dialogs take this window as their owner, which the tests check through the owner and its
        // enabled state.
        g_app.m_pMainWnd = &main;
        Pump();
        // Made last because it needs the handle of the finished main window.
        boxes = std::make_unique<BoxRecorder>(main.m_hWnd, file);
    }
    void TearDown() override
    {
        // Goes first, because its timer would otherwise keep asking about a window that is being
        // destroyed.
        boxes.reset();
        g_app.m_pMainWnd = nullptr;
        main.DestroyWindow();
        MSG quit;
        // Takes at most one waiting message off the queue, so that it does not reach a modal loop
        // of the next test.
        PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE);
        SetCalendarSourceForTesting(nullptr);
        // The temporary directory must stop being the working directory before it is removed.
        fs::current_path(previous);
        std::error_code ignored;
        // With an error code the removal does not throw, so a failed cleanup does not fail the
        // test.
        fs::remove_all(dir, ignored);
        Pump();
    }
    BOOL ShowScores(int level)
    {
        // A new dialog object for each call, so no state passes from one showing to the next and
        // results can carry over only through the file.
        CScoresDlg dlg;
        return dlg.ShowScores(dir.c_str(), level);
    }
    BOOL EnterScore(int seconds, int level)
    {
        CScoresDlg dlg;
        return dlg.EnterScore(dir.c_str(), seconds, level);
    }
    // A handler that reads the table and closes it.
    std::function<void(HWND)> CloseTable(TableSeen& seen)
    {
        // Keeps a reference to the caller's TableSeen, which must therefore be declared before the
        // watcher that holds this handler.
        return [this, &seen](HWND dialog) {
            seen = ReadTable(dialog, main.m_hWnd);
            // Posted, not sent, so the handler and the timer callback return before the dialog
            // begins to close.
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        };
    }
    std::string Path() const { return file.string(); }

    fs::path dir;
    fs::path file;
    fs::path previous;
    CWnd main;
    std::unique_ptr<BoxRecorder> boxes;
};

// The three times rise from 73 to 80 to 95, so the entries are in table order when written in this
// order.
const Entry kAnna{"Anna", "05/Dec/2000", 73};
const Entry kBob{"Bob", "17/Jan/2001", 80};
const Entry kCarl{"Carl", "02/Feb/2002", 95};

bool StarShown(const QImage& ok)
{
    // The star is yellow and brown, nothing of the plain face.
    int coloured = 0;
    // Looks at the 32 by 32 square that starts at 5, 5, the area of the image. The surface must be
    // at least 37 pixels each way.
    for (int y = 5; y < 37; ++y)
        for (int x = 5; x < 37; ++x) {
            const QRgb p = ok.pixel(x, y);
            // Adds 1 for each pixel whose red exceeds its blue by more than 40. Grey, black and
            // white have equal parts and do not count; more than 100 of the 1024 pixels must.
            coloured += qRed(p) > qBlue(p) + 40;
        }
    return coloured > 100;
}

// ---------------------------------------------------------------- the table

TEST_F(ScoresDlgTest, TheFirstUseShowsTheNotFoundBoxOnceThenTheEmptyTableOfTheLevel)
{
    TableSeen table;
    DialogWatcher watcher({CloseTable(table)});
    EXPECT_TRUE(ShowScores(2));
    ASSERT_EQ(boxes->boxes.size(), 1u);
    const BoxSeen& box = boxes->boxes[0];
    EXPECT_EQ(box.text, Path() + " was not found.");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(box.buttons, 1u);
    // The box came up while there was still no file; the size check at the end shows that it was
    // created afterwards.
    EXPECT_FALSE(box.fileExisted);
    EXPECT_FALSE(box.ownerEnabled);

    ASSERT_TRUE(table.shown);
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_EQ(table.title, "Best results in - Expert - mode");
    EXPECT_EQ(table.lines, std::vector<std::string>(5, ""));
    EXPECT_EQ(table.owner, main.m_hWnd);
    EXPECT_FALSE(table.ownerEnabled);
    // The file was made, so the load succeeded and the button is dressed.
    EXPECT_TRUE(table.isDefault);
    EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));

    const std::vector<char> bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), 1280u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), 1280);
}

TEST_F(ScoresDlgTest, TheTitleNamesTheModeOfTheLevelPassedIn)
{
    // An empty list still writes a full file of zeros, so the not-found box does not appear in
    // this test.
    WriteTable(file, 0, {});
    const char* modes[] = {"Beginner", "Advanced", "Expert", "Professional"};
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        TableSeen table;
        DialogWatcher watcher({CloseTable(table)});
        EXPECT_TRUE(ShowScores(level));
        ASSERT_TRUE(table.shown);
        EXPECT_EQ(table.title, std::string("Best results in - ") + modes[level] + " - mode");
        EXPECT_EQ(table.lines, std::vector<std::string>(5, ""));
    }
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(ScoresDlgTest, StoredResultsFillTheirPlacesAndTheOkButtonGetsTheStarAndTheOutline)
{
    // Thirty letters fill the name field with no zero at the end. The line is right only if
    // reading stops at the end of the field and does not go on into the date.
    const Entry full{std::string(30, 'Z'), "09/Mar/2003", 120};
    WriteTable(file, 1, {kAnna, kBob, full});
    // An entry in another level's block, which must not turn up in the table of level 1.
    WriteTable(file, 2, {kCarl});
    const std::vector<char> before = ReadBytes(file);

    TableSeen table;
    bool closedByEnter = true;
    DialogWatcher watcher({[&](HWND dialog) {
        table = ReadTable(dialog, main.m_hWnd);
        // Enter closes the table through the default button.
        QTest::keyClick(platform::WidgetOf(GetDlgItem(dialog, IDOK)), Qt::Key_Return);
        // A way out if Enter does not work: after two seconds a dialog that is still open is
        // closed by message and the flag records it, so the test fails and does not hang.
        QTimer::singleShot(2000, [&closedByEnter, dialog] {
            if (!IsWindow(dialog)) return;
            closedByEnter = false;
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
    }});
    EXPECT_TRUE(ShowScores(1));
    ASSERT_TRUE(table.shown);
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(table.title, "Best results in - Advanced - mode");
    EXPECT_EQ(table.lines, (std::vector<std::string>{LineOf(kAnna), LineOf(kBob), LineOf(full), "", ""}));
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(ReadBytes(file), before);

    EXPECT_TRUE(table.isDefault);
    EXPECT_EQ(table.image.cx, 32);
    EXPECT_EQ(table.image.cy, 32);
    ASSERT_FALSE(table.ok.isNull());
    // The mask drops the alpha byte. Black in the first and last pixel is the outline of the
    // default button.
    EXPECT_EQ(table.ok.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(table.ok.pixel(table.ok.width() - 1, table.ok.height() - 1) & 0xFFFFFF, 0u);
    EXPECT_TRUE(StarShown(table.ok));

    // Centred over the main window.
    RECT rc;
    GetWindowRect(main.m_hWnd, &rc);
    EXPECT_NEAR(table.centre.x, (rc.left + rc.right) / 2, 3);
    EXPECT_NEAR(table.centre.y, (rc.top + rc.bottom) / 2, 3);
}

// ---------------------------------------------------------------- after a win

TEST_F(ScoresDlgTest, ATimeThatEarnsNoPlaceShowsNeitherDialog)
{
    // A full table whose last time is 50. The first time tried equals it, which shows that a tie
    // with the last place does not earn one.
    WriteTable(file, 0,
               {{"A", "01/Jan/2001", 10}, {"B", "01/Jan/2001", 20}, {"C", "01/Jan/2001", 30},
                {"D", "01/Jan/2001", 40}, {"E", "01/Jan/2001", 50}});
    const std::vector<char> before = ReadBytes(file);
    for (int seconds : {50, 51, 3600}) {
        SCOPED_TRACE(seconds);
        // With no handlers, any dialog that did appear would be counted and cancelled.
        DialogWatcher watcher({});
        EXPECT_TRUE(EnterScore(seconds, 0));
        Pump(30);
        EXPECT_EQ(watcher.shown, 0);
    }
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(ScoresDlgTest, CancelOrEscInTheNameDialogStoresNothingAndShowsNoTable)
{
    WriteTable(file, 0, {kBob});
    const std::vector<char> before = ReadBytes(file);
    struct Case {
        const char* how;
        std::function<void(HWND)> close;
    } cases[] = {
        {"Cancel", [](HWND d) { QTest::mouseClick(platform::WidgetOf(GetDlgItem(d, IDCANCEL)), Qt::LeftButton); }},
        {"Esc", [](HWND d) { QTest::keyClick(NameEdit(d), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::string caption;
        // Differs from the expected empty text, so the check below also proves that the box was
        // read.
        std::string text = "unread";
        bool focusOnEdit = false;
        bool ownerEnabled = true;
        DialogWatcher watcher({[&](HWND d) {
            caption = WindowText(d);
            text = ItemText(d, IDC_NAME);
            focusOnEdit = GetFocus() == GetDlgItem(d, IDC_NAME);
            ownerEnabled = IsWindowEnabled(main.m_hWnd) != FALSE;
            // A name is typed before leaving, so there is something that a wrong cancel path could
            // store.
            QTest::keyClicks(NameEdit(d), "Dora");
            c.close(d);
        }});
        // 40 beats Bob's 80 and so brings up the name dialog. Cancelling is not a failure: the
        // call still returns true.
        EXPECT_TRUE(EnterScore(40, 0));
        Pump(30);
        EXPECT_EQ(watcher.shown, 1);
        EXPECT_EQ(caption, "Input");
        EXPECT_EQ(text, "");
        EXPECT_TRUE(focusOnEdit);
        EXPECT_FALSE(ownerEnabled);
        EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));
        EXPECT_EQ(ReadBytes(file), before);
    }
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(ScoresDlgTest, ANameConfirmedEntersTheTableWhichThenShowsIt)
{
    struct Case {
        const char* typed;
        bool byEnter;  // else the OK button
    } cases[] = {{"Anna", true}, {"", false}, {" Bo b ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.typed + "'");
        // Resets the block each round; otherwise the winner of the round before would still be in
        // the table.
        WriteTable(file, 3, {kBob});
        TableSeen table;
        bool ownerEnabled = true;
        // Two handlers, in the order the dialogs appear: the first fills in and confirms the name,
        // the second reads and closes the table.
        DialogWatcher watcher({[&](HWND d) {
                                   ownerEnabled = IsWindowEnabled(main.m_hWnd) != FALSE;
                                   QLineEdit* edit = NameEdit(d);
                                   QTest::keyClicks(edit, c.typed);
                                   if (c.byEnter) QTest::keyClick(edit, Qt::Key_Return);
                                   else QTest::mouseClick(platform::WidgetOf(GetDlgItem(d, IDOK)), Qt::LeftButton);
                               },
                               CloseTable(table)});
        // 73 is less than Bob's 80, so the new entry goes in front and Bob moves to second place.
        EXPECT_TRUE(EnterScore(73, 3));
        EXPECT_FALSE(ownerEnabled);
        ASSERT_TRUE(table.shown);
        EXPECT_EQ(watcher.shown, 2);
        EXPECT_FALSE(table.ownerEnabled);
        EXPECT_EQ(table.title, "Best results in - Professional - mode");
        const Entry won{c.typed, "05/Dec/2000", 73};
        EXPECT_EQ(table.lines, (std::vector<std::string>{LineOf(won), LineOf(kBob), "", "", ""}));
        if (!*c.typed) {
            // An empty name leaves just the blank and then the date, whose first character is 0.
            EXPECT_EQ(table.lines[0].substr(0, 2), " 0");
        }
        EXPECT_TRUE(table.isDefault);
        EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));
        const std::vector<char> bytes = ReadBytes(file);
        // The stored name equals what was typed, blanks at both ends included, so nothing was
        // trimmed.
        EXPECT_EQ(StoredName(bytes, 3, 0), c.typed);
        EXPECT_EQ(StoredName(bytes, 3, 1), "Bob");
    }
    // The file existed, so nothing was reported.
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(ScoresDlgTest, TheNameBoxTakesAtMostThirtyBytesAndNeverSplitsACharacter)
{
    const QString a29(29, QLatin1Char('a'));
    const QString a28(28, QLatin1Char('a'));
    const QString ae = QString::fromUtf8("\xC3\xA4");     // 2 bytes
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");  // 3 bytes
    struct Case {
        const char* what;
        QString typed;
        QString pasted;
        QString kept;
    } cases[] = {
        {"36 letters", QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"), {},
         QStringLiteral("abcdefghijklmnopqrstuvwxyz0123")},
        {"16 two-byte letters", ae.repeated(16), {}, ae.repeated(15)},
        {"a two-byte letter past 29 bytes", a29 + ae + QStringLiteral("b"), {}, a29 + QStringLiteral("b")},
        {"a pasted text of 33 bytes", {}, euro.repeated(11), euro.repeated(10)},
        {"a paste that would split", {}, a28 + euro, a28},
    };
    WriteTable(file, 0, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString shown;
        LRESULT limit = 0;
        TableSeen table;
        DialogWatcher watcher({[&](HWND d) {
                                   QLineEdit* edit = NameEdit(d);
                                   limit = SendDlgItemMessageA(d, IDC_NAME, EM_GETLIMITTEXT, 0, 0);
                                   if (!c.typed.isEmpty()) Type(edit, c.typed);
                                   if (!c.pasted.isEmpty()) {
                                       QGuiApplication::clipboard()->setText(c.pasted);
                                       // Ctrl+V hands the whole text over in one step, so the cut
                                       // has to be made inside it, unlike typing, where each
                                       // character is accepted or dropped by itself.
                                       QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                                   }
                                   // Read before Enter, because the edit box goes away with the
                                   // dialog.
                                   shown = edit->text();
                                   QTest::keyClick(edit, Qt::Key_Return);
                               },
                               CloseTable(table)});
        EXPECT_TRUE(EnterScore(60, 0));
        EXPECT_EQ(limit, 30);
        EXPECT_EQ(shown, c.kept);
        EXPECT_EQ(StoredName(ReadBytes(file), 0, 0), c.kept.toStdString());
        ASSERT_TRUE(table.shown);
        EXPECT_EQ(table.lines[0], c.kept.toStdString() + " 05/Dec/2000 60 seconds.");
        std::filesystem::remove(file);
        WriteTable(file, 0, {});
    }
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(ScoresDlgTest, ANameOverThirtyBytesPutInDirectlyIsRefusedOnOkAndTheDialogStays)
{
    // Both are put in by message, past the limit that applies to typing and pasting. The second is
    // only 16 letters but 32 bytes, so the check on OK also goes by bytes.
    const char* cases[] = {"abcdefghijklmnopqrstuvwxyz01234",  // 31 letters
                           "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"
                           "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"};  // 32 bytes
    WriteTable(file, 0, {});
    for (const char* tooLong : cases) {
        SCOPED_TRACE(tooLong);
        boxes->boxes.clear();
        bool stayed = false;
        bool focusOnEdit = false;
        std::string kept;
        TableSeen table;
        DialogWatcher watcher({[&](HWND d) {
                                   SetDlgItemTextA(d, IDC_NAME, tooLong);
                                   PostMessageA(d, WM_COMMAND, IDOK, 0);
                                   // OK is handled later, in the dialog's loop, so the rest must
                                   // wait until the box has been recorded and has closed again.
                                   WhenReady([&] { return !boxes->boxes.empty() && !dialogtest::VisibleMessageBox(); },
                                             [&, d] {
                                                 // d is captured by value because the handler that
                                                 // received it has returned by now. The other
                                                 // captures are locals of the test, which is still
                                                 // waiting in EnterScore.
                                                 stayed = IsWindow(d) && IsWindowVisible(d);
                                                 focusOnEdit = GetFocus() == GetDlgItem(d, IDC_NAME);
                                                 kept = ItemText(d, IDC_NAME);
                                                 SetDlgItemTextA(d, IDC_NAME, "Anna");
                                                 PostMessageA(d, WM_COMMAND, IDOK, 0);
                                             });
                               },
                               CloseTable(table)});
        EXPECT_TRUE(EnterScore(45, 0));
        // One box in all: the second OK, with the short name, was accepted without a report.
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].text, "Please enter no more than 30 characters.");
        EXPECT_EQ(boxes->boxes[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(focusOnEdit);
        EXPECT_EQ(kept, tooLong);
        ASSERT_TRUE(table.shown);
        EXPECT_EQ(table.lines[0], "Anna 05/Dec/2000 45 seconds.");
        WriteTable(file, 0, {});
    }
}

// ---------------------------------------------------------------- file failures

TEST_F(ScoresDlgTest, AFileHeldByAnotherOpenerShowsTheSharingViolationAndStaysUnchanged)
{
    WriteTable(file, 0, {kAnna});
    const std::vector<char> before = ReadBytes(file);
    const std::string sharing = "A sharing violation occurred while accessing " + Path() + ".";
    struct Case {
        const char* flow;
        bool show;
    } cases[] = {{"ShowScores", true}, {"EnterScore", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        boxes->boxes.clear();
        OtherOpener other(file);
        ASSERT_TRUE(other.locked());
        TableSeen table;
        DialogWatcher watcher({CloseTable(table)});
        // 10 seconds would beat Anna's 73, but with the file held the flow after a win ends
        // without any dialog. ShowScores still opens its table. Both calls return true.
        EXPECT_TRUE(c.show ? ShowScores(0) : EnterScore(10, 0));
        Pump(30);
        // One box for the attempt to open and one for the attempt to create.
        ASSERT_EQ(boxes->boxes.size(), 2u);
        for (const BoxSeen& box : boxes->boxes) {
            EXPECT_EQ(box.text, sharing);
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_FALSE(box.ownerEnabled);
        }
        EXPECT_EQ(table.shown, c.show);
        if (c.show) {
            // The failed load leaves the lines empty and the button plain.
            EXPECT_EQ(table.lines, std::vector<std::string>(5, ""));
            EXPECT_EQ(table.title, "Best results in - Beginner - mode");
            EXPECT_FALSE(table.isDefault);
            EXPECT_EQ(table.image.cx, 0);
            ASSERT_FALSE(table.ok.isNull());
            // No black corner, so there is no outline: the button was left plain.
            EXPECT_NE(table.ok.pixel(0, 0) & 0xFFFFFF, 0u);
            EXPECT_FALSE(StarShown(table.ok));
        }
        other.Release();
        EXPECT_EQ(ReadBytes(file), before);
        EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));
    }
}

TEST_F(ScoresDlgTest, AFailureOnTheOpenFileShowsItsTextWithTheStopIcon)
{
    struct Case {
        const char* what;
        bool show;
        std::function<bool(const fs::path&)> make;
        std::string text;
    } cases[] = {
        // A device node of its own that takes no byte, as /dev/full does (a
        // link to it would be refused as a link).
        {"a full disk", true,
         [](const fs::path& f) {
             // Creating a device node usually needs special rights, and the access check covers
             // one that was made but may not be written. If either fails, the case is skipped.
             return ::mknod(f.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0 && ::access(f.c_str(), W_OK) == 0;
         },
         "Disk full while accessing " + Path() + "."},
        {"a pipe", true, [](const fs::path& f) { return mkfifo(f.c_str(), 0600) == 0; },
         "An unexpected error occurred while accessing " + Path() + "."},
        {"a pipe after a win", false, [](const fs::path& f) { return mkfifo(f.c_str(), 0600) == 0; },
         "An unexpected error occurred while accessing " + Path() + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // mknod and mkfifo both fail if the name is already taken, so anything left there has to
        // go first.
        fs::remove(file, ignored);
        if (!c.make(file)) {
            std::cout << "no " << c.what << " here; case skipped\n";
            continue;
        }
        boxes->boxes.clear();
        TableSeen table;
        DialogWatcher watcher({CloseTable(table)});
        EXPECT_TRUE(c.show ? ShowScores(1) : EnterScore(10, 1));
        Pump(30);
        // One box here, against two for a file held by another opener.
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].text, c.text);
        EXPECT_EQ(boxes->boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes->boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        EXPECT_EQ(boxes->boxes[0].buttons, 1u);
        EXPECT_EQ(table.shown, c.show);
        if (c.show) {
            EXPECT_EQ(table.lines, std::vector<std::string>(5, ""));
            EXPECT_FALSE(table.isDefault);
        }
        fs::remove(file, ignored);
    }
}

TEST_F(ScoresDlgTest, AnInsertionThatFailsEndsTheFlowWithoutTheTable)
{
    WriteTable(file, 0, {kBob});
    const std::vector<char> before = ReadBytes(file);
    // Declared before the watcher and outside the handler, so the lock lasts after the name dialog
    // has closed and through the attempt to insert.
    std::unique_ptr<OtherOpener> other;
    DialogWatcher watcher({[&](HWND d) {
        SetDlgItemTextA(d, IDC_NAME, "Anna");
        // Another game takes the file while the name is typed.
        other = std::make_unique<OtherOpener>(file);
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    }});
    // 20 earns a place ahead of Bob's 80. Unlike a cancelled name or a failed load, a failed
    // insertion makes the call return false.
    EXPECT_FALSE(EnterScore(20, 0));
    Pump(30);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->locked());
    // Just the name dialog; the table did not follow.
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_EQ(boxes->boxes.size(), 2u);
    other.reset();
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));
}

}  // namespace
