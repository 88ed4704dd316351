// GDI on memory contexts: DIB section memory, selection and deletion rules,
// blits with clipping and format conversion, regions, and the drawing calls
// of the owner-drawn button and the board. Pixels are read back from DIB
// section memory only.
#include "platform/afx/AfxGdi.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Resource.h"
#include "platform/Testing.h"
#include "platform/internal/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BitmapFiles.h"

using testfiles::Bytes;
using testfiles::Picture;

namespace {

// A bottom-up (or top-down) 32-bit DIB section selected into its own memory
// context, with direct access to its pixels.
class Canvas {
public:
    // The bitmap stays selected into the context for the Canvas's whole life, so the context's
    // drawing calls and the direct reads through m_bits reach the same pixels. m_height stays
    // positive even for a top-down section; the direction is kept apart in m_topDown.
    Canvas(int width, int height, bool topDown = false) : m_width(width), m_height(height), m_topDown(topDown)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        // In a BITMAPINFOHEADER the sign of the height carries the row order: positive stores the
        // bottom row first, negative the top row first.
        bi.bmiHeader.biHeight = topDown ? -height : height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~Canvas()
    {
        // The order matters: a bitmap still selected into a context cannot be deleted, so the one
        // the context started with goes back first. Deleting m_bitmap before that would fail and
        // show up as a leaked object in the fixture's TearDown.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would hold the same handles, and both destructors would release them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The B, G, R, X bytes of picture pixel (x, y).
    const unsigned char* Bytes(int x, int y) const
    {
        // Turns a picture row into a memory row. With height 2 and bottom-up storage, picture row
        // 0 is memory row 1. At width 3, pixel (0, 0) then starts at byte (1 * 3 + 0) * 4 = 12 and
        // pixel (2, 1) at byte 8. Rows of 32-bit pixels need no padding, so the row length is
        // simply width * 4.
        const int row = m_topDown ? y : m_height - 1 - y;
        return static_cast<const unsigned char*>(m_bits) + (static_cast<size_t>(row) * m_width + x) * 4;
    }
    COLORREF At(int x, int y) const
    {
        const unsigned char* p = Bytes(x, y);
        // Memory holds blue first, while RGB takes red first, hence the reversed indexes. The
        // fourth byte is dropped here; tests that care about it read it through Bytes.
        return RGB(p[2], p[1], p[0]);
    }
    std::vector<COLORREF> All() const
    {
        // Pixels come row by row from the top whatever the storage order, so picture pixel (x, y)
        // is element y * width + x. Comparing two results compares whole pictures.
        std::vector<COLORREF> all;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) all.push_back(At(x, y));
        return all;
    }
    void Fill(COLORREF c)
    {
        // The fill goes through the context, so a clip region or a moved viewport origin limits or
        // shifts it. Tests that want the whole canvas filled do so before they set a clip.
        HBRUSH brush = CreateSolidBrush(c);
        const RECT r{0, 0, m_width, m_height};
        FillRect(m_dc, &r, brush);
        DeleteObject(brush);
    }
    int Count(COLORREF c) const
    {
        int n = 0;
        // The comparison yields 0 or 1, which is added directly.
        for (COLORREF p : All()) n += p == c;
        return n;
    }

private:
    int m_width, m_height;
    bool m_topDown;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
};

// Counts the live objects at construction and expects the same count at
// destruction: every test releases what it made.
class Gdi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the test body runs. The locals of the body, Canvas objects included, are
        // destroyed before TearDown, so what they release is already gone from the second count.
        m_objects = platform::testing::LiveGdiObjectCount();
        m_contexts = platform::testing::LiveDCCount();
    }
    void TearDown() override
    {
        platform::testing::RestoreResources();
        // An ASSERT that fails in the middle of a test returns at once and skips the releases at
        // its end, so a leak reported here after another failure may only be its consequence.
        EXPECT_EQ(platform::testing::LiveGdiObjectCount(), m_objects) << "a drawing object leaked";
        EXPECT_EQ(platform::testing::LiveDCCount(), m_contexts) << "a device context leaked";
    }
    HINSTANCE m_module = AfxGetResourceHandle();

private:
    size_t m_objects = 0, m_contexts = 0;
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// ---------------------------------------------------------------- DIB sections and objects

TEST_F(Gdi, DibSectionMemoryIsBottomUpBgrx)
{
    Canvas c(3, 2);
    DIBSECTION ds{};
    // GetObjectA fills in as much as the buffer size asks for: the same handle answers with a
    // whole DIBSECTION here and with only its BITMAP part below.
    ASSERT_EQ(GetObjectA(c.bitmap(), sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(c.bitmap(), sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    ASSERT_NE(bm.bmBits, nullptr);
    EXPECT_EQ(ds.dsBm.bmBits, bm.bmBits);
    EXPECT_EQ(ds.dsBmih.biHeight, 2);

    const auto* mem = static_cast<const unsigned char*>(bm.bmBits);
    // 3 x 2 pixels of 4 bytes make the 24 bytes checked.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(mem[i], 0) << "starts zeroed";
    SetPixel(c.dc(), 0, 0, RGB(10, 20, 30));  // top-left of the picture
    SetPixel(c.dc(), 2, 1, RGB(40, 50, 60));  // bottom-right
    // The top row is the last one in memory.
    const unsigned char topLeft[4] = {30, 20, 10, 0};
    // Picture row 1 is memory row 0, so x 2 lies at byte 2 * 4 = 8. The bytes run blue, green,
    // red: RGB(40, 50, 60) is stored as 60, 50, 40.
    const unsigned char bottomRight[4] = {60, 50, 40, 0};
    EXPECT_EQ(std::memcmp(mem + 12, topLeft, 4), 0);
    EXPECT_EQ(std::memcmp(mem + 8, bottomRight, 4), 0);

    // A pixel written straight into memory is what GDI reads.
    unsigned char* writable = static_cast<unsigned char*>(bm.bmBits);
    // Memory starts with the bottom row, so byte 0 belongs to picture pixel (0, 1), which GetPixel
    // then reports as pure blue.
    writable[0] = 0xFF;  // blue of the bottom-left pixel
    EXPECT_EQ(GetPixel(c.dc(), 0, 1), RGB(0, 0, 255));
}

TEST_F(Gdi, TopDownDibSectionAndTwentyFourBits)
{
    Canvas top(2, 2, true);
    SetPixel(top.dc(), 1, 0, RGB(1, 2, 3));
    const auto* first = top.Bytes(0, 0);
    BITMAP bm{};
    GetObjectA(top.bitmap(), sizeof(bm), &bm);
    EXPECT_EQ(static_cast<const void*>(first), bm.bmBits) << "negative height: the first row is the top";
    // Byte 4 is the blue byte of pixel (1, 0), which was set to RGB(1, 2, 3).
    EXPECT_EQ(first[4], 3);

    BITMAPINFO bi{};
    // The fields in order: header size, width 3, height 2, one plane, 24 bits, no compression. The
    // remaining zeros leave the image size to be worked out from the rest.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    GetObjectA(dib, sizeof(bm), &bm);
    // Three pixels of 3 bytes are 9 bytes, rounded up to the next multiple of four: 12.
    EXPECT_EQ(bm.bmWidthBytes, 12) << "rows padded to 32 bits";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    SetPixel(dc, 2, 1, RGB(7, 8, 9));
    const auto* mem = static_cast<const unsigned char*>(bits);
    // Picture row 1 is the bottom row and so comes first in memory. Pixel 2 starts at byte 2 * 3 =
    // 6, with blue 9, green 8 and red 7 following each other.
    EXPECT_EQ(mem[6], 9);
    EXPECT_EQ(mem[7], 8);
    EXPECT_EQ(mem[8], 7);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST_F(Gdi, DibSectionRejectsWhatItCannotHold)
{
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
    };
    // The sound header would be 4 x 4, one plane, 32 bits, uncompressed. Each case departs from it
    // in one respect, the RLE case in depth and compression together, since RLE8 goes with 8 bits.
    const Case cases[] = {
        {"8 bits", {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0}},
        {"RLE", {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RLE8, 0, 0, 0, 0, 0}},
        {"no width", {sizeof(BITMAPINFOHEADER), 0, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0}},
        {"no height", {sizeof(BITMAPINFOHEADER), 4, 0, 1, 32, BI_RGB, 0, 0, 0, 0, 0}},
        {"two planes", {sizeof(BITMAPINFOHEADER), 4, 4, 2, 32, BI_RGB, 0, 0, 0, 0, 0}},
        {"short header", {12, 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        BITMAPINFO bi{};
        bi.bmiHeader = c.header;
        // Starts out non-null on purpose: the check for null below then proves that the failing
        // call cleared the pointer, and not merely that it left it alone.
        void* bits = &bi;
        EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
}

TEST_F(Gdi, SelectObjectReturnsWhatItReplaces)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(stock, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1) << "a memory context starts with the monochrome stock bitmap";

    Canvas c(4, 4);
    // Made compatible with the canvas's context and not with dc: dc still holds the monochrome
    // stock bitmap, and a bitmap compatible with it would be monochrome too.
    HBITMAP other = CreateCompatibleBitmap(c.dc(), 4, 4);
    EXPECT_EQ(SelectObject(dc, other), stock);
    EXPECT_EQ(SelectObject(dc, stock), other);

    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    // A new context starts with the black pen and the white brush, so these are what the first
    // selections hand back. Selecting them again returns the test's own objects and frees those
    // for deletion.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);

    // A region selects the clip and returns its kind.
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    // For a region the result is no handle but the region kind carried in a handle's type, so the
    // expected value has to be cast the same way. The context keeps a copy of the region, which is
    // why rgn can be deleted below while dc still lives.
    EXPECT_EQ(SelectObject(dc, rgn), reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SIMPLEREGION)));

    DeleteObject(rgn);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(other);
    DeleteDC(dc);
}

// Bitmaps and pens differ here: a bitmap fits into one context at a time, while a pen may be in
// several at once. Both refuse deletion for as long as at least one context holds them.
TEST_F(Gdi, SelectedObjectsCannotBeDeletedOrSelectedTwice)
{
    Canvas c(2, 2);
    HBITMAP bitmap = CreateCompatibleBitmap(c.dc(), 2, 2);
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(a, bitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(b, bitmap), nullptr) << "one context at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "deleting a selected bitmap fails";
    BITMAP bm{};
    EXPECT_NE(GetObjectA(bitmap, sizeof(bm), &bm), 0) << "and leaves it alive";

    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(a, pen);
    SelectObject(b, pen);
    EXPECT_FALSE(DeleteObject(pen));
    // Takes the pen out of the first context only. The second still holds it, so a single release
    // is not enough to make it deletable.
    SelectObject(a, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)) << "still selected into the other context";

    // Deleting a context lets go of what is selected into it. That frees the bitmap for the second
    // context, and deleting the second frees both the bitmap and the pen, so their deletion at the
    // end succeeds without selecting anything back.
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_NE(SelectObject(b, bitmap), nullptr) << "free again once its context is gone";
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects: success, nothing happens";
    EXPECT_NE(GetObjectType(GetStockObject(WHITE_BRUSH)), 0u);
}

TEST_F(Gdi, BadAndDeletedHandlesFail)
{
    HRGN rgn = CreateRectRgn(0, 0, 5, 5);
    ASSERT_TRUE(DeleteObject(rgn));
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(dc));
    int local = 0;
    // An address that was never a handle. Together with the deleted region and the deleted context
    // it covers both kinds of bad handle: one that was once valid and one that never was.
    void* bogus = &local;

    EXPECT_FALSE(DeleteObject(rgn));
    EXPECT_FALSE(DeleteObject(bogus));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetObjectA(bogus, 64, &local), 0);
    EXPECT_EQ(GetObjectType(rgn), 0u);
    EXPECT_EQ(OffsetRgn(rgn, 1, 1), ERROR);
    EXPECT_EQ(CombineRgn(rgn, rgn, rgn, RGN_OR), ERROR);
    EXPECT_FALSE(PtInRegion(rgn, 1, 1));

    Canvas c(2, 2);
    EXPECT_EQ(SelectObject(c.dc(), bogus), nullptr);
    EXPECT_EQ(SelectObject(c.dc(), rgn), nullptr);
    // Here the object is good and the context is the deleted one; the two lines before test the
    // reverse.
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(ExtSelectClipRgn(c.dc(), rgn, RGN_COPY), ERROR);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, c.dc(), 0, 0, SRCCOPY));
    // The two blits differ in which side is the deleted context: the destination first, then the
    // source.
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(DrawFocusRect(dc, nullptr));
    EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
}

