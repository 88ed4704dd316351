// The icon button drawn on its own surface inside a small dialog: the game's
// layout with its outline, the pressed, focused and disabled looks, the
// default id sent to the owner, the automatic layout, the focus rectangle of
// small buttons, the underlined mnemonic and the pictures' ownership.
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Afx.h"
#include "platform/Testing.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"
#include "res/resource.h"
#include "tests/platform/DialogTestSupport.h"
#include "ui/IconButton.h"

using dialogtest::Pump;

namespace {

constexpr int kHostId = 9301;
// The plain push button that takes the focus away from the icon button under test.
constexpr int kOtherId = 1020;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The OK button has the size of the one in the high-score dialog.
const DialogItemTemplate kHostItems[] = {
    {kChild | BS_OWNERDRAW | WS_TABSTOP, 0, 10, 10, 50, 26, IDOK, "BUTTON", "OK"},
    {kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 70, 10, 50, 14, kOtherId, "BUTTON", "Other"},
};
const DialogTemplate kHost = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                              0,
                              0,
                              0,
                              250,
                              120,
                              "Host",
                              "MS Sans Serif",
                              8,
                              kHostItems,
                              static_cast<int>(std::size(kHostItems))};
const platform::DialogTemplateEntry kTemplates[] = {{kHostId, &kHost}};

