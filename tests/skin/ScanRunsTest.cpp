// The scan on plain memory: which pixels count as opaque, where runs start
// and end, the order of delivery, and the bottom-up storage of DIB rows.
#include "skin/ScanRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks ScanRuns and TransparentRange on pixels laid out in memory, without a window or bitmap.
// Picture keeps its pixels top-down, Store writes them out in either row order and returns the
// view to scan, and Scan gathers the delivered rectangles in a vector to compare. The
// parameterized suites go from single colours through small drawn layouts to wide generated rows;
// the closing tests call ScanRuns directly for stored row order, early stop and empty sizes.
// Expected rectangles are half-open, with right and bottom one past the last pixel.
constexpr TransparentRange kBlackKey = TransparentRange::FromKey(0, 0, 0, 16);

// Components are named in the order r, g, b here and reversed when Store writes them. The default
// for x lets a case leave the fourth byte out.
struct Colour {
    uint8_t r, g, b, x = 0;
};

// Pixels given top-down, stored as in a DIB section: B, G, R, X, and rows
// bottom-up unless asked otherwise.
class Picture {
public:
    Picture(int width, int height, Colour fill = {0, 0, 0}) : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width * height), fill) {}
    Picture& Set(int x, int y, Colour c)
    {
        m_pixels[static_cast<size_t>(y * m_width + x)] = c;
        return *this;
    }
    // The pattern needs at least m_width characters, since one is read for each column. Any
    // character other than '#' gives black.
    Picture& Row(int y, const std::string& pattern)  // '#' opaque white, '.' black
    {
        for (int x = 0; x < m_width; ++x) Set(x, y, pattern[static_cast<size_t>(x)] == '#' ? Colour{255, 255, 255} : Colour{0, 0, 0});
        return *this;
    }

    // Writes the pixels into memory as a DIB section holds them.
    PixelRows Store(bool bottomUp = true)
    {
        // Four bytes a pixel make each row a multiple of four bytes long, so the rows need no
        // padding to meet the DIB alignment.
        const std::ptrdiff_t rowBytes = m_width * 4;
        // The returned PixelRows refers to this buffer, so the Picture has to outlive it, and
        // another Store or Scan on the same Picture replaces what it shows.
        m_memory.assign(static_cast<size_t>(rowBytes * m_height), 0);
        for (int y = 0; y < m_height; ++y) {
            // With a height of 3, bottom-up storage puts picture row 0 in stored row 2 and picture
            // row 2 in stored row 0.
            const int stored = bottomUp ? m_height - 1 - y : y;
            for (int x = 0; x < m_width; ++x) {
                const Colour c = m_pixels[static_cast<size_t>(y * m_width + x)];
                uint8_t* p = &m_memory[static_cast<size_t>(stored * rowBytes + x * 4)];
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                p[3] = c.x;
            }
        }
        // BottomUp also takes the height because the top picture row starts at (height - 1) *
        // rowBytes; in top-down storage it starts at the buffer itself.
        return bottomUp ? PixelRows::BottomUp(m_memory.data(), rowBytes, m_height) : PixelRows::TopDown(m_memory.data(), rowBytes);
    }

    std::vector<RunRect> Scan(bool bottomUp = true, const TransparentRange& range = kBlackKey)
    {
        const PixelRows rows = Store(bottomUp);
        std::vector<RunRect> runs;
        // This receiver returns nothing and so gets every run; one that returns a bool can end the
        // scan early.
        ScanRuns(m_width, m_height, rows, range, [&](const RunRect& r) { runs.push_back(r); });
        return runs;
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
    std::vector<uint8_t> m_memory;
};

}  // namespace