// ---------------------------------------------------------------- blits

TEST_F(Gdi, BitBltHonoursTheClipRegion)
{
    Canvas source(10, 10);
    source.Fill(kRed);
    Canvas dest(10, 10);
    dest.Fill(kWhite);

    // Two squares; the clip is kept as a copy, so changing the region later
    // changes nothing.
    HRGN clip = CreateRectRgn(1, 1, 3, 3);
    // The right and bottom edges are outside, so the two squares hold 2 x 2 and 3 x 2 pixels. They
    // do not touch, which makes their union a COMPLEXREGION.
    HRGN second = CreateRectRgn(6, 5, 9, 7);
    CombineRgn(clip, clip, second, RGN_OR);
    EXPECT_EQ(ExtSelectClipRgn(dest.dc(), clip, RGN_COPY), COMPLEXREGION);
    OffsetRgn(clip, 100, 100);
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 10, 10, source.dc(), 0, 0, SRCCOPY));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Works out the clip from the original coordinates. Had the context followed the
            // region as it moved by 100, no pixel of the 10 x 10 canvas would be red.
            const bool inside = (x >= 1 && x < 3 && y >= 1 && y < 3) || (x >= 6 && x < 9 && y >= 5 && y < 7);
            EXPECT_EQ(dest.At(x, y), inside ? kRed : kWhite) << x << "," << y;
        }
    }
    EXPECT_EQ(dest.Bytes(1, 1)[3], 0) << "the fourth byte stays 0";

    // No region: the clip is gone.
    EXPECT_EQ(ExtSelectClipRgn(dest.dc(), nullptr, RGN_COPY), SIMPLEREGION);
    BitBlt(dest.dc(), 0, 0, 10, 10, source.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(dest.Count(kRed), 100);

    // An empty clip lets nothing through.
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    // Filled before the empty clip is set; afterwards the fill itself would be clipped away and
    // the canvas would still be red from the copy above.
    dest.Fill(kWhite);
    EXPECT_EQ(SelectClipRgn(dest.dc(), empty), NULLREGION);
    BitBlt(dest.dc(), 0, 0, 10, 10, source.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(dest.Count(kWhite), 100);
    SelectClipRgn(dest.dc(), nullptr);
    DeleteObject(empty);
    DeleteObject(second);
    DeleteObject(clip);
}

TEST_F(Gdi, BitBltCopiesOnlyWhatTheSourceHolds)
{
    Canvas source(4, 4);
    source.Fill(kRed);
    Canvas dest(8, 8);
    dest.Fill(kWhite);
    BitBlt(dest.dc(), 2, 3, 8, 8, source.dc(), 1, 1, SRCCOPY);
    // Source pixels (1..3, 1..3) land at (2..4, 3..5); beyond the source the
    // destination is unchanged.
    EXPECT_EQ(dest.Count(kRed), 9);
    EXPECT_EQ(dest.At(2, 3), kRed);
    EXPECT_EQ(dest.At(4, 5), kRed);
    EXPECT_EQ(dest.At(5, 5), kWhite);

    // Overlapping copy within one bitmap.
    Canvas strip(6, 1);
    for (int x = 0; x < 6; ++x) SetPixel(strip.dc(), x, 0, RGB(x * 10, 0, 0));
    // Moves pixels 0 to 4 one to the right within the same row. The reds 0, 10, 20, 30, 40, 50
    // must become 0, 0, 10, 20, 30, 40. A plain left-to-right copy would read pixels it had
    // already overwritten and spread the 0 along the row.
    BitBlt(strip.dc(), 1, 0, 5, 1, strip.dc(), 0, 0, SRCCOPY);
    for (int x = 1; x < 6; ++x) EXPECT_EQ(strip.At(x, 0), RGB((x - 1) * 10, 0, 0)) << x;
}

// A plain copy of rows long enough to be moved many pixels at a time, from
// and into each kind of bitmap, under a clip of two rectangles and at an
// offset: every pixel inside the clip takes its source's colour, the fourth
// byte is what the destination keeps (0 in a 32-bit section, whatever the
// source's was), and nothing else changes.
TEST_F(Gdi, PlainCopyOfLongRowsIntoEveryKindOfBitmap)
{
    // 45 is no multiple of 4, 8 or 16, so a copy that moves pixels in such groups has some left
    // over at the end of a row. In 24 bits a source row is 135 bytes and padded to 136.
    const int width = 45;
    const int height = 4;
    // The products stay within a byte: red reaches 44 * 5 = 220 and green 3 * 60 = 180. No two
    // source pixels share a colour and none is white, so a misplaced pixel cannot pass for the
    // right one or for the background.
    const auto colour = [](int x, int y) { return RGB(x * 5, y * 60, 255 - x); };
    struct Kind {
        const char* name;
        int bits;  // 32 or 24: a DIB section; 0: a compatible bitmap
    };
    const Kind kinds[] = {{"32-bit section", 32}, {"24-bit section", 24}, {"compatible bitmap", 0}};
    HDC screen = GetDC(nullptr);  // a memory context would make the bitmap monochrome
    // Makes one bitmap of the wanted kind. The bits pointer is filled in only for a DIB section; a
    // compatible bitmap offers no direct memory, and a caller that does not need the address may
    // pass null.
    const auto make = [&](const Kind& k, int w, int h, void** bits) {
        if (!k.bits) return CreateCompatibleBitmap(screen, w, h);
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(k.bits), BI_RGB, 0, 0, 0, 0, 0};
        return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
    };
    for (const Kind& from : kinds) {
        for (const Kind& to : kinds) {
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            void* sourceBits = nullptr;
            HBITMAP sourceBitmap = make(from, width, height, &sourceBits);
            // Larger by exactly the offset of the copy, 3 across and 1 down, so the blit ends
            // flush with the right and bottom edges: 3 + 45 = 48 and 1 + 4 = 5.
            HBITMAP destBitmap = make(to, width + 3, height + 1, nullptr);
            ASSERT_NE(sourceBitmap, nullptr);
            ASSERT_NE(destBitmap, nullptr);
            HDC source = CreateCompatibleDC(nullptr);
            HDC dest = CreateCompatibleDC(nullptr);
            HGDIOBJ oldSource = SelectObject(source, sourceBitmap);
            HGDIOBJ oldDest = SelectObject(dest, destBitmap);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) SetPixel(source, x, y, colour(x, y));
            if (from.bits == 32) {
                auto* bytes = static_cast<unsigned char*>(sourceBits);
                // Fills the unused byte of every source pixel with something other than 0. A copy
                // that moved all four bytes unchanged would carry it over and fail the check of
                // the fourth bytes below.
                for (int i = 3; i < width * height * 4; i += 4) bytes[i] = 0x5A;  // not looked at
            }
            for (int y = 0; y < height + 1; ++y)
                for (int x = 0; x < width + 3; ++x) SetPixel(dest, x, y, kWhite);

            // The first rectangle starts left of the copy and ends inside it, so rows are cut on
            // the right; the second spans the full width of rows 3 and 4. Row 2 lies in neither
            // and must stay white.
            HRGN clip = CreateRectRgn(2, 0, 41, 2);
            HRGN second = CreateRectRgn(0, 3, 48, 5);
            CombineRgn(clip, clip, second, RGN_OR);
            SelectClipRgn(dest, clip);
            ASSERT_TRUE(BitBlt(dest, 3, 1, width, height, source, 0, 0, SRCCOPY));
            // The clip is lifted before reading back, since GetPixel on Windows fails for points
            // outside it.
            SelectClipRgn(dest, nullptr);
            for (int y = 0; y < height + 1; ++y) {
                for (int x = 0; x < width + 3; ++x) {
                    const bool clipped = (x >= 2 && x < 41 && y < 2) || y >= 3;
                    const bool copied = clipped && x >= 3 && y >= 1;
                    // For example (40, 1) takes source pixel (37, 0), which is RGB(185, 0, 218).
                    // Its neighbour (41, 1) is outside the clip, and (2, 1) is inside it but left
                    // of the copy, so both stay white.
                    ASSERT_EQ(GetPixel(dest, x, y), copied ? colour(x - 3, y - 1) : kWhite) << x << "," << y;
                }
            }
            if (to.bits == 32) {
                // The destination was made without asking for its memory, so the address is
                // fetched from the bitmap here.
                DIBSECTION ds{};
                GetObjectA(destBitmap, sizeof(ds), &ds);
                const auto* bytes = static_cast<const unsigned char*>(ds.dsBm.bmBits);
                for (int i = 3; i < (width + 3) * (height + 1) * 4; i += 4) ASSERT_EQ(bytes[i], 0) << i / 4;
            }
            DeleteObject(second);
            DeleteObject(clip);
            // The old bitmaps go back before the contexts and the test's bitmaps are deleted. This
            // runs for nine pairs of kinds, so objects left behind would add up in the fixture's
            // count.
            SelectObject(source, oldSource);
            SelectObject(dest, oldDest);
            DeleteDC(source);
            DeleteDC(dest);
            DeleteObject(sourceBitmap);
            DeleteObject(destBitmap);
        }
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(Gdi, RasterOperationsCombineSourcePatternAndDestination)
{
    Canvas source(1, 1);
    SetPixel(source.dc(), 0, 0, RGB(0xF0, 0x0F, 0x33));
    Canvas dest(1, 1);
    HBRUSH brush = CreateSolidBrush(RGB(0x55, 0xAA, 0xFF));
    // The pattern operations take their pattern from the brush selected into the destination
    // context; the source context's brush plays no part.
    SelectObject(dest.dc(), brush);
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;  // with destination RGB(0xCC, 0xCC, 0x00)
    };
    // The results follow bit by bit for each channel. MERGECOPY is source AND pattern: F0 & 55 =
    // 50, 0F & AA = 0A, 33 & FF = 33. PATINVERT is pattern XOR destination: 55 ^ CC = 99, AA ^ CC
    // = 66, FF ^ 00 = FF.
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, RGB(0xF0, 0x0F, 0x33)},
        {"SRCAND", SRCAND, RGB(0xC0, 0x0C, 0x00)},
        {"SRCPAINT", SRCPAINT, RGB(0xFC, 0xCF, 0x33)},
        {"SRCINVERT", SRCINVERT, RGB(0x3C, 0xC3, 0x33)},
        {"NOTSRCCOPY", NOTSRCCOPY, RGB(0x0F, 0xF0, 0xCC)},
        {"DSTINVERT", DSTINVERT, RGB(0x33, 0x33, 0xFF)},
        {"PATCOPY", PATCOPY, RGB(0x55, 0xAA, 0xFF)},
        {"PATINVERT", PATINVERT, RGB(0x99, 0x66, 0xFF)},
        {"MERGECOPY", MERGECOPY, RGB(0x50, 0x0A, 0x33)},
        {"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
        {"WHITENESS", WHITENESS, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the previous operation left its own result in the pixel.
        SetPixel(dest.dc(), 0, 0, RGB(0xCC, 0xCC, 0x00));
        ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, c.rop)) << c.name;
        EXPECT_EQ(dest.At(0, 0), c.expected) << c.name;
    }
    // The brush has to leave the context before it can be deleted; the canvas's destructor puts
    // back only the bitmap.
    SelectObject(dest.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

// The same picture stored in each format the resources use.
Picture FourColourPicture()
{
    Picture p;
    p.width = 13;
    // The odd width makes rows end inside a byte or need padding: 13 pixels take 7 bytes at 4 bits
    // and 13 bytes at 8 bits, both padded to a multiple of four.
    p.height = 7;
    p.palette = {0x000000, 0xFFFFFF, 0x10E080, 0x8040C0, 0xFF0000, 0x0000FF, 0x123456, 0xFEDCBA,
                 0x00FF00, 0x808080, 0x404040, 0xC0C0C0, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x800000};
    // A row starts with four pixels of index 2 and goes on with changing ones: at y 0, x 4 gives
    // 12 and x 5 gives 15. A run-length encoder thus meets both a run and a stretch without one.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.indexes.push_back((x < 4 ? 2 : (x * 3 + y * 5)) % 16);
    return p;
}

TEST_F(Gdi, EveryStoredFormatConvertsToTheSameBgrBytes)
{
    const Picture indexed = FourColourPicture();
    Picture twoColour = indexed;
    twoColour.palette = {0x000000, 0xFFFFFF};
    // Keeps the indexes inside the two-entry palette: 2 becomes 0, 15 becomes 1.
    for (int& i : twoColour.indexes) i &= 1;
    Picture trueColour;
    trueColour.width = indexed.width;
    trueColour.height = indexed.height;
    // Takes the colours of the indexed picture pixel by pixel, so the true-colour files are
    // expected to load as the same picture as the indexed ones.
    for (int y = 0; y < indexed.height; ++y)
        for (int x = 0; x < indexed.width; ++x) trueColour.rgb.push_back(indexed.At(x, y));

    struct Case {
        const char* name;
        const Picture* picture;
        int bpp;
        DWORD compression;
        bool topDown;
    };
    // The top-down order appears only with an uncompressed format, since run-length data in a
    // bitmap file is bottom-up by definition.
    const Case cases[] = {
        {"1 bit", &twoColour, 1, BI_RGB, false},
        {"4 bits", &indexed, 4, BI_RGB, false},
        {"4 bits RLE", &indexed, 4, BI_RLE4, false},
        {"8 bits", &indexed, 8, BI_RGB, false},
        {"8 bits RLE", &indexed, 8, BI_RLE8, false},
        {"24 bits", &trueColour, 24, BI_RGB, false},
        {"24 bits top-down", &trueColour, 24, BI_RGB, true},
        {"32 bits", &trueColour, 32, BI_RGB, false},
    };
    // The eight cases use the numbers 9500 to 9507, clear of those the other tests register from
    // 9600 on.
    int id = 9500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static std::vector<Bytes> files;  // registered data must stay
        files.push_back(testfiles::BmpFile(*c.picture, c.bpp, c.compression, c.topDown));
        platform::RegisterResource(RT_BITMAP, id, files.back().data(), files.back().size());
        HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(id));
        ++id;
        ASSERT_NE(bitmap, nullptr);
        BITMAP bm{};
        GetObjectA(bitmap, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmBitsPixel, c.bpp) << "the stored depth";
        EXPECT_EQ(bm.bmBits, nullptr) << "a device-dependent bitmap";
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = testfiles::ReadPixels(bitmap, &w, &h);
        ASSERT_EQ(w, c.picture->width);
        ASSERT_EQ(h, c.picture->height);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(pixels[static_cast<size_t>(y * w + x)], c.picture->At(x, y)) << x << "," << y;
        DeleteObject(bitmap);
    }
}

