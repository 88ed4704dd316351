// The hyperlink on the offscreen platform, in a dialog of the test's own on
// a desktop of the test's own: attaching (the address from the text and the
// text from the address, the underlined font, the tooltip), fitting by the
// alignment bits, the colours of each state read back from the control's
// pixels, the click on release, leaving before the release, the space key,
// the focus, visited after a success and not after a failure, and the
// pointing-hand cursor; and the fit that waits, on a window cut to a shape
// that leaves the link out (as the board's), for the first input.
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Afx.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"
#include "tests/platform/DialogTestSupport.h"
#include "tests/platform/shell/XdgTree.h"
#include "ui/HyperLink.h"

namespace {

namespace fs = std::filesystem;
using dialogtest::Pump;
using xdgtest::XdgTree;
using Words = std::vector<std::string>;

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Quorvel") {}
};
// Constructed during static initialisation, so the application object exists before the first test
// creates a window.
CTestApp g_app;

constexpr int kHostId = 9401;
enum { IDC_LEFT = 2001, IDC_CENTER, IDC_RIGHT, IDC_MIDDLE, IDC_EMPTY, IDC_OTHER };
constexpr DWORD kText = WS_CHILD | WS_VISIBLE | WS_GROUP;
const DialogItemTemplate kHostItems[] = {
    {kText | SS_LEFT, 0, 10, 10, 150, 20, IDC_LEFT, "STATIC", "http://left.example/"},
    {kText | SS_CENTER, 0, 10, 40, 150, 20, IDC_CENTER, "STATIC", "http://center.example/"},
    {kText | SS_RIGHT, 0, 10, 70, 150, 20, IDC_RIGHT, "STATIC", "http://right.example/"},
    {kText | SS_LEFT | SS_CENTERIMAGE, 0, 10, 100, 150, 30, IDC_MIDDLE, "STATIC", "http://middle.example/"},
    {kText | SS_LEFT, 0, 10, 140, 150, 10, IDC_EMPTY, "STATIC", ""},
    {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 170, 10, 50, 14, IDC_OTHER, "BUTTON", "Other"},
};
const DialogTemplate kHost = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                              0,
                              0,
                              0,
                              240,
                              160,
                              "Links",
                              "MS Sans Serif",
                              8,
                              kHostItems,
                              static_cast<int>(std::size(kHostItems))};
// The board's link: a left-aligned text near the top-left corner of a window
// without a caption, which its shape leaves out.
constexpr int kShapedId = 9402;
constexpr int IDC_CORNER = 2010;
const DialogItemTemplate kShapedItems[] = {
    {kText | SS_LEFT, 0, 2, 1, 64, 8, IDC_CORNER, "STATIC", "http://www.corner.example"},
};
const DialogTemplate kShaped = {WS_POPUP | DS_MODALFRAME | DS_SETFONT,
                                0,
                                0,
                                0,
                                200,
                                200,
                                "",
                                "MS Sans Serif",
                                8,
                                kShapedItems,
                                static_cast<int>(std::size(kShapedItems))};
const platform::DialogTemplateEntry kTemplates[] = {{kHostId, &kHost}, {kShapedId, &kShaped}};

class CHostDlg : public CDialog {
public:
    CHostDlg() : CDialog(kHostId) {}
    CHyperLink m_left, m_center, m_right, m_middle, m_empty;
    // The template's rectangles before the links fitted them, in pixels.
    std::vector<CRect> before;

protected:
    // Records the rectangles before the first DDX_Control, because attaching a link shrinks its
    // control to the text and the template's size is then gone. The index into `before` is the id
    // minus IDC_LEFT, so IDC_MIDDLE is entry 3. The exchange appends, so a second run would add
    // five fitted rectangles behind the original ones.
    void DoDataExchange(CDataExchange* dx) override
    {
        for (int id = IDC_LEFT; id <= IDC_EMPTY; ++id) {
            CRect r;
            ::GetWindowRect(::GetDlgItem(m_hWnd, id), &r);
            // Client coordinates of the dialog make the rectangles independent of where the dialog
            // stands on the desktop.
            ScreenToClient(r);
            before.push_back(r);
        }
        DDX_Control(dx, IDC_LEFT, m_left);
        DDX_Control(dx, IDC_CENTER, m_center);
        DDX_Control(dx, IDC_RIGHT, m_right);
        DDX_Control(dx, IDC_MIDDLE, m_middle);
        DDX_Control(dx, IDC_EMPTY, m_empty);
    }
};

