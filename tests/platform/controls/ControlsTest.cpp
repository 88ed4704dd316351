// The built-in controls: notifications to the parent, owner drawing on the
// button's surface, statics painted with the parent's colours, the edit's
// byte limit, the trackbar's range and ticks, and tooltips.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyleHints>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "platform/Windows.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"

using dialogtest::Pump;

namespace {

// ---------------------------------------------------------------- the recording parent

struct Command {
    // ParentProc fills both fields from one WM_COMMAND wParam: the id from the low word, the
    // notification code from the high word.
    int id;
    int code;
    // Equality lets the tests compare whole command lists with EXPECT_EQ and count one exact
    // command with std::count.
    bool operator==(const Command& o) const { return id == o.id && code == o.code; }
};

// State shared by the window procedures and the tests. The vectors are what was received; brush,
// text, bkMode and erase are answers a test sets before it causes a paint. SetUp replaces the
// whole struct, and a test that cares only about later messages clears the vectors it reads.
struct ParentLog {
    std::vector<Command> commands;
    std::vector<std::pair<int, int>> scrolls;  // code, position
    std::vector<HWND> scrollFrom;
    std::vector<DRAWITEMSTRUCT> draws;
    // The font selected in the DC while WM_DRAWITEM was being handled. ParentProc adds one entry
    // here for each one in draws, but tests clear draws alone and DrawingDlgProc adds nothing
    // here, so the indexes match only until then.
    std::vector<HGDIOBJ> drawFonts;
    std::vector<UINT> colorMessages;
    std::vector<HWND> colorFrom;
    // The fixture owns this brush: TearDown deletes whatever is left here. A test that puts a
    // stock brush in must set the field back to null before it ends.
    HBRUSH brush = nullptr;  // answer to colour requests; null: default
    // CLR_INVALID leaves the DC's text colour as it is, and a bkMode of 0 likewise leaves the
    // background mode. Neither is looked at while brush is null.
    COLORREF text = CLR_INVALID;
    int bkMode = 0;
    COLORREF erase = RGB(10, 200, 30);  // the parent's background
};
// Global because a window procedure is a plain function pointer and cannot reach the fixture
// object.
ParentLog g_log;
// Must stay equal to the initial value of ParentLog::erase. Tests look for this colour wherever
// the parent's background has to show through.
constexpr COLORREF kParentColor = RGB(10, 200, 30);
constexpr COLORREF kFace = RGB(0, 160, 0);
constexpr COLORREF kPressed = RGB(200, 0, 0);

// FillRect leaves out the right and bottom edges, so a rectangle of 0, 0, 60, 30 colours x 0 to 59
// and y 0 to 29. The brush lives for this one call.
void Fill(HDC dc, const RECT& rc, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

// Draws an owner-drawn button the way the game's button does: the face for
// every action but a focus change, the inverting focus rectangle when the
// focus changes or a focused face is drawn.
void DrawButton(const DRAWITEMSTRUCT* dis)
{
    if (dis->itemAction != ODA_FOCUS) Fill(dis->hDC, dis->rcItem, (dis->itemState & ODS_SELECTED) ? kPressed : kFace);
    // DrawFocusRect inverts pixels, so a second call at the same place removes the first
    // rectangle. That is why the action is tested as well as the state: when the focus is lost the
    // state has no ODS_FOCUS, yet the rectangle must be drawn once more to disappear. A freshly
    // filled face has no rectangle, so there the state decides.
    if (dis->itemAction == ODA_FOCUS || (dis->itemState & ODS_FOCUS)) {
        RECT focus = dis->rcItem;
        // The inset keeps the outline away from the pixel the tests read: on a 60 x 30 button the
        // rectangle runs from (3, 3) to (57, 27), and (30, 15) in the middle keeps the face
        // colour.
        focus.left += 3;
        focus.top += 3;
        focus.right -= 3;
        focus.bottom -= 3;
        DrawFocusRect(dis->hDC, &focus);
    }
}

// Serves the fixture's parent window and the late window of the hollow static test. It records a
// message first and then answers it from g_log, so a test steers the next paint by changing g_log
// beforehand.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        g_log.commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        return 0;
    case WM_HSCROLL:
        // The position is a signed 16-bit value in the high word. Without the cast to SHORT a
        // position of -1 would be logged as 65535.
        g_log.scrolls.push_back({LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))});
        g_log.scrollFrom.push_back(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The struct is copied because lParam points to the sender's data, which need not outlive
        // the message. The hDC in the copy is not for use afterwards, which is why the font is
        // asked for here.
        g_log.draws.push_back(*dis);
        g_log.drawFonts.push_back(GetCurrentObject(dis->hDC, OBJ_FONT));
        DrawButton(dis);
        return TRUE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        g_log.colorMessages.push_back(msg);
        g_log.colorFrom.push_back(reinterpret_cast<HWND>(lParam));
        // The request has been logged by now, so tests can count colour messages even when the
        // default answer is given.
        if (!g_log.brush) return DefWindowProcA(hwnd, msg, wParam, lParam);
        // Colour and mode are set on the DC that came with the message. The control draws its text
        // with that DC after this call returns, so they have to be in place before the brush is
        // handed back.
        if (g_log.text != CLR_INVALID) SetTextColor(reinterpret_cast<HDC>(wParam), g_log.text);
        if (g_log.bkMode) SetBkMode(reinterpret_cast<HDC>(wParam), g_log.bkMode);
        return reinterpret_cast<LRESULT>(g_log.brush);
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The colour is read at each erase, so changing g_log.erase and invalidating gives the
        // parent a new background without a new window.
        Fill(reinterpret_cast<HDC>(wParam), rc, g_log.erase);
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// A 2 x 2 checker: red at (0, 0) and (1, 1), blue elsewhere.
HBRUSH CheckerBrush()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    // A negative height makes the rows run from the top down, so px[0] is the top left pixel. The
    // index is y * 2 + x, which makes px[3] the pixel (1, 1).
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    px[0] = px[3] = 0x00FF0000;  // B, G, R, 0 in memory: red
    px[1] = px[2] = 0x000000FF;  // blue
    HBRUSH brush = CreatePatternBrush(bitmap);
    // The bitmap goes before the brush is used, so the brush has to keep the pattern itself. The
    // caller owns the returned brush; the tests store it in g_log.brush, where TearDown deletes
    // it.
    DeleteObject(bitmap);
    return brush;
}

// The colour CheckerBrush should leave at a point counted from the pattern's origin. An even sum
// is red and an odd one blue: (119, 19) adds up to 138 and is red, its neighbour (118, 19) to 137
// and is blue. Checking two neighbours tells a shifted pattern from a correct one.
COLORREF CheckerAt(int x, int y)
{
    return ((x + y) % 2 == 0) ? RGB(255, 0, 0) : RGB(0, 0, 255);
}