TEST_F(Gdi, RunLengthEscapesDecode)
{
    // 5 x 3, 8 bits RLE, bottom row first: a run of two, an absolute run of
    // three (padded to 16 bits), end of line, a delta to x 2 of the top row,
    // one pixel, end of bitmap. Skipped pixels keep colour 0.
    const unsigned char bits[] = {2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 1, 1, 3, 0, 1};
    Bytes file = {'B', 'M'};
    // The pixel data starts after the 14-byte file header, the 40-byte info header and four
    // colours of 4 bytes, at byte 70. With 18 bytes of data the file is 88 bytes long.
    const uint32_t offBits = 14 + 40 + 4 * 4;
    testfiles::Put32(file, offBits + sizeof(bits));
    testfiles::Put32(file, 0);
    testfiles::Put32(file, offBits);
    for (uint32_t v : {40u, 5u, 3u}) testfiles::Put32(file, v);
    testfiles::Put16(file, 1);
    testfiles::Put16(file, 8);
    // The rest of the info header: compression, size of the data, two resolutions left at 0, four
    // colours in the table and no count of important ones.
    for (uint32_t v : {static_cast<uint32_t>(BI_RLE8), static_cast<uint32_t>(sizeof(bits)), 0u, 0u, 4u, 0u})
        testfiles::Put32(file, v);
    for (uint32_t c : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) testfiles::Put32(file, c);
    file.insert(file.end(), bits, bits + sizeof(bits));
    // Static because the registered bytes must outlive the registration, as in the tests around
    // it.
    static const Bytes kept = file;
    platform::RegisterResource(RT_BITMAP, 9600, kept.data(), kept.size());

    HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(9600));
    ASSERT_NE(bitmap, nullptr);
    const std::vector<uint32_t> p = testfiles::ReadPixels(bitmap);
    // Traced through the bytes: 2 1 gives two pixels of colour 1; 0 3 2 3 1 gives colours 2, 3, 1,
    // followed by a padding 0; 0 0 ends the line. 0 2 2 1 then moves two right and one up, from
    // the middle row to the top one, where 1 3 sets a single pixel.
    const std::vector<uint32_t> expected = {
        0x000000, 0x000000, 0x0000FF, 0x000000, 0x000000,  // top row: x 2 after the delta
        0x000000, 0x000000, 0x000000, 0x000000, 0x000000,  // skipped
        0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000,  // bottom row
    };
    EXPECT_EQ(p, expected);
    DeleteObject(bitmap);

    // Truncated data does not load.
    static const Bytes cut(kept.begin(), kept.begin() + 40);
    // Its 40 bytes end inside the info header, which begins at byte 14 and would need to reach
    // byte 54.
    platform::RegisterResource(RT_BITMAP, 9601, cut.data(), cut.size());
    EXPECT_EQ(LoadBitmapA(m_module, MAKEINTRESOURCEA(9601)), nullptr);
}