// The dialog that owns the buttons; it records the default ids it is told.
class CHostDlg : public CDialog {
public:
    CHostDlg() : CDialog(kHostId) {}
    CIconButton m_ok;
    // In order of arrival, repeats included, so a test can count the notifications as well as read
    // their ids.
    std::vector<WPARAM> defIds;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDOK, m_ok); }
    // Passes the message on after recording it. Without Default() the dialog would not store the
    // id, and GetDefID could not report it.
    LRESULT OnSetDefId(WPARAM wParam, LPARAM)
    {
        defIds.push_back(wParam);
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
ON_MESSAGE(DM_SETDEFID, OnSetDefId)
END_MESSAGE_MAP()

uint32_t Hex(COLORREF c)
{
    // Swaps red and blue, since a COLORREF has red in the low byte and a QImage pixel has blue
    // there: RGB(0, 0, 128) is 0x800000 and becomes 0x000080.
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
uint32_t Px(const QImage& image, int x, int y)
{
    // Drops the alpha byte so that pixels of surfaces and of canvases compare by colour alone.
    return image.pixel(x, y) & 0xFFFFFFu;
}
// The frame and face colours are asked from the system at each call, so the expectations follow
// the same palette as the drawing.
uint32_t Face() { return Hex(GetSysColor(COLOR_BTNFACE)); }
uint32_t Hilight() { return Hex(GetSysColor(COLOR_BTNHIGHLIGHT)); }
uint32_t Shadow() { return Hex(GetSysColor(COLOR_BTNSHADOW)); }
uint32_t Dark() { return Hex(GetSysColor(COLOR_3DDKSHADOW)); }
uint32_t Light() { return Hex(GetSysColor(COLOR_3DLIGHT)); }
constexpr uint32_t kBlack = 0x000000;

bool IsDark(uint32_t p)
{
    // Each channel must be below 64, so saturated colours and mid greys do not count; black text
    // and its darker edge pixels do.
    return ((p >> 16) & 0xFF) < 64 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64;
}

int Brightness(uint32_t p)
{
    // The sum of the channels, 0 to 765; good enough to say which of two pixels is darker.
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
}

// A 32-bit memory canvas in the button-face colour, for reference drawings.
class Canvas {
public:
    Canvas(int width, int height, HFONT font = nullptr) : m_width(width), m_height(height)
    {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        // The negative height makes the bitmap top-down: row 0 comes first in memory, as QImage
        // expects in Image(). A positive height would give pictures standing on their head.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        m_bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        // The font stays the caller's; the canvas only selects it and puts the old one back at the
        // end.
        if (font) m_oldFont = SelectObject(m_dc, font);
        RECT all{0, 0, width, height};
        FillRect(m_dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    }
    ~Canvas()
    {
        // The original objects return to the DC before anything is deleted, because GDI does not
        // delete a bitmap that is still selected.
        if (m_oldFont) SelectObject(m_dc, m_oldFont);
        SelectObject(m_dc, m_oldBitmap);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would hold the same handles and delete them a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return m_dc; }
    QImage Image() const
    {
        // Rows of 32-bit pixels need no padding, so the stride is width * 4. The constructor only
        // wraps the bitmap's memory; copy() gives the image its own pixels, which outlive the
        // canvas.
        return QImage(static_cast<const uchar*>(m_bits), m_width, m_height, m_width * 4, QImage::Format_RGB32).copy();
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    void* m_bits = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

// The star as the button should show it: its black turned into the face,
// scaled to 32 x 32.
QImage StarPicture()
{
    COLORMAP map{RGB(0, 0, 0), GetSysColor(COLOR_BTNFACE)};
    HBITMAP mapped = CreateMappedBitmap(AfxGetResourceHandle(), IDB_OK_STAR, 0, &map, 1);
    // LR_COPYDELETEORG deletes the unscaled bitmap as part of the copy, so only `scaled` is left
    // to delete below.
    HBITMAP scaled = static_cast<HBITMAP>(CopyImage(mapped, IMAGE_BITMAP, 32, 32, LR_COPYDELETEORG));
    Canvas canvas(32, 32);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, scaled);
    BitBlt(canvas.dc(), 0, 0, 32, 32, source, 0, 0, SRCCOPY);
    // Deselected first, so that DeleteObject below can really free the bitmap.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(scaled);
    return canvas.Image();
}

// A caption drawn alone at (0, 0) in the given font.
QImage CaptionPicture(const char* text, HFONT font, SIZE* extent = nullptr)
{
    Canvas canvas(200, 40, font);
    SIZE size{0, 0};
    // Measures the string as it is, so an ampersand would count as a visible character here
    // although the drawing below hides it. The captions passed in have none.
    GetTextExtentPoint32A(canvas.dc(), text, static_cast<int>(strlen(text)), &size);
    if (extent) *extent = size;
    DrawStateA(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 0, 0, 0, 0, DST_PREFIXTEXT);
    // Crops to the measured text. The minimum of 1 keeps the rectangle valid for a text of no
    // width.
    return canvas.Image().copy(0, 0, std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
}

// Compares the picture with the surface at `at`, only where the surface point
// lies inside `inside`. Returns the mismatches; `inked` counts the compared
// pixels of the picture that are not face, so that a comparison of blank
// areas does not pass for one of the drawing.
int Mismatches(const QImage& surface, QPoint at, const QImage& picture, const QRect& inside, int* inked = nullptr)
{
    int bad = 0;
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QPoint p = at + QPoint(x, y);
            // Tested before the surface is read, so a picture may start at negative coordinates or
            // run past the edge; `inside` itself has to lie within the surface.
            if (!inside.contains(p)) continue;
            if (Px(picture, x, y) != Face()) ++ink;
            if (Px(surface, p.x(), p.y()) != Px(picture, x, y)) ++bad;
        }
    }
    if (inked) *inked = ink;
    return bad;
}

// The bounding box of the pixels that differ between two drawings.
QRect Difference(const QImage& a, const QImage& b)
{
    // Starts as a null rectangle, which the first differing pixel replaces; equal drawings give an
    // empty result. The loops use the size of `a`, so both images must have the same size.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (Px(a, x, y) != Px(b, x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RegisterDialogTemplates(kTemplates, std::size(kTemplates));
        ASSERT_TRUE(host.Create(kHostId));
        host.ShowWindow(SW_SHOW);
        Pump();
        // The dialog's font serves twice: for the reference captions and for the buttons that Add
        // creates. Were they different, no caption would match.
        font = reinterpret_cast<HFONT>(host.SendMessage(WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        // The tests give the focus themselves.
        ::SetFocus(::GetDlgItem(host.m_hWnd, kOtherId));
        Pump();
    }
    void TearDown() override
    {
        // Comes first because a failed assertion can leave a test between HideResource and its own
        // restore, and the hidden bitmap would spoil the tests after it.
        platform::testing::RestoreResources();
        // The added buttons go while their parent dialog still exists.
        extras.clear();
        if (IsWindow(host.m_hWnd)) host.DestroyWindow();
        Pump();
    }
    // The settings of the high-score and about dialogs.
    void GameSettings(CIconButton& button)
    {
        // A failed assertion leaves only this helper, not the test that called it. The star covers
        // 5 to 36 in both directions, so the caption at x = 43 starts clear of it.
        ASSERT_TRUE(button.SetBitmap(IDB_OK_STAR, 32, 32, RGB(0, 0, 0)));
        button.SetDefault(TRUE);
        button.SetImagePos(5, 5);
        button.SetTextPos(43, 14);
        Settle(button);
    }
    void Settle(CIconButton& button)
    {
        // The pending messages are handled first, then the button is painted at once, so the
        // surface is up to date when a test reads it.
        Pump();
        ::UpdateWindow(button.m_hWnd);
        Pump();
    }
    // One more owner-drawn button in the dialog, in pixels.
    CIconButton& Add(const char* caption, int width, int height, int id = 1100)
    {
        // Place and default id are the same for each added button, so a test that adds several in
        // a loop destroys the window of one before it adds the next.
        HWND hwnd = CreateWindowExA(0, "BUTTON", caption, kChild | BS_OWNERDRAW | WS_TABSTOP, 10, 80, width, height,
                                    host.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Held by pointer so that the returned reference stays valid when the vector grows. The
        // object stays here until TearDown, even if its window is destroyed earlier.
        extras.push_back(std::make_unique<CIconButton>());
        extras.back()->SubclassWindow(hwnd);
        return *extras.back();
    }
    // Draws the button as WM_DRAWITEM would, on its own window DC with its
    // font, and returns its surface.
    static QImage Draw(CIconButton& button, UINT action, UINT state)
    {
        HWND hwnd = button.m_hWnd;
        HDC dc = GetDC(hwnd);
        HGDIOBJ oldFont = nullptr;
        // The button is expected to find its font already selected in the DC it is handed, as it
        // would with WM_DRAWITEM; the old font goes back before the DC is released.
        if (HFONT f = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0))) oldFont = SelectObject(dc, f);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = action;
        dis.itemState = state;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        GetClientRect(hwnd, &dis.rcItem);
        // Called directly, without a message. The surface is not cleared beforehand, so successive
        // calls build on one another, which the focus tests rely on.
        button.DrawItem(&dis);
        if (oldFont) SelectObject(dc, oldFont);
        ReleaseDC(hwnd, dc);
        return Surface(button);
    }
    static QImage Surface(CIconButton& button)
    {
        const QImage* surface = platform::WindowSurface(button.m_hWnd);
        // A deep copy, so a later drawing cannot change an image a test has kept for comparison.
        return surface ? surface->copy() : QImage();
    }
    static QSize SizeOf(CIconButton& button)
    {
        RECT rc;
        ::GetClientRect(button.m_hWnd, &rc);
        return QSize(rc.right - rc.left, rc.bottom - rc.top);
    }

    CHostDlg host;
    HFONT font = nullptr;
    std::vector<std::unique_ptr<CIconButton>> extras;
};

// ---------------------------------------------------------------- the game's layout

TEST_F(IconButtonTest, TheGameLayoutPlacesStarAndCaptionInsideTheOutlineAndShiftsThemWhenPressed)
{
    CIconButton& ok = host.m_ok;
    GameSettings(ok);
    const QSize size = SizeOf(ok);
    // The template's 50 x 26 dialog units in pixels: with base units of 6 x 13, 50 * 6 / 4 = 75
    // and 26 * 13 / 8 = 42. The fixed coordinates below depend on this size.
    ASSERT_EQ(size, QSize(75, 42));
    const int w = size.width();
    const int h = size.height();
    const QImage star = StarPicture();
    const QImage caption = CaptionPicture("OK", font);
    // The face inside the frame, where the pictures are compared.
    const QRect inside(3, 3, w - 6, h - 6);

    struct Case {
        UINT state;
        // Both the offset of the contents in pixels and the index into `drawn`, so it has to stay
        // 0 for released and 1 for pressed.
        int shift;
        uint32_t outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    } cases[] = {
        {0, 0, Hilight(), Dark(), Light(), Shadow()},
        {ODS_SELECTED, 1, Dark(), Dark(), Shadow(), Shadow()},
    };
    QImage drawn[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift ? "pressed" : "released");
        const QImage image = Draw(ok, ODA_DRAWENTIRE, c.state);
        drawn[c.shift] = image;
        // A one-pixel black outline on the item rectangle's edge.
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(Px(image, x, 0), kBlack) << x;
            EXPECT_EQ(Px(image, x, h - 1), kBlack) << x;
        }
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(Px(image, 0, y), kBlack) << y;
            EXPECT_EQ(Px(image, w - 1, y), kBlack) << y;
        }
        // The frame starts one pixel inside: raised, or sunken when pressed.
        EXPECT_EQ(Px(image, 1, 1), c.outerTopLeft);
        EXPECT_EQ(Px(image, w / 2, 1), c.outerTopLeft);
        EXPECT_EQ(Px(image, 1, h / 2), c.outerTopLeft);
        EXPECT_EQ(Px(image, w - 2, h / 2), c.outerBottomRight);
        EXPECT_EQ(Px(image, w / 2, h - 2), c.outerBottomRight);
        EXPECT_EQ(Px(image, 2, h / 2), c.innerTopLeft);
        EXPECT_EQ(Px(image, w - 3, h / 2), c.innerBottomRight);
        EXPECT_EQ(Px(image, 3, h - 4), Face());

        int inked = 0;
        EXPECT_EQ(Mismatches(image, QPoint(5 + c.shift, 5 + c.shift), star, inside, &inked), 0);
        EXPECT_GT(inked, 100);
        EXPECT_EQ(Mismatches(image, QPoint(43 + c.shift, 14 + c.shift), caption, inside, &inked), 0);
        EXPECT_GT(inked, 10);
    }
    // Everything inside the frame moved by exactly one pixel.
    int moved = 0;
    // Ends at w - 5 and h - 5 because the pressed drawing is read one pixel further on: x + 1
    // reaches 71, the last column of the face, and one more would read the frame.
    for (int y = 3; y <= h - 5; ++y) {
        for (int x = 3; x <= w - 5; ++x) {
            EXPECT_EQ(Px(drawn[1], x + 1, y + 1), Px(drawn[0], x, y)) << x << "," << y;
            // Counts what is not plain face, so two blank drawings cannot satisfy the comparison.
            if (Px(drawn[0], x, y) != Face()) ++moved;
        }
    }
    EXPECT_GT(moved, 100);
}