// Stands in the global namespace beside RunRect because gtest finds PrintTo by argument-dependent
// lookup, which would not see an overload in the unnamed namespace.
void PrintTo(const RunRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using Runs = std::vector<RunRect>;

struct ColourCase {
    const char* name;
    Colour colour;
    bool opaque;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ScanColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ScanColourTest, PixelIsOpaqueWhenAComponentExceedsSixteen)
{
    const ColourCase& c = GetParam();
    // The tested pixel has a black neighbour on each side, so an opaque colour must give a run
    // that both starts and ends around x = 1, namely (1, 0, 2, 1).
    Picture picture(3, 1);
    picture.Set(1, 0, c.colour);
    EXPECT_EQ(picture.Scan(), (c.opaque ? Runs{{1, 0, 2, 1}} : Runs{}));
}

INSTANTIATE_TEST_SUITE_P(Colours, ScanColourTest,
                         ::testing::Values(ColourCase{"Black", {0, 0, 0}, false},
                                           ColourCase{"Grey16", {16, 16, 16}, false},
                                           ColourCase{"Red17", {17, 0, 0}, true},
                                           ColourCase{"Green17", {0, 17, 0}, true},
                                           ColourCase{"Blue17", {0, 0, 17}, true},
                                           ColourCase{"Red16Blue17", {16, 0, 17}, true},
                                           ColourCase{"White", {255, 255, 255}, true},
                                           ColourCase{"FourthByteIgnored", {0, 0, 0, 255}, false},
                                           ColourCase{"FourthByteIgnoredOpaque", {200, 0, 0, 0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransparentRangeTest, EndsAtKeyPlusToleranceOrAt255)
{
    // Red would end at 245 + 16 = 261 and is held at 255; green ends at 16 and blue at 116. The
    // key itself is the lower bound, so the tolerance reaches upwards and not below it.
    const TransparentRange bright = TransparentRange::FromKey(245, 0, 100, 16);
    EXPECT_EQ(bright.highRed, 255);
    EXPECT_EQ(bright.highGreen, 16);
    EXPECT_EQ(bright.highBlue, 116);
    EXPECT_TRUE(bright.IsTransparent(255, 16, 116));
    EXPECT_TRUE(bright.IsTransparent(245, 0, 100));
    EXPECT_FALSE(bright.IsTransparent(244, 0, 100));  // below the key
    // One component out of range is enough to make a pixel opaque: red 250 and green 0 fit, but
    // blue 117 is past 116.
    EXPECT_FALSE(bright.IsTransparent(250, 0, 117));
}

struct LayoutCase {
    const char* name;
    std::vector<std::string> rows;  // top-down
    Runs expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ScanLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScanLayoutTest, OneRectanglePerMaximalRunInOrder)
{
    const LayoutCase& c = GetParam();
    // The width comes from the first row, so the rows of a case must not be shorter than that one,
    // and a case needs at least one row.
    const int width = static_cast<int>(c.rows[0].size());
    const int height = static_cast<int>(c.rows.size());
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) picture.Row(y, c.rows[static_cast<size_t>(y)]);
    EXPECT_EQ(picture.Scan(true), c.expected) << "stored bottom-up";
    EXPECT_EQ(picture.Scan(false), c.expected) << "stored top-down";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScanLayoutTest,
    ::testing::Values(
        LayoutCase{"AllBlack", {"......", "......"}, {}},
        LayoutCase{"FullRow", {"......", "######", "......"}, {{0, 1, 6, 2}}},
        LayoutCase{"SinglePixel", {".....", ".....", "...#."}, {{3, 2, 4, 3}}},
        LayoutCase{"RunToRightEdge", {"..####"}, {{2, 0, 6, 1}}},
        LayoutCase{"RunFromLeftEdge", {"###..."}, {{0, 0, 3, 1}}},
        LayoutCase{"RunsLeftToRight", {"#.##..#"}, {{0, 0, 1, 1}, {2, 0, 4, 1}, {6, 0, 7, 1}}},
        LayoutCase{"OnlyTopRow", {".##.", "....", "...."}, {{1, 0, 3, 1}}},
        // Identical neighbouring rows stay two rectangles, top row first.
        LayoutCase{"RowsNeverMerged", {".##.", ".##."}, {{1, 0, 3, 1}, {1, 1, 3, 2}}},
        LayoutCase{"OnePixelWide", {"#", ".", "#"}, {{0, 0, 1, 1}, {0, 2, 1, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows wide enough to be classified many pixels at a time: every colour
// of a table at every position within a group of pixels, runs that end on
// and across group and word boundaries, a lower bound above zero, and a
// width that leaves a remainder. The expected runs come from the table's
// own verdicts.
struct WideCase {
    const char* name;
    TransparentRange range;
    // The order matters: the test takes the first entry as the transparent colour and the last as
    // the opaque one when it builds rows 0 and 1.
    std::vector<std::pair<Colour, bool>> colours;  // colour, opaque
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class ScanWideTest : public ::testing::TestWithParam<WideCase> {};

TEST_P(ScanWideTest, WideRowsGiveEveryRunExactly)
{
    const WideCase& c = GetParam();
    // 203 is no multiple of the usual group sizes: it leaves 3 pixels over groups of 8 and 11 over
    // groups of 16 or 64.
    const int width = 203;
    const int height = 9;
    Picture picture(width, height);
    std::vector<bool> opaque(static_cast<size_t>(width * height));
    // A fixed seed gives the same picture on each run, so a failure can be repeated. The unsigned
    // arithmetic wraps at 32 bits by definition.
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Rows 0 and 1 are long runs broken at x = 15, 16, 63, 64, 65, 127,
            // 128 and 191; the others mix the colours of the table.
            size_t k = (seed >> 16) % c.colours.size();
            if (y < 2) {
                const bool broken = x == 15 || x == 16 || x == 63 || x == 64 || x == 65 || x == 127 || x == 128 || x == 191;
                // Row 0 is opaque except at the listed positions, giving runs such as (0, 0, 15,
                // 1) and (17, 0, 63, 1). Row 1 is the reverse: opaque just at those positions,
                // giving (15, 1, 17, 2), (63, 1, 66, 2), (127, 1, 129, 2) and (191, 1, 192, 2).
                k = broken == (y == 0) ? 0 : c.colours.size() - 1;
            }
            picture.Set(x, y, c.colours[k].first);
            opaque[static_cast<size_t>(y * width + x)] = c.colours[k].second;
        }
    }
    Runs expected;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            // An unmoved x means a transparent pixel, which the last line of the loop steps over;
            // without that step the loop would not end. After a run, x already stands on the pixel
            // that ended it or at the width.
            const int x0 = x;
            while (x < width && opaque[static_cast<size_t>(y * width + x)]) ++x;
            if (x > x0) expected.push_back(RunRect{x0, y, x, y + 1});
            if (x == x0) ++x;
        }
    }
    // Makes sure the table and seed really produce many runs, so that the comparisons below cannot
    // pass on a nearly empty list.
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(picture.Scan(true, c.range), expected);
    EXPECT_EQ(picture.Scan(false, c.range), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ScanWideTest,
    ::testing::Values(
        // The first colour of each table is transparent, the last opaque.
        WideCase{"BlackKey",
                 kBlackKey,
                 {{{0, 0, 0}, false},
                  {{16, 16, 16, 255}, false},
                  {{0, 16, 0}, false},
                  {{17, 0, 0}, true},
                  {{0, 17, 0}, true},
                  {{0, 0, 17}, true},
                  {{16, 16, 17}, true},
                  {{255, 255, 255}, true}}},
        WideCase{"KeyAboveZero",
                 TransparentRange::FromKey(245, 0, 100, 16),
                 {{{250, 8, 110}, false},
                  {{245, 0, 100, 255}, false},
                  {{255, 16, 116}, false},
                  {{244, 0, 100}, true},
                  {{245, 17, 100}, true},
                  {{245, 0, 99}, true},
                  {{245, 0, 117}, true},
                  {{0, 0, 0}, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanRunsTest, TopRowIsTheLastStoredRowOfABottomUpSection)
{
    // Three rows of two pixels; only the last stored row is white.
    std::vector<uint8_t> memory(3 * 8, 0);
    // A row takes 2 * 4 = 8 bytes, so bytes 16 to 23 are the third stored row. The bytes are set
    // by hand, which keeps this check independent of the row order used in Picture::Store.
    for (int i = 16; i < 24; ++i) memory[static_cast<size_t>(i)] = 255;
    Runs runs;
    ScanRuns(2, 3, PixelRows::BottomUp(memory.data(), 8, 3), kBlackKey, [&](const RunRect& r) { runs.push_back(r); });
    EXPECT_EQ(runs, (Runs{{0, 0, 2, 1}}));
}

TEST(ScanRunsTest, ReceiverReturningFalseStopsTheScan)
{
    Picture picture(5, 2);
    picture.Row(0, "#.#.#").Row(1, "#####");
    Runs seen;
    ScanRuns(picture.Width(), picture.Height(), picture.Store(), kBlackKey, [&](const RunRect& r) {
        seen.push_back(r);
        // The size is 1 after the first run, which continues the scan, and 2 after the second,
        // which stops it. Neither the run at x = 4 nor anything of row 1 may arrive.
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (Runs{{0, 0, 1, 1}, {2, 0, 3, 1}}));
}

TEST(ScanRunsTest, EmptyPictureDeliversNothing)
{
    // The buffer is white, so a pixel read by mistake would count as opaque and raise calls.
    std::vector<uint8_t> memory(16, 255);
    int calls = 0;
    ScanRuns(0, 4, PixelRows::TopDown(memory.data(), 0), kBlackKey, [&](const RunRect&) { ++calls; });
    ScanRuns(4, 0, PixelRows::BottomUp(memory.data(), 16, 0), kBlackKey, [&](const RunRect&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