TEST_F(Gdi, MonochromeBitmapsUseTheTextAndBackgroundColours)
{
    Picture p;
    p.width = 2;
    p.height = 1;
    p.palette = {0x000000, 0xFFFFFF};
    p.indexes = {0, 1};
    static const Bytes file = testfiles::BmpFile(p, 1);
    platform::RegisterResource(RT_BITMAP, 9700, file.data(), file.size());
    HBITMAP mono = LoadBitmapA(m_module, MAKEINTRESOURCEA(9700));
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, mono);
    Canvas dest(2, 1);
    // The two colours are set on the destination and not on the monochrome source; the copy looks
    // them up there. Neither is black or white, so unconverted pixels would be noticed.
    SetTextColor(dest.dc(), RGB(1, 2, 3));
    SetBkColor(dest.dc(), RGB(4, 5, 6));
    BitBlt(dest.dc(), 0, 0, 2, 1, src, 0, 0, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), RGB(1, 2, 3)) << "black bits: the text colour";
    EXPECT_EQ(dest.At(1, 0), RGB(4, 5, 6)) << "white bits: the background colour";
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(mono);
}

TEST_F(Gdi, StretchBltAndCopyImageScale)
{
    Canvas source(32, 33);
    source.Fill(kRed);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Rows 0 to 16 stay red and rows 17 to 32 become blue. The colour changes near the middle, so
    // whichever rows scaling drops or blends, the first and last rows keep their own colour.
    const RECT bottom{0, 17, 32, 33};
    FillRect(source.dc(), &bottom, blue);
    DeleteObject(blue);

    // CopyImage makes a scaled copy and deletes the original.
    HDC holder = CreateCompatibleDC(nullptr);
    HBITMAP original = CreateCompatibleBitmap(source.dc(), 32, 33);
    HGDIOBJ old = SelectObject(holder, original);
    BitBlt(holder, 0, 0, 32, 33, source.dc(), 0, 0, SRCCOPY);
    // The bitmap must be out of the context before CopyImage is asked to delete it, because a
    // selected bitmap refuses deletion.
    SelectObject(holder, old);
    DeleteDC(holder);
    auto* copy = static_cast<HBITMAP>(CopyImage(original, IMAGE_BITMAP, 32, 32, LR_COPYDELETEORG));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetObjectType(original), 0u) << "the original is gone";
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = testfiles::ReadPixels(copy, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    // ReadPixels gives red in the high byte, 0xRRGGBB, unlike a COLORREF, which keeps red in the
    // low byte. The constants kRed and kWhite are therefore not used with it.
    EXPECT_EQ(pixels.front(), 0xFF0000u);
    EXPECT_EQ(pixels.back(), 0x0000FFu);
    DeleteObject(copy);
    EXPECT_EQ(CopyImage(copy, IMAGE_BITMAP, 4, 4, 0), nullptr) << "a deleted handle";

    Canvas dest(8, 8);
    // Eight rows stand for 33, a little over four source rows each. Rows 0 and 7 fall well inside
    // the red and the blue part.
    ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 8, 8, source.dc(), 0, 0, 32, 33, SRCCOPY));
    EXPECT_EQ(dest.At(3, 0), kRed);
    EXPECT_EQ(dest.At(3, 7), RGB(0, 0, 255));
}

TEST_F(Gdi, MappedBitmapReplacesExactColourTableEntries)
{
    Picture p;
    p.width = 3;
    p.height = 1;
    // The third entry is one step of red away from black, to show that close colours are not
    // mapped.
    p.palette = {0x000000, 0xFF0000, 0x010000};
    p.indexes = {0, 1, 2};
    static const Bytes file8 = testfiles::BmpFile(p, 8);
    platform::RegisterResource(RT_BITMAP, 9800, file8.data(), file8.size());
    COLORMAP map{kBlack, GetSysColor(COLOR_BTNFACE)};
    HBITMAP mapped = CreateMappedBitmap(m_module, 9800, 0, &map, 1);
    ASSERT_NE(mapped, nullptr);
    const std::vector<uint32_t> pixels = testfiles::ReadPixels(mapped);
    ASSERT_EQ(pixels.size(), 3u);
    // The button face RGB(212, 208, 200) written as 0xRRGGBB.
    EXPECT_EQ(pixels[0], 0xD4D0C8u) << "the key became the button face";
    EXPECT_EQ(pixels[1], 0xFF0000u);
    EXPECT_EQ(pixels[2], 0x010000u) << "only the exact colour";
    DeleteObject(mapped);

    Picture rgb;
    rgb.width = 1;
    rgb.height = 1;
    rgb.rgb = {0x000000};
    static const Bytes file24 = testfiles::BmpFile(rgb, 24);
    platform::RegisterResource(RT_BITMAP, 9801, file24.data(), file24.size());
    HBITMAP unchanged = CreateMappedBitmap(m_module, 9801, 0, &map, 1);
    ASSERT_NE(unchanged, nullptr);
    EXPECT_EQ(testfiles::ReadPixels(unchanged)[0], 0u) << "no colour table, nothing mapped";
    DeleteObject(unchanged);
    EXPECT_EQ(CreateMappedBitmap(m_module, 9802, 0, &map, 1), nullptr);
}