TEST_F(IconButtonTest, APressWithTheMouseDrawsThePressedLookAndTheReleaseRestoresIt)
{
    CIconButton& ok = host.m_ok;
    GameSettings(ok);
    QWidget* widget = platform::WidgetOf(ok.m_hWnd);
    ASSERT_NE(widget, nullptr);

    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(30, 20));
    // Copied before the release, which paints over the pressed look.
    const QImage pressed = Surface(ok);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(30, 20));
    const QImage released = Surface(ok);
    Pump();
    // The messages gave the state that a drawing of the same state shows.
    EXPECT_EQ(pressed, Draw(ok, ODA_DRAWENTIRE, ODS_SELECTED | ODS_FOCUS));
    EXPECT_EQ(released, Draw(ok, ODA_DRAWENTIRE, ODS_FOCUS));
    EXPECT_EQ(Px(pressed, 1, 1), Dark());
    EXPECT_EQ(Px(released, 1, 1), Hilight());
    EXPECT_NE(pressed, released);
}

// ---------------------------------------------------------------- the frame by the default flag

TEST_F(IconButtonTest, WithoutTheDefaultFlagTheFaceFillsTheItemRectangle)
{
    struct Case {
        BOOL isDefault;
        UINT state;
        // Expected colours at (0, 0), (59, 29), (1, 1) and (58, 28). The default flag puts a black
        // outline around the button and moves the frame one pixel in, so the colours of the first
        // pair turn up in the second.
        uint32_t corner, oppositeCorner, second, secondOpposite;
    } cases[] = {
        {FALSE, 0, Hilight(), Dark(), Light(), Shadow()},
        {FALSE, ODS_SELECTED, Dark(), Dark(), Shadow(), Shadow()},
        {TRUE, 0, kBlack, kBlack, Hilight(), Dark()},
        {TRUE, ODS_SELECTED, kBlack, kBlack, Dark(), Dark()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.isDefault) + " " + std::to_string(c.state));
        CIconButton& button = Add("Go", 60, 30);
        button.SetDefault(c.isDefault);
        Settle(button);
        const QImage image = Draw(button, ODA_DRAWENTIRE, c.state);
        EXPECT_EQ(Px(image, 0, 0), c.corner);
        EXPECT_EQ(Px(image, 59, 29), c.oppositeCorner);
        EXPECT_EQ(Px(image, 1, 1), c.second);
        EXPECT_EQ(Px(image, 58, 28), c.secondOpposite);
        int black = 0;
        for (int x = 0; x < 60; ++x) black += (Px(image, x, 0) == kBlack) + (Px(image, x, 29) == kBlack);
        // 120 is the top and bottom row of 60 pixels each. The 0 also needs the dark frame colour
        // in the bottom row to be other than pure black.
        EXPECT_EQ(black, c.isDefault ? 120 : 0);
        button.DestroyWindow();
    }
}

