// The board with the real resources on the offscreen platform: start-up and
// its failures, hit-testing, the skin buttons, Esc and the quit with the
// settings, a painting failure, a whole game won through window messages
// with the name entered, the table shown and scores.dat read back, a wrong
// pad heard and seen, and a double click and the tool tips through real Qt
// mouse input.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/QuorvelApp.h"
#include "app/QuorvelDlg.h"
#include "core/TickCount.h"
#include "platform/Testing.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"
#include "res/resource.h"
#include "tests/platform/DialogTestSupport.h"
#include "tests/platform/shell/XdgTree.h"

namespace fs = std::filesystem;

namespace {

// Every sound goes to a file: the device does not pace, so the game runs at
// full speed.
class SoundCapture : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quorvel-board-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        capture = dir / "sound.raw";
        std::ofstream(dir / "asound.conf")
            << "pcm.!default { type plug; slave.pcm { type file; slave.pcm { type null }; file \"" << capture.string()
            << "\"; format \"raw\"; truncate false } }\n";
        setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    fs::path capture;
};
SoundCapture* g_sound = nullptr;

using Bytes = std::vector<unsigned char>;

// Every play opens the capture anew, and ALSA then writes a file of its own
// beside the first: sound.raw, sound.raw.0001, ... in the order of the plays.
std::vector<fs::path> Takes()
{
    std::vector<fs::path> takes;
    for (const auto& entry : fs::directory_iterator(g_sound->dir)) {
        if (entry.path().filename().string().rfind("sound.raw", 0) == 0) takes.push_back(entry.path());
    }
    std::sort(takes.begin(), takes.end());
    return takes;
}

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The samples of a WAVE resource: its "data" chunk, found by a walk of the
// test's own through the RIFF chunks.
Bytes WaveSamples(int id)
{
    HMODULE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "WAVE");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* wav = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (!wav) return {};
    const size_t size = SizeofResource(module, found);
    const auto get32 = [&](size_t p) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | wav[p + static_cast<size_t>(i)];
        return value;
    };
    if (size < 12 || std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 8, "WAVE", 4) != 0) return {};
    for (size_t pos = 12; pos + 8 <= size;) {
        const uint32_t length = get32(pos + 4);
        if (pos + 8 + length > size) break;
        if (std::memcmp(wav + pos, "data", 4) == 0) return Bytes(wav + pos + 8, wav + pos + 8 + length);
        pos += 8 + length + (length & 1);
    }
    return {};
}

// What the output gets of a sound's 8-bit samples: 16-bit ones, each the
// 8-bit sample less 128, times 256 (little-endian).
Bytes AsPlayed(const Bytes& eightBit)
{
    Bytes wide(eightBit.size() * 2, 0);
    for (size_t i = 0; i < eightBit.size(); ++i) wide[2 * i + 1] = static_cast<unsigned char>(eightBit[i] ^ 0x80);
    return wide;
}

const UINT kPadLit[4] = {IDB_PAD0_LIT, IDB_PAD1_LIT, IDB_PAD2_LIT, IDB_PAD3_LIT};
const UINT kPadNormal[4] = {IDB_PAD0_NORMAL, IDB_PAD1_NORMAL, IDB_PAD2_NORMAL, IDB_PAD3_NORMAL};

// A bitmap resource as the platform decodes it.
QImage Picture(UINT id)
{
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!bitmap) return QImage();
    QImage picture = platform::BitmapImage(bitmap).convertToFormat(QImage::Format_RGB32);
    DeleteObject(bitmap);
    return picture;
}

// Whether every sampled point of the pad's region shows the picture, laid
// at the pad's corner.
bool PadShows(const QImage& surface, CSkinPad& pad, const QImage& picture)
{
    int inside = 0;
    for (int y = pad.m_y; y < std::min(pad.m_y + picture.height(), surface.height()); y += 3) {
        for (int x = pad.m_x; x < std::min(pad.m_x + picture.width(), surface.width()); x += 3) {
            if (!pad.Contains(POINT{x, y})) continue;
            ++inside;
            if ((surface.pixel(x, y) | 0xFF000000u) != (picture.pixel(x - pad.m_x, y - pad.m_y) | 0xFF000000u))
                return false;
        }
    }
    return inside > 0;
}