TEST_F(Gdi, PatternBrushKeepsItsOwnPictureAndTiles)
{
    Canvas tile(2, 1);
    SetPixel(tile.dc(), 0, 0, kRed);
    SetPixel(tile.dc(), 1, 0, RGB(0, 0, 255));
    // The brush is made from a compatible bitmap, which the blit fills from the tile. It is taken
    // out of its context again before the brush is made, so that deleting it afterwards can
    // succeed.
    HBITMAP picture = CreateCompatibleBitmap(tile.dc(), 2, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    BitBlt(dc, 0, 0, 2, 1, tile.dc(), 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    HBRUSH brush = CreatePatternBrush(picture);
    ASSERT_TRUE(DeleteObject(picture)) << "the bitmap may go once the brush exists";

    Canvas dest(5, 2);
    const RECT r{0, 0, 5, 2};
    FillRect(dest.dc(), &r, brush);
    // Even columns are red and odd ones blue; the fifth column starts a third, cut-off tile.
    // Reading row 1 also shows that the one-row picture repeats downwards.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dest.At(x, 1), x % 2 ? RGB(0, 0, 255) : kRed) << x;
    DeleteObject(brush);
}

// ---------------------------------------------------------------- regions

RGNDATA* RegionData(std::vector<unsigned char>& storage, const std::vector<RECT>& rects, RECT bound)
{
    // The returned pointer points into storage and is good only until the vector is resized or
    // destroyed. The header takes 32 bytes and each rectangle 16; fields not set below stay 0.
    storage.assign(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT), 0);
    auto* data = reinterpret_cast<RGNDATA*>(storage.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.rcBound = bound;
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return data;
}

TEST_F(Gdi, ExtCreateRegionValidatesItsHeader)
{
    std::vector<unsigned char> storage;
    // The bound of nothing: the left and top start at the largest value and the right and bottom
    // at 0, so it is inside out. The call has to accept it, as no rectangle stands behind it.
    RGNDATA* none = RegionData(storage, {}, RECT{0x7FFFFFFF, 0x7FFFFFFF, 0, 0});
    HRGN empty = ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER), none);
    ASSERT_NE(empty, nullptr) << "no rectangles: an empty region, not null";
    // Starts with ones, so the 0 found in box.right shows that GetRgnBox wrote the empty box.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    EXPECT_EQ(box.right, 0);
    DeleteObject(empty);

    // The byte count may cover more than nCount rectangles; the bound is not trusted.
    std::vector<unsigned char> more;
    RGNDATA* data = RegionData(more, {RECT{0, 0, 2, 1}, RECT{5, 0, 6, 1}, RECT{0, 1, 2, 2}}, RECT{0, 0, 0, 0});
    // Room for 97 more rectangles, while nCount stays 3: 32 + 3 * 16 + 97 * 16 = 1632 bytes in
    // all. Those extra rectangles are zeros and must not be counted.
    more.resize(more.size() + 16 * 97);
    // Resizing may have moved the storage, so the pointer from RegionData is no longer good and is
    // taken again.
    data = reinterpret_cast<RGNDATA*>(more.data());
    HRGN rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(more.size()), data);
    ASSERT_NE(rgn, nullptr);
    EXPECT_TRUE(PtInRegion(rgn, 5, 0));
    EXPECT_TRUE(PtInRegion(rgn, 1, 1));
    EXPECT_FALSE(PtInRegion(rgn, 5, 1));
    EXPECT_EQ(GetRgnBox(rgn, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 2);
    DeleteObject(rgn);

    struct Case {
        const char* what;
        DWORD size, type, count, bytes;
    };
    // The header and three rectangles: 32 + 48 = 80 bytes.
    const DWORD full = static_cast<DWORD>(sizeof(RGNDATAHEADER) + 3 * sizeof(RECT));
    // Each case spoils one thing. Four rectangles would need 96 bytes where 80 are given. The last
    // case asks for no rectangles, so the single byte missing from the header is its only reason
    // to fail.
    const Case bad[] = {
        {"dwSize 0", 0, RDH_RECTANGLES, 3, full},
        {"dwSize 40", 40, RDH_RECTANGLES, 3, full},
        {"iType 2", 32, 2, 3, full},
        {"more rectangles than bytes", 32, RDH_RECTANGLES, 4, full},
        {"bytes short of the header", 32, RDH_RECTANGLES, 0, 31},
    };
    for (const Case& c : bad) {
        std::vector<unsigned char> s;
        RGNDATA* d = RegionData(s, {RECT{0, 0, 1, 1}, RECT{0, 1, 1, 2}, RECT{0, 2, 1, 3}}, RECT{0, 0, 1, 3});
        // Overwrites the sound values RegionData has set, after the rectangles are in place.
        d->rdh.dwSize = c.size;
        d->rdh.iType = c.type;
        d->rdh.nCount = c.count;
        EXPECT_EQ(ExtCreateRegion(nullptr, c.bytes, d), nullptr) << c.what;
    }
    EXPECT_EQ(ExtCreateRegion(nullptr, 100, nullptr), nullptr);
}

TEST_F(Gdi, ManyRowRectanglesMakeTheirUnion)
{
    // 2000 one-pixel rows of a diagonal band, as the region builder hands them over.
    std::vector<RECT> rects;
    // The band shifts by one column per row and jumps back after 50: row 49 covers columns 49 to
    // 58, row 50 columns 0 to 9. No two neighbouring rows are equal, so none can merge, and the
    // count of 2000 rectangles checked below rests on that.
    for (int y = 0; y < 2000; ++y) rects.push_back(RECT{y % 50, y, y % 50 + 10, y + 1});
    std::vector<unsigned char> storage;
    HRGN rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(32 + 16 * rects.size()), RegionData(storage, rects, RECT{}));
    ASSERT_NE(rgn, nullptr);
    // The same region built one rectangle at a time serves as the yardstick for the one built in a
    // single call.
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
        HRGN one = CreateRectRgnIndirect(&r);
        CombineRgn(expected, expected, one, RGN_OR);
        DeleteObject(one);
    }
    EXPECT_TRUE(EqualRgn(rgn, expected));
    // Without a buffer the call returns the size it needs; with one byte less than that it returns
    // 0.
    DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<unsigned char> out(size);
    ASSERT_EQ(GetRegionData(rgn, size, reinterpret_cast<RGNDATA*>(out.data())), size);
    EXPECT_EQ(reinterpret_cast<RGNDATA*>(out.data())->rdh.nCount, 2000u);
    EXPECT_EQ(GetRegionData(rgn, size - 1, reinterpret_cast<RGNDATA*>(out.data())), 0u);
    DeleteObject(expected);
    DeleteObject(rgn);
}

