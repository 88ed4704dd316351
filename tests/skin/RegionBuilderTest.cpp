// CRegionBuilder on real bitmaps: the batches handed to ExtCreateRegion, the
// region they make, the same picture in every stored format, the game's own
// resources, and the failures, which must leave nothing behind.
#include "skin/RegionBuilder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "platform/Testing.h"
#include "platform/internal/GdiObjects.h"
#include "res/resource.h"

using namespace skintest;

// Defined at global scope beside RECT so that argument-dependent lookup finds it when std::vector
// compares its elements. A definition inside the unnamed namespace below would not be found from
// there.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Watches every batch on its way to ExtCreateRegion; can make one fail.
class RecordingBuilder : public CRegionBuilder {
public:
    // A copy of one call's arguments. The rectangles are copied out of the caller's buffer, so
    // they stay readable after the builder has finished with it.
    struct Batch {
        DWORD byteCount;
        RGNDATAHEADER header;
        std::vector<RECT> rects;
    };
    std::vector<Batch> batches;
    // Zero-based index of the call that returns null. The default of -1 never equals a batch
    // count, so nothing fails unless a test sets it.
    int failingBatch = -1;

    // Joins the batches in the order they were made. Comparing the result with an expected vector
    // therefore checks the order of the rectangles as well as their values.
    std::vector<RECT> AllRects() const
    {
        std::vector<RECT> all;
        for (const Batch& b : batches) all.insert(all.end(), b.rects.begin(), b.rects.end());
        return all;
    }

protected:
    HRGN CreateBatchRegion(DWORD byteCount, const RGNDATA* data) override
    {
        Batch batch{byteCount, data->rdh, {}};
        // The rectangles lie packed right behind the header. Buffer is declared as char, hence the
        // cast, and nCount says how many of them are valid.
        const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
        batch.rects.assign(rects, rects + data->rdh.nCount);
        // Compared before push_back, while the size is still the index of the current batch. With
        // failingBatch 1, the second call finds one recorded batch and fails.
        const bool fail = static_cast<int>(batches.size()) == failingBatch;
        // A failing batch is recorded too, so the number of batches also tells how far the builder
        // got.
        batches.push_back(std::move(batch));
        return fail ? nullptr : CRegionBuilder::CreateBatchRegion(byteCount, data);
    }
};

// Size of the 32-byte header plus 16 bytes for each RECT the buffer has room for. It follows
// capacity, not the rectangles in use: 100 gives 1632 bytes and 2000 gives 32032.
DWORD BytesFor(DWORD capacity) { return 32 + 16 * capacity; }

// Width 2 * runsPerRow, every other pixel white: runsPerRow runs per row;
// then one row with extraRuns runs (if any) and blankRows black rows.
int StripesHeight(int rows, int extraRuns, int blankRows) { return rows + (extraRuns ? 1 : 0) + blankRows; }

// Builds the pixels row by row from the top. White sits on even columns only, so each run is one
// pixel wide and ends before the right edge. With 10 runs, 10 rows and 1 extra the picture is 20
// by 11 and holds 101 runs. The extra runs must fit in one row, so extraRuns may not exceed
// runsPerRow.
std::vector<Rgb> Stripes(int runsPerRow, int rows, int extraRuns, int blankRows = 0)
{
    const int width = 2 * runsPerRow;
    std::vector<Rgb> pixels(static_cast<size_t>(width * StripesHeight(rows, extraRuns, blankRows)), Rgb{0, 0, 0});
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; x += 2) pixels[static_cast<size_t>(y * width + x)] = Rgb{255, 255, 255};
    for (int k = 0; k < extraRuns; ++k) pixels[static_cast<size_t>(rows * width + 2 * k)] = Rgb{255, 255, 255};
    return pixels;
}