// A copy of the window's surface each time a change of it reaches the
// screen, with the number of sound takes written by then.
class SurfaceRecorder : public QObject {
public:
    explicit SurfaceRecorder(HWND hwnd) : m_hwnd(hwnd), m_widget(platform::WidgetOf(hwnd))
    {
        if (m_widget) m_widget->installEventFilter(this);
    }
    ~SurfaceRecorder() override
    {
        if (m_widget) m_widget->removeEventFilter(this);
    }
    struct Frame {
        QImage surface;
        size_t takes;
    };
    std::vector<Frame> frames;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (const QImage* surface = platform::WindowSurface(m_hwnd))
                frames.push_back({surface->copy(), Takes().size()});
        }
        return false;
    }

private:
    HWND m_hwnd;
    QPointer<QWidget> m_widget;
};

// The left-button messages that reach a window's procedure.
std::vector<UINT> g_buttonMessages;
WNDPROC g_spiedProc = nullptr;
LRESULT ButtonSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK) g_buttonMessages.push_back(msg);
    return CallWindowProcA(g_spiedProc, hwnd, msg, wParam, lParam);
}

// Waits a few seconds at most for a tool tip with the text; the text of the
// tip shown at the end otherwise, empty for none.
std::string WaitForTip(const std::string& text)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (QToolTip::isVisible() && QToolTip::text().toStdString() == text) return text;
    }
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

uint32_t g_fakeTicks = 1000;

class BoardTest : public ::testing::Test {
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
    }
    void TearDown() override
    {
        if (board() && IsWindow(board()->m_hWnd)) board()->DestroyWindow();
        app.ExitInstance();
        MSG quit;
        PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE);
        platform::testing::RestoreResources();
        SetTickSourceForTesting(nullptr);
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(cwd, ignored);
        dialogtest::Pump();
    }
    CQuorvelDlg* board() { return app.GetBoard(); }
    bool Start()
    {
        if (!app.InitInstance()) return false;
        dialogtest::Pump();
        return true;
    }
    // A point of the board where HitTest gives what; the middle of them.
    CPoint PointOn(int what)
    {
        std::vector<CPoint> points;
        for (int y = 0; y < 500; y += 3)
            for (int x = 0; x < 500; x += 3)
                if (board()->HitTest(CPoint(x, y)) == what) points.emplace_back(x, y);
        EXPECT_FALSE(points.empty()) << what;
        return points.empty() ? CPoint(0, 0) : points[points.size() / 2];
    }
    LRESULT Send(UINT msg, WPARAM wParam, CPoint p)
    {
        return board()->SendMessage(msg, wParam, MAKELPARAM(p.x, p.y));
    }
    void Click(CPoint p)
    {
        Send(WM_LBUTTONDOWN, MK_LBUTTON, p);
        Send(WM_LBUTTONUP, 0, p);
    }
    void ClickPad(int pad) { Click(PointOn(pad)); }
    void ClickButton(int button) { Click(PointOn(CQuorvelDlg::HIT_BUTTON + button)); }
    std::string SettingsFile() const
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "Merovix", "Quorvel").fileName().toStdString();
    }

    CQuorvelApp app;
    fs::path cwd;
    fs::path previous;
};