// ---------------------------------------------------------------- focus

TEST_F(IconButtonTest, AFocusOnlyActionTogglesTheFocusRectangleWithoutRepaintingTheFace)
{
    CIconButton& ok = host.m_ok;
    GameSettings(ok);
    const QImage plain = Draw(ok, ODA_DRAWENTIRE, 0);
    const QImage on = Draw(ok, ODA_FOCUS, ODS_FOCUS);
    // The dotted rectangle three pixels inside the face, inverted.
    EXPECT_EQ(Difference(plain, on), QRect(QPoint(4, 4), QPoint(70, 37)));
    // The rectangle is drawn by inverting, so drawing it a second time removes it.
    EXPECT_EQ(Px(on, 4, 4), Px(plain, 4, 4) ^ 0xFFFFFFu);
    EXPECT_EQ(Px(on, 20, 20), Px(plain, 20, 20));
    // Drawn again it restores the pixels; the same focus again draws nothing.
    EXPECT_EQ(Draw(ok, ODA_FOCUS, 0), plain);
    // The button has to remember whether the rectangle is showing. If it inverted on each focus
    // action, this second call would bring the rectangle back.
    EXPECT_EQ(Draw(ok, ODA_FOCUS, 0), plain);
    // A full repaint of a focused button draws it afresh on the new face.
    EXPECT_EQ(Draw(ok, ODA_DRAWENTIRE, ODS_FOCUS), on);
    EXPECT_EQ(Draw(ok, ODA_SELECT, ODS_FOCUS), on);
    // The rectangle is already there; inverting again would erase it.
    EXPECT_EQ(Draw(ok, ODA_FOCUS, ODS_FOCUS), on);
}

