// CSkinPad on a real window surface: what each drawing changes, the load
// failures, and what a pad leaves behind when it goes.
#include "skin/SkinPad.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <ostream>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "platform/Testing.h"
#include "res/resource.h"
#include "skin/RegionBuilder.h"
#include "skin/ResultCodes.h"

using namespace skintest;

namespace {

// Loads the four pads of the board, each on its own 250 by 250 tile, and checks every drawing
// against a surface filled with a marker colour. ShowsInside is the common check: picture pixels
// within a given region, untouched marker elsewhere. For Paint that region is the whole tile, for
// Light and Restore it is the mask moved to the tile. Further tests cover an empty mask, a
// destroyed window, neighbouring tiles and loads with one resource hidden, where result codes and
// counts of live GDI objects and contexts are compared.
constexpr QRgb kMarker = 0xFF0A0B0C;

struct PadCase {
    int index;
    int x, y;
    UINT lit, normal, mask;
    int wave;
};

// Some tests pick entries by position, such as kPads[0] and kPads[2], so index has to equal the
// place in the table. The tiles meet without overlapping at x = 250 and y = 250.
const PadCase kPads[] = {
    {0, 0, 0, IDB_PAD0_LIT, IDB_PAD0_NORMAL, IDB_PAD0_MASK, IDR_WAVE_PAD0},
    {1, 250, 0, IDB_PAD1_LIT, IDB_PAD1_NORMAL, IDB_PAD1_MASK, IDR_WAVE_PAD1},
    {2, 0, 250, IDB_PAD2_LIT, IDB_PAD2_NORMAL, IDB_PAD2_MASK, IDR_WAVE_PAD2},
    {3, 250, 250, IDB_PAD3_LIT, IDB_PAD3_NORMAL, IDB_PAD3_MASK, IDR_WAVE_PAD3},
};

void PrintTo(const PadCase& c, std::ostream* os) { *os << "pad " << c.index; }

// Keeps the argument order of Load in one place. The lit, normal and mask ids are all UINT, so
// swapping two of them would still compile.
int LoadPad(CSkinPad& pad, const PadCase& c, HWND hwnd)
{
    return pad.Load(c.x, c.y, hwnd, c.lit, c.normal, c.mask, c.wave);
}

// Every pixel of the surface: inside `where` it shows the picture placed at
// (x, y), elsewhere it still holds the marker.
::testing::AssertionResult ShowsInside(const QImage& surface, const QRegion& where, const QImage& picture, int x, int y)
{
    // The scan goes on after the first wrong pixel so that the message can tell a wrong picture
    // (many inside) from a wrong clip (some outside).
    int wrongInside = 0, wrongOutside = 0;
    QPoint first(-1, -1);
    for (int py = 0; py < surface.height(); ++py)
        for (int px = 0; px < surface.width(); ++px) {
            const QRgb got = Rgb32(surface.pixel(px, py));
            const bool inside = where.contains(QPoint(px, py));
            // The picture is read just for pixels inside the region, so `where` must lie within
            // the picture as placed at (x, y); otherwise the coordinates would leave it.
            const QRgb want = inside ? Rgb32(picture.pixel(px - x, py - y)) : kMarker;
            if (got != want) {
                (inside ? wrongInside : wrongOutside)++;
                // Since x starts at -1, this keeps the first mismatch in row order and ignores
                // later ones.
                if (first.x() < 0) first = QPoint(px, py);
            }
        }
    if (wrongInside == 0 && wrongOutside == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrongInside << " wrong pixels inside, " << wrongOutside << " changed outside, first at ("
                                         << first.x() << ", " << first.y() << ")";
}

class SkinPadTest : public ::testing::TestWithParam<PadCase> {
protected:
    BoardWindow m_board;
};

TEST_P(SkinPadTest, LoadsPicturesRegionAndTone)
{
    const PadCase& c = GetParam();
    CSkinPad pad;
    ASSERT_EQ(LoadPad(pad, c, m_board.hwnd()), RESULT_OK);
    EXPECT_EQ(pad.m_x, c.x);
    EXPECT_EQ(pad.m_y, c.y);
    EXPECT_EQ(pad.m_hWndBoard, m_board.hwnd());
    EXPECT_EQ(pad.m_cx, 250);
    EXPECT_EQ(pad.m_cy, 250);
    EXPECT_EQ(pad.m_nWaveId, c.wave);
    ASSERT_NE(pad.m_pWave, nullptr);
    // A WAV file starts with the four letters RIFF, so m_pWave has to point at the very start of
    // the resource, header included.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pad.m_pWave), 4), "RIFF");
    EXPECT_NE(pad.m_hWaveRes, nullptr);
    EXPECT_TRUE(pad.m_bWindowsNT);

    // The mask's region, moved to the tile.
    CRegionBuilder builder;
    // The region is in mask coordinates, starting at (0, 0), and has to be moved to compare: for
    // pad 3 the mask point (10, 20) becomes (260, 270). The handle belongs to this test, which
    // deletes it once the QRegion is made.
    HRGN mask = builder.RegionFromResource(c.mask);
    ASSERT_NE(mask, nullptr);
    const QRegion expected = RegionOfHandle(mask).translated(c.x, c.y);
    DeleteObject(mask);
    EXPECT_EQ(RegionOfHandle(pad.m_hRgn), expected);
    // Every third pixel in both directions gives 84 * 84 = 7056 points per pad, enough to show
    // that Contains takes board coordinates and follows the region compared in full above.
    for (int y = c.y; y < c.y + 250; y += 3)
        for (int x = c.x; x < c.x + 250; x += 3)
            ASSERT_EQ(pad.Contains(POINT{x, y}), expected.contains(QPoint(x, y))) << x << ", " << y;
}

TEST_P(SkinPadTest, PaintCoversTheWholeTile)
{
    const PadCase& c = GetParam();
    CSkinPad pad;
    ASSERT_EQ(LoadPad(pad, c, m_board.hwnd()), RESULT_OK);
    m_board.Fill(kMarker);
    EXPECT_EQ(pad.Paint(), RESULT_OK);
    // Expects the whole tile and not the mask, so Paint must also cover the part of the tile on
    // which Light and Restore may draw nothing.
    EXPECT_TRUE(ShowsInside(m_board.Surface(), QRegion(c.x, c.y, 250, 250), ResourcePicture(c.normal), c.x, c.y));
}

TEST_P(SkinPadTest, LightAndRestoreChangeOnlyPixelsInsideTheMask)
{
    const PadCase& c = GetParam();
    CSkinPad pad;
    ASSERT_EQ(LoadPad(pad, c, m_board.hwnd()), RESULT_OK);
    const QRegion region = RegionOfHandle(pad.m_hRgn);
    const QImage lit = ResourcePicture(c.lit);
    const QImage normal = ResourcePicture(c.normal);

    m_board.Fill(kMarker);
    EXPECT_TRUE(pad.Light());
    EXPECT_TRUE(ShowsInside(m_board.Surface(), region, lit, c.x, c.y)) << "lit";

    // Filled again so that Restore has to draw the whole region itself; pixels left over from
    // Light cannot stand in for it, and a stroke outside the region would show on the marker.
    m_board.Fill(kMarker);
    EXPECT_TRUE(pad.Restore());
    EXPECT_TRUE(ShowsInside(m_board.Surface(), region, normal, c.x, c.y)) << "restored";

    // Lighting must show: most of the pad looks different when lit.
    int differing = 0, total = 0;
    // Iterating a QRegion gives rectangles that do not overlap, so each pixel is counted once.
    // QRect's bottom() and right() are the last pixels inside, hence the <= in the loops.
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x, ++total)
                differing += Rgb32(lit.pixel(x - c.x, y - c.y)) != Rgb32(normal.pixel(x - c.x, y - c.y));
    // The strict comparison also fails for an empty region, where both counts are 0.
    EXPECT_GT(differing, total / 2);
}

INSTANTIATE_TEST_SUITE_P(Pads, SkinPadTest, ::testing::ValuesIn(kPads), [](const auto& info) { return "Pad" + std::to_string(info.param.index); });

// A mask without an opaque pixel: the pad loads, never lights and is never hit.
TEST(SkinPadEdgeTest, AllBlackMaskLoadsAndNeverLights)
{
    IndexedPicture black;
    black.width = black.height = 250;
    // Index 0 is black and fills the picture; the white entry is there in the palette but no pixel
    // uses it.
    black.palette = {{0, 0, 0}, {255, 255, 255}};
    black.pixels.assign(250 * 250, 0);
    // Load is given the id returned here.
    const UINT maskId = RegisterBitmapResource(41000, EncodeBmp(black, BmpFormat::Bits1));

    BoardWindow board;
    CSkinPad pad;
    ASSERT_EQ(pad.Load(250, 0, board.hwnd(), IDB_PAD1_LIT, IDB_PAD1_NORMAL, maskId, IDR_WAVE_PAD1), RESULT_OK);
    // An empty region is still a valid handle. That separates this case from a missing mask, for
    // which Load gives RESULT_PAD_NO_REGION.
    ASSERT_NE(pad.m_hRgn, nullptr);
    board.Fill(kMarker);
    const QImage before = board.Snapshot();
    // Drawing through an empty region changes no pixel and still counts as success, unlike drawing
    // without a window.
    EXPECT_TRUE(pad.Light());
    EXPECT_TRUE(pad.Restore());
    EXPECT_TRUE(ChangedPixels(before, board.Surface()).empty());
    for (int y = 0; y < 250; y += 5)
        for (int x = 250; x < 500; x += 5) ASSERT_FALSE(pad.Contains(POINT{x, y}));
}

// Without a window there is nothing to draw on: every drawing fails.
TEST(SkinPadEdgeTest, DrawingWithoutWindowFails)
{
    BoardWindow board;
    CSkinPad pad;
    ASSERT_EQ(LoadPad(pad, kPads[0], board.hwnd()), RESULT_OK);
    // Destroyed after a successful load, so the pictures and the region are there and the window
    // is the one thing that drawing lacks.
    board.Destroy();
    EXPECT_EQ(pad.Paint(), RESULT_PAD_NO_WINDOW_DC);
    EXPECT_FALSE(pad.Light());
    EXPECT_FALSE(pad.Restore());
}

// The pads of the board paint first, the buttons after; a pad's paint covers
// whatever lay on its tile, the pictures of its neighbours stay.
TEST(SkinPadEdgeTest, PaintLeavesTheOtherTilesAlone)
{
    BoardWindow board;
    CSkinPad pads[4];
    for (int i = 0; i < 4; ++i) ASSERT_EQ(LoadPad(pads[i], kPads[i], board.hwnd()), RESULT_OK);
    board.Fill(kMarker);
    for (CSkinPad& pad : pads) ASSERT_EQ(pad.Paint(), RESULT_OK);
    // Compared once all four pads have painted: pad 3 drawing over the tile of pad 0 would be
    // missed by a check made right after each Paint.
    for (const PadCase& c : kPads) {
        const QImage normal = ResourcePicture(c.normal);
        for (int y = 0; y < 250; y += 7)
            for (int x = 0; x < 250; x += 7)
                ASSERT_EQ(Rgb32(board.Surface().pixel(c.x + x, c.y + y)), Rgb32(normal.pixel(x, y))) << "pad " << c.index;
    }
}

// ---- load failures ----------------------------------------------------------

struct PadFailureCase {
    const char* name;
    const char* type;  // "BITMAP" or "WAVE"
    // The id of the resource to hide. Each type has its own ids, so it has meaning just together
    // with the type above.
    int hidden;
    int expected;
};

void PrintTo(const PadFailureCase& c, std::ostream* os) { *os << c.name; }

class SkinPadLoadFailureTest : public ::testing::TestWithParam<PadFailureCase> {
protected:
    // Runs after a failed assertion too, so a hidden resource does not carry over into the next
    // test.
    void TearDown() override { platform::testing::RestoreResources(); }
};

TEST_P(SkinPadLoadFailureTest, FirstFailingStepGivesItsCodeAndNothingLeaks)
{
    const PadFailureCase& c = GetParam();
    BoardWindow board;
    // Taken after the board is made and before the pad, so a difference at the end can come just
    // from what the pad loaded and did not release.
    const size_t objects = platform::testing::LiveGdiObjectCount();
    const size_t contexts = platform::testing::LiveDCCount();
    // The type is compared as std::string because == on two char pointers would compare addresses
    // and not the text.
    platform::testing::HideResource(std::string(c.type) == "WAVE" ? "WAVE" : RT_BITMAP, c.hidden);
    {
        // The pad must be gone before the counts are read, hence the block around it. In the Mask
        // and Tone cases its destructor has to release what was loaded before the failure.
        CSkinPad pad;
        EXPECT_EQ(LoadPad(pad, kPads[0], board.hwnd()), c.expected);
    }
    EXPECT_EQ(platform::testing::LiveGdiObjectCount(), objects);
    EXPECT_EQ(platform::testing::LiveDCCount(), contexts);
}

// The expected code names the step that failed: both pictures share one code, while region and
// tone have their own. The last case hides an id that pad 0 does not use, so its load succeeds.
INSTANTIATE_TEST_SUITE_P(Hidden, SkinPadLoadFailureTest,
                         ::testing::Values(PadFailureCase{"LitPicture", "BITMAP", IDB_PAD0_LIT, RESULT_PAD_NO_PICTURE},
                                           PadFailureCase{"NormalPicture", "BITMAP", IDB_PAD0_NORMAL, RESULT_PAD_NO_PICTURE},
                                           PadFailureCase{"Mask", "BITMAP", IDB_PAD0_MASK, RESULT_PAD_NO_REGION},
                                           PadFailureCase{"Tone", "WAVE", IDR_WAVE_PAD0, RESULT_PAD_NO_TONE},
                                           PadFailureCase{"NothingHidden", "WAVE", 1, RESULT_OK}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkinPadLoadTest, MissingToneLeavesTheToneEmpty)
{
    // This test has no fixture with a TearDown and restores the resources itself on its last line.
    // The checks between are EXPECT and not ASSERT, because an ASSERT that fails would return
    // before that line and leave the tone hidden for later tests.
    platform::testing::HideResource("WAVE", IDR_WAVE_PAD2);
    BoardWindow board;
    CSkinPad pad;
    EXPECT_EQ(LoadPad(pad, kPads[2], board.hwnd()), RESULT_PAD_NO_TONE);
    EXPECT_EQ(pad.m_pWave, nullptr);
    // The pictures and the region did load, so the pad still draws.
    EXPECT_EQ(pad.Paint(), RESULT_OK);
    platform::testing::RestoreResources();
}

}  // namespace