// Reads what a control painted on its own surface, without its children or parent mixed in. QRgb
// and COLORREF hold red and blue in opposite order, so the channels are repacked. A window without
// a surface gives CLR_INVALID, which equals no colour made by RGB.
COLORREF SurfacePixel(HWND hwnd, int x, int y)
{
    const QImage* surface = platform::WindowSurface(hwnd);
    if (!surface) return CLR_INVALID;
    const QRgb p = surface->pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// The same conversion for a picture taken earlier, such as a grab of a widget that Qt draws or a
// saved copy of a surface.
COLORREF ImagePixel(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Types text into a widget as key events that carry it.
void Type(QWidget* widget, const QString& text)
{
    // One press and release for each UTF-16 unit, so a character outside the basic plane would
    // arrive in two halves. sendEvent delivers at once, and the whole text has been handled when
    // the function returns.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is reset before the parent exists, because creating and showing a window already
        // sends messages to ParentProc.
        g_log = ParentLog{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = &ParentProc;
        wc.lpszClassName = "ControlsTestParent";
        RegisterClassA(&wc);
        platform::RegisterControlClasses();
        // Shown at once, 300 x 200 pixels. The controls made by Make are its children, and their
        // coordinates count from its client corner.
        parent = CreateWindowExA(0, "ControlsTestParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        // Lets the parent's first paint happen now, so that it is not mixed with what the test
        // itself causes.
        Pump();
    }
    void TearDown() override
    {
        // A test may have destroyed the parent already. The windows go first because the controls
        // still use the font and perhaps the brush, which are deleted after them.
        if (IsWindow(parent)) DestroyWindow(parent);
        DeleteObject(font);
        if (g_log.brush) DeleteObject(g_log.brush);
        // Qt has one tooltip for the whole application, so a tip left showing would be seen by the
        // next test.
        QToolTip::hideText();
        Pump();
    }
    // Makes a visible child of parent and gives it the fixture's font without asking for a redraw.
    // For a child window the menu argument carries the control id, hence the cast. The control has
    // not necessarily painted on return: a test has to pump, update or grab first.
    HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id)
    {
        HWND hwnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return hwnd;
    }
    // Keeps only the clicks, in the order they came, so that other notifications do not upset an
    // exact comparison. BN_CLICKED and STN_CLICKED are both 0, so a static's click would pass as
    // well.
    std::vector<Command> Clicks() const
    {
        std::vector<Command> out;
        for (const Command& c : g_log.commands)
            if (c.code == BN_CLICKED) out.push_back(c);
        return out;
    }
    HWND parent = nullptr;
    HFONT font = nullptr;
};

// ---------------------------------------------------------------- owner-drawn button

TEST_F(ControlsTest, OwnerDrawnButtonIsPaintedByItsParentOnItsOwnSurface)
{
    HWND button = Make("BUTTON", "OK", BS_OWNERDRAW | WS_TABSTOP, 10, 10, 60, 30, 1);
    // Painting is queued, so the events must run before there is anything in draws. The first
    // entry is then the button's first paint, before it had focus or was pressed.
    Pump();
    ASSERT_FALSE(g_log.draws.empty());
    const DRAWITEMSTRUCT& first = g_log.draws.front();
    EXPECT_EQ(first.CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(first.CtlID, 1u);
    EXPECT_EQ(first.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(first.itemState, 0u);
    EXPECT_EQ(first.hwndItem, button);
    EXPECT_EQ(first.rcItem.right, 60);
    EXPECT_EQ(first.rcItem.bottom, 30);
    EXPECT_EQ(g_log.drawFonts.front(), font);  // the button's font is selected
    EXPECT_EQ(SurfacePixel(button, 30, 15), kFace);
    // The button asks for its colours once for each WM_DRAWITEM. The two counts are compared with
    // each other instead of a fixed number, because the system may paint more than once.
    EXPECT_EQ(std::count(g_log.colorMessages.begin(), g_log.colorMessages.end(), static_cast<UINT>(WM_CTLCOLORBTN)),
              static_cast<long>(g_log.draws.size()));
}

TEST_F(ControlsTest, FocusChangesToggleTheFocusRectangleWithoutRepaintingTheFace)
{
    HWND button = Make("BUTTON", "OK", BS_OWNERDRAW | WS_TABSTOP, 10, 10, 60, 30, 1);
    HWND other = Make("BUTTON", "Other", BS_PUSHBUTTON | WS_TABSTOP, 100, 10, 60, 30, 2);
    Pump();
    // The surface changes with the next drawing, so a deep copy is needed to compare before and
    // after.
    const QImage plain = platform::WindowSurface(button)->copy();
    g_log.draws.clear();

    SetFocus(button);
    // Nothing pumps between SetFocus and this check, so the focus drawing has to be sent during
    // the call, not left to a queued paint.
    ASSERT_EQ(g_log.draws.size(), 1u);
    EXPECT_EQ(g_log.draws[0].itemAction, static_cast<UINT>(ODA_FOCUS));
    EXPECT_EQ(g_log.draws[0].itemState, static_cast<UINT>(ODS_FOCUS));
    const QImage focused = platform::WindowSurface(button)->copy();
    EXPECT_NE(focused, plain);
    // Only the rectangle's outline changed, the face inside stays.
    EXPECT_EQ(ImagePixel(focused, 30, 15), kFace);

    // A second focusable button gives the focus somewhere to go. The button then gets a second
    // ODA_FOCUS, this time with state 0, and inverting again must restore the plain picture
    // exactly.
    SetFocus(other);
    ASSERT_EQ(g_log.draws.size(), 2u);
    EXPECT_EQ(g_log.draws[1].itemAction, static_cast<UINT>(ODA_FOCUS));
    EXPECT_EQ(g_log.draws[1].itemState, 0u);
    EXPECT_EQ(platform::WindowSurface(button)->copy(), plain);
}

TEST_F(ControlsTest, OwnerDrawnButtonClicksOnReleaseInsideOnly)
{
    HWND button = Make("BUTTON", "OK", BS_OWNERDRAW | WS_TABSTOP, 10, 10, 60, 30, 1);
    Pump();
    QWidget* widget = platform::WidgetOf(button);
    g_log.draws.clear();

    // The press first brings the focus and then pushes the button down, which can give more than
    // one draw. Therefore the last entry is examined, and it carries both states.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_EQ(GetFocus(), button);
    // Capture is what brings the later moves and the release to the button even when the mouse is
    // outside it.
    EXPECT_EQ(GetCapture(), button);
    ASSERT_FALSE(g_log.draws.empty());
    EXPECT_EQ(g_log.draws.back().itemAction, static_cast<UINT>(ODA_SELECT));
    EXPECT_EQ(g_log.draws.back().itemState, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
    EXPECT_EQ(SurfacePixel(button, 30, 15), kPressed);
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    // The release is one pixel away from the press but still inside the 60 x 30 button, so it
    // counts as a click.
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(31, 16));
    EXPECT_EQ(g_log.draws.back().itemAction, static_cast<UINT>(ODA_SELECT));
    EXPECT_EQ(g_log.draws.back().itemState, static_cast<UINT>(ODS_FOCUS));
    EXPECT_EQ(SurfacePixel(button, 30, 15), kFace);
    EXPECT_EQ(Clicks(), (std::vector<Command>{{1, BN_CLICKED}}));
    EXPECT_EQ(GetCapture(), nullptr);

    // Leaving while held raises the button; a release outside clicks nothing.
    g_log.commands.clear();
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(30, 15));
    // x = 100 is beyond the width of 60. The button comes up while outside, goes down again at x =
    // 20 and is up once more when the release comes at 100.
    QTest::mouseMove(widget, QPoint(100, 15));
    EXPECT_EQ(g_log.draws.back().itemState & ODS_SELECTED, 0u);
    QTest::mouseMove(widget, QPoint(20, 15));
    EXPECT_EQ(g_log.draws.back().itemState & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
    QTest::mouseMove(widget, QPoint(100, 15));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(100, 15));
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(ControlsTest, OwnerDrawnButtonClicksWithSpaceAndNotWhenDisabled)
{
    HWND button = Make("BUTTON", "OK", BS_OWNERDRAW | WS_TABSTOP, 10, 10, 60, 30, 1);
    Pump();
    SetFocus(button);
    QWidget* widget = platform::WidgetOf(button);
    // The key press only pushes the button down; the click is reported at the key release, just as
    // with the mouse.
    QTest::keyPress(widget, Qt::Key_Space);
    EXPECT_EQ(g_log.draws.back().itemState & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
    EXPECT_TRUE(Clicks().empty());
    QTest::keyRelease(widget, Qt::Key_Space);
    EXPECT_EQ(g_log.draws.back().itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(Clicks(), (std::vector<Command>{{1, BN_CLICKED}}));

    g_log.commands.clear();
    EnableWindow(button, FALSE);
    // Disabling repaints the whole button through the queue, so the new state can be read only
    // after pumping.
    Pump();
    EXPECT_EQ(g_log.draws.back().itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(g_log.draws.back().itemState & ODS_DISABLED, static_cast<UINT>(ODS_DISABLED));
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(30, 15));
    // A click asked for by the program is dropped too while the button is disabled, the same as
    // one from the mouse.
    SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(Clicks().empty());
}

// A dialog procedure returns whether it handled the message, not the message's result. It draws
// like ParentProc but logs neither fonts nor colour requests, so only g_log.draws is of use with
// it.
INT_PTR DrawingDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DRAWITEM) {
        g_log.draws.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        DrawButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    (void)dialog;
    (void)wParam;
    // True for WM_INITDIALOG, which leaves the first focus to the dialog manager, and false for
    // the rest, which then get default handling.
    return msg == WM_INITDIALOG;
}

TEST_F(ControlsTest, DefaultIdMakesTheOwnerDrawnButtonTheDefault)
{
    const DialogItemTemplate items[] = {
        {WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP, 0, 10, 10, 50, 26, IDOK, "BUTTON", "OK"},
    };
    const DialogTemplate t = {WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 100, 60, "d", "MS Sans Serif", 8, items, 1};
    HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, &DrawingDlgProc, 0);
    ShowWindow(dialog, SW_SHOW);
    Pump();
    HWND ok = GetDlgItem(dialog, IDOK);
    // Having the id IDOK is not enough: until DM_SETDEFID names the button it reports itself as
    // one that could be the default but is not.
    EXPECT_EQ(SendMessageA(ok, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    g_log.draws.clear();
    SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
    Pump();
    EXPECT_EQ(SendMessageA(ok, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    // The default state must not go into the type bits. BS_DEFPUSHBUTTON and BS_OWNERDRAW are
    // values of the same field, so writing the one would lose the other and the parent would no
    // longer be asked to draw.
    EXPECT_EQ(GetWindowLongPtrA(ok, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    ASSERT_FALSE(g_log.draws.empty());
    EXPECT_EQ(g_log.draws.back().itemState & ODS_DEFAULT, static_cast<UINT>(ODS_DEFAULT));
    // This dialog is not a child of the fixture's parent, so TearDown would not remove it.
    DestroyWindow(dialog);
}

// ---------------------------------------------------------------- native buttons

TEST_F(ControlsTest, ButtonsNotifyTheirParentAndKeepTheirCheckState)
{
    HWND push = Make("BUTTON", "Push", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 60, 25, 1);
    HWND autoCheck = Make("BUTTON", "Auto", BS_AUTOCHECKBOX, 10, 40, 80, 20, 2);
    HWND plainCheck = Make("BUTTON", "Plain", BS_CHECKBOX, 10, 65, 80, 20, 3);
    Pump();
    QTest::mouseClick(platform::WidgetOf(push), Qt::LeftButton, {}, QPoint(20, 10));
    // The point is near the left end, where the mark of the check box stands, at half its height
    // of 20.
    QTest::mouseClick(platform::WidgetOf(autoCheck), Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseClick(platform::WidgetOf(plainCheck), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(Clicks(), (std::vector<Command>{{1, BN_CLICKED}, {2, BN_CLICKED}, {3, BN_CLICKED}}));
    EXPECT_EQ(SendMessageA(autoCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(plainCheck, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // the parent decides
    // CheckDlgButton finds the control by its id among the children, so it works with an ordinary
    // parent window as well as with a dialog.
    CheckDlgButton(parent, 3, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 3), static_cast<UINT>(BST_CHECKED));

    g_log.commands.clear();
    SendMessageA(push, BM_CLICK, 0, 0);
    EnableWindow(push, FALSE);
    // The same message as before, but the button is now disabled. The list below has one click,
    // the one from the enabled button.
    SendMessageA(push, BM_CLICK, 0, 0);
    EXPECT_EQ(Clicks(), (std::vector<Command>{{1, BN_CLICKED}}));

    SetWindowTextA(push, "Again");
    EXPECT_EQ(qobject_cast<QPushButton*>(platform::WidgetOf(push))->text(), QStringLiteral("Again"));
}

TEST_F(ControlsTest, AutomaticRadioButtonsClearTheirGroupOnly)
{
    // WS_GROUP on the first and third button splits the four into two groups, 11 with 12 and 13
    // with 14. A click on 12 must therefore clear 11 and leave 13 checked.
    HWND r1 = Make("BUTTON", "1", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 60, 20, 11);
    HWND r2 = Make("BUTTON", "2", BS_AUTORADIOBUTTON, 10, 30, 60, 20, 12);
    HWND r3 = Make("BUTTON", "3", BS_AUTORADIOBUTTON | WS_GROUP, 10, 50, 60, 20, 13);
    HWND r4 = Make("BUTTON", "4", BS_AUTORADIOBUTTON, 10, 70, 60, 20, 14);
    Pump();
    CheckDlgButton(parent, 11, BST_CHECKED);
    CheckDlgButton(parent, 13, BST_CHECKED);
    QTest::mouseClick(platform::WidgetOf(r2), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(r3, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Clicking the checked one keeps it checked.
    QTest::mouseClick(platform::WidgetOf(r2), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(r4, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Both clicks on 12 are reported, though the second changed nothing. CheckDlgButton on 11 and
    // 13 reported no click.
    EXPECT_EQ(Clicks(), (std::vector<Command>{{12, BN_CLICKED}, {12, BN_CLICKED}}));
}

TEST_F(ControlsTest, GroupBoxLetsClicksThroughToTheControlsItFrames)
{
    HWND push = Make("BUTTON", "OK", BS_PUSHBUTTON, 40, 40, 60, 25, 1);
    // Made after the push button and covering it: the frame spans x 10 to 209 and y 10 to 109, the
    // button begins at (40, 40).
    HWND group = Make("BUTTON", "Frame", BS_GROUPBOX, 10, 10, 200, 100, IDC_STATIC);
    Pump();
    EXPECT_EQ(SendMessageA(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    EXPECT_EQ(qobject_cast<QGroupBox*>(platform::WidgetOf(group))->title(), QStringLiteral("Frame"));
    // The frame lies on top of the button; the click still reaches the button.
    const QPoint inButton = platform::WidgetOf(push)->mapTo(platform::WidgetOf(parent), QPoint(20, 10));
    // childAt is Qt's own search for the widget under a point, the one real mouse events go by. It
    // has to pass over the group box and find the button's widget.
    QWidget* hit = platform::WidgetOf(parent)->childAt(inButton);
    EXPECT_EQ(platform::WindowOfWidget(hit), push);
}

// A group box is drawn as the system draws it, whatever Qt's style: an
// etched frame (shadow, then highlight) whose top line runs through the
// middle of the title, the title set in from the frame's left end on the
// static brush, and nothing inside, where the parent's own pixels show.
TEST_F(ControlsTest, GroupBoxIsAnEtchedFrameWithItsTitleOnTheLine)
{
    HWND titled = Make("BUTTON", "Title", BS_GROUPBOX, 10, 10, 200, 80, IDC_STATIC);
    HWND plain = Make("BUTTON", "", BS_GROUPBOX, 220, 10, 70, 80, IDC_STATIC);
    ASSERT_NE(titled, nullptr);
    ASSERT_NE(plain, nullptr);
    Pump();
    // The grab takes the parent with its children, so the coordinates below are the parent's and
    // the parent's pixels can be seen through the boxes.
    const QImage image = platform::WidgetOf(parent)->grab().toImage();
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    auto at = [&](int x, int y) { return ImagePixel(image, x, y); };
    // Finds the height of the frame's top line by going down one column to the first shadow pixel.
    // The height depends on the title's font, so it is measured; -1 means there is no line.
    auto frameTop = [&](int left) {
        for (int y = 10; y < 90; ++y)
            if (at(left, y) == shadow) return y;
        return -1;
    };
    // The first and last column of each box: 10 + 200 - 1 = 209 and 220 + 70 - 1 = 289. Both boxes
    // end at row 10 + 80 - 1 = 89.
    for (auto [left, right] : {std::pair{10, 209}, std::pair{220, 289}}) {
        SCOPED_TRACE(left);
        const int top = frameTop(left);
        ASSERT_GE(top, 10) << "no frame line at the left end";
        // Etched: the shadow line outside, the highlight line inside it.
        EXPECT_EQ(at(left + 1, top + 1), light);
        EXPECT_EQ(at(right - 20, top + 1), light);
        EXPECT_EQ(at(right - 5, top), shadow);
        // At the bottom and the right the pair is the other way round: the highlight is the
        // outermost line, at row 89 and column right, and the shadow lies one pixel further in.
        EXPECT_EQ(at(left, 89), light);
        EXPECT_EQ(at(left + 20, 88), shadow);
        EXPECT_EQ(at(right, 50), light);
        EXPECT_EQ(at(right - 1, 50), shadow);
        // Nothing inside the frame but the parent (below the title's band).
        for (int y = 30; y < 88; y += 3)
            for (int x = left + 2; x < right - 1; x += 3) ASSERT_EQ(at(x, y), kParentColor) << x << "," << y;
    }
    EXPECT_EQ(frameTop(10), frameTop(220)) << "the line is at the same height with or without a title";

    // The title's ink: dark pixels above the frame's inside.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 10; x < 210; ++x) {
            const COLORREF c = at(x, y);
            // All three channels must be dark. The parent's background has a green of 200 and is
            // left out, so the limits close around the title's letters.
            if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    ASSERT_GE(maxX, 0) << "no title";
    const int top = frameTop(10);
    EXPECT_LT(minY, top) << "the line runs through the title";
    EXPECT_GT(maxY, top) << "the line runs through the title";
    // The first dark column has to be between 16 and 22, that is 6 to 12 pixels in from the
    // frame's left end at 10.
    EXPECT_GE(minX, 10 + 6) << "the title is set in from the frame's end";
    EXPECT_LE(minX, 10 + 12);
    // The line stops for the title, which stands on the static brush; above
    // the line beside it the parent shows.
    for (int x = minX - 1; x <= maxX + 1; ++x) EXPECT_NE(at(x, top), shadow) << x;
    EXPECT_EQ(at(maxX + 12, top), shadow);
    // Row 10 is the control's topmost row, above the line. Over the title it has the button face
    // colour, and beside the title the parent shows in the same row.
    EXPECT_EQ(at(minX + 2, 10), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(at(maxX + 12, 10), kParentColor);
}

// The controls that Qt draws take the system colours: the face of a button,
// the ground of a check box, a radio button or a group box and the box of a
// check mark are those of the controls the system draws itself.
TEST_F(ControlsTest, QtDrawnButtonsTakeTheSystemColours)
{
    for (DWORD style : {BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, BS_CHECKBOX, BS_AUTORADIOBUTTON,
                        BS_GROUPBOX}) {
        SCOPED_TRACE(style);
        HWND button = Make("BUTTON", "b", style, 10, 10, 60, 20, 5);
        const QPalette palette = platform::WidgetOf(button)->palette();
        // Both groups are checked so that the colours do not change when the window loses
        // activation.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(palette.color(group, QPalette::Window), platform::ColorOf(GetSysColor(COLOR_BTNFACE)));
            EXPECT_EQ(palette.color(group, QPalette::Button), platform::ColorOf(GetSysColor(COLOR_BTNFACE)));
            EXPECT_EQ(palette.color(group, QPalette::ButtonText), platform::ColorOf(GetSysColor(COLOR_BTNTEXT)));
            EXPECT_EQ(palette.color(group, QPalette::Base), platform::ColorOf(GetSysColor(COLOR_WINDOW)));
            EXPECT_EQ(palette.color(group, QPalette::Shadow), platform::ColorOf(GetSysColor(COLOR_3DDKSHADOW)));
        }
        // The next style uses the same place and id, so the old control has to go first.
        DestroyWindow(button);
    }
}

TEST_F(ControlsTest, DialogCodesFollowTheButtonStyle)
{
    // Pairs a button style with the exact answer to WM_GETDLGCODE, by which a dialog tells default
    // buttons, radio buttons and mere frames apart.
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND button = Make("BUTTON", "b", c.style, 0, 0, 50, 20, 5);
        EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(button);
    }
    HWND push = Make("BUTTON", "b", BS_PUSHBUTTON, 0, 0, 50, 20, 5);
    // Changing the style at run time has to reach two places: the default flag of the Qt button
    // and the code the dialog manager asks for.
    SendMessageA(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(qobject_cast<QPushButton*>(platform::WidgetOf(push))->isDefault());
    EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(ControlsTest, NativeButtonsAskTheirParentForColours)
{
    HWND push = Make("BUTTON", "Push", BS_PUSHBUTTON, 10, 10, 60, 25, 1);
    HWND check = Make("BUTTON", "Check", BS_AUTOCHECKBOX, 10, 40, 80, 20, 2);
    Pump();
    // The brush is set after the first paints and the log is cleared, so what follows comes from
    // the grabs alone. The check box is grabbed first and the push button second, which is why the
    // first entry belongs to the one and the last to the other.
    g_log.brush = CheckerBrush();
    g_log.text = RGB(255, 255, 0);
    g_log.colorMessages.clear();
    g_log.colorFrom.clear();
    const QImage checkImage = platform::WidgetOf(check)->grab().toImage();
    platform::WidgetOf(push)->grab();
    ASSERT_GE(g_log.colorMessages.size(), 2u);
    EXPECT_EQ(g_log.colorMessages[0], static_cast<UINT>(WM_CTLCOLORSTATIC));
    EXPECT_EQ(g_log.colorFrom[0], check);
    EXPECT_EQ(g_log.colorMessages.back(), static_cast<UINT>(WM_CTLCOLORBTN));
    EXPECT_EQ(g_log.colorFrom.back(), push);
    // The check box stands on the brush and takes the text colour.
    EXPECT_EQ(ImagePixel(checkImage, 79, 19), CheckerAt(79, 19));
    EXPECT_EQ(platform::WidgetOf(check)->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 255, 0));
}

// A control that the window region leaves nothing of is not painted, so it
// asks its parent for no colours, and it takes its font over only once a
// region shows it: a font that is never shown is never measured.
TEST_F(ControlsTest, ControlsTheWindowRegionHidesNeitherPaintNorTakeTheirFont)
{
    // The region keeps x and y from 0 to 99. The control at (150, 150) lies wholly outside, the
    // one at (10, 10) wholly inside. SetWindowRgn takes the region over, so it is not deleted
    // here.
    SetWindowRgn(parent, CreateRectRgn(0, 0, 100, 100), FALSE);
    HWND hidden = Make("BUTTON", "Hidden", BS_PUSHBUTTON, 150, 150, 60, 25, 7);
    HWND shown = Make("BUTTON", "Shown", BS_PUSHBUTTON, 10, 10, 60, 25, 8);
    Pump();
    g_log.colorFrom.clear();
    platform::WidgetOf(parent)->repaint();
    platform::WidgetOf(hidden)->grab();  // painted whole, as the first paint of a shaped window on X11 is
    EXPECT_EQ(std::count(g_log.colorFrom.begin(), g_log.colorFrom.end(), hidden), 0);
    EXPECT_GE(std::count(g_log.colorFrom.begin(), g_log.colorFrom.end(), shown), 1);
    EXPECT_EQ(platform::WidgetOf(shown)->font(), platform::FontOf(font));
    EXPECT_NE(platform::WidgetOf(hidden)->font(), platform::FontOf(font));
    // The window reports the font it was given at once, even though its widget has not taken it
    // over yet. The two answers differ until the control is shown.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(hidden, WM_GETFONT, 0, 0)), font);

    // The new region covers the whole 300 x 200 window. The next paint then has to make up for
    // both things left out before: the colour request and the font.
    SetWindowRgn(parent, CreateRectRgn(0, 0, 300, 200), TRUE);
    Pump();
    platform::WidgetOf(parent)->repaint();
    EXPECT_GE(std::count(g_log.colorFrom.begin(), g_log.colorFrom.end(), hidden), 1);
    EXPECT_EQ(platform::WidgetOf(hidden)->font(), platform::FontOf(font));
}

// ---------------------------------------------------------------- statics

TEST_F(ControlsTest, StaticPaintsWithTheBrushAndTextColourOfItsParent)
{
    // Set before the label is made, so even its first paint uses these answers.
    g_log.brush = CheckerBrush();
    g_log.text = RGB(255, 255, 0);
    g_log.bkMode = TRANSPARENT;
    HWND label = Make("STATIC", "WWWWWW", SS_LEFT, 10, 10, 120, 20, 5);
    // UpdateWindow paints before it returns, so the surface can be read without pumping.
    UpdateWindow(label);
    ASSERT_FALSE(g_log.colorMessages.empty());
    EXPECT_EQ(g_log.colorMessages.back(), static_cast<UINT>(WM_CTLCOLORSTATIC));
    EXPECT_EQ(g_log.colorFrom.back(), label);
    // The pattern starts at the control's corner.
    EXPECT_EQ(SurfacePixel(label, 119, 19), CheckerAt(119, 19));
    EXPECT_EQ(SurfacePixel(label, 118, 19), CheckerAt(118, 19));
    int yellow = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const COLORREF c = SurfacePixel(label, x, y);
            // Counts pixels close to yellow, which leaves room for softened letter edges. The
            // brush cannot be counted: its red has no green and its blue no red.
            yellow += GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 80;
        }
    EXPECT_GT(yellow, 10);
}

TEST_F(ControlsTest, HollowBrushShowsTheParentBehindTheText)
{
    // A stock brush that paints nothing, but its handle is not null. ParentProc therefore returns
    // it instead of taking the default path.
    g_log.brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    g_log.bkMode = TRANSPARENT;
    HWND label = Make("STATIC", "x", SS_LEFT, 10, 10, 80, 20, 5);
    // The label copies what lies under it, so the parent has to be painted before the label is.
    UpdateWindow(parent);
    InvalidateRect(label, nullptr, TRUE);
    UpdateWindow(label);
    EXPECT_EQ(SurfacePixel(label, 79, 19), kParentColor);
    g_log.brush = nullptr;  // a stock object: nothing to delete
}

// A transparent static shows what its parent painted under it, so the
// parent's paint goes first whenever both are due: when they first show
// together, when both were invalidated (the child first), and when the
// child alone is updated.
TEST_F(ControlsTest, AHollowStaticCopiesItsParentOnlyAfterTheParentHasPainted)
{
    g_log.brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    g_log.bkMode = TRANSPARENT;
    // Made without WS_VISIBLE, so that the first case can show parent and child for the first time
    // together.
    HWND late = CreateWindowExA(0, "ControlsTestParent", "late", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
    HWND label = CreateWindowExA(0, "STATIC", "x", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 80, 20, late, nullptr,
                                 nullptr, nullptr);
    struct Case {
        const char* name;
        COLORREF background;
        bool synchronous;  // painted before the call returns
        std::function<void()> paint;
    };
    const Case cases[] = {
        {"shown together", kParentColor, false, [&] { ShowWindow(late, SW_SHOW); }},
        {"both due, the child first", RGB(200, 30, 120), false,
         [&] {
             InvalidateRect(label, nullptr, TRUE);
             InvalidateRect(late, nullptr, TRUE);
         }},
        {"the child updated alone", RGB(30, 30, 220), true,
         [&] {
             // Both windows are due, but only the child is updated. For the check right after to
             // hold, that call has to paint the parent first, or the child would copy the previous
             // case's colour.
             InvalidateRect(late, nullptr, TRUE);
             InvalidateRect(label, nullptr, TRUE);
             UpdateWindow(label);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The background differs from case to case, so pixels left over from an earlier paint fail
        // the check instead of passing by chance.
        g_log.erase = c.background;
        c.paint();
        if (c.synchronous) {
            EXPECT_EQ(SurfacePixel(label, 79, 19), c.background) << "right after";
        }
        Pump(30);
        EXPECT_EQ(SurfacePixel(label, 79, 19), c.background);
        EXPECT_EQ(SurfacePixel(label, 0, 0), c.background);
    }
    DestroyWindow(late);
    g_log.brush = nullptr;  // a stock object: nothing to delete
}

TEST_F(ControlsTest, SunkenStaticHasAnEdgeAndCentredImageTextIsVerticallyCentred)
{
    HWND sunken = Make("STATIC", "", SS_LEFT | SS_SUNKEN, 10, 10, 80, 20, 5);
    // Two labels of the same size and text that differ only in SS_CENTERIMAGE, so the position of
    // the letter shows the effect of that style.
    HWND top = Make("STATIC", "X", SS_LEFT, 10, 40, 40, 40, 6);
    HWND centred = Make("STATIC", "X", SS_LEFT | SS_CENTERIMAGE, 60, 40, 40, 40, 7);
    for (HWND w : {sunken, top, centred}) UpdateWindow(w);
    EXPECT_EQ(SurfacePixel(sunken, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(SurfacePixel(sunken, 79, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(SurfacePixel(sunken, 40, 10), GetSysColor(COLOR_BTNFACE));
    auto dark = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 300; };
    auto firstTextRow = [&](HWND w) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (dark(SurfacePixel(w, x, y))) return y;
        return -1;
    };
    auto lastTextRow = [&](HWND w) {
        for (int y = 39; y >= 0; --y)
            for (int x = 0; x < 40; ++x)
                if (dark(SurfacePixel(w, x, y))) return y;
        return -1;
    };
    ASSERT_GE(firstTextRow(top), 0);
    EXPECT_LT(firstTextRow(top), 5);
    const int above = firstTextRow(centred);
    // Turns the last text row into the number of empty rows below it. If the letter filled rows 14
    // to 25 of 40, there would be 14 above and 39 - 25 = 14 below. Two rows of difference are
    // allowed because a letter need not fill its line evenly.
    const int below = 39 - lastTextRow(centred);
    EXPECT_LE(std::abs(above - below), 2);
}

TEST_F(ControlsTest, StaticTextDoublesAmpersandsUnlessNoPrefix)
{
    HWND doubled = Make("STATIC", "Idea && programming:", SS_LEFT, 0, 0, 150, 20, 5);
    HWND literal = Make("STATIC", "Idea & programming:", SS_LEFT | SS_NOPREFIX, 0, 30, 150, 20, 6);
    HWND mnemonic = Make("STATIC", "Idea & programming:", SS_LEFT, 0, 60, 150, 20, 7);
    for (HWND w : {doubled, literal, mnemonic}) UpdateWindow(w);
    // The surfaces have the same size and hold nothing but the text, so equal pictures mean equal
    // drawn text. The lone ampersand of the third label is taken as a prefix, which makes its
    // picture differ.
    EXPECT_EQ(platform::WindowSurface(doubled)->copy(), platform::WindowSurface(literal)->copy());
    EXPECT_NE(platform::WindowSurface(mnemonic)->copy(), platform::WindowSurface(literal)->copy());
    char text[64];
    // Doubling matters only for drawing; the stored text comes back with both ampersands.
    GetWindowTextA(doubled, text, sizeof(text));
    EXPECT_STREQ(text, "Idea && programming:");
}

TEST_F(ControlsTest, PictureStaticTakesItsPicturesSizeUnlessItCentresIt)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 20;
    info.bmiHeader.biHeight = -10;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // 20 x 10 pixels make the 200 values.
    std::fill_n(static_cast<uint32_t*>(bits), 200, 0x00FF00FFu);  // magenta

    HWND picture = Make("STATIC", "", SS_BITMAP | SS_SUNKEN, 10, 10, 100, 100, 5);
    // The message returns the picture that was set before, and there was none.
    EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    RECT rc;
    GetClientRect(picture, &rc);
    // The picture's 20 x 10 plus one pixel of sunken edge on each side gives 22 x 12, instead of
    // the 100 x 100 asked for at creation.
    EXPECT_EQ(rc.right, 22);
    EXPECT_EQ(rc.bottom, 12);
    UpdateWindow(picture);
    EXPECT_EQ(SurfacePixel(picture, 5, 5), RGB(255, 0, 255));

    HWND centred = Make("STATIC", "", SS_BITMAP | SS_CENTERIMAGE, 120, 10, 100, 50, 6);
    SendMessageA(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    GetClientRect(centred, &rc);
    EXPECT_EQ(rc.right, 100);
    UpdateWindow(centred);
    // Centred in 100 x 50, the 20 x 10 picture covers x 40 to 59 and y 20 to 29. The middle is
    // therefore magenta and (5, 5) is not.
    EXPECT_EQ(SurfacePixel(centred, 50, 25), RGB(255, 0, 255));
    EXPECT_NE(SurfacePixel(centred, 5, 5), RGB(255, 0, 255));
    // The statics go before the bitmap, so that it is no longer in use when it is deleted. The
    // deletion must succeed, which it would not if a static had deleted it.
    DestroyWindow(picture);
    DestroyWindow(centred);
    EXPECT_TRUE(DeleteObject(bitmap));  // the caller's picture stays the caller's
}

TEST_F(ControlsTest, NotifyStaticsReportClicksOthersAreTransparent)
{
    HWND notify = Make("STATIC", "click", SS_LEFT | SS_NOTIFY, 10, 10, 80, 20, 5);
    HWND plain = Make("STATIC", "plain", SS_LEFT, 10, 40, 80, 20, 6);
    Pump();
    // WM_NCHITTEST takes screen coordinates. The client point (20, 20) lies in the first label,
    // and 30 pixels further down, at y = 50, it lies in the second.
    POINT p{20, 20};
    ClientToScreen(parent, &p);
    EXPECT_EQ(SendMessageA(notify, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCLIENT);
    EXPECT_EQ(SendMessageA(plain, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y + 30)), HTTRANSPARENT);
    QTest::mouseClick(platform::WidgetOf(notify), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(platform::WidgetOf(notify), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(g_log.commands, (std::vector<Command>{{5, STN_CLICKED}, {5, STN_DBLCLK}}));
    QTest::mouseClick(platform::WidgetOf(plain), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(g_log.commands.back(), (Command{5, STN_DBLCLK}));  // nothing from the plain one
}

// ---------------------------------------------------------------- edits

TEST_F(ControlsTest, EditLimitCountsBytesAndNeverSplitsACharacter)
{
    HWND edit = Make("EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 10, 150, 22, 5);
    Pump();
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 32767);
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5);
    SetFocus(edit);
    // With a limit of 5 bytes: a makes 1, é makes 3, € would make 6 and is refused, b makes 4, c
    // makes 5, and d is refused. A refused character does not stop later, shorter ones.
    Type(platform::WidgetOf(edit), QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC" "bcd"));  // a é € b c d
    char text[16];
    GetWindowTextA(edit, text, sizeof(text));
    EXPECT_STREQ(text, "a\xC3\xA9" "bc");  // the euro sign (3 bytes) and d did not fit
    EXPECT_EQ(GetWindowTextLengthA(edit), 5);
    int changes = 0;
    for (const Command& c : g_log.commands) changes += c.code == EN_CHANGE;
    // One change each for a, é, b and c; the two refused characters report nothing.
    EXPECT_EQ(changes, 4);
    // A small buffer gets whole characters only.
    EXPECT_EQ(GetWindowTextA(edit, text, 3), 1);
    EXPECT_STREQ(text, "a");
}

TEST_F(ControlsTest, PastedTextIsCutToTheRoomLeft)
{
    HWND edit = Make("EDIT", "a", ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 150, 22, 5);
    SendMessageA(edit, EM_LIMITTEXT, 4, 0);
    // Puts the caret behind the a, so the pasted text is added after it.
    SendMessageA(edit, EM_SETSEL, 1, 1);
    SetFocus(edit);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\xC3\xBC\xE2\x82\xAC" "x"));  // ü € x
    QTest::keyClick(platform::WidgetOf(edit), Qt::Key_V, Qt::ControlModifier);
    char text[16];
    GetWindowTextA(edit, text, sizeof(text));
    // Three bytes are free. ü takes two, € does not fit in the one left, and the paste ends there.
    // The x would still fit but is dropped as well: a paste is cut at the first character that
    // does not fit, unlike typing, where later characters get their own chance.
    EXPECT_STREQ(text, "a\xC3\xBC");
}

TEST_F(ControlsTest, SetTextIgnoresTheLimitButTypingCannotGrowPastIt)
{
    HWND edit = Make("EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 150, 22, 5);
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    SetWindowTextA(edit, "abcdefgh");
    EXPECT_EQ(GetWindowTextLengthA(edit), 8);
    EXPECT_EQ(g_log.commands.back(), (Command{5, EN_CHANGE}));  // a single-line edit reports WM_SETTEXT
    SetFocus(edit);
    QWidget* widget = platform::WidgetOf(edit);
    QTest::keyClick(widget, Qt::Key_End);
    // Deleting works above the limit and leaves 7 bytes. Typing x would make 8, more than the
    // limit of 5, and is refused.
    QTest::keyClick(widget, Qt::Key_Backspace);
    Type(widget, QStringLiteral("x"));
    char text[16];
    GetWindowTextA(edit, text, sizeof(text));
    EXPECT_STREQ(text, "abcdefg");
}

TEST_F(ControlsTest, SelectionIsInBytesOfTheText)
{
    HWND edit = Make("EDIT", "\xC3\xA9\xE2\x82\xAC" "a", ES_AUTOHSCROLL, 10, 10, 150, 22, 5);  // é € a
    // é is bytes 0 and 1, € bytes 2 to 4 and a byte 5, so the range from 2 to 5 is the euro sign.
    // Qt counts characters, so the control has to convert in both directions.
    SendMessageA(edit, EM_SETSEL, 2, 5);
    EXPECT_EQ(qobject_cast<QLineEdit*>(platform::WidgetOf(edit))->selectedText(), QString::fromUtf8("\xE2\x82\xAC"));
    DWORD start = 0;
    DWORD end = 0;
    EXPECT_EQ(SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
              MAKELONG(2, 5));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 5u);
    // The range from 0 to -1 means the whole text. The size checked next is in Qt's units, 3 for
    // the text's 6 bytes.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(platform::WidgetOf(edit))->selectedText().size(), 3);
}

TEST_F(ControlsTest, MultiLineEditLimitsTypingAndReportsOnlyTyping)
{
    HWND edit = Make("RICHEDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP, 10, 10,
                     200, 80, 5);
    SendMessageA(edit, EM_LIMITTEXT, 6, 0);
    // Text set by the program reports nothing here, whereas the single-line edit sends EN_CHANGE
    // for it.
    SetWindowTextA(edit, "zz");
    EXPECT_TRUE(g_log.commands.empty());
    SetWindowTextA(edit, "");
    SetFocus(edit);
    QWidget* widget = platform::WidgetOf(edit);
    Type(widget, QStringLiteral("ab"));
    QTest::keyClick(widget, Qt::Key_Return);
    Type(widget, QString::fromUtf8("\xE2\x82\xAC" "c"));
    char text[16];
    GetWindowTextA(edit, text, sizeof(text));
    // Against the limit of 6: a and b make 2, the line break 3, the euro sign 6, and c is refused.
    // Those four accepted keys are the four changes counted next.
    EXPECT_STREQ(text, "ab\n\xE2\x82\xAC");
    EXPECT_EQ(std::count(g_log.commands.begin(), g_log.commands.end(), Command{5, EN_CHANGE}), 4);
    // WM_GETDLGCODE may carry the key message in question. The edit has to claim Return, or the
    // dialog would press its default button instead of starting a new line. The answer is masked
    // because it may hold other flags too.
    MSG enter{edit, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
    EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE,
              DLGC_WANTMESSAGE);
}

TEST_F(ControlsTest, EditTakesItsColoursFromTheParent)
{
    HWND edit = Make("EDIT", "", ES_AUTOHSCROLL | WS_BORDER, 10, 10, 150, 30, 5);
    Pump();
    g_log.brush = CreateSolidBrush(RGB(1, 2, 3));
    g_log.text = RGB(250, 240, 230);
    // The colours are asked for while the edit paints, so it has to be grabbed before its palette
    // is read.
    const QImage image = platform::WidgetOf(edit)->grab().toImage();
    platform::WidgetOf(edit)->grab();
    EXPECT_EQ(g_log.colorMessages.back(), static_cast<UINT>(WM_CTLCOLOREDIT));
    const QPalette palette = platform::WidgetOf(edit)->palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(250, 240, 230));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), QColor(1, 2, 3));
    (void)image;
}

// Dark pixels of the edit's picture: the caret's, when the edit is empty.
int DarkPixels(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

TEST_F(ControlsTest, TheCaretRestsShownWhenNoKeyComesAndBlinksAgainAtTheNext)
{
    QStyleHints* hints = QGuiApplication::styleHints();
    // The flash time belongs to the whole application, so the test starts from a value it knows.
    hints->setCursorFlashTime(1000);
    HWND edit = Make("EDIT", "", ES_AUTOHSCROLL, 10, 10, 150, 24, 5);
    QWidget* widget = platform::WidgetOf(edit);
    widget->window()->activateWindow();
    SetFocus(edit);
    QTest::keyClick(widget, Qt::Key_A);
    // The edit has received keys but is empty again, so that the dark pixels counted later are the
    // caret's.
    QTest::keyClick(widget, Qt::Key_Backspace);
    Pump();
    EXPECT_EQ(hints->cursorFlashTime(), 1000) << "blinking while the player types";
    // Longer than the five seconds without a key after which the caret comes to rest, with some
    // time to spare.
    QTest::qWait(5600);
    EXPECT_EQ(hints->cursorFlashTime(), 0) << "still blinking five seconds after the last key";
    // At rest the caret stays on: every look shows it.
    for (int look = 0; look < 3; ++look) {
        // The looks are 300 ms apart and span 600 ms. A caret flashing with a period of 1000 ms is
        // shown for 500 ms at a time, so it would be missing in at least one of them.
        EXPECT_GT(DarkPixels(widget), 0) << "no caret at look " << look;
        QTest::qWait(300);
    }
    QTest::keyClick(widget, Qt::Key_B);
    EXPECT_EQ(hints->cursorFlashTime(), 1000) << "a key makes it blink again";
}

// ---------------------------------------------------------------- trackbar

TEST_F(ControlsTest, TrackbarRangeAndPositionStayConsistent)
{
    HWND slider = Make(TRACKBAR_CLASSA, "Slider2", TBS_AUTOTICKS | TBS_TOP | WS_TABSTOP, 10, 10, 95, 24, 1018);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 100);
    SendMessageA(slider, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageA(slider, TBM_SETRANGEMAX, FALSE, 3);
    // A position set from outside is brought to the nearer end: in a range of 0 to 3, -5 becomes 0
    // and 10 becomes 3.
    struct Case {
        LPARAM set;
        LRESULT got;
    } cases[] = {{2, 2}, {-5, 0}, {10, 3}, {3, 3}};
    for (const Case& c : cases) {
        SendMessageA(slider, TBM_SETPOS, TRUE, c.set);
        EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), c.got) << c.set;
    }
    // The low word is the new minimum and the high word the new maximum. The position was 3 and
    // has to follow to 2.
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELONG(1, 2));
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 2);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 2);  // brought into the new range
    EXPECT_TRUE(g_log.scrolls.empty());                  // nothing of it is the user's
}

TEST_F(ControlsTest, TrackbarTicksFollowItsStyle)
{
    // An interval of 3 over the range 0 to 3 leaves marks at the two ends alone. An interval of -1
    // means that it is not checked, since without ticks it has no effect.
    struct Case {
        DWORD style;
        QSlider::TickPosition position;
        int interval;
    } cases[] = {
        {TBS_AUTOTICKS | TBS_TOP, QSlider::TicksAbove, 1},
        {TBS_AUTOTICKS, QSlider::TicksBelow, 1},
        {TBS_AUTOTICKS | TBS_BOTH, QSlider::TicksBothSides, 1},
        {0, QSlider::TicksBelow, 3},  // only the ends
        {TBS_NOTICKS, QSlider::NoTicks, -1},
    };
    for (const Case& c : cases) {
        HWND slider = Make(TRACKBAR_CLASSA, "", c.style, 10, 10, 95, 24, 1);
        SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELONG(0, 3));
        auto* qslider = qobject_cast<QSlider*>(platform::WidgetOf(slider));
        EXPECT_EQ(qslider->tickPosition(), c.position) << c.style;
        if (c.interval > 0) {
            EXPECT_EQ(qslider->tickInterval(), c.interval) << c.style;
        }
        DestroyWindow(slider);
    }
    HWND slider = Make(TRACKBAR_CLASSA, "", TBS_AUTOTICKS, 10, 10, 95, 24, 1);
    SendMessageA(slider, TBM_SETTICFREQ, 2, 0);
    EXPECT_EQ(qobject_cast<QSlider*>(platform::WidgetOf(slider))->tickInterval(), 2);
}

TEST_F(ControlsTest, TrackbarReportsTheUsersMovesAsHorizontalScrolls)
{
    HWND slider = Make(TRACKBAR_CLASSA, "", TBS_AUTOTICKS | WS_TABSTOP, 10, 10, 95, 24, 1018);
    SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELONG(0, 3));
    Pump();
    SetFocus(slider);
    QTest::keyClick(platform::WidgetOf(slider), Qt::Key_Right);
    QTest::keyClick(platform::WidgetOf(slider), Qt::Key_End);
    // Each key gives its own code and then TB_ENDTRACK. The position is 0 in all four, because
    // only the thumb codes carry one; a receiver has to ask with TBM_GETPOS, which gives 3 after
    // the End key.
    const std::vector<std::pair<int, int>> expected{{TB_LINEDOWN, 0}, {TB_ENDTRACK, 0}, {TB_BOTTOM, 0}, {TB_ENDTRACK, 0}};
    EXPECT_EQ(g_log.scrolls, expected);
    for (HWND from : g_log.scrollFrom) EXPECT_EQ(from, slider);
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 3);
    EXPECT_EQ(SendMessageA(slider, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(ControlsTest, TrackbarStandsOnTheBrushOfItsParent)
{
    HWND slider = Make(TRACKBAR_CLASSA, "", TBS_AUTOTICKS | TBS_TOP, 10, 10, 95, 24, 1018);
    Pump();
    g_log.brush = CheckerBrush();
    g_log.colorMessages.clear();
    const QImage image = platform::WidgetOf(slider)->grab().toImage();
    ASSERT_FALSE(g_log.colorMessages.empty());
    EXPECT_EQ(g_log.colorMessages.back(), static_cast<UINT>(WM_CTLCOLORSTATIC));
    EXPECT_EQ(g_log.colorFrom.back(), slider);
    // Neighbouring pixels at two opposite corners of the 95 x 24 control: red, blue, blue, red.
    // Both colours at both ends show that the pattern starts at the control's corner and reaches
    // its last pixel.
    for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(94, 23), QPoint(93, 23)})
        EXPECT_EQ(ImagePixel(image, p.x(), p.y()), CheckerAt(p.x(), p.y())) << p.x() << "," << p.y();
}

// ---------------------------------------------------------------- tooltips

class TooltipTest : public ControlsTest {
protected:
    // The base goes first because Make needs the parent and the font. The tip window then gets two
    // tools: the whole child window, and a 50 x 50 rectangle of the parent with id 5.
    void SetUp() override
    {
        ControlsTest::SetUp();
        child = Make("BUTTON", "child", BS_PUSHBUTTON, 150, 100, 60, 30, 9);
        tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(tip, nullptr);
        SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
        // The delays are kept short, so that the 80 ms that Shown waits are enough for a tip to
        // appear.
        SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 20);
        SendMessageA(tip, TTM_SETDELAYTIME, TTDT_RESHOW, 10);
        Add(TTF_IDISHWND, reinterpret_cast<UINT_PTR>(child), RECT{}, "Adjust the level of difficulty");
        Add(0, 5, RECT{0, 0, 50, 50}, "Right &click");
        Pump();
    }
    // With TTF_IDISHWND the id is a window handle and the rectangle is not used; otherwise the id
    // is a number and the rectangle is in the parent's client coordinates. In both cases the
    // parent is the tool's owner.
    void Add(UINT flags, UINT_PTR id, RECT rect, const char* text)
    {
        TOOLINFOA info{};
        info.cbSize = sizeof(info);
        info.uFlags = flags;
        info.hwnd = parent;
        info.uId = id;
        info.rect = rect;
        info.lpszText = const_cast<LPSTR>(text);
        EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
    }
    // Hands the tip a message made by hand, with client coordinates of hwnd and no button held.
    // The window itself does not get it, so only the tip's own handling is tested.
    void Relay(HWND hwnd, UINT msg, int x, int y)
    {
        MSG m{hwnd, msg, 0, MAKELPARAM(x, y), 0, {0, 0}};
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    // Waits for a due tip and returns its text. An empty string means that no tip is showing,
    // which is what the tests compare with when one must stay away.
    static QString Shown()
    {
        Pump(80);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    HWND child = nullptr;
    HWND tip = nullptr;
};

TEST_F(TooltipTest, RelayedMovesShowTheTipOfTheToolUnderTheMouse)
{
    Relay(child, WM_MOUSEMOVE, 5, 5);
    EXPECT_EQ(Shown(), QStringLiteral("Adjust the level of difficulty"));
    Relay(parent, WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(Shown(), QStringLiteral("Right click"));  // a lone '&' is a prefix
    // Outside the 50 x 50 rectangle and not over the child, so there is no tool here and the tip
    // has to go.
    Relay(parent, WM_MOUSEMOVE, 100, 10);
    EXPECT_EQ(Shown(), QString());
}

TEST_F(TooltipTest, AClickHidesTheTipUntilAnotherToolIsReached)
{
    Relay(child, WM_MOUSEMOVE, 5, 5);
    ASSERT_FALSE(Shown().isEmpty());
    Relay(child, WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(Shown(), QString());
    // Still the same tool, so the click keeps its tip away. Moving to the other tool ends that.
    Relay(child, WM_MOUSEMOVE, 6, 6);
    EXPECT_EQ(Shown(), QString());
    Relay(parent, WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(Shown(), QStringLiteral("Right click"));
}

TEST_F(TooltipTest, AClickedToolShowsItsTipAgainAfterTheMouseLeftItsWindow)
{
    // The tool that covers a whole window is never left by a move message.
    Relay(parent, WM_MOUSEMOVE, 10, 10);
    ASSERT_FALSE(Shown().isEmpty());
    Relay(parent, WM_LBUTTONDOWN, 10, 10);
    Relay(parent, WM_LBUTTONUP, 10, 10);
    Relay(parent, WM_MOUSEMOVE, 11, 11);
    EXPECT_EQ(Shown(), QString());
    QEvent leave(QEvent::Leave);
    // The leave event goes to the parent's widget, not through Relay. It has to make the tip
    // forget the clicked tool, so that the next move counts as reaching it anew.
    QCoreApplication::sendEvent(platform::WidgetOf(parent), &leave);
    Relay(parent, WM_MOUSEMOVE, 12, 12);
    EXPECT_EQ(Shown(), QStringLiteral("Right click"));
}

// The filter is a plain function without a place for context, so the tip it relays to is kept
// here. It must be set before the filter is installed.
HWND g_relayTip = nullptr;

bool RelayToTip(MSG* msg)
{
    SendMessageA(g_relayTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    // The message is not used up: the trackbar still has to receive it after the tip has seen it.
    return false;
}

TEST_F(TooltipTest, HoveringATrackbarWithoutAButtonShowsItsTip)
{
    // Real mouse moves through the queue filter, as a dialog relays them.
    HWND slider = Make(TRACKBAR_CLASSA, "", TBS_AUTOTICKS, 10, 100, 95, 24, 1018);
    Add(TTF_IDISHWND, reinterpret_cast<UINT_PTR>(slider), RECT{}, "Level");
    Pump();
    g_relayTip = tip;
    SetPreTranslateFilter(&RelayToTip);
    QTest::mouseMove(platform::WidgetOf(slider), QPoint(20, 10));
    const QString shown = Shown();
    // Removed before the result is checked, because the filter applies to the whole queue and
    // would otherwise go on relaying to a tip window that the test's end destroys.
    SetPreTranslateFilter(nullptr);
    EXPECT_EQ(shown, QStringLiteral("Level"));
}

TEST_F(TooltipTest, ToolsCanBeUpdatedRemovedAndSwitchedOff)
{
    TOOLINFOA info{};
    info.cbSize = sizeof(info);
    // The owner window and the id together name the tool, so the struct can be used again for each
    // request below. Its flags are left at 0 and are filled in by TTM_GETTOOLINFOA.
    info.hwnd = parent;
    info.uId = reinterpret_cast<UINT_PTR>(child);
    info.lpszText = const_cast<LPSTR>("Level");
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
    char buffer[80] = "";
    // For this request the text pointer is where the text is to be written, so it has to point to
    // room of the test's own instead of a literal.
    info.lpszText = buffer;
    EXPECT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_STREQ(buffer, "Level");
    EXPECT_EQ(info.uFlags, static_cast<UINT>(TTF_IDISHWND));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    // Removes the child's tool and leaves the rectangle with id 5. Switching the tip off
    // afterwards must silence that one as well.
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    Relay(child, WM_MOUSEMOVE, 5, 5);
    EXPECT_EQ(Shown(), QString());

    SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
    Relay(parent, WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(Shown(), QString());
}

TEST_F(TooltipTest, MaximumWidthWrapsLongTips)
{
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 60);
    EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 60);
    Relay(child, WM_MOUSEMOVE, 5, 5);
    const QString text = Shown();
    EXPECT_TRUE(text.contains(QLatin1Char('\n'))) << text.toStdString();
    // simplified turns the line breaks into single spaces, so this shows that wrapping to 60
    // pixels broke the text between words and lost nothing of it.
    EXPECT_EQ(text.simplified(), QStringLiteral("Adjust the level of difficulty"));
}

}  // namespace