TEST_F(IconButtonTest, TabbingTheFocusAwayAndBackTogglesTheRectangle)
{
    CIconButton& ok = host.m_ok;
    GameSettings(ok);
    // Here the drawing comes from real focus messages and not from Draw, so the surface is read as
    // the window left it.
    const QImage plain = Surface(ok);
    ::SetFocus(ok.m_hWnd);
    Pump();
    const QImage focused = Surface(ok);
    EXPECT_EQ(Difference(plain, focused), QRect(QPoint(4, 4), QPoint(70, 37)));
    ::SetFocus(::GetDlgItem(host.m_hWnd, kOtherId));
    Pump();
    EXPECT_EQ(Surface(ok), plain);
    ::SetFocus(ok.m_hWnd);
    Pump();
    EXPECT_EQ(Surface(ok), focused);
}

TEST_F(IconButtonTest, ASmallButtonGetsItsFocusRectangleAQuarterOfItsSmallerSideInside)
{
    struct Case {
        int width, height;
        BOOL isDefault;
        // The inset is a quarter of the face's smaller side, rounded down and at most 3. For 60 x
        // 11 with the default flag the face is 58 x 9, so 9 / 4 = 2, plus 1 for the outline gives
        // 3; the far corner is 59 - 3 = 56 and 10 - 3 = 7.
        QRect focus;  // inclusive
    } cases[] = {
        {60, 12, FALSE, QRect(QPoint(3, 3), QPoint(56, 8))},   // 12 / 4 = 3
        {60, 11, FALSE, QRect(QPoint(2, 2), QPoint(57, 8))},   // 11 / 4 = 2
        {60, 11, TRUE, QRect(QPoint(3, 3), QPoint(56, 7))},    // the face is 9 high
        {40, 7, FALSE, QRect(QPoint(1, 1), QPoint(38, 5))},    // 7 / 4 = 1
        {9, 30, FALSE, QRect(QPoint(2, 2), QPoint(6, 27))},    // the width is the smaller side
        {80, 40, TRUE, QRect(QPoint(4, 4), QPoint(75, 35))},   // never more than 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.isDefault));
        CIconButton& button = Add("", c.width, c.height);
        button.SetDefault(c.isDefault);
        Settle(button);
        // Drawn first because the focus action below changes the same surface; its difference from
        // this one is exactly the rectangle.
        const QImage plain = Draw(button, ODA_DRAWENTIRE, 0);
        EXPECT_EQ(Difference(plain, Draw(button, ODA_FOCUS, ODS_FOCUS)), c.focus);
        button.DestroyWindow();
    }
}

// ---------------------------------------------------------------- disabled