// Rectangles in bands, as the region builder hands them over, and
// rectangles in any other order make the region of all their points; a
// stack of equal rows is one rectangle.
TEST_F(Gdi, ExtCreateRegionHoldsEveryPointOfItsRectangles)
{
    struct Case {
        const char* name;
        std::vector<RECT> rects;
        int kind;
    };
    // The kinds follow from the points covered. The touching runs 0 to 3, 3 to 5 and 4 to 8 make
    // one rectangle 8 wide. The flipped corners, put right, are the rows 0 and 1 of columns 0 to
    // 3, again one rectangle. Equal rows with a gap between them stay two.
    const Case cases[] = {
        {"rows of runs", {{0, 0, 3, 1}, {5, 0, 9, 1}, {1, 1, 8, 2}, {0, 3, 2, 4}, {4, 3, 6, 4}}, COMPLEXREGION},
        {"a stack of equal rows", {{2, 0, 7, 1}, {2, 1, 7, 2}, {2, 2, 7, 3}, {2, 3, 7, 4}}, SIMPLEREGION},
        {"equal rows of two runs", {{0, 0, 2, 1}, {4, 0, 6, 1}, {0, 1, 2, 2}, {4, 1, 6, 2}}, COMPLEXREGION},
        {"equal rows apart", {{2, 0, 7, 1}, {2, 2, 7, 3}}, COMPLEXREGION},
        {"touching runs of a row", {{0, 0, 3, 1}, {3, 0, 5, 1}, {4, 0, 8, 1}}, SIMPLEREGION},
        {"taller bands", {{0, 0, 4, 3}, {6, 0, 9, 3}, {1, 3, 5, 5}}, COMPLEXREGION},
        {"empty ones among them", {{0, 0, 4, 1}, {5, 0, 5, 1}, {0, 1, 4, 2}, {3, 2, 3, 9}}, SIMPLEREGION},
        {"rows bottom to top", {{0, 2, 3, 3}, {1, 1, 4, 2}, {2, 0, 5, 1}}, COMPLEXREGION},
        {"runs of a row right to left", {{5, 0, 9, 1}, {0, 0, 3, 1}}, COMPLEXREGION},
        {"overlapping", {{0, 0, 5, 5}, {3, 3, 8, 8}, {1, 1, 2, 9}}, COMPLEXREGION},
        {"one band, two heights", {{0, 0, 2, 1}, {4, 0, 6, 3}}, COMPLEXREGION},
        {"flipped corners", {{4, 1, 0, 0}, {0, 2, 4, 1}}, SIMPLEREGION},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> storage;
        HRGN rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(32 + 16 * c.rects.size()), RegionData(storage, c.rects, RECT{}));
        ASSERT_NE(rgn, nullptr) << c.name;
        RECT box{};
        EXPECT_EQ(GetRgnBox(rgn, &box), c.kind) << c.name;
        // The grid reaches one pixel past the largest coordinate used on every side, so points
        // wrongly added at the edges are caught too.
        for (int y = -1; y < 11; ++y) {
            for (int x = -1; x < 11; ++x) {
                bool inside = false;
                // The expected answer needs no region code: a point is inside if one rectangle
                // holds it, with swapped corners put in order and the right and bottom edges left
                // out. Rectangles without width or height hold no point.
                for (const RECT& r : c.rects)
                    inside = inside || (x >= std::min(r.left, r.right) && x < std::max(r.left, r.right) &&
                                        y >= std::min(r.top, r.bottom) && y < std::max(r.top, r.bottom));
                EXPECT_EQ(PtInRegion(rgn, x, y) != FALSE, inside) << c.name << " at " << x << "," << y;
            }
        }
        DeleteObject(rgn);
    }
}

TEST_F(Gdi, CombineAndOffsetReportTheKindOfTheResult)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 0, 15, 10);
    HRGN far = CreateRectRgn(100, 100, 110, 110);
    HRGN dest = CreateRectRgn(0, 0, 1, 1);
    struct Case {
        const char* name;
        HRGN second;
        int mode;
        int kind;
        int area;  // pixels in the result
    };
    // Both a and b hold 100 pixels and share the columns 5 to 9, which are 50. Hence 50 for the
    // intersection, 150 for the union, 100 for the exclusive or and 50 for the difference; the
    // distant square adds its full 100.
    const Case cases[] = {
        {"and", b, RGN_AND, SIMPLEREGION, 50},   {"and apart", far, RGN_AND, NULLREGION, 0},
        {"or", b, RGN_OR, SIMPLEREGION, 150},    {"or apart", far, RGN_OR, COMPLEXREGION, 200},
        {"xor", b, RGN_XOR, COMPLEXREGION, 100}, {"diff", b, RGN_DIFF, SIMPLEREGION, 50},
        {"diff all", a, RGN_DIFF, NULLREGION, 0}, {"copy", nullptr, RGN_COPY, SIMPLEREGION, 100},
    };
    for (const Case& c : cases) {
        // dest has to exist before the call, which replaces its contents; what the previous case
        // left there does not matter.
        EXPECT_EQ(CombineRgn(dest, a, c.second, c.mode), c.kind) << c.name;
        int area = 0;
        for (int y = -1; y < 120; ++y)
            for (int x = -1; x < 120; ++x) area += PtInRegion(dest, x, y) ? 1 : 0;
        EXPECT_EQ(area, c.area) << c.name;
    }
    EXPECT_EQ(CombineRgn(dest, a, b, 0), ERROR) << "unknown mode";
    // The second region may be null only when copying; here the union needs it.
    EXPECT_EQ(CombineRgn(dest, a, nullptr, RGN_OR), ERROR);

    EXPECT_EQ(OffsetRgn(a, 250, 250), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(a, 250, 250));
    EXPECT_TRUE(PtInRegion(a, 259, 259));
    EXPECT_FALSE(PtInRegion(a, 260, 259)) << "right and bottom are outside";
    EXPECT_FALSE(PtInRegion(a, 249, 250));
    // By now a has moved to 250, so it shares nothing with the square at 100: the union has two
    // parts and the intersection is empty. Moving them keeps the kind in both cases.
    CombineRgn(dest, a, far, RGN_OR);
    EXPECT_EQ(OffsetRgn(dest, -5, -5), COMPLEXREGION);
    CombineRgn(dest, a, far, RGN_AND);
    EXPECT_EQ(OffsetRgn(dest, 1, 1), NULLREGION);

    for (HRGN r : {a, b, far, dest}) DeleteObject(r);
}

// ---------------------------------------------------------------- drawing

TEST_F(Gdi, FocusRectangleDrawnTwiceRestoresThePixels)
{
    Canvas c(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) SetPixel(c.dc(), x, y, RGB(x * 20, y * 25, 77));
    const std::vector<COLORREF> before = c.All();
    const RECT r{1, 1, 11, 8};
    // The dotted frame is drawn by inverting pixels with XOR, so a second identical call undoes
    // the first. Callers can take the frame away without repainting what lies under it.
    ASSERT_TRUE(DrawFocusRect(c.dc(), &r));
    const std::vector<COLORREF> once = c.All();
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != once[i];
    EXPECT_GT(changed, 10);
    // The rectangle spans 10 x 7 pixels, so its border has 2 * 10 + 2 * 5 = 30; about 15 should
    // change.
    EXPECT_LT(changed, 30) << "dotted: about every other border pixel";
    EXPECT_EQ(c.At(5, 4), before[4 * 12 + 5]) << "the inside stays";
    ASSERT_TRUE(DrawFocusRect(c.dc(), &r));
    EXPECT_EQ(c.All(), before);
}

TEST_F(Gdi, RectangleWithTheBlackPenOutlinesOnePixel)
{
    Canvas c(10, 8);
    c.Fill(RGB(0, 128, 0));
    HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    ASSERT_TRUE(Rectangle(c.dc(), 1, 1, 9, 7));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Right and bottom are left out, so the figure covers columns 1 to 8 and rows 1 to 6.
            // Its inside turns white from the white brush the context started with.
            const bool outside = x == 0 || x == 9 || y == 0 || y == 7;
            const bool edge = !outside && (x == 1 || x == 8 || y == 1 || y == 6);
            const COLORREF expected = outside ? RGB(0, 128, 0) : (edge ? kBlack : kWhite);
            EXPECT_EQ(c.At(x, y), expected) << x << "," << y;
        }
    }
    // The null brush leaves the inside alone.
    c.Fill(RGB(0, 128, 0));
    // The canvas was filled green again just before, because the first rectangle had painted its
    // inside; the point (4, 4) now tells whether the null brush leaves it alone.
    HGDIOBJ oldBrush = SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
    Rectangle(c.dc(), 1, 1, 9, 7);
    EXPECT_EQ(c.At(4, 4), RGB(0, 128, 0));
    EXPECT_EQ(c.At(1, 4), kBlack);
    SelectObject(c.dc(), oldBrush);
    SelectObject(c.dc(), oldPen);
}

