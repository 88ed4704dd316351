// CSkinButton on a real window surface: its picture inside its own shape,
// the pressed state and when it is drawn, the hit test on the dark rim, and
// the load failures.
#include "skin/SkinButton.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <ostream>
#include <string>

#include "SkinTestSupport.h"
#include "platform/Testing.h"
#include "res/resource.h"
#include "skin/ResultCodes.h"

using namespace skintest;

namespace {

// Loads each skin button onto a real window surface, floods the surface with a marker colour and
// checks pixel by pixel what Paint, Press and Release draw. SetUp loads the button, fetches its
// region and both pictures and fills the surface last, so each test starts on a clean marker.
// Shows compares the whole surface with one picture cut to the region, while Mark followed by
// NothingDrawn tells whether a call drew at all. The load failure suite hides one resource and
// compares the result code and the counts of live GDI objects and contexts.
constexpr QRgb kMarker = 0xFF0A0B0C;

struct ButtonCase {
    const char* name;
    UINT normal, pressed;
    int x, y;
};

const ButtonCase kButtons[] = {
    {"Repeat", IDB_REPEAT_NORMAL, IDB_REPEAT_PRESSED, 87, 253},
    {"Start", IDB_START_NORMAL, IDB_START_PRESSED, 200, 105},
    {"Score", IDB_SCORE_NORMAL, IDB_SCORE_PRESSED, 210, 378},
    {"Exit", IDB_EXIT_NORMAL, IDB_EXIT_PRESSED, 362, 237},
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

// The limit is the one at which the region leaves a pixel out: (16, 16, 16) is dark, (17, 0, 0) is
// not.
bool IsDark(QRgb c) { return qRed(c) <= 16 && qGreen(c) <= 16 && qBlue(c) <= 16; }

class SkinButtonTest : public ::testing::TestWithParam<ButtonCase> {
protected:
    void SetUp() override
    {
        const ButtonCase& c = GetParam();
        // A fatal failure here makes gtest skip the test body, so the tests can count on a loaded
        // button and a valid region.
        ASSERT_EQ(m_button.Load(m_board.hwnd(), c.normal, c.pressed, c.x, c.y), RESULT_OK);
        m_region = RegionOfHandle(m_button.m_hRgn);
        m_normal = ResourcePicture(c.normal);
        m_pressed = ResourcePicture(c.pressed);
        m_board.Fill(kMarker);
    }

    // Inside the button's region the surface shows the picture, everywhere
    // else it still holds the marker.
    ::testing::AssertionResult Shows(const QImage& picture) const
    {
        const ButtonCase& c = GetParam();
        const QImage& surface = m_board.Surface();
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const bool inside = m_region.contains(QPoint(x, y));
                // Board coordinates become picture coordinates by taking off the button's place:
                // for Start at (200, 105), board pixel (210, 110) is picture pixel (10, 5). The
                // picture is read just for pixels inside the region, which keeps the coordinates
                // within it.
                const QRgb want = inside ? Rgb32(picture.pixel(x - c.x, y - c.y)) : kMarker;
                if (Rgb32(surface.pixel(x, y)) != want)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") " << (inside ? "inside" : "outside");
            }
        return ::testing::AssertionSuccess();
    }
    bool NothingDrawn() const { return ChangedPixels(m_snapshot, m_board.Surface()).empty(); }
    // Must come before the call that NothingDrawn judges. The fill matters as much as the
    // snapshot: drawing the same picture again over itself would change no pixel, but over the
    // marker it shows.
    void Mark()
    {
        m_board.Fill(kMarker);
        m_snapshot = m_board.Snapshot();
    }

    // Declared before the button, so it is destroyed after it and the window still exists when the
    // button goes.
    BoardWindow m_board;
    CSkinButton m_button;
    QRegion m_region;
    QImage m_normal, m_pressed;
    QImage m_snapshot;
};

TEST_P(SkinButtonTest, RegionIsTheOpaquePartOfItsNormalPicture)
{
    const ButtonCase& c = GetParam();
    EXPECT_EQ(m_button.m_cx, 28);
    EXPECT_EQ(m_button.m_cy, 28);
    EXPECT_FALSE(m_button.m_bPressed);
    ASSERT_EQ(m_normal.size(), QSize(28, 28));
    ASSERT_EQ(m_pressed.size(), QSize(28, 28));

    int rim = 0;
    // Runs two pixels past the 28 by 28 picture on each side, where Contains must say no.
    for (int y = -2; y < 30; ++y)
        for (int x = -2; x < 30; ++x) {
            const bool inPicture = x >= 0 && y >= 0 && x < 28 && y < 28;
            const bool opaque = inPicture && !IsDark(m_normal.pixel(x, y));
            ASSERT_EQ(m_button.Contains(POINT{c.x + x, c.y + y}), opaque) << x << ", " << y;
            // Dark pixels next to the star: its rim, which is outside.
            if (inPicture && !opaque && m_normal.pixel(x, y) != qRgb(0, 0, 0)) ++rim;
        }
    EXPECT_GT(rim, 0) << "the picture has no near-black rim pixel";
}

TEST_P(SkinButtonTest, PaintShowsTheNormalPictureInsideItsRegion)
{
    EXPECT_EQ(m_button.Paint(), RESULT_OK);
    EXPECT_TRUE(Shows(m_normal));
}

TEST_P(SkinButtonTest, PressAndReleaseDrawOnlyWhenTheStateChanges)
{
    EXPECT_TRUE(m_button.Press());
    EXPECT_TRUE(m_button.m_bPressed);
    EXPECT_TRUE(Shows(m_pressed)) << "pressed";

    Mark();
    EXPECT_TRUE(m_button.Press());
    EXPECT_TRUE(NothingDrawn()) << "second press";

    EXPECT_TRUE(m_button.Release());
    EXPECT_FALSE(m_button.m_bPressed);
    EXPECT_TRUE(Shows(m_normal)) << "released";

    Mark();
    EXPECT_TRUE(m_button.Release());
    EXPECT_TRUE(NothingDrawn()) << "second release";
}

TEST_P(SkinButtonTest, RepaintWhilePressedShowsNormal)
{
    ASSERT_TRUE(m_button.Press());
    Mark();
    // Paint draws the normal picture but leaves m_bPressed set, so flag and surface now differ.
    // The next Press therefore sees no change of state and draws nothing; Release clears the flag
    // and lets a new Press draw.
    EXPECT_EQ(m_button.Paint(), RESULT_OK);
    EXPECT_TRUE(Shows(m_normal));
    EXPECT_TRUE(m_button.m_bPressed);

    // Pressed again only after a release and a new press.
    Mark();
    ASSERT_TRUE(m_button.Press());
    EXPECT_TRUE(NothingDrawn());
    ASSERT_TRUE(m_button.Release());
    Mark();
    ASSERT_TRUE(m_button.Press());
    EXPECT_TRUE(Shows(m_pressed));
}

INSTANTIATE_TEST_SUITE_P(Buttons, SkinButtonTest, ::testing::ValuesIn(kButtons), [](const auto& info) { return std::string(info.param.name); });

TEST(SkinButtonEdgeTest, DrawingWithoutWindow)
{
    BoardWindow board;
    CSkinButton button;
    ASSERT_EQ(button.Load(board.hwnd(), IDB_START_NORMAL, IDB_START_PRESSED, 200, 105), RESULT_OK);
    // The button was loaded while the window existed, so just the drawing is affected: Paint
    // reports the missing window context.
    board.Destroy();
    EXPECT_EQ(button.Paint(), RESULT_BUTTON_NO_WINDOW_DC);
    // Press and Release ignore what their painting gives; the state moves.
    EXPECT_TRUE(button.Press());
    EXPECT_TRUE(button.m_bPressed);
    EXPECT_TRUE(button.Release());
    EXPECT_FALSE(button.m_bPressed);
}

struct ButtonFailureCase {
    const char* name;
    UINT hidden;
    int expected;
};

void PrintTo(const ButtonFailureCase& c, std::ostream* os) { *os << c.name; }

class SkinButtonLoadFailureTest : public ::testing::TestWithParam<ButtonFailureCase> {
protected:
    // Hidden resources stay hidden beyond the test that hid them, so without this later tests
    // would fail to load the same picture.
    void TearDown() override { platform::testing::RestoreResources(); }
};

TEST_P(SkinButtonLoadFailureTest, FirstFailingStepGivesItsCodeAndNothingLeaks)
{
    const ButtonFailureCase& c = GetParam();
    BoardWindow board;
    // Both counts are taken once the board exists, so what the window itself holds is in the
    // figures before and after.
    const size_t objects = platform::testing::LiveGdiObjectCount();
    const size_t contexts = platform::testing::LiveDCCount();
    platform::testing::HideResource(RT_BITMAP, static_cast<int>(c.hidden));
    {
        // The inner block destroys the button before the counts are read again. They must match
        // after a failed load, where some parts may already exist, as well as after a full one.
        CSkinButton button;
        EXPECT_EQ(button.Load(board.hwnd(), IDB_SCORE_NORMAL, IDB_SCORE_PRESSED, 210, 378), c.expected);
    }
    EXPECT_EQ(platform::testing::LiveGdiObjectCount(), objects);
    EXPECT_EQ(platform::testing::LiveDCCount(), contexts);
}

// The last case hides a picture that the score button does not load, which shows that hiding a
// resource does not by itself make Load fail.
INSTANTIATE_TEST_SUITE_P(Hidden, SkinButtonLoadFailureTest,
                         ::testing::Values(ButtonFailureCase{"NormalPicture", IDB_SCORE_NORMAL, RESULT_BUTTON_NO_PICTURE},
                                           ButtonFailureCase{"PressedPicture", IDB_SCORE_PRESSED, RESULT_BUTTON_NO_PICTURE},
                                           ButtonFailureCase{"NothingHidden", IDB_EXIT_NORMAL, RESULT_OK}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
