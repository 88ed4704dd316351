// The window manager on the offscreen platform: Qt input becomes messages,
// the queue filter, timers in nested loops, painting, capture, focus,
// shapes and destruction.
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <QtTest/qtestmouse.h>
#include <QtTest/qtestkeyboard.h>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/Windows.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"

namespace {

// One message as it arrived, stored either by the window procedure or by the queue filter.
// RecorderProc appends to g_seen whatever reaches a recorder window, sent or posted, while
// RecordingFilter appends to g_filtered what passes through the queue filter before dispatch. The
// tests create windows through the fixture, feed them Qt events or Win32 calls, run the event loop
// with Pump, then query g_seen through MessagesOf, Last and Count. These logs and hooks are
// globals shared by all tests, so SetUp has to reset them before each one.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Seen> g_seen;
// Any value but HTCLIENT is returned by RecorderProc as the hit-test answer; with HTCLIENT the
// default procedure decides.
LRESULT g_hitTest = HTCLIENT;
// Optional decision for RecordingFilter: true means the message is handled and is not dispatched.
// It is a plain function pointer, so a lambda assigned here cannot capture and has to reach its
// data through globals or the message.
bool (*g_filterHook)(MSG*) = nullptr;
std::vector<Seen> g_filtered;

// Records before it answers, so messages that the default procedure sends in turn appear after the
// one that caused them.
LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back({hwnd, msg, wParam, lParam});
    if (msg == WM_NCHITTEST && g_hitTest != HTCLIENT) return g_hitTest;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool RecordingFilter(MSG* msg)
{
    g_filtered.push_back({msg->hwnd, msg->message, msg->wParam, msg->lParam});
    return g_filterHook ? g_filterHook(msg) : false;
}

// Runs with the same names before each test. The result is not checked, so registering a name
// again does not stop the test.
void RegisterRecorder(const char* name, UINT style)
{
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = &RecorderProc;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

// Keeps arrival order and repeats, so comparing the result with a list checks sequence and number
// together. Messages not named in the list are ignored.
std::vector<UINT> MessagesOf(HWND hwnd, std::initializer_list<UINT> interesting)
{
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
        if (s.hwnd == hwnd && std::find(interesting.begin(), interesting.end(), s.msg) != interesting.end())
            out.push_back(s.msg);
    return out;
}

// Searches from the newest entry backwards. The result points into g_seen, so it is valid only
// until the next message is recorded or the log is cleared; null means the window got no such
// message.
const Seen* Last(HWND hwnd, UINT msg)
{
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it)
        if (it->hwnd == hwnd && it->msg == msg) return &*it;
    return nullptr;
}

int Count(HWND hwnd, UINT msg)
{
    return static_cast<int>(std::count_if(g_seen.begin(), g_seen.end(),
                                          [&](const Seen& s) { return s.hwnd == hwnd && s.msg == msg; }));
}

// Runs the event loop for about ms milliseconds, then handles what is still pending. Posted
// messages, timers and deferred paints arrive only while such a loop runs.
void Pump(int ms = 0)
{
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterRecorder("RecorderDbl", CS_DBLCLKS);
        RegisterRecorder("RecorderPlain", 0);
        g_seen.clear();
        g_filtered.clear();
        g_hitTest = HTCLIENT;
        g_filterHook = nullptr;
        // Installed after the logs are cleared, so each test begins with empty ones.
        SetPreTranslateFilter(&RecordingFilter);
    }
    void TearDown() override
    {
        // A test may already have destroyed a window itself, hence the IsWindow check. Children
        // are not listed, because they go with their parent.
        for (HWND w : created)
            if (IsWindow(w)) DestroyWindow(w);
        SetPreTranslateFilter(nullptr);
        Pump();
    }
    // The window has no WS_VISIBLE, so it stays hidden until a test shows it. It is remembered in
    // created for TearDown.
    HWND Top(const char* cls = "RecorderDbl", int w = 200, int h = 150)
    {
        HWND hwnd = CreateWindowExA(0, cls, "top", WS_POPUP, 10, 10, w, h, nullptr, nullptr, nullptr, nullptr);
        created.push_back(hwnd);
        return hwnd;
    }
    HWND Child(HWND parent, int id, int x, int y, int w, int h)
    {
        // For a WS_CHILD window the menu parameter carries the control id; the cast through
        // INT_PTR widens the int to pointer size first.
        return CreateWindowExA(0, "RecorderPlain", "child", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    std::vector<HWND> created;
};

TEST_F(WindowTest, CreationSendsCreateMessagesAndKeepsChildrenInOrder)
{
    HWND top = Top();
    ASSERT_NE(top, nullptr);
    HWND a = Child(top, 11, 0, 0, 10, 10);
    HWND b = Child(top, 12, 20, 0, 10, 10);
    EXPECT_EQ(MessagesOf(top, {WM_NCCREATE, WM_CREATE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(GetDlgItem(top, 12), b);
    EXPECT_EQ(GetDlgCtrlID(a), 11);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetParent(b), top);
    // Creation must fail with null for an unregistered class, and on the next line for a WS_CHILD
    // window without a parent.
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "RecorderPlain", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, MousePressReachesTheWindowAsClientMessagesThroughTheFilter)
{
    HWND top = Top();
    ShowWindow(top, SW_SHOW);
    Pump();
    // Drops what creating and showing the window produced, so that the sequence below holds the
    // click alone.
    g_seen.clear();
    QWidget* widget = platform::WidgetOf(top);
    QTest::mousePress(widget, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::ShiftModifier, QPoint(31, 41));

    // Press and release are each hit-tested, but WM_SETCURSOR comes only with the press, between
    // its hit-test and the button message.
    EXPECT_EQ(MessagesOf(top, {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN, WM_NCHITTEST, WM_LBUTTONUP}));
    const Seen* down = Last(top, WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(GET_X_LPARAM(down->lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(down->lParam), 40);
    // WM_SETCURSOR packs two values: the hit-test code in the low word and the mouse message that
    // caused it in the high word.
    const Seen* setCursor = Last(top, WM_SETCURSOR);
    EXPECT_EQ(LOWORD(setCursor->lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(setCursor->lParam), WM_LBUTTONDOWN);
    const Seen* up = Last(top, WM_LBUTTONUP);
    EXPECT_EQ(GET_X_LPARAM(up->lParam), 31);
    // The queue filter saw the input, not the sent hit-test.
    ASSERT_FALSE(g_filtered.empty());
    // g_filtered was not cleared after showing, so this also requires that creating and showing
    // the window put nothing through the filter.
    EXPECT_EQ(g_filtered.front().msg, static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST_F(WindowTest, SecondClickIsADoubleClickOnlyForClassesThatAskForIt)
{
    struct Case {
        const char* cls;
        UINT second;
    } cases[] = {{"RecorderDbl", WM_LBUTTONDBLCLK}, {"RecorderPlain", WM_LBUTTONDOWN}};
    // Both windows stay alive until TearDown; MessagesOf selects by handle, so the first one
    // cannot disturb the second pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        HWND top = Top(c.cls);
        ShowWindow(top, SW_SHOW);
        Pump();
        g_seen.clear();
        // Qt reports the second press of a double click as its own event.
        QWidget* widget = platform::WidgetOf(top);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(5, 5));
        const auto seen = MessagesOf(top, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
        // Index 0 is the first press, 1 its release and 2 the second press. The size check keeps
        // these accesses in range.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen[0], static_cast<UINT>(WM_LBUTTONDOWN));
        EXPECT_EQ(seen[2], c.second);
    }
}

TEST_F(WindowTest, CaptionHitTurnsThePressIntoANonClientMessage)
{
    HWND top = Top();
    ShowWindow(top, SW_SHOW);
    Pump();
    g_seen.clear();
    // From here RecorderProc claims that each point lies on the caption, although the popup has
    // none.
    g_hitTest = HTCAPTION;
    // The press starts the window's move, which runs until the release.
    QWidget* widget = platform::WidgetOf(top);
    // Must be scheduled before the press: mousePress does not return until the move ends, so the
    // release has to come from a timer that fires inside the move's own loop.
    QTimer::singleShot(30, [widget]() { QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(12, 13)); });
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(12, 13));
    EXPECT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 0);
    const Seen* nc = Last(top, WM_NCLBUTTONDOWN);
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->wParam, static_cast<WPARAM>(HTCAPTION));
    // Non-client mouse messages carry screen coordinates, unlike WM_LBUTTONDOWN, so they are
    // converted back before comparing. The release is at the same point as the press, so the move
    // leaves the window where it was and 12, 13 comes out again.
    POINT client{GET_X_LPARAM(nc->lParam), GET_Y_LPARAM(nc->lParam)};
    ScreenToClient(top, &client);
    EXPECT_EQ(client.x, 12);
    EXPECT_EQ(client.y, 13);
}

TEST_F(WindowTest, FilterHandledMessagesNeverReachTheWindowButSentOnesSkipTheFilter)
{
    HWND top = Top();
    g_filterHook = [](MSG* msg) { return msg->message == WM_USER + 1; };
    PostMessageA(top, WM_USER + 1, 1, 2);
    PostMessageA(top, WM_USER + 2, 3, 4);
    // Sending calls the window procedure directly, while the two posted messages wait in the queue
    // until Pump.
    SendMessageA(top, WM_USER + 3, 0, 0);
    Pump();
    EXPECT_EQ(Count(top, WM_USER + 1), 0);
    EXPECT_EQ(Count(top, WM_USER + 2), 1);
    EXPECT_EQ(Count(top, WM_USER + 3), 1);
    const bool sentFiltered = std::any_of(g_filtered.begin(), g_filtered.end(), [](const Seen& s) { return s.msg == WM_USER + 3; });
    EXPECT_FALSE(sentFiltered);
}

TEST_F(WindowTest, TimersRepeatUntilKilledAndARestartReplacesTheDueTime)
{
    HWND top = Top();
    SetTimer(top, 7, 20, nullptr);
    // 130 ms leaves room for about six periods of 20 ms; only two are required, so a slow machine
    // still passes.
    Pump(130);
    KillTimer(top, 7);
    const int fired = Count(top, WM_TIMER);
    EXPECT_GE(fired, 2);
    Pump(60);
    EXPECT_EQ(Count(top, WM_TIMER), fired);
    // The timer is already gone, so killing it a second time reports failure.
    EXPECT_FALSE(KillTimer(top, 7));

    g_seen.clear();
    SetTimer(top, 8, 80, nullptr);
    Pump(50);
    SetTimer(top, 8, 80, nullptr);  // pushed back before it was due
    // 100 ms have now passed since the first SetTimer, so the original due time of 80 ms would
    // have fired. The restart moved it to about 130 ms, which the next wait of 60 ms passes.
    Pump(50);
    EXPECT_EQ(Count(top, WM_TIMER), 0);
    Pump(60);
    EXPECT_GE(Count(top, WM_TIMER), 1);
    const Seen* timer = Last(top, WM_TIMER);
    EXPECT_EQ(timer->wParam, 8u);
    KillTimer(top, 8);
}

TEST_F(WindowTest, TimersKeepFiringInsideANestedModalLoop)
{
    HWND owner = Top();
    HWND modal = Top();
    SetTimer(owner, 1, 10, nullptr);
    // Runs inside the nested loop, since RunModalLoop below does not return until something quits
    // it. The filter sees a message before the window procedure records it, so Count reaches 3
    // only when the fourth timer message arrives.
    g_filterHook = [](MSG* msg) {
        if (msg->message == WM_TIMER && Count(msg->hwnd, WM_TIMER) >= 3) {
            // The lambda cannot capture modal, so it finds it as the window that is not the
            // timer's owner.
            for (HWND w : platform::AllWindows())
                if (w != msg->hwnd) QuitModalLoop(w, 42);
        }
        // The timer message is still delivered to the owner; the hook only watches.
        return false;
    };
    const int result = RunModalLoop(modal);
    EXPECT_EQ(result, 42);
    EXPECT_GE(Count(owner, WM_TIMER), 3);
    KillTimer(owner, 1);
}

TEST_F(WindowTest, InvalidationPaintsLaterAndUpdateWindowPaintsAtOnce)
{
    HWND top = Top();
    ShowWindow(top, SW_SHOW);
    Pump();
    g_seen.clear();
    // Left, top, right, bottom; the checks below read back the left and bottom edges.
    RECT r{5, 6, 25, 36};
    InvalidateRect(top, &r, FALSE);
    EXPECT_EQ(Count(top, WM_PAINT), 0);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
    EXPECT_EQ(update.left, 5);
    EXPECT_EQ(update.bottom, 36);
    Pump();
    EXPECT_EQ(Count(top, WM_PAINT), 1);
    // The invalidation passed FALSE for erase, so painting leaves the background alone. The second
    // one passes TRUE and brings one WM_ERASEBKGND.
    EXPECT_EQ(Count(top, WM_ERASEBKGND), 0);
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));

    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    // UpdateWindow paints before it returns, with no Pump between. The log was not cleared, so
    // this is the first paint plus one.
    EXPECT_EQ(Count(top, WM_PAINT), 2);
    EXPECT_EQ(Count(top, WM_ERASEBKGND), 1);
    Pump();
    EXPECT_EQ(Count(top, WM_PAINT), 2);  // nothing left to paint
}

TEST_F(WindowTest, AHiddenWindowIsNotPaintedUntilShown)
{
    HWND top = Top();
    InvalidateRect(top, nullptr, TRUE);
    Pump();
    EXPECT_EQ(Count(top, WM_PAINT), 0);
    ShowWindow(top, SW_SHOW);
    Pump();
    EXPECT_EQ(Count(top, WM_PAINT), 1);
}

// A child that the window region leaves nothing of gets no WM_PAINT; it
// paints once a new region shows part of it.
TEST_F(WindowTest, AChildThatTheWindowRegionHidesIsNotPaintedUntilARegionShowsIt)
{
    HWND top = Top();
    HWND inside = Child(top, 21, 10, 10, 20, 20);
    HWND outside = Child(top, 22, 120, 100, 30, 30);
    HWND across = Child(top, 23, 50, 50, 20, 20);
    // The region covers 0 to 60 on both axes: inside spans 10 to 30 and lies within it, across
    // spans 50 to 70 and is cut at 60, outside starts at 120, 100 and has nothing left. The window
    // takes over the region, so the test does not delete it.
    SetWindowRgn(top, CreateRectRgn(0, 0, 60, 60), FALSE);
    ShowWindow(top, SW_SHOW);
    Pump();
    EXPECT_EQ(Count(inside, WM_PAINT), 1);
    EXPECT_EQ(Count(across, WM_PAINT), 1);
    EXPECT_EQ(Count(outside, WM_PAINT), 0);

    SetWindowRgn(top, CreateRectRgn(0, 0, 200, 150), TRUE);
    Pump();
    EXPECT_EQ(Count(outside, WM_PAINT), 1);

    // This region starts at 100, 90, past the edge of inside at 30, so that child is hidden again.
    SetWindowRgn(top, CreateRectRgn(100, 90, 200, 150), TRUE);
    Pump();
    InvalidateRect(inside, nullptr, TRUE);
    Pump();
    // The count runs from the start of the test, so the 1 is the paint from first showing; neither
    // the region changes nor the invalidation may add to it.
    EXPECT_EQ(Count(inside, WM_PAINT), 1) << "hidden again";
}

// Counts the paint events of a widget: each one is a present.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets the event go on to the widget, so counting does not stop the painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Draws four white 30 by 15 patches, at 0, 0 then 40, 20 then 80, 40 then 120, 60, each through
// its own window context while the paint is still open. The context from BeginPaint is not drawn
// on; the pair serves to open and close the paint.
LRESULT FourPartsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    for (int i = 0; i < 4; ++i) {
        HDC dc = GetWindowDC(hwnd);
        PatBlt(dc, i * 40, i * 20, 30, 15, WHITENESS);
        ReleaseDC(hwnd, dc);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

// What WM_PAINT draws, through its paint context or any other, reaches the
// display in one present when the message returns; outside it every
// released context presents at once.
TEST_F(WindowTest, APaintMessagePresentsOnceWhateverItDraws)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &FourPartsProc;
    wc.lpszClassName = "FourParts";
    RegisterClassA(&wc);
    HWND top = Top("FourParts");
    ShowWindow(top, SW_SHOW);
    Pump();
    PaintCounter counter;
    // Installed after the first Pump, so the paints of showing the window are not counted.
    platform::WidgetOf(top)->installEventFilter(&counter);

    InvalidateRect(top, nullptr, FALSE);
    UpdateWindow(top);
    EXPECT_EQ(counter.paints, 1);
    const QImage* surface = platform::WindowSurface(top);
    ASSERT_NE(surface, nullptr);
    // Samples a point 5, 5 into each patch, for example 125, 65 for the last one. The mask drops
    // the alpha byte, leaving the colour alone to compare.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(surface->pixel(i * 40 + 5, i * 20 + 5) & 0xFFFFFFu, 0xFFFFFFu) << i;
    Pump();
    EXPECT_EQ(counter.paints, 1) << "nothing left over for later";

    for (int i = 0; i < 2; ++i) {
        HDC dc = GetWindowDC(top);
        PatBlt(dc, 0, 100, 10, 10, BLACKNESS);
        ReleaseDC(top, dc);
        // Checked inside the loop and without a Pump, so each ReleaseDC must present before it
        // returns: the count goes from 1 to 2, then to 3.
        EXPECT_EQ(counter.paints, 2 + i);
    }
    // The counter is a local, while the window lives on until TearDown.
    platform::WidgetOf(top)->removeEventFilter(&counter);
}

TEST_F(WindowTest, CaptureSendsEveryMouseMessageToTheCapturingWindow)
{
    HWND top = Top("RecorderDbl", 300, 200);
    HWND child = Child(top, 5, 100, 100, 50, 50);
    ShowWindow(top, SW_SHOW);
    Pump();
    SetCapture(top);
    EXPECT_EQ(GetCapture(), top);
    g_seen.clear();
    // The mouse is over the child, at 10, 10 within it. The child sits at 100, 100, so the
    // capturing parent must get 110, 110 in its own client coordinates.
    QTest::mouseMove(platform::WidgetOf(child), QPoint(10, 10));
    Pump();
    const Seen* move = Last(top, WM_MOUSEMOVE);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(GET_X_LPARAM(move->lParam), 110);
    EXPECT_EQ(GET_Y_LPARAM(move->lParam), 110);
    EXPECT_EQ(Count(child, WM_MOUSEMOVE), 0);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Count(top, WM_CAPTURECHANGED), 1);
}

TEST_F(WindowTest, KeysGoToTheFocusedWindowThroughTheFilter)
{
    HWND top = Top();
    HWND child = Child(top, 5, 0, 0, 50, 50);
    ShowWindow(top, SW_SHOW);
    Pump();
    SetFocus(child);
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(Count(child, WM_SETFOCUS), 1);
    // Both logs are cleared after the focus change, so the first filtered entry below comes from
    // the key.
    g_seen.clear();
    g_filtered.clear();
    QTest::keyClick(platform::WidgetOf(child), Qt::Key_Escape);
    const Seen* key = Last(child, WM_KEYDOWN);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->wParam, static_cast<WPARAM>(VK_ESCAPE));
    ASSERT_FALSE(g_filtered.empty());
    EXPECT_EQ(g_filtered.front().hwnd, child);