TEST_F(Gdi, FrameControlPushedDiffersFromRaised)
{
    Canvas raised(20, 12), pushed(20, 12);
    RECT r{0, 0, 20, 12};
    ASSERT_TRUE(DrawFrameControl(raised.dc(), &r, DFC_BUTTON, DFCS_BUTTONPUSH));
    ASSERT_TRUE(DrawFrameControl(pushed.dc(), &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(face, RGB(212, 208, 200));
    EXPECT_EQ(raised.At(10, 6), face);
    EXPECT_EQ(pushed.At(10, 6), face);
    EXPECT_EQ(raised.At(0, 0), GetSysColor(COLOR_3DHILIGHT)) << "lit from the top left";
    // The edge is two pixels wide. The dark shadow lies on the outermost column and row, 19 and
    // 11, and the lighter shadow one pixel further in. Pushed, the same colours appear at the top
    // left instead.
    EXPECT_EQ(raised.At(19, 11), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(raised.At(18, 10), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(pushed.At(0, 0), GetSysColor(COLOR_3DDKSHADOW)) << "sunk";
    EXPECT_EQ(pushed.At(1, 1), GetSysColor(COLOR_3DSHADOW));
    EXPECT_NE(raised.All(), pushed.All());
    EXPECT_FALSE(DrawFrameControl(raised.dc(), &r, DFC_CAPTION, 0));

    // Works on a copy, since DFCS_ADJUSTRECT writes the inner area back into the rectangle: two
    // pixels off each side, so left goes from 0 to 2 and bottom from 12 to 10.
    RECT adjusted = r;
    DrawFrameControl(raised.dc(), &adjusted, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(adjusted.left, 2);
    EXPECT_EQ(adjusted.bottom, 10);
}

TEST_F(Gdi, DrawStateDisabledIsEmbossedGrey)
{
    // A black square on white.
    Canvas picture(8, 8);
    picture.Fill(kWhite);
    HBRUSH black = CreateSolidBrush(kBlack);
    // Drawn at (2, 2) later on, this square lands on canvas pixels 4 to 7. Its highlight, one
    // pixel down and right, covers 5 to 8. So (5, 5) shows the shadow colour lying over the
    // highlight, and (8, 8) shows the highlight alone.
    const RECT square{2, 2, 6, 6};
    FillRect(picture.dc(), &square, black);
    DeleteObject(black);
    HBITMAP bitmap = CreateCompatibleBitmap(picture.dc(), 8, 8);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, 8, 8, picture.dc(), 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);

    Canvas normal(12, 12), disabled(12, 12);
    normal.Fill(RGB(0, 0, 200));
    disabled.Fill(RGB(0, 0, 200));
    // The picture travels as an LPARAM, and the zero width and height mean its own size. The text
    // calls below pass their string the same way, with a length of 0 meaning that it ends at its
    // null.
    ASSERT_TRUE(DrawState(normal.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 2, 2, 0, 0,
                          DST_BITMAP | DSS_NORMAL));
    ASSERT_TRUE(DrawState(disabled.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 2, 2, 0, 0,
                          DST_BITMAP | DSS_DISABLED));
    EXPECT_EQ(normal.At(2, 2), kWhite) << "the picture as it is";
    EXPECT_EQ(normal.At(5, 5), kBlack);
    EXPECT_EQ(disabled.At(2, 2), RGB(0, 0, 200)) << "white is the background of a disabled picture";
    EXPECT_EQ(disabled.At(5, 5), GetSysColor(COLOR_3DSHADOW)) << "the shape in the shadow colour";
    EXPECT_EQ(disabled.At(8, 8), GetSysColor(COLOR_3DHILIGHT)) << "over its highlight, one pixel down and right";
    EXPECT_EQ(normal.At(11, 11), RGB(0, 0, 200));
    DeleteObject(bitmap);

    // Text: the disabled look differs and stays grey and white.
    Canvas textNormal(60, 20), textDisabled(60, 20);
    textNormal.Fill(RGB(0, 0, 200));
    textDisabled.Fill(RGB(0, 0, 200));
    // Stock fonts need not be selected back before the canvas goes, as they are not the test's to
    // delete.
    SelectObject(textNormal.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SelectObject(textDisabled.dc(), GetStockObject(DEFAULT_GUI_FONT));
    const char* caption = "O&K";
    ASSERT_TRUE(DrawState(textNormal.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(caption), 0, 2, 2, 0, 0,
                          DST_PREFIXTEXT));
    ASSERT_TRUE(DrawState(textDisabled.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(caption), 0, 2, 2, 0, 0,
                          DST_PREFIXTEXT | DSS_DISABLED));
    EXPECT_NE(textNormal.All(), textDisabled.All());
    EXPECT_GT(textNormal.Count(kBlack), 0) << "normal text in the text colour";
    EXPECT_EQ(textDisabled.Count(kBlack), 0);
    EXPECT_GT(textDisabled.Count(GetSysColor(COLOR_3DHILIGHT)), 0);
}

TEST_F(Gdi, PrefixTextUnderlinesTheNextCharacter)
{
    Canvas plain(60, 24), prefixed(60, 24);
    for (Canvas* c : {&plain, &prefixed}) {
        c->Fill(kWhite);
        SelectObject(c->dc(), GetStockObject(DEFAULT_GUI_FONT));
    }
    RECT r{0, 0, 60, 24};
    EXPECT_GT(DrawTextA(plain.dc(), "Ok", -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE), 0);
    EXPECT_GT(DrawTextA(prefixed.dc(), "&Ok", -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE), 0);
    // The same glyphs; the prefixed one has more dark pixels: its underline.
    EXPECT_LT(prefixed.Count(kWhite), plain.Count(kWhite));

    // With DT_NOPREFIX the ampersand is drawn and measured.
    RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
    // DT_CALCRECT only measures: it writes the size of the text into the rectangle and draws
    // nothing, so the two rectangles can start out empty.
    DrawTextA(plain.dc(), "&Ok", -1, &a, DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(plain.dc(), "&Ok", -1, &b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(b.right, a.right);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(plain.dc(), "Ok", 2, &size));
    EXPECT_EQ(a.right, size.cx) << "the prefix takes no room";
    EXPECT_EQ(a.bottom, size.cy);
}

TEST_F(Gdi, TextIsMeasuredInTheSelectedFont)
{
    Canvas c(10, 10);
    SIZE small{}, large{}, longer{};
    // A negative height asks for the height of the characters themselves, 30 pixels here, without
    // the leading above them.
    HFONT big = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc(), "Quorvel", -1, &small));
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc(), "Quorvel Quorvel", -1, &longer));
    HGDIOBJ old = SelectObject(c.dc(), big);
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc(), "Quorvel", -1, &large));
    EXPECT_GT(small.cx, 10);
    EXPECT_GE(small.cy, 11);
    EXPECT_LE(small.cy, 16) << "8 pt at 96 dpi";
    EXPECT_GT(longer.cx, small.cx);
    EXPECT_GT(large.cy, 2 * small.cy);
    SelectObject(c.dc(), old);
    DeleteObject(big);
}

TEST_F(Gdi, TheDialogFontStandInKeepsTheWidthOfTheDialogBaseUnits)
{
    // Layouts give each label the room the Windows dialog font needs: the
    // name label of the name dialog is 37 units (56 pixels) wide and one line
    // high, and its text must not wrap there.
    // Narrowed in one step (the stand-in's face may change on the way): to
    // the width, and not more than a few percent below it. Bold texts and a
    // screen at twice the scale included.
    Canvas c(10, 10);
    for (const int weight : {FW_NORMAL, FW_BOLD})
    for (const int pixels : {11, 13, 16, 22}) {
        SCOPED_TRACE(testing::Message() << pixels << " px, weight " << weight);
        HFONT font = CreateFontA(-pixels, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        HGDIOBJ old = SelectObject(c.dc(), font);
        SIZE letters{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1, &letters));
        // The widest allowed is half the font height for each of the 52 letters, plus one pixel.
        // At 11 pixels that is 286, so up to 287 passes; at 22 pixels it is 572, so up to 573.
        EXPECT_LE(letters.cx, 52 * pixels / 2 + 1);
        // The lower bound is 95 percent in whole numbers: 286 * 95 / 100 gives 271.
        EXPECT_GE(letters.cx, 52 * pixels / 2 * 95 / 100) << "narrowed more than needed";
        // The label's room belongs to the regular font at 11 pixels; the larger and bolder ones
        // are not meant to fit it.
        if (pixels == 11 && weight == FW_NORMAL) {
            SIZE label{};
            ASSERT_TRUE(GetTextExtentPoint32A(c.dc(), "Your name:", -1, &label));
            EXPECT_LE(label.cx, 56);
            RECT room{0, 0, 56, 13};
            // When breaking words, measuring keeps the given width and sets the bottom to fit the
            // lines. A wrap would therefore push the bottom past 13, the height of a single line.
            DrawTextA(c.dc(), "Your name:", -1, &room, DT_WORDBREAK | DT_CALCRECT);
            EXPECT_LE(room.bottom, 13) << "the label wraps to a second line";
        }
        SelectObject(c.dc(), old);
        DeleteObject(font);
    }
}