TEST_F(BoardTest, StartsShapedCentredOnTopWithTheDefaultSettings)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(app.m_pMainWnd, dlg);
    QWidget* widget = platform::WidgetOf(dlg->m_hWnd);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->size(), QSize(495, 488));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(widget->geometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(widget->geometry().center().y(), screen.center().y(), 1);
    CString title;
    dlg->GetWindowText(title);
    EXPECT_EQ(title, "Quorvel 1.0.0.2");
    EXPECT_TRUE(dlg->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_EQ(dlg->GetLevel(), 0);
    EXPECT_EQ(fs::path(dlg->GetStartDir()), cwd);
    // The window is the sun: its corners are cut away, its centre is not.
    const QRegion shape = widget->mask();
    EXPECT_FALSE(shape.contains(QPoint(2, 2)));
    EXPECT_FALSE(shape.contains(QPoint(492, 485)));
    EXPECT_TRUE(shape.contains(QPoint(250, 250)));
    EXPECT_LE(shape.boundingRect().right(), 494);
    EXPECT_LE(shape.boundingRect().bottom(), 487);
}

TEST_F(BoardTest, StoredSettingsAreReadAndTheLevelIsKeptInRange)
{
    app.SetRegistryKey("Merovix");
    app.WriteProfileInt("CQuorvelDlg", "TopMost", 0);
    app.WriteProfileInt("CQuorvelDlg", "Level", 7);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(board()->IsTopMost());
    EXPECT_FALSE(board()->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_EQ(board()->GetLevel(), 3);
}

TEST_F(BoardTest, AFailedStartShowsItsCodeAndShowsNoBoard)
{
    struct Case {
        LPCSTR type;
        int id;
        const char* text;
    } cases[] = {
        {"WAVE", IDR_WAVE_FAIL, "Error # 40."},     {"WAVE", IDR_WAVE_FANFARE, "Error # 40."},
        {RT_BITMAP, IDB_PAD2_NORMAL, "Error # 11."}, {RT_BITMAP, IDB_PAD2_LIT, "Error # 11."},
        {RT_BITMAP, IDB_PAD1_MASK, "Error # 13."},  {"WAVE", IDR_WAVE_PAD3, "Error # 15."},
        {RT_BITMAP, IDB_SCORE_PRESSED, "Error # 19."}, {RT_BITMAP, IDB_CENTER, "Error # 6."},
        {RT_GROUP_CURSOR, IDC_HAND_CURSOR, "Error # 7."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" for ") + std::to_string(c.id));
        platform::testing::RestoreResources();
        platform::testing::HideResource(c.type, c.id);
        auto box = dialogtest::AnswerNextMessageBox(IDOK);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(box->shown);
        EXPECT_EQ(box->text, c.text);
        EXPECT_EQ(box->caption, "Quorvel");
        EXPECT_EQ(box->icon, QMessageBox::Warning);
        ASSERT_NE(board(), nullptr);
        EXPECT_FALSE(board()->IsWindowVisible());
        app.ExitInstance();
        EXPECT_EQ(board(), nullptr);
    }
}

TEST_F(BoardTest, HitTestingFindsPadsFirstThenButtonsAndTheDragRegionElsewhere)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    struct Case {
        CPoint point;
        int hit;
    } cases[] = {{CPoint(137, 137), 0}, {CPoint(360, 137), 1}, {CPoint(137, 360), 2}, {CPoint(360, 360), 3},
                 {CPoint(101, 267), CQuorvelDlg::HIT_BUTTON + 0}, {CPoint(214, 119), CQuorvelDlg::HIT_BUTTON + 1},
                 {CPoint(224, 392), CQuorvelDlg::HIT_BUTTON + 2}, {CPoint(376, 251), CQuorvelDlg::HIT_BUTTON + 3},
                 {CPoint(250, 250), CQuorvelDlg::HIT_NOTHING}, {CPoint(250, 60), CQuorvelDlg::HIT_NOTHING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        EXPECT_EQ(dlg->HitTest(c.point), c.hit);
    }
    // A ray drags the window; the centre, a pad and a button do not.
    auto hitTest = [&](int x, int y) {
        POINT screen{x, y};
        ClientToScreen(dlg->m_hWnd, &screen);
        return dlg->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    };
    EXPECT_EQ(hitTest(250, 60), HTCAPTION);
    EXPECT_EQ(hitTest(60, 250), HTCAPTION);
    EXPECT_EQ(hitTest(250, 250), HTCLIENT);
    EXPECT_EQ(hitTest(137, 137), HTCLIENT);
    EXPECT_EQ(hitTest(214, 119), HTCLIENT);
}

// A real double click on a pad, detected by Qt and translated by the
// platform: the first click flashes the pad with its tone and checks nothing
// outside a game; the second arrives as a double click and presses nothing.
TEST_F(BoardTest, ADoubleClickOnAPadOutsideAGameFlashesThePadOnce)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    QWidget* widget = platform::WidgetOf(dlg->m_hWnd);
    ASSERT_NE(widget, nullptr);
    QWindow* window = widget->windowHandle();
    ASSERT_NE(window, nullptr);
    const CPoint pad = PointOn(1);
    const Bytes tone = AsPlayed(WaveSamples(IDR_WAVE_PAD1));
    ASSERT_FALSE(tone.empty());

    // The double click also opens the maker's page: a browser stand-in takes it.
    xdgtest::XdgTree desktop;
    const fs::path browser = desktop.Browser();
    desktop.Entry("web.desktop", browser.string() + " %u");
    desktop.DefaultBrowser("web.desktop");

    g_buttonMessages.clear();
    g_spiedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dlg->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonSpy)));
    const size_t before = Takes().size();
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(pad.x, pad.y));
    dialogtest::Pump();
    SetWindowLongPtrA(dlg->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_spiedProc));

    EXPECT_EQ(g_buttonMessages,
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    const std::vector<fs::path> takes = Takes();
    ASSERT_EQ(takes.size(), before + 1);
    EXPECT_TRUE(ReadBytes(takes.back()) == tone) << ReadBytes(takes.back()).size() << " bytes for " << tone.size();
    EXPECT_TRUE(dlg->GetRound().IsFreePlay());
    EXPECT_EQ(dlg->GetRound().GetSequence(), nullptr);
    EXPECT_FALSE(dlg->IsMouseDown());
    EXPECT_TRUE(xdgtest::XdgTree::ArgsOf(browser));
}

