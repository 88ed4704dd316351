// A window surface on a screen scaled by 2: the surface keeps the window's
// own pixels, and what the window shows has each drawn pixel as a 2 x 2
// block, text drawn at twice the resolution, until something else covers it.
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Windows.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"

namespace {

// Before the test main makes the application.
const bool kScaled = (setenv("QT_SCALE_FACTOR", "2", 1), true);

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_ERASEBKGND || msg == WM_PAINT) {
        ValidateRect(hwnd, nullptr);
        return msg == WM_ERASEBKGND ? 1 : 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Fill(HWND hwnd, const RECT& r, COLORREF colour)
{
    HDC dc = GetWindowDC(hwnd);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
}

// Whether the 2 x 2 block of the shown picture at surface pixel (x, y) is
// one colour, and that colour.
bool Block(const QImage& shown, int x, int y, QRgb* colour)
{
    *colour = shown.pixel(2 * x, 2 * y);
    return shown.pixel(2 * x + 1, 2 * y) == *colour && shown.pixel(2 * x, 2 * y + 1) == *colour &&
           shown.pixel(2 * x + 1, 2 * y + 1) == *colour;
}

// Counts the blocks of the area that are not one colour; where the surface's
// pixels are what is shown, checks that the others show the surface's pixel.
int MixedBlocks(HWND hwnd, const QRect& area, bool pixels)
{
    const QImage& surface = *platform::WindowSurface(hwnd);
    int mixed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            QRgb colour = 0;
            if (!Block(hwnd->sharp, x, y, &colour)) {
                ++mixed;
            } else if (pixels) {
                EXPECT_EQ(colour | 0xFF000000u, surface.pixel(x, y) | 0xFF000000u) << x << "," << y;
            }
        }
    return mixed;
}

TEST(ScaledSurface, ShowsPixelsAsBlocksAndTextAtTheScreensResolution)
{
    ASSERT_TRUE(kScaled);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = "QuorvelScaledSurfaceTest";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 60, 30, nullptr, nullptr,
                                AfxGetResourceHandle(), nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNA);
    ASSERT_EQ(hwnd->widget->devicePixelRatioF(), 2.0);

    const RECT all{0, 0, 60, 30};
    Fill(hwnd, all, RGB(255, 0, 0));
    ASSERT_EQ(hwnd->sharp.size(), QSize(120, 60));
    EXPECT_EQ(hwnd->sharp.devicePixelRatio(), 2.0);
    EXPECT_EQ(MixedBlocks(hwnd, QRect(0, 0, 60, 30), true), 0) << "a fill is pixels";

    HDC dc = GetWindowDC(hwnd);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT text{2, 2, 58, 28};
    DrawTextA(dc, "Mg&Sw", -1, &text, DT_LEFT | DT_TOP);
    ReleaseDC(hwnd, dc);
    const QImage& surface = *platform::WindowSurface(hwnd);
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) inked += (surface.pixel(x, y) & 0xFFFFFF) != 0xFF0000;
    EXPECT_GT(inked, 10) << "the surface has the text at its own resolution";
    EXPECT_GT(MixedBlocks(hwnd, QRect(0, 0, 60, 30), false), 10) << "the text is drawn finer than a surface pixel";

    // Pixels drawn over the text replace it where they land.
    const RECT left{0, 0, 30, 30};
    Fill(hwnd, left, RGB(0, 0, 255));
    EXPECT_EQ(MixedBlocks(hwnd, QRect(0, 0, 30, 30), true), 0);
    DestroyWindow(hwnd);
}

}  // namespace