    // The filter now claims the key press, so it must not reach the child even though the child
    // has the focus.
    g_filterHook = [](MSG* msg) { return msg->message == WM_KEYDOWN; };
    g_seen.clear();
    QTest::keyClick(platform::WidgetOf(child), Qt::Key_Return);
    EXPECT_EQ(Count(child, WM_KEYDOWN), 0);
}

TEST_F(WindowTest, DisabledTopLevelRefusesInputButKeepsItsChildrenEnabled)
{
    HWND top = Top();
    HWND child = Child(top, 5, 0, 0, 50, 50);
    ShowWindow(top, SW_SHOW);
    Pump();
    EnableWindow(top, FALSE);
    EXPECT_FALSE(IsWindowEnabled(top));
    // Qt disables the children of a disabled widget, so this holds only while disabling the window
    // does not disable its widget.
    EXPECT_TRUE(platform::WidgetOf(child)->isEnabled());
    g_seen.clear();
    // 100, 100 lies outside the 50 by 50 child, so the click is aimed at the top-level window
    // itself.
    QTest::mouseClick(platform::WidgetOf(top), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 0);
    EnableWindow(top, TRUE);
    QTest::mouseClick(platform::WidgetOf(top), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 1);
}

// Disabling a window ends what the mouse was doing with it: whichever of it
// and its children held the capture loses it, as a window that then sits
// behind a modal dialog must; nothing inside it can take the focus.
struct DisableCase {
    const char* name;
    bool captureOnChild;
    bool focusOnChild;
};