TEST_F(BoardTest, AReleaseActsOnTheSkinButtonUnderTheCursor)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    const CPoint start = PointOn(CQuorvelDlg::HIT_BUTTON + CQuorvelDlg::BUTTON_START);
    const CPoint score = PointOn(CQuorvelDlg::HIT_BUTTON + CQuorvelDlg::BUTTON_SCORE);
    const CPoint exit = PointOn(CQuorvelDlg::HIT_BUTTON + CQuorvelDlg::BUTTON_EXIT);

    // Pressed on start, moved to score: exactly the button under the cursor shows pressed.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, start);
    EXPECT_TRUE(dlg->GetButton(CQuorvelDlg::BUTTON_START).m_bPressed);
    Send(WM_MOUSEMOVE, MK_LBUTTON, score);
    EXPECT_FALSE(dlg->GetButton(CQuorvelDlg::BUTTON_START).m_bPressed);
    EXPECT_TRUE(dlg->GetButton(CQuorvelDlg::BUTTON_SCORE).m_bPressed);
    // ... and released there: the table of the slider's level, no new game.
    auto notFound = dialogtest::AnswerNextMessageBox(IDOK);
    std::string caption;
    dialogtest::WhenCaptionShows("Best results", [&caption](HWND dialog) {
        char text[128] = {};
        GetWindowTextA(dialog, text, sizeof(text));
        caption = text;
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    Send(WM_LBUTTONUP, 0, score);
    EXPECT_TRUE(notFound->shown);
    EXPECT_EQ(notFound->text, (cwd / "scores.dat").string() + " was not found.");
    EXPECT_EQ(caption, "Best results in - Beginner - mode");
    EXPECT_FALSE(dlg->GetButton(CQuorvelDlg::BUTTON_SCORE).m_bPressed);
    EXPECT_EQ(dlg->GetRound().GetSequence(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(dlg->m_hWnd));

    // Pressed on a pad, released on exit: the quit question, answered No.
    auto question = dialogtest::AnswerNextMessageBox(IDNO);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, PointOn(0));
    Send(WM_LBUTTONUP, 0, exit);
    EXPECT_TRUE(question->shown);
    EXPECT_EQ(question->text, "Do you want to quit Quorvel 1.0.0.1");
    EXPECT_TRUE(IsWindow(dlg->m_hWnd));

    // Dragged away from every button and released there: nothing.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, start);
    Send(WM_MOUSEMOVE, MK_LBUTTON, CPoint(250, 250));
    Send(WM_LBUTTONUP, 0, CPoint(250, 250));
    EXPECT_EQ(dlg->GetRound().GetSequence(), nullptr);
    EXPECT_FALSE(dlg->GetButton(CQuorvelDlg::BUTTON_START).m_bPressed);
    EXPECT_FALSE(dlg->IsMouseDown());
}

TEST_F(BoardTest, EscAsksEnterDoesNothingAndYesWritesTheSettingsAndQuits)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    HWND hwnd = dlg->m_hWnd;
    auto none = dialogtest::AnswerNextMessageBox(IDYES, nullptr, 0, 300);
    PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 1);
    dialogtest::Pump(400);
    EXPECT_FALSE(none->shown);

    auto no = dialogtest::AnswerNextMessageBox(IDNO, hwnd);
    PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    dialogtest::Pump(100);
    EXPECT_TRUE(no->shown);
    EXPECT_EQ(no->caption, "Question");
    EXPECT_EQ(no->icon, QMessageBox::Question);
    EXPECT_FALSE(no->ownerEnabled);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(fs::exists(SettingsFile()));

    dlg->GetSlider().SendMessage(TBM_SETPOS, TRUE, 2);
    auto yes = dialogtest::AnswerNextMessageBox(IDYES);
    PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    dialogtest::Pump(100);
    EXPECT_TRUE(yes->shown);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    QSettings settings(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
    EXPECT_EQ(settings.value("CQuorvelDlg/TopMost").toInt(), 1);
    EXPECT_EQ(settings.value("CQuorvelDlg/Level").toInt(), 2);
}