TEST_F(IconButtonTest, ADisabledButtonShowsTheDisabledPictureAndEmbossedTextAndNoFocus)
{
    CIconButton& ok = host.m_ok;
    GameSettings(ok);
    SIZE text{};
    // Called only for the extent, which bounds the area searched for caption pixels below.
    CaptionPicture("OK", font, &text);
    const QImage normal = Draw(ok, ODA_DRAWENTIRE, 0);
    const QImage disabled = Draw(ok, ODA_DRAWENTIRE, ODS_DISABLED);
    EXPECT_NE(normal, disabled);

    // The picture: the star embossed in the shadow and highlight colours; the
    // key colour became white, the background of a disabled drawing, so the
    // picture's corners stay the face.
    int shadowed = 0;
    for (int y = 5; y < 37; ++y) {
        for (int x = 5; x < 37; ++x) {
            const uint32_t p = Px(disabled, x, y);
            // Any other colour would mean that part of the star's own colours came through.
            EXPECT_TRUE(p == Face() || p == Shadow() || p == Hilight()) << x << "," << y << " " << std::hex << p;
            shadowed += p == Shadow();
        }
    }
    EXPECT_GT(shadowed, 100);
    EXPECT_EQ(Px(disabled, 5, 5), Face());
    EXPECT_EQ(Px(disabled, 36, 36), Face());

    // The caption: black when enabled, grey and white when disabled.
    int darkNormal = 0;
    int darkDisabled = 0;
    int greyDisabled = 0;
    // One row and one column more than the text's extent, to take in the offset of the embossing.
    for (int y = 14; y < 14 + text.cy + 1; ++y) {
        for (int x = 43; x < 43 + text.cx + 1; ++x) {
            darkNormal += IsDark(Px(normal, x, y));
            darkDisabled += IsDark(Px(disabled, x, y));
            greyDisabled += Px(disabled, x, y) != Face();
        }
    }
    EXPECT_GT(darkNormal, 5);
    EXPECT_EQ(darkDisabled, 0);
    EXPECT_GT(greyDisabled, 5);

    // Never a focus rectangle, neither with the face nor on a focus change.
    EXPECT_EQ(Draw(ok, ODA_DRAWENTIRE, ODS_DISABLED | ODS_FOCUS), disabled);
    EXPECT_EQ(Draw(ok, ODA_FOCUS, ODS_DISABLED), disabled);
    EXPECT_EQ(Draw(ok, ODA_FOCUS, ODS_DISABLED | ODS_FOCUS), disabled);

    // Disabling the window repaints it the same way.
    ok.EnableWindow(FALSE);
    Settle(ok);
    // Painted through the window's own messages this time; it has to match the direct drawing with
    // ODS_DISABLED.
    EXPECT_EQ(Surface(ok), disabled);
}

// ---------------------------------------------------------------- the setters

TEST_F(IconButtonTest, SetDefaultTellsTheOwnerTheControlIdAndReturnsThePreviousFlag)
{
    CIconButton& ok = host.m_ok;
    // Ids recorded while the dialog was being set up do not count.
    host.defIds.clear();
    EXPECT_FALSE(ok.SetDefault(TRUE));
    EXPECT_TRUE(ok.IsDefault());
    EXPECT_EQ(host.defIds, (std::vector<WPARAM>{IDOK}));
    // DM_GETDEFID returns the id in the low word and a flag in the high word, so the low word is
    // compared.
    EXPECT_EQ(LOWORD(host.GetDefID()), IDOK);
    // Sent whatever the flag says.
    EXPECT_TRUE(ok.SetDefault(FALSE));
    // The flag was already clear, yet the owner is told again: three calls, three ids.
    EXPECT_FALSE(ok.SetDefault(FALSE));
    EXPECT_FALSE(ok.IsDefault());
    EXPECT_EQ(host.defIds, (std::vector<WPARAM>{IDOK, IDOK, IDOK}));

    CIconButton& other = Add("Go", 60, 20, 1103);
    EXPECT_FALSE(other.SetDefault(TRUE));
    EXPECT_EQ(host.defIds.back(), 1103u);
    EXPECT_EQ(LOWORD(host.GetDefID()), 1103);

    // A button without a window only keeps the flag.
    CIconButton loose;
    EXPECT_FALSE(loose.SetDefault(TRUE));
    EXPECT_TRUE(loose.SetDefault(TRUE));
    // Three for the OK button and one for 1103. The button without a window has no owner to tell,
    // so its two calls add nothing.
    EXPECT_EQ(host.defIds.size(), 4u);
}

TEST_F(IconButtonTest, ThePositionSettersReturnThePreviousPosition)
{
    CIconButton& ok = host.m_ok;
    // The first two calls only set known values; what they return is not checked.
    ok.SetImagePos(5, 5);
    ok.SetTextPos(43, 14);
    const POINT image = ok.SetImagePos(7, 8);
    const POINT text = ok.SetTextPos(50, 9);
    EXPECT_EQ(image.x, 5);
    EXPECT_EQ(image.y, 5);
    EXPECT_EQ(text.x, 43);
    EXPECT_EQ(text.y, 14);
    const POINT again = ok.SetImagePos(5, 5);
    EXPECT_EQ(again.x, 7);
    EXPECT_EQ(again.y, 8);
}