TEST_F(Gdi, DrawTextPlacesASingleLineByItsFlags)
{
    struct Case {
        const char* name;
        UINT format;
        int column;  // expected centre of the ink: 0 left, 1 centre, 2 right
        int row;     // 0 top, 1 centre, 2 bottom
    };
    const Case cases[] = {
        {"left top", DT_LEFT | DT_TOP | DT_SINGLELINE, 0, 0},
        {"centred", DT_CENTER | DT_VCENTER | DT_SINGLELINE, 1, 1},
        {"right bottom", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 2, 2},
    };
    for (const Case& c : cases) {
        Canvas canvas(120, 60);
        canvas.Fill(kWhite);
        SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
        RECT r{0, 0, 120, 60};
        ASSERT_GT(DrawTextA(canvas.dc(), "MM", -1, &r, c.format), 0) << c.name;
        // The box around the ink starts inside out, so that the first dark pixel sets all four
        // sides. A right edge still at -1 means that nothing was drawn, which the check after the
        // loops catches before the centre is worked out.
        int left = 120, right = -1, top = 60, bottom = -1;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 120; ++x) {
                if (canvas.At(x, y) == kWhite) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_GE(right, 0) << c.name;
        const int cx = (left + right) / 2;
        const int cy = (top + bottom) / 2;
        // The canvas is divided into thirds, 40 pixels wide and 20 high, and the centre of the ink
        // must fall into the expected one. This leaves room for differences in glyph shapes; only
        // the centred case is held to within two pixels of the middle, x 60.
        EXPECT_EQ(cx < 40 ? 0 : (cx < 80 ? 1 : 2), c.column) << c.name << " x " << cx;
        EXPECT_EQ(cy < 20 ? 0 : (cy < 40 ? 1 : 2), c.row) << c.name << " y " << cy;
        if (c.column == 1) {
            EXPECT_LE(std::abs(cx - 60), 2) << c.name;
        }
    }
}

TEST_F(Gdi, TextOutFillsTheBackgroundOnlyWhenOpaque)
{
    Canvas c(80, 20);
    c.Fill(RGB(0, 0, 200));
    SelectObject(c.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SetBkColor(c.dc(), RGB(0, 200, 0));
    SetBkMode(c.dc(), TRANSPARENT);
    ASSERT_TRUE(TextOutA(c.dc(), 2, 2, "Hi", 2));
    EXPECT_EQ(c.Count(RGB(0, 200, 0)), 0);
    SetBkMode(c.dc(), OPAQUE);
    // Drawn further right than the first text, with only the background mode changed in between,
    // so the green that appears can come only from this call.
    ASSERT_TRUE(TextOutA(c.dc(), 30, 2, "Hi", 2));
    EXPECT_GT(c.Count(RGB(0, 200, 0)), 20);
    EXPECT_EQ(c.At(79, 19), RGB(0, 0, 200));
}

TEST_F(Gdi, ViewportOriginMovesDrawingButNotTheClip)
{
    Canvas c(10, 10);
    c.Fill(kWhite);
    HRGN clip = CreateRectRgn(0, 0, 5, 10);
    SelectClipRgn(c.dc(), clip);
    SetViewportOrgEx(c.dc(), 3, 0, nullptr);
    HBRUSH red = CreateSolidBrush(kRed);
    // Shifted by the origin, columns 0 to 3 become 3 to 6. The clip ends before column 5 and does
    // not shift along, so only 3 and 4 turn red. At reads memory and not through the context, so
    // the moved origin does not affect the checks.
    const RECT r{0, 0, 4, 1};  // device x 3 to 6
    FillRect(c.dc(), &r, red);
    EXPECT_EQ(c.At(2, 0), kWhite);
    EXPECT_EQ(c.At(3, 0), kRed);
    EXPECT_EQ(c.At(4, 0), kRed);
    EXPECT_EQ(c.At(5, 0), kWhite) << "the clip is in device coordinates";
    SetViewportOrgEx(c.dc(), 0, 0, nullptr);
    SelectClipRgn(c.dc(), nullptr);
    DeleteObject(red);
    DeleteObject(clip);
}

// ---------------------------------------------------------------- framework wrappers

TEST_F(Gdi, WrappersOwnTheirHandlesAndAreFoundAgain)
{
    // The fixture counts too, but only once the whole test is over. This count shows that the
    // wrappers release their handles at the end of the inner scope.
    const size_t before = platform::testing::LiveGdiObjectCount();
    {
        // The bitmaps are declared before the context, so they are destroyed after it. The other
        // way round, a bitmap still selected could not be deleted.
        CBitmap first, second;
        Canvas screen(4, 4);
        ASSERT_TRUE(first.CreateCompatibleBitmap(CDC::FromHandle(screen.dc()), 4, 4));
        ASSERT_TRUE(second.CreateCompatibleBitmap(CDC::FromHandle(screen.dc()), 4, 4));
        EXPECT_FALSE(first.CreateCompatibleBitmap(CDC::FromHandle(screen.dc()), 4, 4)) << "already holds one";

        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap* stock = dc.SelectObject(&first);
        ASSERT_NE(stock, nullptr);
        EXPECT_NE(stock, &first) << "a temporary wrapper of the stock bitmap";
        EXPECT_EQ(dc.SelectObject(&second), &first) << "the wrapper that owns the replaced bitmap";
        EXPECT_EQ(CBitmap::FromHandle(second), &second);
        EXPECT_EQ(CDC::FromHandle(dc.GetSafeHdc()), &dc);
        // Must come before DeleteTempMap, which destroys the temporary wrappers, the one stock
        // points to among them. After that call the pointer must not be used again.
        dc.SelectObject(stock);
        CGdiObject::DeleteTempMap();
        BITMAP bm{};
        EXPECT_EQ(second.GetBitmap(&bm), static_cast<int>(sizeof(BITMAP)));
        EXPECT_EQ(bm.bmWidth, 4);
        // Leaving the scope deletes the context, then the bitmaps.
    }
    EXPECT_EQ(platform::testing::LiveGdiObjectCount(), before);
    // Clears the temporary wrappers that CDC::FromHandle made for the canvas's context, which is
    // gone by now.
    CDC::DeleteTempMap();
}

TEST_F(Gdi, RegionWrapperCombinesAndMoves)
{
    CRgn a, b, both;
    ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
    ASSERT_TRUE(b.CreateRectRgn(20, 0, 30, 10));
    // The target needs a region of its own before it can receive a combination; its first
    // rectangle is replaced.
    ASSERT_TRUE(both.CreateRectRgn(1, 1, 5, 5));
    EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    // The parts move to columns 5 to 14 and 25 to 34, rows 5 to 14. So (25, 5) is the first pixel
    // of the second part, (20, 5) lies in the gap, and the box around both is (5, 5, 35, 15).
    EXPECT_EQ(both.OffsetRgn(CPoint(5, 5)), COMPLEXREGION);
    EXPECT_TRUE(both.PtInRegion(CPoint(25, 5)));
    EXPECT_FALSE(both.PtInRegion(20, 5));
    CRect box;
    EXPECT_EQ(both.GetRgnBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, CRect(5, 5, 35, 15));
}

// Runs without the fixture, as rectangles are plain values and no GDI objects are made.
TEST(CRectTest, SetOperationsFollowWindows)
{
    struct Case {
        const char* name;
        CRect a, b;
        CRect intersection, unionRect;
    };
    // An intersection without area is expected as all zeros and not as a thin rectangle: the
    // touching pair shares the edge x = 5 but no pixel. In a union an empty rectangle is passed
    // over, so the last case gives back the other one unchanged.
    const Case cases[] = {
        {"overlap", CRect(0, 0, 10, 10), CRect(5, 5, 15, 15), CRect(5, 5, 10, 10), CRect(0, 0, 15, 15)},
        {"apart", CRect(0, 0, 2, 2), CRect(5, 5, 7, 7), CRect(0, 0, 0, 0), CRect(0, 0, 7, 7)},
        {"touching", CRect(0, 0, 5, 5), CRect(5, 0, 9, 5), CRect(0, 0, 0, 0), CRect(0, 0, 9, 5)},
        {"one empty", CRect(3, 3, 3, 8), CRect(1, 1, 4, 4), CRect(0, 0, 0, 0), CRect(1, 1, 4, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a & c.b, c.intersection) << c.name;
        EXPECT_EQ(c.a | c.b, c.unionRect) << c.name;
    }
    CRect r(10, 20, 110, 70);
    // Takes the amounts off both sides: 10 + 1 and 110 - 1 across, 20 + 2 and 70 - 2 down. The
    // width therefore shrinks by 2 to 98 and the height by 4 to 46.
    r.DeflateRect(1, 2);
    EXPECT_EQ(r, CRect(11, 22, 109, 68));
    EXPECT_EQ(r.Width(), 98);
    EXPECT_EQ(r.Height(), 46);
    EXPECT_TRUE(r.PtInRect(CPoint(11, 22)));
    EXPECT_FALSE(r.PtInRect(CPoint(109, 22))) << "right and bottom are outside";
    r += CPoint(1, 1);
    EXPECT_EQ(r.TopLeft(), CPoint(12, 23));
}

}  // namespace