TEST_F(BoardTest, APaintingFailureIsShownOnceAndEndsTheGame)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    HWND hwnd = dlg->m_hWnd;
    CSkinPad& pad = dlg->GetPad(2);
    HDC normal = pad.m_hNormalDC;
    pad.m_hNormalDC = nullptr;  // the copy of its picture fails now
    auto box = dialogtest::AnswerNextMessageBox(IDOK);
    dlg->Invalidate();
    dlg->UpdateWindow();
    pad.m_hNormalDC = normal;
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->text, "Error # 17.");
    EXPECT_FALSE(IsWindow(hwnd));
    auto again = dialogtest::AnswerNextMessageBox(IDOK, nullptr, 0, 200);
    dialogtest::Pump(300);
    EXPECT_FALSE(again->shown);
}

TEST_F(BoardTest, AWholeBeginnerGameIsWonAndTheNameEntersTheTable)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    g_fakeTicks = 1000;
    ClickButton(CQuorvelDlg::BUTTON_START);
    const CPadSequence* sequence = dlg->GetRound().GetSequence();
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->GetCount(), 9);
    EXPECT_FALSE(dlg->GetRound().IsFreePlay());

    auto notFound = dialogtest::AnswerNextMessageBox(IDOK);
    std::vector<std::string> lines;
    std::string title;
    dialogtest::WhenCaptionShows("Input", [&](HWND nameDialog) {
        SetDlgItemTextA(nameDialog, IDC_NAME, "Anna");
        // The table follows the name.
        dialogtest::WhenCaptionShows("Best results", [&](HWND table) {
            char text[128] = {};
            GetWindowTextA(table, text, sizeof(text));
            title = text;
            for (int k = 0; k < 5; ++k) {
                GetDlgItemTextA(table, IDC_PLACE0 + k, text, sizeof(text));
                lines.push_back(text);
            }
            PostMessageA(table, WM_COMMAND, IDOK, 0);
        });
        PostMessageA(nameDialog, WM_COMMAND, IDOK, 0);
    });

    // Each round is pressed while it is still being shown.
    for (int round = 1; round <= 9; ++round) {
        for (int i = 0; i < round; ++i) {
            if (round == 9 && i == 8) g_fakeTicks = 1000 + 73500;
            ClickPad(sequence->GetPad(i));
            if (round == 9 && i == 8) break;
            ASSERT_FALSE(dlg->GetRound().IsFreePlay()) << "round " << round << " press " << i;
        }
    }
    EXPECT_TRUE(dlg->GetRound().IsFreePlay());
    EXPECT_EQ(dlg->GetRound().GetRoundLength(), 10);
    EXPECT_TRUE(notFound->shown);
    EXPECT_EQ(title, "Best results in - Beginner - mode");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("Anna ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" 73 seconds."), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "");

    std::ifstream file(cwd / "scores.dat", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1280u);
    EXPECT_EQ(std::string(bytes.data(), 4), "Anna");
    EXPECT_EQ(bytes[4], '\0');
    EXPECT_EQ(static_cast<unsigned char>(bytes[60]), 73u);
    EXPECT_EQ(bytes[64 + 60], 0);
    EXPECT_TRUE(IsWindowEnabled(dlg->m_hWnd));
}