struct BatchCase {
    const char* name;
    int runsPerRow;
    int rows;
    int extraRuns;  // in one more row at the bottom
    int blankRows;  // black rows below
    // Expected nCount of each call, in order. A zero stands for a call made with no rectangles,
    // not for a missing call.
    std::vector<DWORD> counts;
    DWORD capacity;  // of the buffer when the batches are made
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class RegionBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(RegionBatchTest, BatchesOfAtMost2000OredIntoOneRegion)
{
    const BatchCase& c = GetParam();
    const int width = 2 * c.runsPerRow;
    const int height = StripesHeight(c.rows, c.extraRuns, c.blankRows);
    const std::vector<Rgb> pixels = Stripes(c.runsPerRow, c.rows, c.extraRuns, c.blankRows);
    HBITMAP dib = MakeDib(width, height, pixels);
    ASSERT_NE(dib, nullptr);

    RecordingBuilder builder;
    HRGN rgn = builder.RegionFromBitmap(dib);
    ASSERT_NE(rgn, nullptr);

    std::vector<DWORD> counts;
    for (const auto& b : builder.batches) {
        counts.push_back(b.header.nCount);
        // The byte count is that of the whole buffer for every batch, even a nearly empty one: the
        // last batch of Runs4001 holds one rectangle but still passes 32032 bytes.
        EXPECT_EQ(b.byteCount, BytesFor(c.capacity));
        EXPECT_EQ(b.header.dwSize, 32u);
        EXPECT_EQ(b.header.iType, static_cast<DWORD>(RDH_RECTANGLES));
        EXPECT_EQ(b.header.nRgnSize, 0u);
        // The bound covers exactly this batch's rectangles.
        RECT bound{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
        // An empty batch skips this loop and keeps the starting values. The header must then carry
        // the same inverted bound, with left and top at the maximum and right and bottom at zero.
        for (const RECT& r : b.rects) {
            bound.left = std::min(bound.left, r.left);
            bound.top = std::min(bound.top, r.top);
            bound.right = std::max(bound.right, r.right);
            bound.bottom = std::max(bound.bottom, r.bottom);
        }
        EXPECT_EQ(b.header.rcBound, bound);
    }
    EXPECT_EQ(counts, c.counts);

    const std::vector<RECT> expected = ExpectedRuns(width, height, pixels);
    EXPECT_EQ(builder.AllRects(), expected);
    // The recorded rectangles only show what was handed over. This compares the finished region,
    // so a batch lost while combining would show up here.
    EXPECT_EQ(RegionOfHandle(rgn), RegionOfRects(expected));

    DeleteObject(rgn);
    DeleteObject(dib);
}

// The cases sit on both sides of each limit. 100 runs still fit the first buffer and the 101st
// makes it grow to 200. 2000 runs (20 times 100) fill a batch and are followed by an empty one,
// and 4001 split into 2000, 2000 and 1.
INSTANTIATE_TEST_SUITE_P(Batches, RegionBatchTest,
                         ::testing::Values(BatchCase{"NoRun", 4, 0, 0, 3, {0}, 100},
                                           BatchCase{"OneRun", 1, 1, 0, 2, {1}, 100},
                                           BatchCase{"Exactly100", 10, 10, 0, 0, {100}, 100},
                                           BatchCase{"OneMoreGrowsBy100", 10, 10, 1, 0, {101}, 200},
                                           BatchCase{"GrowsBy100Twice", 10, 20, 1, 0, {201}, 300},
                                           BatchCase{"Exactly2000", 20, 100, 0, 1, {2000, 0}, 2000},
                                           BatchCase{"Runs4001", 20, 200, 1, 0, {2000, 2000, 1}, 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The builder's picture of the bitmap, whatever its rows' storage order.
TEST(RegionBuilderTest, RowZeroIsTheTopRowOfTheSource)
{
    std::vector<Rgb> pixels(4 * 3, Rgb{0, 0, 0});
    pixels[1] = pixels[2] = Rgb{255, 255, 255};  // top row, x 1 and 2
    // A DIB may store its bottom row first or its top row first. The white pixels are in the top
    // row, so reading the rows in the wrong order would move the run from y 0 to y 2.
    for (const bool bottomUp : {true, false}) {
        HBITMAP dib = MakeDib(4, 3, pixels, bottomUp);
        RecordingBuilder builder;
        HRGN rgn = builder.RegionFromBitmap(dib);
        ASSERT_NE(rgn, nullptr);
        // Right and bottom are exclusive: pixels 1 and 2 of row 0 become left 1, right 3, top 0,
        // bottom 1.
        EXPECT_EQ(builder.AllRects(), (std::vector<RECT>{{1, 0, 3, 1}})) << "bottomUp " << bottomUp;
        DeleteObject(rgn);
        DeleteObject(dib);
    }
}

TEST(RegionBuilderTest, AllBlackGivesAnEmptyRegionNotNull)
{
    // Uses 16 in each channel instead of pure black, the brightest grey that still counts as the
    // key colour. A null handle would mean failure, whereas here the call succeeds with an empty
    // shape.
    HBITMAP dib = MakeDib(30, 20, std::vector<Rgb>(600, Rgb{16, 16, 16}));
    CRegionBuilder builder;
    HRGN rgn = builder.RegionFromBitmap(dib);
    ASSERT_NE(rgn, nullptr);
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    DeleteObject(rgn);
    DeleteObject(dib);
}

TEST(RegionBuilderTest, KeyIsBlackAndTheBitmapIsLeftAsItWas)
{
    CRegionBuilder builder;
    EXPECT_EQ(builder.m_crKey, RGB(0, 0, 0));

    // One pixel on each side of the tolerance. 16 in all channels is still transparent, while 17
    // in any single channel is opaque. Pixels 1 to 3 therefore form one run despite their
    // different colours, pixel 4 is a gap and pixel 5 a run of its own.
    std::vector<Rgb> pixels{{16, 16, 16}, {17, 0, 0}, {0, 17, 0}, {0, 0, 17}, {0, 0, 0}, {255, 255, 255}};
    HBITMAP dib = MakeDib(6, 1, pixels);
    // A deep copy, so the comparison after the call uses the pixels as they were before it.
    const QImage before = platform::BitmapImage(dib).copy();
    HRGN rgn = builder.RegionFromBitmap(dib);
    ASSERT_NE(rgn, nullptr);
    EXPECT_EQ(RegionOfHandle(rgn), QRegion(1, 0, 3, 1) + QRegion(5, 0, 1, 1));
    EXPECT_EQ(platform::BitmapImage(dib), before);
    // Still the caller's: it can be selected and deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    // A bitmap can be in only one memory context at a time, so selecting it here fails if the
    // builder still has it selected.
    EXPECT_NE(SelectObject(dc, dib), nullptr);
    // The context goes first, because a bitmap that is still selected cannot be deleted.
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(dib));
    DeleteObject(rgn);
}

// ---- one picture in every stored format -------------------------------------

// Runs of pseudo-random length and colour, an odd width (row padding in
// every format), runs longer than 255 pixels (split RLE runs), a full row
// and an empty one.
IndexedPicture Mosaic(std::vector<Rgb> palette, int width, int height)
{
    IndexedPicture p;
    p.width = width;
    p.height = height;
    p.palette = std::move(palette);
    p.pixels.resize(static_cast<size_t>(width * height));
    // A fixed seed makes the picture the same on every run and for every format with the same
    // palette.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        // The unsigned arithmetic wraps by design. The result is taken from the upper 16 bits,
        // since the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % n;
    };
    const auto colours = static_cast<uint32_t>(p.palette.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            // Row 3 asks for 300 pixels at a time. At width 301 that is a run of 300 and a second
            // one cut to 1, both of index 1, so the whole row is one opaque run.
            const int length = y == 3 ? 300 : static_cast<int>(1 + next(40));
            // Index 0 must be transparent and index 1 opaque, so a palette needs at least these
            // two entries. Row 5 uses only index 0 and yields no rectangle.
            const auto index = static_cast<uint8_t>(y == 3 ? 1 : y == 5 ? 0 : next(colours));
            // This loop alone advances x and cuts the last run at the right edge. The length is at
            // least 1, so the outer loop always moves on.
            for (int k = 0; k < length && x < width; ++k, ++x) p.pixels[static_cast<size_t>(y * width + x)] = index;
        }
    }
    return p;
}

struct FormatCase {
    BmpFormat format;
    bool manyColours;  // the eight-colour picture (formats of 4 bits and more)
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << FormatName(c.format) << (c.manyColours ? " colours" : " mask"); }

class RegionFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RegionFormatTest, EveryStoredFormatGivesTheSameRectangles)
{
    const FormatCase& c = GetParam();
    const std::vector<Rgb> mask{{0, 0, 0}, {255, 255, 255}};
    // Entries 0, 2 and 6 have no channel above 16 and are transparent, the others opaque.
    // Neighbouring opaque colours must merge into one run, and neighbouring transparent ones into
    // one gap.
    const std::vector<Rgb> colours{{0, 0, 0}, {255, 255, 255}, {16, 16, 16}, {17, 0, 0}, {0, 17, 0}, {0, 0, 17}, {16, 0, 16}, {200, 100, 50}};
    // At width 301 a row needs padding to reach a multiple of four bytes in each uncompressed
    // format: 38 to 40 bytes at 1 bit, 151 to 152 at 4, 301 to 304 at 8 and 903 to 904 at 24.
    const IndexedPicture picture = Mosaic(c.manyColours ? colours : mask, 301, 23);

