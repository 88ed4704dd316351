// The frame centring's sums: what the X server says in device pixels, the
// centre and the move in Qt's scaled ones.
#include <gtest/gtest.h>

#include "platform/internal/FrameCentre.h"

namespace {

using platform::FrameCentringMove;
using platform::FrameSeen;
using platform::ScreenScale;

struct Case {
    const char* what;
    ScreenScale scale;
    FrameSeen frame;
    QPointF centre;
    QPoint move;
};

TEST(FrameCentre, MovesTheFrameCentreOntoThePointInQtsPixels)
{
    const Case cases[] = {
        {"unscaled, already centred, the middle between two pixels", {QPoint(0, 0), 1.0},
         {QPoint(100, 120), QSize(200, 100), 1, 1, 20, 1}, QPointF(200, 160.5), QPoint(0, 0)},
        // A score table at 2 that the window manager put in the corner:
        // the frame's centre is at 285, 225.5 device pixels, the board's at
        // 1921, 1080.
        {"scale 2, from the corner", {QPoint(0, 0), 2.0}, {QPoint(0, -2), QSize(570, 474), 1, 1, 20, 1},
         QPointF(960.5, 540), QPoint(818, 427)},
        {"scale 2, a device pixel off is half of Qt's: no move", {QPoint(0, 0), 2.0},
         {QPoint(1635, 852), QSize(570, 474), 1, 1, 20, 1}, QPointF(960.5, 540.25), QPoint(0, 0)},
        {"scale 2, three device pixels off: one off after", {QPoint(0, 0), 2.0},
         {QPoint(1639, 852), QSize(570, 474), 1, 1, 20, 1},
         QPointF(960.5, 540), QPoint(-2, 0)},
        // A second screen at 1920, 0: its corner is the same in both units.
        {"scale 1.5 on a screen right of another", {QPoint(1920, 0), 1.5},
         {QPoint(2600, 400), QSize(300, 150), 0, 0, 30, 0}, QPointF(2400, 300), QPoint(-73, -7)},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameCentringMove(c.frame, c.centre, c.scale), c.move) << c.what;
}

TEST(FrameCentre, ScreenPointsScaleFromTheScreensCorner)
{
    const ScreenScale scale{QPoint(1920, 0), 1.5};
    EXPECT_EQ(scale.ToDevice(QPointF(1920, 0)), QPointF(1920, 0));
    EXPECT_EQ(scale.ToDevice(QPointF(2020, 100)), QPointF(2070, 150));
    EXPECT_EQ((ScreenScale{QPoint(0, 0), 2.0}.ToDevice(QPointF(960.5, 540))), QPointF(1921, 1080));
}

}  // namespace