TEST_F(IconButtonTest, ThePicturesBelongToTheButtonAndAFailedSetBitmapLeavesNothingBehind)
{
    const size_t before = platform::testing::LiveGdiObjectCount();
    {
        CIconButton button;
        ASSERT_TRUE(button.SetBitmap(IDB_OK_STAR, 32, 32, RGB(0, 0, 0)));
        EXPECT_EQ(button.GetImageSize().cx, 32);
        // The button keeps two GDI objects, one for the normal and one for the disabled look. Any
        // bitmap used on the way must be freed by the time SetBitmap returns.
        EXPECT_EQ(platform::testing::LiveGdiObjectCount(), before + 2);
        // A second call replaces both pictures.
        ASSERT_TRUE(button.SetBitmap(IDB_OK_STAR, 16, 20, RGB(0, 0, 0)));
        EXPECT_EQ(button.GetImageSize().cx, 16);
        EXPECT_EQ(button.GetImageSize().cy, 20);
        // Still two: the replaced pictures have been deleted.
        EXPECT_EQ(platform::testing::LiveGdiObjectCount(), before + 2);
    }
    EXPECT_EQ(platform::testing::LiveGdiObjectCount(), before);

    struct Case {
        const char* what;
        // Selects how SetBitmap is made to fail: by hiding the resource, or by a width of -1, for
        // which no scaled copy can be made.
        bool hide;
        int cx;
    } cases[] = {{"missing bitmap", true, 32}, {"no scaled copy", false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CIconButton button;
            // A good picture goes in first, so the failing call has something to lose. The old
            // size of 24 must still be reported afterwards.
            ASSERT_TRUE(button.SetBitmap(IDB_OK_STAR, 24, 24, RGB(0, 0, 0)));
            if (c.hide) platform::testing::HideResource(RT_BITMAP, IDB_OK_STAR);
            EXPECT_FALSE(button.SetBitmap(IDB_OK_STAR, c.cx, 32, RGB(0, 0, 0)));
            platform::testing::RestoreResources();
            EXPECT_EQ(button.GetImageSize().cx, 24);
        }
        // Counted after the inner block has destroyed the button, so a leftover of the failed call
        // would show as a surplus.
        EXPECT_EQ(platform::testing::LiveGdiObjectCount(), before);
    }
}

TEST_F(IconButtonTest, WithoutAPictureTheFaceShowsOnlyTheCaption)
{
    CIconButton& button = Add("OK", 75, 42);
    platform::testing::HideResource(RT_BITMAP, IDB_OK_STAR);
    EXPECT_FALSE(button.SetBitmap(IDB_OK_STAR, 32, 32, RGB(0, 0, 0)));
    platform::testing::RestoreResources();
    button.SetImagePos(5, 5);
    button.SetTextPos(43, 14);
    Settle(button);
    const QImage image = Draw(button, ODA_DRAWENTIRE, 0);
    // Covers the columns inside the frame up to 39, short of the caption at x = 43; a picture at
    // (5, 5) would show here.
    for (int y = 3; y < 39; ++y)
        for (int x = 3; x < 40; ++x) ASSERT_EQ(Px(image, x, y), Face()) << x << "," << y;
    // Without the default flag there is no outline, so the frame takes two pixels a side: 75 - 4 =
    // 71 and 42 - 4 = 38.
    EXPECT_EQ(Mismatches(image, QPoint(43, 14), CaptionPicture("OK", font), QRect(2, 2, 71, 38)), 0);
}

// ---------------------------------------------------------------- automatic layout