// A wrong pad: the pad that was due lights, the failure sound plays while it
// is lit and nothing else is heard, then the pad shows normal again.
TEST_F(BoardTest, AWrongPadLightsTheDuePadWithTheFailureSoundAndEndsTheGame)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    ClickButton(CQuorvelDlg::BUTTON_START);
    const CPadSequence* sequence = dlg->GetRound().GetSequence();
    ASSERT_NE(sequence, nullptr);
    const int due = sequence->GetPad(0);
    const int wrong = (due + 1) % 4;
    const Bytes failure = AsPlayed(WaveSamples(IDR_WAVE_FAIL));
    ASSERT_FALSE(failure.empty());

    const size_t before = Takes().size();
    SurfaceRecorder recorder(dlg->m_hWnd);
    ClickPad(wrong);
    EXPECT_TRUE(dlg->GetRound().IsFreePlay());

    const std::vector<fs::path> takes = Takes();
    ASSERT_EQ(takes.size(), before + 1);
    EXPECT_TRUE(ReadBytes(takes.back()) == failure)
        << ReadBytes(takes.back()).size() << " bytes for " << failure.size();

    const auto showsOnly = [&](const QImage& surface, int lit) {
        for (int i = 0; i < 4; ++i)
            if (!PadShows(surface, dlg->GetPad(i), Picture(i == lit ? kPadLit[i] : kPadNormal[i]))) return false;
        return true;
    };
    ASSERT_FALSE(recorder.frames.empty());
    bool litBeforeTheSound = false;
    for (const SurfaceRecorder::Frame& frame : recorder.frames)
        litBeforeTheSound = litBeforeTheSound || (frame.takes == before && showsOnly(frame.surface, due));
    EXPECT_TRUE(litBeforeTheSound) << "pad " << due << " in " << recorder.frames.size() << " frames";
    EXPECT_EQ(recorder.frames.back().takes, before + 1);
    EXPECT_TRUE(showsOnly(recorder.frames.back().surface, -1));
}

// Hovering the level slider shows its tip, hovering the board anywhere else
// the board's; after a click on the board they come again.
TEST_F(BoardTest, HoveringShowsTheSlidersTipOnTheSliderAndTheBoardsElsewhere)
{
    ASSERT_TRUE(Start());
    CQuorvelDlg* dlg = board();
    QWidget* widget = platform::WidgetOf(dlg->m_hWnd);
    ASSERT_NE(widget, nullptr);
    QWindow* window = widget->windowHandle();
    ASSERT_NE(window, nullptr);
    CRect slider;
    dlg->GetSlider().GetWindowRect(&slider);
    dlg->ScreenToClient(&slider);
    const auto at = [](CPoint p) { return QPoint(p.x, p.y); };
    const QPoint onSlider = at(slider.CenterPoint());
    const std::string boardTip = "Right click for an extended menu";
    const std::string sliderTip = "Adjust the level of difficulty";

    QTest::mouseMove(window, at(PointOn(0)));
    EXPECT_EQ(WaitForTip(boardTip), boardTip) << "on a pad";

    QTest::mouseMove(window, onSlider);
    QTest::mouseMove(window, onSlider + QPoint(2, 1));
    EXPECT_EQ(WaitForTip(sliderTip), sliderTip) << "on the slider";

    QTest::mouseMove(window, at(PointOn(2)));
    EXPECT_EQ(WaitForTip(boardTip), boardTip) << "back on the board";

    // A click takes the tip away; over the slider and back the board's
    // shows again.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at(PointOn(1)));
    EXPECT_FALSE(QToolTip::isVisible()) << "just after a click";
    QTest::mouseMove(window, onSlider);
    QTest::mouseMove(window, onSlider + QPoint(2, 1));
    EXPECT_EQ(WaitForTip(sliderTip), sliderTip) << "on the slider after a click";
    QTest::mouseMove(window, at(PointOn(3)));
    EXPECT_EQ(WaitForTip(boardTip), boardTip) << "back on the board after a click";

    QToolTip::hideText();
}

}  // namespace

// The capture configuration must be in place before the first sound.
static ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(g_sound = new SoundCapture);