class CShapedDlg : public CDialog {
public:
    CShapedDlg() : CDialog(kShapedId) {}
    CHyperLink m_link;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_CORNER, m_link); }
};

// A COLORREF keeps red in its lowest byte, a QImage pixel keeps blue there, so red and blue change
// places. RGB(255, 0, 0) is 0x0000FF as a COLORREF and becomes 0xFF0000 here.
uint32_t Hex(COLORREF c)
{
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// How many pixels of the control show exactly that colour.
int PixelsOf(CWnd& control, COLORREF colour)
{
    ::InvalidateRect(control.m_hWnd, nullptr, TRUE);
    ::UpdateWindow(control.m_hWnd);
    Pump();
    const QImage* surface = platform::WindowSurface(control.m_hWnd);
    // A control without a surface gives -1 and not 0, so a check for "no pixels of this colour"
    // fails on it and does not pass by accident.
    if (!surface) return -1;
    int n = 0;
    // The alpha byte is masked off before comparing. The match is exact, so the blended edge
    // pixels of smoothed text would not count.
    for (int y = 0; y < surface->height(); ++y)
        for (int x = 0; x < surface->width(); ++x)
            if ((surface->pixel(x, y) & 0xFFFFFFu) == Hex(colour)) ++n;
    return n;
}

// The four values must differ from each other, since ColourShown tells the states apart by colour
// alone.
const COLORREF kLink = RGB(0, 0, 255);
const COLORREF kActive = RGB(0, 128, 128);
const COLORREF kVisited = RGB(128, 0, 128);
const COLORREF kHover = RGB(255, 0, 0);

// Which of the four colours the control shows (only one may show).
std::string ColourShown(CWnd& control)
{
    // Repaints and counts once for each colour. Two colours at once come out joined, as in
    // "link+visited", so a failed comparison names both; "none" also covers a control without a
    // surface.
    std::string shown;
    for (auto [colour, name] : {std::pair<COLORREF, const char*>{kLink, "link"}, {kActive, "active"},
                                {kVisited, "visited"}, {kHover, "hover"}}) {
        if (PixelsOf(control, colour) > 0) shown += shown.empty() ? name : std::string("+") + name;
    }
    return shown.empty() ? "none" : shown;
}

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colours are shared by the links and outlive a test, so they are set again each time;
        // SharedColoursWithTheHighlightForHover changes them.
        SetLinkColors(kLink, kActive, kVisited, kHover);
        browser = tree.Browser();
        // In a desktop entry %u stands for a single URL, which is why the tests expect exactly one
        // argument from the browser.
        tree.Entry("web.desktop", browser.string() + " %u");
        tree.DefaultBrowser("web.desktop");
        platform::RegisterDialogTemplates(kTemplates, std::size(kTemplates));
        // Has to precede Create: the control's text is empty, so the link must already hold an
        // address when DoDataExchange attaches it.
        host.m_empty.SetUrl("http://preset.example/");
        ASSERT_TRUE(host.Create(kHostId));
        host.ShowWindow(SW_SHOW);
        Pump();
        // A focused link shows the active colour, which would hide the link and visited colours,
        // so each test starts with the focus on the push button.
        GotoOther();
    }
    void TearDown() override
    {
        // Runs even when an assertion in SetUp stopped it before the dialog existed, hence the
        // check.
        if (IsWindow(host.m_hWnd)) host.DestroyWindow();
        Pump();
    }
    void GotoOther()
    {
        ::SetFocus(::GetDlgItem(host.m_hWnd, IDC_OTHER));
        Pump();
    }
    static QWidget* Widget(CWnd& w) { return platform::WidgetOf(w.m_hWnd); }
    static void Click(CWnd& w)
    {
        // The point (3, 3) lies near the top left corner, so it stays inside the link even after
        // fitting has made the control smaller.
        QTest::mouseClick(Widget(w), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        Pump();
    }

    XdgTree tree;
    fs::path browser;
    CHostDlg host;
};