    // Shared by all cases of this test, so each registers its picture under a new id, starting at
    // 40001.
    static UINT nextId = 40000;
    const UINT id = RegisterBitmapResource(++nextId, EncodeBmp(picture, c.format));

    RecordingBuilder builder;
    HRGN rgn = builder.RegionFromResource(id);
    ASSERT_NE(rgn, nullptr);
    const std::vector<RECT> expected = ExpectedRuns(picture);
    // Guards against a comparison that passes on a nearly empty picture.
    ASSERT_GT(expected.size(), 50u);
    EXPECT_EQ(builder.AllRects(), expected);
    DeleteObject(rgn);
}

// Bits1 appears with the mask only, as one bit per pixel can address two palette entries and not
// eight.
INSTANTIATE_TEST_SUITE_P(Formats, RegionFormatTest,
                         ::testing::Values(FormatCase{BmpFormat::Bits1, false}, FormatCase{BmpFormat::Bits4, false},
                                           FormatCase{BmpFormat::Bits8, false}, FormatCase{BmpFormat::Rle4, false},
                                           FormatCase{BmpFormat::Rle8, false}, FormatCase{BmpFormat::Bits24, false},
                                           FormatCase{BmpFormat::Bits4, true}, FormatCase{BmpFormat::Bits8, true},
                                           FormatCase{BmpFormat::Rle4, true}, FormatCase{BmpFormat::Rle8, true},
                                           FormatCase{BmpFormat::Bits24, true}),
                         [](const auto& info) {
                             // The suffix keeps the names unique, since formats such as Bits4
                             // appear once with each picture.
                             return std::string(FormatName(info.param.format)) + (info.param.manyColours ? "Colours" : "Mask");
                         });

// ---- the game's resources ---------------------------------------------------

struct ResourceCase {
    UINT id;
    int size;  // width and height
    // Both limits are inclusive. The largest upper limit, 800, is well below the 2000 at which a
    // batch is full.
    size_t minRects;
    size_t maxRects;
};

void PrintTo(const ResourceCase& c, std::ostream* os) { *os << "bitmap " << c.id; }

class RegionResourceTest : public ::testing::TestWithParam<ResourceCase> {};

// The builder's rectangles match the runs of the .bmp file as Qt's own
// reader sees it, and their number is what the art promises.
TEST_P(RegionResourceTest, RegionOfTheResourceBitmap)
{
    const ResourceCase& c = GetParam();
    RecordingBuilder builder;
    HRGN rgn = builder.RegionFromResource(c.id);
    ASSERT_NE(rgn, nullptr);
    const std::vector<RECT> rects = builder.AllRects();
    EXPECT_GE(rects.size(), c.minRects);
    EXPECT_LE(rects.size(), c.maxRects);
    EXPECT_EQ(builder.batches.size(), 1u);

    // In the bitmap's own coordinates, wherever it will be drawn.
    RECT box{};
    // ERROR is the return value for an invalid region. An empty region would pass this line, but
    // not the minimum number of rectangles above.
    ASSERT_NE(GetRgnBox(rgn, &box), ERROR);
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
    // Right and bottom are exclusive, so a shape touching the far edge gives exactly the size.
    EXPECT_LE(box.right, c.size);
    EXPECT_LE(box.bottom, c.size);

    const std::filesystem::path file = ResourceFile("bitmaps", static_cast<int>(c.id));
    ASSERT_FALSE(file.empty()) << "no res/bitmaps/" << c.id << "-*.bmp";
    const QImage decoded(QString::fromStdString(file.string()));
    ASSERT_FALSE(decoded.isNull()) << file;
    ASSERT_EQ(decoded.size(), QSize(c.size, c.size));
    EXPECT_EQ(rects, ExpectedRuns(decoded));
    DeleteObject(rgn);
}

INSTANTIATE_TEST_SUITE_P(Resources, RegionResourceTest,
                         ::testing::Values(ResourceCase{IDB_REGION, 500, 500, 800},
                                           ResourceCase{IDB_PAD0_MASK, 250, 150, 250},
                                           ResourceCase{IDB_PAD1_MASK, 250, 150, 250},
                                           ResourceCase{IDB_PAD2_MASK, 250, 150, 250},
                                           ResourceCase{IDB_PAD3_MASK, 250, 150, 250},
                                           ResourceCase{IDB_CENTER, 500, 160, 180},
                                           ResourceCase{IDB_REPEAT_NORMAL, 28, 25, 60},
                                           ResourceCase{IDB_START_NORMAL, 28, 25, 60},
                                           ResourceCase{IDB_SCORE_NORMAL, 28, 25, 60},
                                           ResourceCase{IDB_EXIT_NORMAL, 28, 25, 60}),
                         [](const auto& info) { return "Bitmap" + std::to_string(info.param.id); });

// ---- failures ---------------------------------------------------------------

// Counts of live drawing objects and contexts, to show that a call left
// nothing behind.
struct LiveCounts {
    // The initialisers run on construction, so declaring a LiveCounts takes the snapshot. Its
    // place in a test matters: whatever exists at that point is counted in both snapshots and
    // cancels out.
    size_t objects = platform::testing::LiveGdiObjectCount();
    size_t contexts = platform::testing::LiveDCCount();
    bool operator==(const LiveCounts&) const = default;
};

void PrintTo(const LiveCounts& c, std::ostream* os) { *os << c.objects << " objects, " << c.contexts << " contexts"; }

TEST(RegionBuilderFailureTest, NullBitmapGivesNull)
{
    const LiveCounts before;
    CRegionBuilder builder;
    EXPECT_EQ(builder.RegionFromBitmap(nullptr), nullptr);
    EXPECT_EQ(LiveCounts(), before);
}

TEST(RegionBuilderFailureTest, MissingResourceGivesNull)
{
    // Hiding stays in force until RestoreResources at the end. The checks between are EXPECT,
    // which carry on after a failure, so the restore is still reached.
    platform::testing::HideResource(RT_BITMAP, IDB_REGION);
    const LiveCounts before;
    RecordingBuilder builder;
    EXPECT_EQ(builder.RegionFromResource(IDB_REGION), nullptr);
    EXPECT_TRUE(builder.batches.empty());
    EXPECT_EQ(builder.RegionFromResource(1), nullptr);  // no such bitmap at all
    EXPECT_EQ(LiveCounts(), before);
    platform::testing::RestoreResources();
}

TEST(RegionBuilderFailureTest, ResourceBitmapIsDeletedAgain)
{
    const LiveCounts before;
    CRegionBuilder builder;
    HRGN rgn = builder.RegionFromResource(IDB_PAD0_MASK);
    ASSERT_NE(rgn, nullptr);
    // The region belongs to the caller and would count as a live object, so it has to go before
    // the second snapshot. What could still differ then is the loaded bitmap or a context.
    DeleteObject(rgn);
    EXPECT_EQ(LiveCounts(), before);
}

// A failing region call, in the first or a later batch: null, and every
// region, context and section made so far is gone.
class RegionBatchFailureTest : public ::testing::TestWithParam<int> {};

TEST_P(RegionBatchFailureTest, FailingBatchReleasesEverything)
{
    const std::vector<Rgb> pixels = Stripes(20, 200, 1);  // 4001 runs: three batches
    HBITMAP dib = MakeDib(40, 201, pixels);
    // Taken after the bitmap is made, which stays alive past the comparison and so appears in both
    // counts.
    const LiveCounts before;
    RecordingBuilder builder;
    builder.failingBatch = GetParam();
    EXPECT_EQ(builder.RegionFromBitmap(dib), nullptr);
    // The builder must stop at the first failure. With index 1, two batches are recorded and the
    // third is never attempted.
    EXPECT_EQ(builder.batches.size(), static_cast<size_t>(GetParam() + 1));
    EXPECT_EQ(LiveCounts(), before);
    DeleteObject(dib);
}

// The first, a middle and the last batch: at 0 no region exists yet, while at 1 and 2 the regions
// from earlier batches have to be released.
INSTANTIATE_TEST_SUITE_P(Batches, RegionBatchFailureTest, ::testing::Values(0, 1, 2));

// A bitmap that sits in another context cannot be copied from: null rather
// than a wrong, empty shape.
TEST(RegionBuilderFailureTest, SelectedBitmapGivesNull)
{
    // All white, so a working copy would give a full 4 by 4 shape and an empty region could only
    // be wrong.
    HBITMAP dib = MakeDib(4, 4, std::vector<Rgb>(16, Rgb{255, 255, 255}));
    HDC dc = CreateCompatibleDC(nullptr);
    // Occupies the bitmap, so the builder cannot select it into a context of its own.
    HGDIOBJ old = SelectObject(dc, dib);
    ASSERT_NE(old, nullptr);
    const LiveCounts before;
    CRegionBuilder builder;
    EXPECT_EQ(builder.RegionFromBitmap(dib), nullptr);
    EXPECT_EQ(LiveCounts(), before);
    // Puts the old bitmap back first, which frees the test's bitmap for deletion.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

}  // namespace
