// Device contexts of windows: drawing lands on the window's surface, clipped
// to a selected region or to the update region of a paint, and the handles
// die with ReleaseDC and with the window.
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

#include "platform/Windows.h"
#include "platform/Testing.h"
#include "platform/internal/WindowSurface.h"

namespace {

// Each test gets its own 40 x 30 popup window filled with black, draws on it through GDI and then
// mostly reads the window's surface image directly, so a check does not depend on the context that
// drew. The window procedure paints the whole client area red, which makes red on black show
// exactly where a paint got through. The fixture counts live contexts once the window exists and
// compares again at teardown, so a test must release what it takes.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Global, so it keeps growing from test to test; compare it with a value saved beforehand, not
// with a fixed number.
int g_paints = 0;

LRESULT PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        ++g_paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT all;
        GetClientRect(hwnd, &all);
        HBRUSH red = CreateSolidBrush(kRed);
        // Fills the full client area, not ps.rcPaint, so any limit on the result comes from the
        // clipping of the paint context.
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Nonzero reports the background as erased, leaving the red fill as the only drawing a paint
    // does.
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WindowDC : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &PaintingProc;
        wc.lpszClassName = "QuorvelGdiWindowTest";
        RegisterClassA(&wc);
        m_hwnd = CreateWindowExA(0, "QuorvelGdiWindowTest", "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                                 AfxGetResourceHandle(), nullptr);
        ASSERT_NE(m_hwnd, nullptr);
        m_contexts = platform::testing::LiveDCCount();
        Fill(RGB(0, 0, 0));
    }
    void TearDown() override
    {
        // A test may already have destroyed the window itself.
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
        EXPECT_EQ(platform::testing::LiveDCCount(), m_contexts);
    }

    COLORREF At(int x, int y) const
    {
        const QImage* surface = platform::WindowSurface(m_hwnd);
        const QRgb c = surface->pixel(x, y);
        // QRgb keeps blue in the low byte and COLORREF keeps red there, so the channels are
        // repacked: 0xFF0000FF becomes 0x00FF0000, which is kBlue.
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }
    void Fill(COLORREF c)
    {
        HDC dc = GetWindowDC(m_hwnd);
        HBRUSH brush = CreateSolidBrush(c);
        const RECT all{0, 0, 40, 30};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(m_hwnd, dc);
    }

    HWND m_hwnd = nullptr;
    size_t m_contexts = 0;
};

TEST_F(WindowDC, DrawsOnTheSurfaceUntilReleased)
{
    HDC dc = GetWindowDC(m_hwnd);
    ASSERT_NE(dc, nullptr);
    HBRUSH blue = CreateSolidBrush(kBlue);
    // Right and bottom are exclusive: columns 5 to 8 and rows 6 to 7 are filled, so (8, 7) is the
    // last blue pixel and (9, 7) stays black.
    const RECT r{5, 6, 9, 8};
    EXPECT_EQ(FillRect(dc, &r, blue), 1);
    EXPECT_EQ(At(5, 6), kBlue);
    EXPECT_EQ(At(8, 7), kBlue);
    EXPECT_EQ(At(9, 7), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 6, 7), kBlue);
    EXPECT_EQ(ReleaseDC(m_hwnd, dc), 1);
    // The brush is still alive here, so the 0 can only come from the released context.
    EXPECT_EQ(FillRect(dc, &r, blue), 0) << "a released context is gone";
    EXPECT_EQ(ReleaseDC(m_hwnd, dc), 0);
    DeleteObject(blue);

    HDC client = GetDC(m_hwnd);
    EXPECT_FALSE(DeleteDC(client)) << "window contexts go back with ReleaseDC only";
    EXPECT_EQ(ReleaseDC(nullptr, client), 0) << "to their own window";
    EXPECT_EQ(ReleaseDC(m_hwnd, client), 1);
}

TEST_F(WindowDC, ClipRegionLimitsABlitFromAMemoryContext)
{
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, 30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT all{0, 0, 40, 30};
    FillRect(mem, &all, red);
    DeleteObject(red);

    HRGN shape = CreateRectRgn(0, 0, 10, 10);
    // Moves the square to columns 20 to 29 and rows 10 to 19, hence the probes just inside and
    // just outside its edges.
    OffsetRgn(shape, 20, 10);
    HDC dc = GetWindowDC(m_hwnd);
    EXPECT_EQ(ExtSelectClipRgn(dc, shape, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 40, 30, mem, 0, 0, SRCCOPY));
    // A null region with RGN_COPY removes the clip selected above.
    EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(ReleaseDC(m_hwnd, dc), 1);
    EXPECT_EQ(At(20, 10), kRed);
    EXPECT_EQ(At(29, 19), kRed);
    EXPECT_EQ(At(30, 19), RGB(0, 0, 0));
    EXPECT_EQ(At(19, 10), RGB(0, 0, 0));

    DeleteObject(shape);
    // The bitmap must leave the context before it is deleted.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

TEST_F(WindowDC, PaintContextIsClippedToTheUpdateRegion)
{
    // Painted only while visible; the first paint covers everything.
    ShowWindow(m_hwnd, SW_SHOW);
    UpdateWindow(m_hwnd);
    // Wipes the red of the first paint; otherwise the pixels outside the dirty rectangle would be
    // red already.
    Fill(RGB(0, 0, 0));
    // Empties the update region, so that the next paint covers the dirty rectangle alone.
    ValidateRect(m_hwnd, nullptr);
    const RECT dirty{5, 5, 10, 12};
    InvalidateRect(m_hwnd, &dirty, FALSE);
    const int before = g_paints;
    // Sends WM_PAINT directly to the procedure before returning, so the counter can be checked at
    // once.
    UpdateWindow(m_hwnd);
    ASSERT_EQ(g_paints, before + 1);
    EXPECT_EQ(At(5, 5), kRed);
    EXPECT_EQ(At(9, 11), kRed);
    EXPECT_EQ(At(10, 11), RGB(0, 0, 0)) << "outside the update region nothing changes";
    EXPECT_EQ(At(0, 0), RGB(0, 0, 0));
}

TEST_F(WindowDC, ContextsOfADestroyedWindowFailQuietly)
{
    HDC dc = GetDC(m_hwnd);
    ASSERT_NE(dc, nullptr);
    DestroyWindow(m_hwnd);
    const RECT r{0, 0, 5, 5};
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    // The handle outlives its window and still has to be released, or the count in TearDown would
    // not match.
    EXPECT_EQ(ReleaseDC(m_hwnd, dc), 1);
    EXPECT_EQ(GetDC(m_hwnd), nullptr);
}

TEST_F(WindowDC, ScreenContextMeasuresButDoesNotDraw)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    SIZE size{};
    SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_TRUE(GetTextExtentPoint32A(screen, "Quorvel", -1, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    const RECT r{0, 0, 5, 5};
    EXPECT_EQ(FillRect(screen, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    // A screen context is released with the same null window it was obtained for.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

}  // namespace