TEST_F(HyperLinkTest, AttachingTakesTheAddressFromTheTextAndTheTextFromTheAddress)
{
    EXPECT_STREQ(host.m_left.GetUrl(), "http://left.example/");
    EXPECT_STREQ(host.m_empty.GetUrl(), "http://preset.example/");
    CString text;
    host.m_empty.GetWindowText(text);
    EXPECT_STREQ(text, "http://preset.example/");
    // Its run-time class record: the name and the base.
    EXPECT_STREQ(host.m_left.GetRuntimeClass()->m_lpszClassName, "CHyperLink");
    EXPECT_EQ(host.m_left.GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CStatic));
    EXPECT_TRUE(host.m_left.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(host.m_left.IsKindOf(RUNTIME_CLASS(CButton)));

    EXPECT_EQ(host.m_left.GetLinkStyle(), CHyperLink::LinkUnderline | CHyperLink::LinkFitToText |
                                              CHyperLink::LinkFocusOnClick);

    // The link's own font: the dialog's, underlined.
    LOGFONTA dialogFont{}, linkFont{};
    // WM_GETFONT is sent to both windows, so the comparison uses the fonts they really draw with.
    // Height and face must agree and the underline is the link's addition.
    GetObjectA(reinterpret_cast<HFONT>(host.SendMessage(WM_GETFONT)), sizeof(dialogFont), &dialogFont);
    GetObjectA(reinterpret_cast<HFONT>(host.m_left.SendMessage(WM_GETFONT)), sizeof(linkFont), &linkFont);
    EXPECT_EQ(linkFont.lfUnderline, 1);
    EXPECT_EQ(linkFont.lfHeight, dialogFont.lfHeight);
    EXPECT_STREQ(linkFont.lfFaceName, dialogFont.lfFaceName);

    // One tool, the link's client area, with the address as its text.
    ASSERT_EQ(host.m_left.GetToolTip().GetToolCount(), 1);
    char tip[80] = "";
    TOOLINFOA info{};
    info.cbSize = sizeof(info);
    info.hwnd = host.m_left.m_hWnd;
    info.uId = 1;
    // The tooltip copies its text into this buffer. `info` keeps pointing at it, so the second
    // query after SetUrl overwrites the first answer.
    info.lpszText = tip;
    ASSERT_TRUE(host.m_left.GetToolTip().SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_STREQ(tip, "http://left.example/");
    CRect client;
    host.m_left.GetClientRect(client);
    EXPECT_EQ(CRect(info.rect), client);

    // A new address changes the tip, not the text.
    host.m_left.SetUrl("http://elsewhere.example/");
    ASSERT_TRUE(host.m_left.GetToolTip().SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_STREQ(tip, "http://elsewhere.example/");
    host.m_left.GetWindowText(text);
    EXPECT_STREQ(text, "http://left.example/");
    EXPECT_TRUE(host.m_left.IsWindowVisible());
}

TEST_F(HyperLinkTest, FitsToItsTextByTheAlignmentBits)
{
    struct Case {
        const char* name;
        CHyperLink* link;
        int index;
        // Says which edge or middle line must survive the fitting; the others are free to move
        // with the new size.
        bool keepsLeft, keepsRight, keepsHorizontalMiddle, keepsTop, keepsVerticalMiddle;
    };
    const Case cases[] = {
        {"left", &host.m_left, 0, true, false, false, true, false},
        {"centre", &host.m_center, 1, false, false, true, true, false},
        {"right", &host.m_right, 2, false, true, false, true, false},
        {"centred image", &host.m_middle, 3, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRect old = host.before[static_cast<size_t>(c.index)];
        CRect now, client;
        c.link->GetWindowRect(now);
        host.ScreenToClient(now);
        c.link->GetClientRect(client);
        // Window size minus client size is the border, which fitting has to add to the text's
        // extent.
        const int borderX = now.Width() - client.Width();
        const int borderY = now.Height() - client.Height();

        CString text;
        c.link->GetWindowText(text);
        CDC* dc = c.link->GetDC();
        // The extent depends on the selected font, so the link's own font goes into the DC for
        // measuring and the old one returns before the DC is released.
        CFont* old_font = dc->SelectObject(c.link->GetFont());
        const CSize extent = dc->GetTextExtent(text);
        dc->SelectObject(old_font);
        c.link->ReleaseDC(dc);

        EXPECT_EQ(now.Width(), extent.cx + borderX);
        EXPECT_EQ(now.Height(), extent.cy + borderY);
        if (c.keepsLeft) {
            EXPECT_EQ(now.left, old.left);
        }
        if (c.keepsRight) {
            EXPECT_EQ(now.right, old.right);
        }
        if (c.keepsHorizontalMiddle) {
            // The sums are twice the middle, so a difference of 2 allows one pixel for halving.
            // Shrinking 10..161 to a width of 100 moves the left edge by 51 / 2 = 25, giving
            // 35..135: the sum goes from 171 to 170.
            EXPECT_LE(std::abs((now.left + now.right) - (old.left + old.right)), 2);
        }
        if (c.keepsTop) {
            EXPECT_EQ(now.top, old.top);
        }
        if (c.keepsVerticalMiddle) {
            EXPECT_LE(std::abs((now.top + now.bottom) - (old.top + old.bottom)), 2);
        }
    }
}

TEST_F(HyperLinkTest, ClickOpensOnReleaseAndTheColoursFollowTheState)
{
    EXPECT_EQ(ColourShown(host.m_left), "link");

    QTest::mousePress(Widget(host.m_left), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    Pump();
    EXPECT_TRUE(host.m_left.IsActive());
    EXPECT_EQ(::GetFocus(), host.m_left.m_hWnd) << "the press takes the focus";
    EXPECT_FALSE(XdgTree::Started(browser)) << "nothing opens on the press";
    QTest::mouseRelease(Widget(host.m_left), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    Pump();
    EXPECT_EQ(XdgTree::ArgsOf(browser), Words{"http://left.example/"});
    EXPECT_TRUE(host.m_left.IsVisited());
    // The link is visited by now, but the active colour wins while it has the focus. The visited
    // colour appears once GotoOther has taken the focus away.
    EXPECT_EQ(ColourShown(host.m_left), "active") << "focused";

    GotoOther();
    EXPECT_FALSE(host.m_left.IsActive());
    EXPECT_EQ(ColourShown(host.m_left), "visited");
    EXPECT_EQ(ColourShown(host.m_center), "link") << "each link has its own visited state";
}

TEST_F(HyperLinkTest, LeavingBeforeTheReleaseOpensNothing)
{
    QWidget* link = Widget(host.m_left);
    QTest::mousePress(link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // It is the move over the link, not the press, after which hovering and the mouse capture are
    // checked. With the capture the link still receives the move that goes outside it.
    QTest::mouseMove(link, QPoint(4, 3));
    Pump();
    EXPECT_TRUE(host.m_left.IsHovering());
    EXPECT_EQ(::GetCapture(), host.m_left.m_hWnd);
    // The hover colour is not part of the default style.
    EXPECT_EQ(ColourShown(host.m_left), "active");

    QTest::mouseMove(link, QPoint(-30, 60));
    Pump();
    EXPECT_FALSE(host.m_left.IsHovering());
    EXPECT_EQ(::GetCapture(), nullptr);
    // The capture is gone, so this release is delivered to the dialog and not to the link.
    QTest::mouseRelease(platform::WidgetOf(host.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    Pump(50);
    EXPECT_FALSE(XdgTree::Started(browser));
    EXPECT_FALSE(host.m_left.IsVisited());

    // Still focused and so active: a release over it opens it.
    EXPECT_TRUE(host.m_left.IsActive());
    // No second press is needed: being active is enough for a release to open the link.
    QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    Pump();
    EXPECT_EQ(XdgTree::ArgsOf(browser), Words{"http://left.example/"});
}

// A release alone, over a link that was neither pressed nor focused, is
// no click: nothing opens, and the link stays as it was.
TEST_F(HyperLinkTest, AReleaseWithoutAPressOrTheFocusOpensNothing)
{
    ASSERT_FALSE(host.m_center.IsActive());
    ASSERT_NE(::GetFocus(), host.m_center.m_hWnd);
    QTest::mouseMove(Widget(host.m_center), QPoint(3, 3));
    QTest::mouseRelease(Widget(host.m_center), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    Pump(50);
    EXPECT_FALSE(XdgTree::Started(browser));
    EXPECT_FALSE(host.m_center.IsVisited());
    EXPECT_FALSE(host.m_center.IsActive());
    EXPECT_EQ(ColourShown(host.m_center), "link");
}

// The mouse over a link, as the message loop delivers it, shows the link's
// address as its tip; a new address shows from then on.
TEST_F(HyperLinkTest, TheMouseOverALinkShowsItsAddressAsTheTip)
{
    auto tipOver = [&](CHyperLink& link) {
        QToolTip::hideText();
        // Off the link that holds the mouse, then onto this one.
        QTest::mouseMove(Widget(link), QPoint(-50, -50));
        QTest::mouseMove(Widget(link), QPoint(4, 4));
        Pump(700);  // the tip's initial delay
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipOver(host.m_left), "http://left.example/");
    EXPECT_EQ(tipOver(host.m_right), "http://right.example/");
    host.m_right.SetUrl("http://elsewhere.example/");
    EXPECT_EQ(tipOver(host.m_right), "http://elsewhere.example/");
    QToolTip::hideText();
}

TEST_F(HyperLinkTest, SpaceOnAFocusedLinkOpensItOtherKeysDoNot)
{
    host.m_center.SetFocus();
    Pump();
    EXPECT_TRUE(host.m_center.IsActive());
    EXPECT_EQ(ColourShown(host.m_center), "active");
    // The other key comes first, while nothing has been started, so a launch seen later can only
    // be due to the space key.
    QTest::keyClick(Widget(host.m_center), Qt::Key_A);
    Pump(50);
    EXPECT_FALSE(XdgTree::Started(browser));
    QTest::keyClick(Widget(host.m_center), Qt::Key_Space);
    Pump();
    EXPECT_EQ(XdgTree::ArgsOf(browser), Words{"http://center.example/"});
    EXPECT_TRUE(host.m_center.IsVisited());
}

TEST_F(HyperLinkTest, AFailureWarnsAndLeavesTheLinkUnvisited)
{
    XdgTree nothing;  // a desktop without any browser
    const int beeps = platform::MessageBeepCount();
    // Has to be armed before the click, because the message box is modal and Click would not
    // return until it is answered.
    auto seen = dialogtest::AnswerNextMessageBox(IDOK);
    Click(host.m_right);
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->text, "Can't open link:\n\nThere is no application associated\nwith the given filename extension.");
    EXPECT_EQ(platform::MessageBeepCount(), beeps + 1);
    EXPECT_EQ(platform::LastMessageBeepType(), static_cast<UINT>(MB_ICONWARNING));
    EXPECT_FALSE(host.m_right.IsVisited());
    // The active colour would otherwise cover the answer; without the focus the link must show the
    // unvisited colour.
    GotoOther();
    EXPECT_EQ(ColourShown(host.m_right), "link");
}

TEST_F(HyperLinkTest, SharedColoursWithTheHighlightForHover)
{
    SetLinkColors(RGB(0, 0, 220), RGB(0, 0, 220), RGB(0, 0, 220), static_cast<COLORREF>(-1));
    EXPECT_GT(PixelsOf(host.m_left, RGB(0, 0, 220)), 0);
    // The new colours reach a link that is already attached, without attaching it again.
    EXPECT_EQ(PixelsOf(host.m_left, kLink), 0);
    host.m_left.SetFocus();
    EXPECT_GT(PixelsOf(host.m_left, RGB(0, 0, 220)), 0) << "active looks alike";
}

TEST_F(HyperLinkTest, ThePointingHandOverALink)
{
    // The arrow is set first, so finding the hand afterwards proves that the message changed the
    // cursor.
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(host.m_left.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(host.m_left.m_hWnd),
                                        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(::GetCursor(), hand);
    // A plain static control without SS_NOTIFY answers HTTRANSPARENT and the mouse messages go to
    // its parent. The link must answer HTCLIENT to receive them itself.
    EXPECT_EQ(host.m_left.SendMessage(WM_NCHITTEST, 0, 0), HTCLIENT);
}

// Whether fontconfig has read its configuration and caches in this process:
// it maps its cache files then.
bool FontCachesMapped()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("fontconfig") != std::string::npos && line.find(".cache-") != std::string::npos) return true;
    return false;
}

bool SystemFontCachesExist()
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/var/cache/fontconfig", ignored))
        if (entry.path().filename().string().find(".cache-") != std::string::npos) return true;
    return false;
}

struct Placed {
    CRect window;  // in the parent's client coordinates
    CRect client;
    CRect tool;
};

Placed PlaceOf(CHyperLink& link)
{
    Placed p;
    link.GetWindowRect(p.window);
    link.GetParent()->ScreenToClient(p.window);
    link.GetClientRect(p.client);
    char tip[80] = "";
    TOOLINFOA info{};
    info.cbSize = sizeof(info);
    info.hwnd = link.m_hWnd;
    info.uId = 1;
    info.lpszText = tip;
    if (link.GetToolTip().SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) p.tool = info.rect;
    return p;
}

// A link that lies outside its window's shape is not measured when the
// window is shown: no font is made until the first input, and before that
// input is handled it has the place it has when it is fitted at once, as a
// link attached after the first input is.
TEST(HyperLinkOutsideTheShapeTest, IsFittedBeforeTheFirstInputAndNotBefore)
{
    platform::RegisterDialogTemplates(kTemplates, std::size(kTemplates));
    CShapedDlg shaped;
    ASSERT_TRUE(shaped.Create(kShapedId));
    CRect unfitted;
    shaped.m_link.GetWindowRect(unfitted);
    shaped.ScreenToClient(unfitted);
    EXPECT_EQ(unfitted, CRect(3, 2, 99, 15)) << "the template's place in pixels";
    EXPECT_TRUE(shaped.m_link.IsFitPutOff());
    // The shape leaves the top-left corner out.
    HRGN shape = ::CreateRectRgn(40, 40, 300, 320);
    ASSERT_TRUE(shaped.SetWindowRgn(shape, FALSE));
    shaped.ShowWindow(SW_SHOW);
    shaped.UpdateWindow();
    Pump();
    EXPECT_TRUE(shaped.m_link.IsFitPutOff()) << "shown, but outside the shape";
    EXPECT_EQ(PlaceOf(shaped.m_link).window, unfitted);
    EXPECT_FALSE(FontCachesMapped()) << "no font was made for the shown window";

    // The first input, here a move of the mouse over the window.
    QTest::mouseMove(platform::WidgetOf(shaped.m_hWnd), QPoint(150, 150));
    Pump();
    EXPECT_FALSE(shaped.m_link.IsFitPutOff());
    const Placed late = PlaceOf(shaped.m_link);
    EXPECT_NE(late.window, unfitted);
    EXPECT_EQ(late.window.TopLeft(), unfitted.TopLeft()) << "a left-aligned link keeps its left and top";
    EXPECT_EQ(late.tool, late.client) << "the tip covers the fitted link";
    if (SystemFontCachesExist()) {
        EXPECT_TRUE(FontCachesMapped()) << "measured at that input";
    }

    // Attached after the first input: fitted at once, to the same place.
    CShapedDlg again;
    ASSERT_TRUE(again.Create(kShapedId));
    EXPECT_FALSE(again.m_link.IsFitPutOff());
    const Placed early = PlaceOf(again.m_link);
    EXPECT_EQ(early.window, late.window);
    EXPECT_EQ(early.client, late.client);
    EXPECT_EQ(early.tool, late.tool);

    // The measure itself, as the fit makes it: the text's extent in the
    // link's font, plus the borders.
    CString text;
    again.m_link.GetWindowText(text);
    CDC* dc = again.m_link.GetDC();
    CFont* oldFont = dc->SelectObject(again.m_link.GetFont());
    const CSize extent = dc->GetTextExtent(text);
    dc->SelectObject(oldFont);
    again.m_link.ReleaseDC(dc);
    EXPECT_EQ(late.window.Size(), extent + (late.window.Size() - late.client.Size()));
    again.DestroyWindow();
    shaped.DestroyWindow();
    Pump();
}

// Without a shape, or where the shape takes some of the link in, a link
// waiting on a hidden window is fitted as the window is shown, before its
// first paint (an empty shape shows nothing of it); SetUrl on a waiting link
// fits it first.
TEST(HyperLinkOutsideTheShapeTest, IsFittedWhenShownWhereItCanBeSeen)
{
    platform::RegisterDialogTemplates(kTemplates, std::size(kTemplates));
    struct Case {
        const char* name;
        HRGN (*shape)();
        bool seen;
    };
    const Case cases[] = {
        {"no shape", []() -> HRGN { return nullptr; }, true},
        {"a shape over the link", []() { return ::CreateRectRgn(0, 0, 20, 20); }, true},
        {"an empty shape", []() { return ::CreateRectRgn(0, 0, 0, 0); }, false},
    };
    CRect fitted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShapedDlg shaped;
        ASSERT_TRUE(shaped.Create(kShapedId));
        EXPECT_TRUE(shaped.m_link.IsFitPutOff());
        if (HRGN shape = c.shape()) {
            ASSERT_TRUE(shaped.SetWindowRgn(shape, FALSE));
        }
        shaped.ShowWindow(SW_SHOW);
        EXPECT_EQ(shaped.m_link.IsFitPutOff(), !c.seen);
        if (!c.seen) {
            shaped.DestroyWindow();
            continue;
        }
        const Placed p = PlaceOf(shaped.m_link);
        EXPECT_EQ(p.tool, p.client);
        if (fitted.IsRectNull()) fitted = p.window;
        EXPECT_EQ(p.window, fitted);
        EXPECT_NE(p.window, CRect(3, 2, 99, 15));
        shaped.DestroyWindow();
    }
    CShapedDlg hidden;
    ASSERT_TRUE(hidden.Create(kShapedId));
    ASSERT_TRUE(hidden.m_link.IsFitPutOff());
    hidden.m_link.SetUrl("http://elsewhere.example/");
    EXPECT_FALSE(hidden.m_link.IsFitPutOff());
    const Placed set = PlaceOf(hidden.m_link);
    EXPECT_EQ(set.window, fitted);
    EXPECT_EQ(set.tool, set.client) << "the tip covers the link fitted by SetUrl";
    hidden.DestroyWindow();
    Pump();
}

}  // namespace