TEST_F(IconButtonTest, AutomaticLayoutCentresTheCaptionAndPutsThePictureAtTheMargin)
{
    struct Case {
        int width, height;
        const char* caption;
        bool picture;
        BOOL isDefault;
        // With a caption x is the margin of 4, counted from the face; y centres the 32 pixels: (44
        // - 32) / 2 = 6. For 31 x 21 the differences are -1 and -11, which halve to -1 and -6 when
        // rounded down, where a plain division would give 0 and -5.
        QPoint star;  // where the picture goes, when there is one
    } cases[] = {
        {90, 30, "Play", false, FALSE, {}},
        {91, 31, "Play", false, TRUE, {}},
        {24, 24, "A much wider caption", false, FALSE, {}},  // centring below zero
        {150, 44, "OK", true, FALSE, QPoint(4, 6)},
        {150, 45, "OK", true, TRUE, QPoint(5, 6)},            // the margin counts from the face
        {60, 40, "Longer", true, FALSE, QPoint(4, 4)},        // no room: right after the gap
        {50, 50, "", true, FALSE, QPoint(9, 9)},              // no caption: the picture is centred
        {31, 21, "", true, FALSE, QPoint(-1, -6)},            // halving toward minus infinity
    };
    const QImage star = StarPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " '" + c.caption + "'");
        CIconButton& button = Add(c.caption, c.width, c.height);
        if (c.picture) {
            ASSERT_TRUE(button.SetBitmap(IDB_OK_STAR, 32, 32, RGB(0, 0, 0)));
        }
        button.SetDefault(c.isDefault);
        Settle(button);
        const QImage image = Draw(button, ODA_DRAWENTIRE, 0);
        // The two frame pixels, and one more for the outline of a default button.
        const int border = c.isDefault ? 3 : 2;
        const QRect inside(border, border, c.width - 2 * border, c.height - 2 * border);
        int inked = 0;
        if (c.picture) {
            EXPECT_EQ(Mismatches(image, c.star, star, inside, &inked), 0);
            EXPECT_GT(inked, 50);
        }
        if (*c.caption) {
            SIZE text{};
            const QImage caption = CaptionPicture(c.caption, font, &text);
            QPoint at;
            if (c.picture) {
                // Margin 4, picture 32 and gap 8 make 44; the caption is centred in the width that
                // remains. When it does not fit, the remainder is cut to 0 and the caption starts
                // at 44. The formula also holds for default buttons, as the outline takes one
                // pixel from both sides.
                at.setX(4 + 32 + 8 + std::max<int>(0, c.width - 44 - static_cast<int>(text.cx)) / 2);
                EXPECT_GE(at.x(), 44);
            } else {
                // The shift rounds down for negative values as well: a text of 101 in a width of
                // 24 gives -77 >> 1 = -39, whereas -77 / 2 would be -38.
                at.setX((c.width - static_cast<int>(text.cx)) >> 1);
            }
            // One pixel above the exact vertical centre.
            at.setY(((c.height - static_cast<int>(text.cy)) >> 1) - 1);
            // A caption that starts left of the button is compared only where it lies inside the
            // frame.
            EXPECT_EQ(Mismatches(image, at, caption, inside, &inked), 0) << at.x() << "," << at.y();
            EXPECT_GT(inked, 5);
        }
        button.DestroyWindow();
    }
}

TEST_F(IconButtonTest, AnAmpersandUnderlinesTheNextCharacterAndIsNotShown)
{
    auto drawn = [&](const char* caption) {
        CIconButton& button = Add(caption, 80, 30);
        // A fixed position keeps the letters in the same place in all three drawings; with
        // automatic centring "G" alone would stand elsewhere than in "Go".
        button.SetTextPos(10, 6);
        Settle(button);
        const QImage image = Draw(button, ODA_DRAWENTIRE, 0);
        button.DestroyWindow();
        return image;
    };
    const QImage plain = drawn("Go");
    const QImage marked = drawn("&Go");
    const QImage g = drawn("G");
    // What "&Go" adds to "Go" is a line under the G and nothing else.
    QRect glyph;
    // Collects the box of the letter G alone. The limits on x and y leave out the frame, which is
    // not face coloured either.
    for (int y = 0; y < g.height(); ++y)
        for (int x = 3; x < 77; ++x)
            if (Px(g, x, y) != Face() && y > 2 && y < 27) glyph |= QRect(x, y, 1, 1);
    const QRect added = Difference(plain, marked);
    ASSERT_FALSE(added.isEmpty());
    // Flat enough for an underline; a visible ampersand or shifted letters would make the box
    // taller.
    EXPECT_LE(added.height(), 2);
    EXPECT_GE(added.left(), glyph.left() - 1);
    EXPECT_LE(added.right(), glyph.right() + 1);
    // The box may overlap the lowest rows of the letter slightly, but must not begin any higher.
    EXPECT_GE(added.top(), glyph.bottom() - 1);
    for (int y = added.top(); y <= added.bottom(); ++y)
        for (int x = added.left(); x <= added.right(); ++x)
            if (Px(plain, x, y) != Px(marked, x, y)) {
                // Adding a line in the text colour can only darken a pixel; a lighter one would
                // mean that part of the caption had moved or vanished.
                EXPECT_LT(Brightness(Px(marked, x, y)), Brightness(Px(plain, x, y))) << x << "," << y;
            }
}

}  // namespace