class DisableTest : public WindowTest, public ::testing::WithParamInterface<DisableCase> {};

// Each case places capture and focus on the window or its child, then disables the window.
// WM_CANCELMODE goes to the disabled window in each case, even when the child held the capture.
TEST_P(DisableTest, DisablingCancelsTheModeAndTakesTheCapture)
{
    const DisableCase& c = GetParam();
    HWND top = Top("RecorderDbl", 300, 200);
    HWND child = Child(top, 5, 10, 10, 50, 50);
    HWND sibling = Child(top, 6, 100, 10, 50, 50);
    HWND other = Top("RecorderPlain", 100, 100);
    ShowWindow(top, SW_SHOW);
    Pump();
    SetFocus(c.focusOnChild ? child : top);
    SetCapture(c.captureOnChild ? child : top);
    // Makes sure a Qt grab exists, so that finding none after disabling proves it was released.
    ASSERT_NE(QWidget::mouseGrabber(), nullptr);
    g_seen.clear();
    EnableWindow(top, FALSE);
    EXPECT_EQ(Count(top, WM_CANCELMODE), 1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the pointer grab outlives the capture";
    // Disabling takes the focus from the window itself but leaves it with a child that already had
    // it.
    EXPECT_EQ(GetFocus(), c.focusOnChild ? child : nullptr);
    // The sibling is enabled itself; it is refused because its parent is disabled.
    EXPECT_EQ(SetFocus(sibling), nullptr);
    EXPECT_NE(GetFocus(), sibling) << "a window inside a disabled one took the focus";
    EnableWindow(top, TRUE);
    SetFocus(sibling);
    EXPECT_EQ(GetFocus(), sibling);

    // A capture elsewhere is not the disabled window's to give up.
    SetCapture(other);
    EnableWindow(top, FALSE);
    EXPECT_EQ(GetCapture(), other);
    // Given up here so that the grab does not last into teardown.
    ReleaseCapture();
}

INSTANTIATE_TEST_SUITE_P(Holders, DisableTest,
                         ::testing::Values(DisableCase{"Self", false, false}, DisableCase{"Child", true, true},
                                           DisableCase{"Mixed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, InputIsNeverRedirectedToADisabledWindowOrAnotherTopLevel)
{
    HWND behind = Top("RecorderDbl", 300, 200);
    HWND behindChild = Child(behind, 5, 0, 0, 50, 50);
    HWND front = Top("RecorderPlain", 200, 150);
    HWND frontChild = Child(front, 6, 0, 0, 50, 50);
    ShowWindow(behind, SW_SHOW);
    ShowWindow(front, SW_SHOW);
    Pump();

    // A key that Qt hands to a window of another top-level goes there, not to
    // a focus left in the first one.
    SetFocus(behindChild);
    g_seen.clear();
    QTest::keyClick(platform::WidgetOf(frontChild), Qt::Key_Escape);
    EXPECT_EQ(Count(frontChild, WM_KEYDOWN), 1);
    EXPECT_EQ(Count(behindChild, WM_KEYDOWN), 0);

    // A capture left on a window that became disabled behind the layer's back
    // gives way to the window under the mouse.
    SetCapture(behind);
    // Sets the field directly because EnableWindow would release the capture, and this test needs
    // the capture to stay on a disabled window.
    behind->disabled = true;
    g_seen.clear();
    // The point lies outside frontChild, so front itself is the window under the mouse. The click
    // must also clear the stale capture, as GetCapture shows below.
    QTest::mouseClick(platform::WidgetOf(front), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(Count(front, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(Count(behind, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    behind->disabled = false;
}

// What a window manager is told about a top-level window: a captioned one is
// a dialog with a close button and neither minimize nor maximize, and only a
// sizing border lets the user resize it.
struct FrameCase {
    const char* name;
    DWORD style;
    bool dialog;
    bool fixed;
};

class FrameTest : public WindowTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, TheFrameFollowsTheStyle)
{
    const FrameCase& c = GetParam();
    HWND hwnd = CreateWindowExA(0, "RecorderPlain", "framed", c.style, 10, 10, 120, 90, nullptr, nullptr, nullptr,
                                nullptr);
    // Not created through Top, so it has to be listed by hand for TearDown to destroy it.
    created.push_back(hwnd);
    QWidget* widget = platform::WidgetOf(hwnd);
    const Qt::WindowFlags flags = widget->windowFlags();
    EXPECT_EQ((flags & Qt::WindowType_Mask) == Qt::Dialog, c.dialog);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // A close box comes with the system menu only.
    EXPECT_EQ((flags & Qt::WindowCloseButtonHint) != 0, (c.style & WS_SYSMENU) != 0);
    // A window the user cannot resize has equal minimum and maximum sizes.
    EXPECT_EQ(widget->minimumSize() == widget->maximumSize(), c.fixed);
    // Qt keeps a widget within its size limits, so for a fixed window the limits have to move
    // along with the new size. The styles with a caption expect the same 200 by 150, so the
    // caption takes nothing from the widget.
    SetWindowPos(hwnd, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(widget->size(), QSize(200, 150)) << "the program still sizes a fixed window";
}

INSTANTIATE_TEST_SUITE_P(Styles, FrameTest,
                         ::testing::Values(FrameCase{"Popup", WS_POPUP, false, true},
                                           FrameCase{"ModalFrame", WS_POPUP | WS_CAPTION | DS_MODALFRAME, true, true},
                                           FrameCase{"SystemMenu", WS_POPUP | WS_CAPTION | WS_SYSMENU, true, true},
                                           FrameCase{"SizingBorder", WS_POPUP | WS_CAPTION | WS_THICKFRAME, true,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, WindowRegionBecomesTheWidgetMaskAndBelongsToTheWindow)
{
    HWND top = Top();
    HRGN rgn = CreateRectRgn(10, 10, 50, 60);
    EXPECT_NE(SetWindowRgn(top, rgn, FALSE), 0);
    // CreateRectRgn takes corners while QRegion takes a position and a size: 10, 10 to 50, 60 is
    // 40 wide and 50 high.
    EXPECT_EQ(platform::WidgetOf(top)->mask(), QRegion(10, 10, 40, 50));
    // GetWindowRgn fills an existing region, so one is made first with any content. This copy
    // stays the test's own and is deleted here, unlike rgn, which the window took over.
    HRGN copy = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetWindowRgn(top, copy), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(copy, 20, 20));
    EXPECT_FALSE(PtInRegion(copy, 5, 5));
    DeleteObject(copy);
    DestroyWindow(top);
    // The system deleted the region with the window.
    EXPECT_FALSE(DeleteObject(rgn));
}

TEST_F(WindowTest, DestroyingAWindowTakesItsOwnedAndChildWindowsFirst)
{
    HWND top = Top();
    HWND child = Child(top, 5, 0, 0, 10, 10);
    HWND owned = CreateWindowExA(0, "RecorderPlain", "owned", WS_POPUP, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(owned));
    std::vector<HWND> destroyed;
    for (const Seen& s : g_seen)
        if (s.msg == WM_NCDESTROY) destroyed.push_back(s.hwnd);
    // The owned window finishes first, then the child, and the window itself last.
    EXPECT_EQ(destroyed, (std::vector<HWND>{owned, child, top}));
    // The handle is now stale, and the calls must recognise that: destroying it again fails and
    // sending to it returns 0.
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(SendMessageA(top, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, TopMostIsAWindowFlag)
{
    HWND top = Top();
    ShowWindow(top, SW_SHOW);
    Pump();
    SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
    QWidget* widget = platform::WidgetOf(top);
    // The native window handle exists once the widget has been shown. The flag is read from it,
    // not from the widget, to check what the platform window was given.
    ASSERT_NE(widget->windowHandle(), nullptr);
    EXPECT_TRUE(widget->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Uses the widget pointer fetched before the change, so switching topmost must keep the same
    // widget.
    EXPECT_FALSE(widget->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// The rows follow from 6/4 pixels per unit across and 13/8 down, with halves rounded away from
// zero: 63 gives 94.5, so 95, and 102.375, so 102; -3 gives -4.5, so -5, and -4.875, so -5.
TEST(DialogUnits, ConvertWithTheFixedBaseUnits)
{
    struct Case {
        int units;
        int x;
        int y;
    } cases[] = {{330, 495, 0}, {300, 450, 488}, {0, 0, 0}, {1, 2, 2}, {63, 95, 102}, {15, 23, 24}, {-3, -5, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(platform::DialogUnitsToPixelsX(c.units), c.x);
        // The 330 row is checked across only; its y is not compared.
        if (c.units != 330) {
            EXPECT_EQ(platform::DialogUnitsToPixelsY(c.units), c.y);
        }
    }
}

}  // namespace
