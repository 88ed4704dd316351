// Checks the committed pictures, sounds, cursor and icon of res/ against the formats
// and the board layout the game relies on. The files are decoded here by a reader of
// their own, independent of the generator that wrote them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- reading files

Bytes ReadAll(const fs::path& path) {
    // Binary mode stops newline translation on platforms that do it. The decoders compare size
    // fields in the file with the number of bytes read here, so a single changed byte would fail
    // them.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    // An empty file gives an empty vector rather than an error here. The decoders then fail on
    // their first header read with "file too short".
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The one file of `folder` whose name starts with the resource id and a dash.
fs::path FindResource(const std::string& folder, int id) {
    // QUORVEL_RES_DIR is not defined in this source, so the build has to supply it as a string
    // naming the resource root.
    const fs::path dir = fs::path(QUORVEL_RES_DIR) / folder;
    // The dash is part of the prefix so that one id cannot match a longer one: "13-" does not
    // match a name starting "130-".
    const std::string prefix = std::to_string(id) + "-";
    std::vector<fs::path> found;
    // A missing folder skips the loop and ends in the "0 files" message below, instead of an
    // exception from the directory iterator.
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    // Two files with the same id are an error just like none. Directory order is unspecified, so
    // taking the first of several would make the tests depend on the machine.
    if (found.size() != 1)
        throw std::runtime_error(std::to_string(found.size()) + " files for id " + std::to_string(id) + " in " + dir.string());
    return found.front();
}

// Reads a little-endian 16-bit value: bytes 34 12 (hex) give 0x1234. The bounds check here also
// covers U32 and S32, which is why the decoders can read header fields without testing the file
// length first.
std::uint32_t U16(const Bytes& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("file too short");
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}
// The low half comes first. U16 returns an unsigned 32-bit value, so shifting the high half into
// the top bit is well defined.
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
// Used for sizes whose sign matters: FF FF FF FF reads as -1, which lets DecodeBmp recognise a
// negative height.
std::int32_t S32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(U32(b, at)); }
// Takes the four bytes as they are, including blanks, so a chunk name such as "fmt " must be
// compared with its trailing space.
std::string Tag(const Bytes& b, std::size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("file too short");
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// ---------------------------------------------------------------- bitmap decoder

struct Rgb {
    // The zero defaults make Rgb{} exact black, and the tests below use it in that sense.
    std::uint8_t r = 0, g = 0, b = 0;
    // Compares all three channels exactly. Opaque is the tolerant test, so {10, 8, 4} differs from
    // Rgb{} here and still counts as outside there.
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// DecodeBmp fills pixels for all accepted formats. Palette and indices stay empty for 24-bit
// pictures, so code that reads them must know the picture has a colour table.
struct Bitmap {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    // The header's raw value, where 0 stands for a full table. The number of entries really read
    // is palette.size().
    std::uint32_t declaredColours = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;  // top-down, for palette pictures
    std::vector<Rgb> pixels;            // top-down

    // Does no range check. Coordinates that may leave the picture go through White instead.
    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Values of the compression field in the bitmap header: plain rows, 8-bit runs and 4-bit runs.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2;

// Expands a run-length stream (RLE8 or RLE4) into bottom-up rows of indices.
// Runs and absolute stretches may not cross the row's end; unset pixels stay 0.
std::vector<std::uint8_t> ExpandRle(const Bytes& data, std::size_t at, std::size_t end, int width, int height, bool four) {
    // Starting from zeros is what gives skipped pixels their value: a delta or an early end of
    // line moves the position without writing anything.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height, 0);
    int x = 0;
    int y = 0;  // stored row, bottom first
    // Writes one index and steps right. The row is checked as well as the column, because an end
    // of line after the last row leaves y equal to height. That is accepted as long as no further
    // pixel follows.
    auto put = [&](std::uint8_t index) {
        if (x >= width || y >= height) throw std::runtime_error("run beyond the row's end");
        rows[static_cast<std::size_t>(y) * width + x++] = index;
    };
    // Leaves only through the end-of-bitmap code or an exception, so a stream that simply stops is
    // never taken as complete.
    while (true) {
        if (at + 2 > end) throw std::runtime_error("run-length data without end of bitmap");
        const std::uint8_t count = data[at];
        const std::uint8_t value = data[at + 1];
        at += 2;
        // An encoded run. In RLE4 the two halves of the value alternate, high half first: 03 04
        // gives 0, 4, 0, while in RLE8 the same bytes give 4, 4, 4.
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0f) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return rows;
        } else if (value == 2) {
            if (at + 2 > end) throw std::runtime_error("delta cut short");
            // The jump is relative to the current position and goes towards higher stored rows,
            // which means up in the picture. The target is not checked here; the next put refuses
            // it if it lies outside.
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            // From 3 upwards the second byte is a count of pixels, not of bytes. Six RLE4 pixels
            // take 3 bytes, and an odd count rounds up, so five take 3 bytes too.
            const std::size_t bytes = four ? (value + 1u) / 2u : value;
            if (at + bytes > end) throw std::runtime_error("absolute run cut short");
            for (int i = 0; i < value; ++i)
                put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 0x0f)
                         : data[at + i]);
            // Three data bytes are followed by one filler byte, so the position moves by four. If
            // the filler is absent at the very end, the position passes the end and the check at
            // the top of the loop reports it.
            at += bytes + (bytes % 2);  // absolute stretches end on a word boundary
        }
    }
}

// Checks the headers first and then turns the stored bottom-up rows into top-down ones. Palette
// pictures gather indices and share the colour lookup at the end, while 24-bit pictures return
// early. Anything unexpected throws std::runtime_error, which fails the test that asked for the
// picture.
Bitmap DecodeBmp(const Bytes& file) {
    if (Tag(file, 0).substr(0, 2) != "BM") throw std::runtime_error("no BM signature");
    // Catches a file that was cut short or had bytes appended, before any offset is trusted.
    if (U32(file, 2) != file.size()) throw std::runtime_error("file size field is wrong");
    const std::uint32_t offset = U32(file, 10);
    // The fixed field positions below hold for this header size: 14 bytes of file header plus 40
    // make the 54 used for the colour table.
    if (U32(file, 14) != 40) throw std::runtime_error("not a 40-byte BITMAPINFOHEADER");
    Bitmap bmp;
    bmp.width = S32(file, 18);
    const std::int32_t signedHeight = S32(file, 22);
    // A negative height would mean top-down rows, and the row flips below would then turn the
    // picture upside down. Zero is refused as well.
    if (signedHeight <= 0) throw std::runtime_error("rows are not stored bottom-up");
    bmp.height = signedHeight;
    if (U16(file, 26) != 1) throw std::runtime_error("planes is not 1");
    bmp.bitCount = static_cast<int>(U16(file, 28));
    bmp.compression = U32(file, 30);
    const std::uint32_t imageSize = U32(file, 34);
    bmp.declaredColours = U32(file, 46);
    if (bmp.width <= 0) throw std::runtime_error("bad width");

    std::size_t colours = 0;
    // A declared count of 0 means the full table, so 16 entries for 4 bits and 256 for 8. Pictures
    // with more than 8 bits are read as having no table.
    if (bmp.bitCount <= 8) colours = bmp.declaredColours ? bmp.declaredColours : (1u << bmp.bitCount);
    // Leaves no gap between table and pixels: a full 4-bit table puts them at 54 + 64 = 118, an
    // 8-bit one at 1078, and 24-bit pixels start at 54.
    if (offset != 54 + 4 * colours) throw std::runtime_error("pixel offset does not follow the colour table");
    for (std::size_t i = 0; i < colours; ++i) {
        const std::size_t p = 54 + 4 * i;
        if (p + 4 > file.size()) throw std::runtime_error("colour table cut short");
        // Table entries are stored as blue, green, red and a reserved byte, hence the reversed
        // order.
        bmp.palette.push_back({file[p + 2], file[p + 1], file[p]});
    }

    const std::size_t w = static_cast<std::size_t>(bmp.width);
    const std::size_t h = static_cast<std::size_t>(bmp.height);
    if (bmp.compression == kRle8 || bmp.compression == kRle4) {
        // Each comparison fails when just one of its sides holds, so RLE8 needs exactly 8 bits and
        // RLE4 exactly 4.
        if ((bmp.compression == kRle8) != (bmp.bitCount == 8) || (bmp.compression == kRle4) != (bmp.bitCount == 4))
            throw std::runtime_error("run-length code does not match the bit count");
        // The length of run-length data cannot be worked out from width and height, so the size
        // field must be present and reach exactly to the end of the file.
        if (offset + imageSize != file.size()) throw std::runtime_error("image size field is wrong");
        const std::vector<std::uint8_t> stored =
            ExpandRle(file, offset, file.size(), bmp.width, bmp.height, bmp.compression == kRle4);
        // Stored row 0 is the bottom one, so picture row y comes from stored row h - 1 - y.
        bmp.indices.resize(w * h);
        for (std::size_t y = 0; y < h; ++y)
            std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * w), w,
                        bmp.indices.begin() + static_cast<std::ptrdiff_t>(y * w));
    } else if (bmp.compression == kRgb) {
        // Rows are padded to a multiple of four bytes. A 250-pixel row at 24 bits holds 750 bytes
        // and takes 752; at 1 bit it takes 32.
        const std::size_t stride = (w * static_cast<std::size_t>(bmp.bitCount) + 31) / 32 * 4;
        if (offset + stride * h != file.size()) throw std::runtime_error("pixel data has the wrong length");
        // Uncompressed pictures may leave the size field at 0, since the stride and height already
        // determine it.
        if (imageSize != 0 && imageSize != stride * h) throw std::runtime_error("image size field is wrong");
        if (bmp.bitCount == 24) {
            bmp.pixels.resize(w * h);
            for (std::size_t y = 0; y < h; ++y)
                for (std::size_t x = 0; x < w; ++x) {
                    // Three bytes per pixel, in blue, green, red order like the colour table. The
                    // stride, not 3 * w, separates rows because of the padding.
                    const std::size_t p = offset + (h - 1 - y) * stride + 3 * x;
                    bmp.pixels[y * w + x] = {file[p + 2], file[p + 1], file[p]};
                }
            return bmp;
        }
        // The unpacking below assumes that a pixel never straddles two bytes, which holds for
        // these three depths.
        if (bmp.bitCount != 1 && bmp.bitCount != 4 && bmp.bitCount != 8) throw std::runtime_error("unexpected bit count");
        bmp.indices.resize(w * h);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t bit = x * static_cast<std::size_t>(bmp.bitCount);
                const std::uint8_t byte = file[offset + (h - 1 - y) * stride + bit / 8];
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half. At 1 bit, x = 10 gives byte 1 and
                // shift 5.
                const int shift = 8 - bmp.bitCount - static_cast<int>(bit % 8);
                bmp.indices[y * w + x] = static_cast<std::uint8_t>((byte >> shift) & ((1 << bmp.bitCount) - 1));
            }
    } else {
        throw std::runtime_error("unknown compression");
    }
    bmp.pixels.resize(w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        // Needed when the declared table is shorter than the bit count allows, for example index
        // 12 in a 4-bit picture with 10 colours.
        if (bmp.indices[i] >= bmp.palette.size()) throw std::runtime_error("pixel index beyond the colour table");
        bmp.pixels[i] = bmp.palette[bmp.indices[i]];
    }
    return bmp;
}

const Bitmap& LoadBitmap(int id) {
    // Decoded pictures are kept for the whole run, as many tests share the same masks. References
    // into a std::map survive later insertions, so a test can hold several pictures while loading
    // another. When decoding throws, nothing is stored and the next call tries again.
    static std::map<int, Bitmap> cache;
    auto found = cache.find(id);
    if (found == cache.end()) found = cache.emplace(id, DecodeBmp(ReadAll(FindResource("bitmaps", id)))).first;
    return found->second;
}

// ---------------------------------------------------------------- shapes

// The game's region rule: outside when red, green and blue are each at most 16.
bool Opaque(const Rgb& p) { return p.r > 16 || p.g > 16 || p.b > 16; }
bool White(const Bitmap& b, int x, int y) {
    // Positions off the picture count as not opaque. CountRuns needs this at column -1, and the
    // board tests need it when they probe a tile with coordinates beyond its edge.
    return x >= 0 && y >= 0 && x < b.width && y < b.height && Opaque(b.At(x, y));
}

// One rectangle per maximal run of opaque pixels in a row.
int CountRuns(const Bitmap& b) {
    // Counts the pixels where a run begins, that is opaque ones whose left neighbour is not. A run
    // starting in column 0 counts too, and a row with two separate opaque stretches adds two.
    int runs = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (White(b, x, y) && !White(b, x - 1, y)) ++runs;
    return runs;
}

// Covers x to x + w - 1 and y to y + h - 1; the far edges are excluded.
struct Box {
    int x, y, w, h;
};

// Board layout: skin buttons repeat, start, score, exit; tiles of pads 0..3.
constexpr std::array<Box, 4> kButtons = {{{87, 253, 28, 28}, {200, 105, 28, 28}, {210, 378, 28, 28}, {362, 237, 28, 28}}};
// The four quadrants of the 500 by 500 board, in pad order. A board position minus the tile's x
// and y gives the position inside that pad's pictures.
constexpr std::array<Box, 4> kTiles = {{{0, 0, 250, 250}, {250, 0, 250, 250}, {0, 250, 250, 250}, {250, 250, 250, 250}}};
constexpr Box kSlider{188, 268, 96, 25};  // x 188..283, y 268..292
// These three id tables and kTiles are all indexed by pad number, so their entries must keep the
// same order: pad 2 uses mask 140, lit picture 132, idle picture 136 and the lower left tile.
constexpr int kMaskIds[4] = {138, 139, 140, 141};
constexpr int kLitIds[4] = {130, 131, 132, 133};
constexpr int kIdleIds[4] = {134, 135, 136, 137};

// Stops at the first pixel that fails. An empty box gives true.
bool AllIn(const Box& box, const std::function<bool(int, int)>& pred) {
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (!pred(x, y)) return false;
    return true;
}
bool AnyIn(const Box& box, const std::function<bool(int, int)>& pred) {
    // Some pixel satisfies the test exactly when not all of them fail it. An empty box therefore
    // gives false.
    return !AllIn(box, [&pred](int x, int y) { return !pred(x, y); });
}

// The weights add up to 1, so the result stays within 0 to 255 and a grey pixel keeps its own
// value.
double Luminance(const Rgb& p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; }

// ---------------------------------------------------------------- the decoder itself

// The documented examples of both run-length codes: encoded runs, an absolute run,
// a delta, an end of line and the end of the bitmap.
struct RleCase {
    // Also becomes the end of the test's name, so it has to be made of letters, digits or
    // underscores.
    const char* name;
    bool four;
    Bytes stream;
    std::vector<std::vector<int>> rows;  // stored rows, bottom first; the rest of a row is 0
};

// Wider than the longest example row, which has 27 pixels, so that the untouched remainder of each
// row is checked for zeros as well.
constexpr int kExampleWidth = 32;

// GoogleTest finds this overload by the argument's type and uses it to show the parameter in place
// of a raw byte dump. The other PrintTo functions serve the same purpose.
void PrintTo(const RleCase& c, std::ostream* os) { *os << c.name << " example"; }

class RleDecoder : public testing::TestWithParam<RleCase> {};

TEST_P(RleDecoder, ExpandsTheDocumentedExample) {
    const RleCase& c = GetParam();
    const int height = static_cast<int>(c.rows.size());
    const auto expanded = ExpandRle(c.stream, 0, c.stream.size(), kExampleWidth, height, c.four);
    for (int y = 0; y < height; ++y) {
        std::vector<int> want = c.rows[static_cast<std::size_t>(y)];
        // Pads the listed pixels to the full width, which lets the case tables leave out trailing
        // zeros.
        want.resize(kExampleWidth, 0);
        // Copying into int makes both sides the same type, and a failure then prints numbers.
        const std::vector<int> got(expanded.begin() + y * kExampleWidth, expanded.begin() + (y + 1) * kExampleWidth);
        EXPECT_EQ(got, want) << "stored row " << y;
    }
}

// Builds a row that begins after a delta: the n skipped pixels, then the ones written.
std::vector<int> Zeros(int n, std::vector<int> then) {
    std::vector<int> row(static_cast<std::size_t>(n), 0);
    row.insert(row.end(), then.begin(), then.end());
    return row;
}

// In the Rle8 stream the first row gets 3 + 5 + 3 + 2 = 13 pixels. The delta 05 01 then moves to
// column 18 of the next row, hence Zeros(18, ...). In Rle4 the first row has 3 + 5 + 6 + 4 = 18
// pixels, so the same delta lands on column 23. Both absolute runs have a filler byte after three
// data bytes.
INSTANTIATE_TEST_SUITE_P(
    Examples, RleDecoder,
    testing::Values(
        RleCase{"Rle8",
                false,
                {0x03, 0x04, 0x05, 0x06, 0x00, 0x03, 0x45, 0x56, 0x67, 0x00, 0x02, 0x78, 0x00, 0x02, 0x05, 0x01,
                 0x02, 0x78, 0x00, 0x00, 0x09, 0x1E, 0x00, 0x01},
                {{0x04, 0x04, 0x04, 0x06, 0x06, 0x06, 0x06, 0x06, 0x45, 0x56, 0x67, 0x78, 0x78},
                 Zeros(18, {0x78, 0x78}),
                 {0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E}}},
        RleCase{"Rle4",
                true,
                {0x03, 0x04, 0x05, 0x06, 0x00, 0x06, 0x45, 0x56, 0x67, 0x00, 0x04, 0x78, 0x00, 0x02, 0x05, 0x01,
                 0x04, 0x78, 0x00, 0x00, 0x09, 0x1E, 0x00, 0x01},
                {{0, 4, 0, 0, 6, 0, 6, 0, 4, 5, 5, 6, 6, 7, 7, 8, 7, 8},
                 Zeros(23, {7, 8, 7, 8}),
                 {1, 14, 1, 14, 1, 14, 1, 14, 1}}}),
    [](const testing::TestParamInfo<RleCase>& info) { return std::string(info.param.name); });

TEST(RleDecoderErrors, RejectsRunsPastTheRowAndMissingEnd) {
    // A run of five pixels in a row of four. The stream does end properly, so the overlong run is
    // the sole reason to throw.
    const Bytes overflow = {0x05, 0x11, 0x00, 0x01};
    EXPECT_THROW(ExpandRle(overflow, 0, overflow.size(), 4, 1, false), std::runtime_error);
    // Two pixels and an end of line, all within bounds, but then the data stops without the 00 01
    // code.
    const Bytes unterminated = {0x02, 0x11, 0x00, 0x00};
    EXPECT_THROW(ExpandRle(unterminated, 0, unterminated.size(), 4, 2, false), std::runtime_error);
}

// ---------------------------------------------------------------- bitmap catalogue

struct BitmapCase {
    int id;
    int width;
    int height;
    int bitCount;
    std::uint32_t compression;
    bool blackAndWhite;  // a mask: pure black and pure white only
};

void PrintTo(const BitmapCase& c, std::ostream* os) { *os << "bitmap " << c.id; }

class BitmapFile : public testing::TestWithParam<BitmapCase> {};

// Decoding alone already proves that the file is consistent in itself; this compares it with the
// catalogue entry.
TEST_P(BitmapFile, HasTheCataloguedSizeAndFormat) {
    const BitmapCase& c = GetParam();
    const Bitmap& b = LoadBitmap(c.id);
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    EXPECT_EQ(b.bitCount, c.bitCount);
    EXPECT_EQ(b.compression, c.compression);
    if (c.bitCount <= 8) {
        // The decoder accepts a shortened colour table, so the full size of 2, 16 or 256 entries
        // is required here.
        EXPECT_EQ(b.palette.size(), std::size_t{1} << c.bitCount) << "full colour table";
    } else {
        EXPECT_TRUE(b.palette.empty());
    }
    if (c.blackAndWhite) {
        // Checking the table is enough for the whole picture, because each pixel is a copy of one
        // of its entries. This relies on the masks in the catalogue having at most 8 bits.
        for (const Rgb& p : b.palette) EXPECT_TRUE(p == Rgb{} || p == (Rgb{255, 255, 255})) << "colour table entry";
        const auto count = std::count_if(b.pixels.begin(), b.pixels.end(), [](const Rgb& p) { return p == Rgb{255, 255, 255}; });
        EXPECT_GT(count, 0) << "an all-black mask gives an empty region";
    }
}

// Besides listing the pictures, these cases take the decoder through all three compressions and
// through 1, 4, 8 and 24 bits per pixel. The id goes into the test name, so an id may appear just
// once.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, BitmapFile,
    testing::Values(BitmapCase{129, 500, 500, 4, kRle4, true}, BitmapCase{130, 250, 250, 24, kRgb, false},
                    BitmapCase{131, 250, 250, 24, kRgb, false}, BitmapCase{132, 250, 250, 24, kRgb, false},
                    BitmapCase{133, 250, 250, 24, kRgb, false}, BitmapCase{134, 250, 250, 24, kRgb, false},
                    BitmapCase{135, 250, 250, 24, kRgb, false}, BitmapCase{136, 250, 250, 24, kRgb, false},
                    BitmapCase{137, 250, 250, 24, kRgb, false}, BitmapCase{138, 250, 250, 4, kRle4, true},
                    BitmapCase{139, 250, 250, 1, kRgb, true}, BitmapCase{140, 250, 250, 4, kRgb, true},
                    BitmapCase{141, 250, 250, 4, kRgb, true}, BitmapCase{147, 28, 28, 8, kRgb, false},
                    BitmapCase{176, 28, 28, 8, kRgb, false}, BitmapCase{146, 28, 28, 8, kRle8, false},
                    BitmapCase{148, 28, 28, 24, kRgb, false}, BitmapCase{179, 28, 28, 24, kRgb, false},
                    BitmapCase{180, 28, 28, 24, kRgb, false}, BitmapCase{182, 28, 28, 24, kRgb, false},
                    BitmapCase{181, 28, 28, 24, kRgb, false}, BitmapCase{177, 500, 500, 4, kRle4, true},
                    BitmapCase{183, 101, 24, 24, kRgb, false}, BitmapCase{172, 196, 160, 8, kRgb, false},
                    BitmapCase{187, 32, 33, 8, kRgb, false}),
    [](const testing::TestParamInfo<BitmapCase>& info) { return "Id" + std::to_string(info.param.id); });

// ---------------------------------------------------------------- skin buttons and stars

class SkinButtonPicture : public testing::TestWithParam<int> {};

TEST_P(SkinButtonPicture, IsAStarOnBlackWithANearBlackRim) {
    const Bitmap& b = LoadBitmap(GetParam());
    // The picture is 28 pixels square, so 27 is the last row and column. The corners must be exact
    // black, which is stricter than lying outside the region.
    EXPECT_EQ(b.At(0, 0), Rgb{});
    EXPECT_EQ(b.At(27, 0), Rgb{});
    EXPECT_EQ(b.At(0, 27), Rgb{});
    EXPECT_EQ(b.At(27, 27), Rgb{});
    EXPECT_TRUE(Opaque(b.At(14, 14))) << "the middle belongs to the button";
    // A row that crosses two points of the star adds two runs, so the upper limit leaves room for
    // slightly more than two runs in each of the 28 rows.
    const int runs = CountRuns(b);
    EXPECT_GE(runs, 25);
    EXPECT_LE(runs, 60);
    // Counts pixels that are dark enough to fall outside the region but are not exact black, such
    // as {10, 8, 4}. A hard-edged star would have none.
    const auto rim = std::count_if(b.pixels.begin(), b.pixels.end(), [](const Rgb& p) { return !Opaque(p) && !(p == Rgb{}); });
    EXPECT_GT(rim, 0) << "the anti-aliased edge should hold pixels the region leaves out";
}

INSTANTIATE_TEST_SUITE_P(Normal, SkinButtonPicture, testing::Values(147, 176, 146, 148));

TEST(SkinButtonPictures, PressedPicturesStandOnBlack) {
    // The pressed pictures get a looser check than the normal ones: two corners and the middle,
    // with no demand on the run count or the rim.
    for (int id : {179, 180, 182, 181}) {
        const Bitmap& b = LoadBitmap(id);
        EXPECT_EQ(b.At(0, 0), Rgb{}) << id;
        EXPECT_EQ(b.At(27, 27), Rgb{}) << id;
        EXPECT_TRUE(Opaque(b.At(14, 14))) << id;
    }
}

TEST(OkStar, BackgroundIsTheExactBlackKeyAtEntryZero) {
    const Bitmap& b = LoadBitmap(187);
    // at() throws on an empty table, so a 24-bit replacement would fail here rather than read out
    // of bounds.
    EXPECT_EQ(b.palette.at(0), Rgb{});
    // Tests the index and not the colour: a second black entry elsewhere in the table would not do
    // for the background. The first and last indices are the top left and bottom right corners.
    EXPECT_EQ(b.indices.at(0), 0);
    EXPECT_EQ(b.indices.back(), 0);
    EXPECT_TRUE(Opaque(b.At(16, 17))) << "the star sits in the middle";
}

// ---------------------------------------------------------------- the board

TEST(BoardShape, LiesInsideTheWindowAndFillsTheBoard) {
    const Bitmap& shape = LoadBitmap(129);
    // The limits start inverted, so a shape without opaque pixels leaves the maxima at -1 and the
    // minima at 500 and fails the checks below.
    int minX = 500, minY = 500, maxX = -1, maxY = -1;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            if (White(shape, x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // The upper limits are exclusive, so the last opaque column may be 494 and the last row 487.
    // The four checks after them require the shape to come within about 30 pixels of each side of
    // the 500-pixel picture.
    EXPECT_LT(maxX, 495);
    EXPECT_LT(maxY, 488);
    EXPECT_LE(minX, 30);
    EXPECT_LE(minY, 30);
    EXPECT_GE(maxX, 469);
    EXPECT_GE(maxY, 469);
    EXPECT_TRUE(White(shape, 250, 250));
    EXPECT_FALSE(White(shape, 0, 0));
}

TEST(BoardShape, RegionSizesAreAsExpected) {
    // The run count is the number of rectangles the region is built from. These bounds catch a
    // shape that has become ragged or has lost much of its outline, even if its extent is still
    // right.
    const int shape = CountRuns(LoadBitmap(129));
    EXPECT_GE(shape, 500);
    EXPECT_LE(shape, 800);
    const int centre = CountRuns(LoadBitmap(177));
    EXPECT_GE(centre, 160);
    EXPECT_LE(centre, 180);
}

TEST(BoardShape, CentreHoldsTheSliderAndStaysInTheSun) {
    const Bitmap& shape = LoadBitmap(129);
    const Bitmap& centre = LoadBitmap(177);
    EXPECT_TRUE(AllIn(kSlider, [&](int x, int y) { return White(centre, x, y); }));
    // Reads as an implication: wherever the centre is white, the board shape must be white too.
    // Pixels outside the centre pass without a look at the shape.
    EXPECT_TRUE(AllIn({0, 0, 500, 500}, [&](int x, int y) { return !White(centre, x, y) || White(shape, x, y); }));
}

TEST(BoardShape, SkinButtonsLieInTheSunOutsideTheCentre) {
    const Bitmap& shape = LoadBitmap(129);
    const Bitmap& centre = LoadBitmap(177);
    for (const Box& b : kButtons) {
        EXPECT_TRUE(AllIn(b, [&](int x, int y) { return White(shape, x, y); })) << b.x << "," << b.y;
        // One shared pixel is enough to fail. Negating AllIn would be weaker, as it would accept a
        // partial overlap.
        EXPECT_FALSE(AnyIn(b, [&](int x, int y) { return White(centre, x, y); })) << b.x << "," << b.y;
    }
}

// The parameter is the pad number, an index into kTiles and the three id tables.
class PadTile : public testing::TestWithParam<int> {};

TEST_P(PadTile, MaskIsThePadRayOfItsTile) {
    const int k = GetParam();
    const Bitmap& mask = LoadBitmap(kMaskIds[k]);
    const Bitmap& shape = LoadBitmap(129);
    const Bitmap& centre = LoadBitmap(177);
    const Box tile = kTiles[static_cast<std::size_t>(k)];
    const int runs = CountRuns(mask);
    EXPECT_GE(runs, 150);
    EXPECT_LE(runs, 250);
    // Takes board coordinates and shifts them into the tile. Outside the tile White answers false,
    // so a button that spans two tiles can be tested against each mask in turn: the one at y 237
    // to 264 crosses the border at 250, and for pad 3 its first rows become -13 and up.
    auto inMask = [&](int bx, int by) { return White(mask, bx - tile.x, by - tile.y); };
    // The mask may cover a pixel only where the board shape does; positions outside the mask pass.
    EXPECT_TRUE(AllIn(tile, [&](int x, int y) { return !inMask(x, y) || White(shape, x, y); })) << "mask leaves the sun";
    EXPECT_FALSE(AnyIn(tile, [&](int x, int y) { return inMask(x, y) && White(centre, x, y); })) << "mask on the centre";
    for (const Box& b : kButtons)
        EXPECT_FALSE(AnyIn(b, inMask)) << "mask on the skin button at " << b.x << "," << b.y;
}

TEST_P(PadTile, PadShowsItsOwnColour) {
    const int k = GetParam();
    const Bitmap& mask = LoadBitmap(kMaskIds[k]);
    const Bitmap& idle = LoadBitmap(kIdleIds[k]);
    // Averages the idle picture over the mask alone, so the black surroundings and neighbouring
    // parts of the tile do not dilute the colour.
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x)
            if (White(mask, x, y)) {
                r += idle.At(x, y).r;
                g += idle.At(x, y).g;
                b += idle.At(x, y).b;
                ++n;
            }
    // An ASSERT, since an empty mask would lead to a division by zero below.
    ASSERT_GT(n, 0);
    r /= n;
    g /= n;
    b /= n;
    // Compares channels by ratio, so the checks do not depend on how bright the pad is. A mean of
    // (200, 170, 60) passes as yellow, as 170 > 150 and 200 > 120, but fails as orange, where red
    // would have to exceed 238.
    switch (k) {
        case 0:  // yellow
            EXPECT_GT(g, 0.75 * r);
            EXPECT_GT(r, 2 * b);
            break;
        case 1:  // orange
            EXPECT_GT(r, 1.4 * g);
            EXPECT_GT(g, b);
            break;
        case 2:  // blue
            EXPECT_GT(b, 1.5 * r);
            EXPECT_GT(b, 1.2 * g);
            break;
        // The suite passes 0 to 3, so this branch is pad 3.
        default:  // green
            EXPECT_GT(g, 1.5 * r);
            EXPECT_GT(g, 1.5 * b);
            break;
    }
}

TEST_P(PadTile, LitDiffersOnlyInsideTheMaskAndIsBrighter) {
    const int k = GetParam();
    const Bitmap& mask = LoadBitmap(kMaskIds[k]);
    const Bitmap& lit = LoadBitmap(kLitIds[k]);
    const Bitmap& idle = LoadBitmap(kIdleIds[k]);
    int outsideChanges = 0;
    double litSum = 0, idleSum = 0;
    int n = 0;
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x) {
            if (!White(mask, x, y)) {
                // Requires exact equality outside the mask. A lit picture that changed even one
                // pixel there would alter parts of the board that do not belong to the pad.
                outsideChanges += lit.At(x, y) == idle.At(x, y) ? 0 : 1;
                continue;
            }
            litSum += Luminance(lit.At(x, y));
            idleSum += Luminance(idle.At(x, y));
            ++n;
        }
    EXPECT_EQ(outsideChanges, 0);
    ASSERT_GT(n, 0);
    // The lit mean has to be more than a fifth higher: an idle mean of 100 needs a lit mean above
    // 120.
    EXPECT_GT(litSum / n, 1.2 * idleSum / n);
}

TEST_P(PadTile, TileIsBlackOutsideTheSun) {
    const int k = GetParam();
    const Bitmap& shape = LoadBitmap(129);
    const Box tile = kTiles[static_cast<std::size_t>(k)];
    for (int id : {kLitIds[k], kIdleIds[k]}) {
        const Bitmap& picture = LoadBitmap(id);
        int stray = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 250; ++x) {
                bool nearSun = false;  // the anti-aliased rim may lie just outside the shape
                // Looks at the 5 by 5 neighbourhood in board coordinates, so a shape pixel that
                // belongs to the adjoining tile counts as well, and positions off the board are
                // simply not white. Both loops stop at the first hit.
                for (int oy = -2; oy <= 2 && !nearSun; ++oy)
                    for (int ox = -2; ox <= 2 && !nearSun; ++ox) nearSun = White(shape, tile.x + x + ox, tile.y + y + oy);
                // Beyond that two-pixel margin exact black is required; a dark shade that Opaque
                // would ignore still counts as stray.
                if (!nearSun && !(picture.At(x, y) == Rgb{})) ++stray;
            }
        EXPECT_EQ(stray, 0) << "picture " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Pads, PadTile, testing::Values(0, 1, 2, 3));

// ---------------------------------------------------------------- sounds

struct Wave {
    // Raw header values, kept in 32 bits so that the tests can compare them without sign
    // mismatches.
    std::uint32_t format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0;
    std::vector<double> samples;  // -1..1
};

// Accepts one fixed layout: a 12-byte RIFF header, a fmt chunk of 8 + 16 bytes, and a data chunk
// whose 8-byte header starts at 36 and whose samples start at 44. The channel count is not used
// here, so samples holds plain one-per-frame values just for mono files.
Wave DecodeWav(const Bytes& file) {
    if (Tag(file, 0) != "RIFF" || Tag(file, 8) != "WAVE") throw std::runtime_error("not RIFF WAVE");
    // The RIFF size leaves out the tag and the size field itself, which are the 8 bytes added
    // here.
    if (U32(file, 4) + 8 != file.size()) throw std::runtime_error("RIFF size is wrong");
    if (Tag(file, 12) != "fmt " || U32(file, 16) != 16) throw std::runtime_error("no 16-byte fmt chunk first");
    if (Tag(file, 36) != "data") throw std::runtime_error("no data chunk at byte 36");
    Wave w;
    w.format = U16(file, 20);
    w.channels = U16(file, 22);
    w.rate = U32(file, 24);
    w.byteRate = U32(file, 28);
    w.blockAlign = U16(file, 32);
    w.bits = U16(file, 34);
    const std::uint32_t size = U32(file, 40);
    // The data chunk has to be the last thing in the file.
    if (44 + size != file.size()) throw std::runtime_error("data size is wrong");
    if (w.bits == 8) {
        // 8-bit samples are unsigned with silence at 128: byte 0 becomes -1 and byte 255 becomes
        // about 0.992.
        for (std::size_t i = 44; i < file.size(); ++i) w.samples.push_back((file[i] - 128) / 128.0);
    } else if (w.bits == 16) {
        // 16-bit samples are signed, so the value is reinterpreted before scaling; FF FF is a tiny
        // negative step and not full volume.
        for (std::size_t i = 44; i + 1 < file.size(); i += 2)
            w.samples.push_back(static_cast<std::int16_t>(U16(file, i)) / 32768.0);
    } else {
        throw std::runtime_error("unexpected sample size");
    }
    return w;
}

// Fundamental frequency from the autocorrelation of a steady stretch.
double Pitch(const Wave& w, double from, double length) {
    // Times are in seconds. The stretch plus the longest lag must lie within the samples. At 22050
    // Hz, from 0.05 for 0.1 s, the highest index used is 1102 + 2205 - 1 + 220 = 3526, well inside
    // a tone of 0.46 s.
    const auto start = static_cast<std::size_t>(from * w.rate);
    const auto n = static_cast<std::size_t>(length * w.rate);
    // Limits the search to about 100 to 1200 Hz. At 22050 Hz that is lags 18 to 220.
    const std::size_t minLag = w.rate / 1200, maxLag = w.rate / 100;
    std::vector<double> score(maxLag + 1, 0.0);
    double best = 0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
        double s = 0, e0 = 0, e1 = 0;
        for (std::size_t i = start; i < start + n; ++i) {
            s += w.samples[i] * w.samples[i + lag];
            e0 += w.samples[i] * w.samples[i];
            e1 += w.samples[i + lag] * w.samples[i + lag];
        }
        // Dividing by the energy of both stretches keeps a fading tone from favouring short lags;
        // a perfect repeat scores 1. The small constant avoids 0 / 0 in silence.
        score[lag] = s / std::sqrt(e0 * e1 + 1e-12);
        best = std::max(best, score[lag]);
    }
    // Twice the period matches about as well as the period itself, so the highest score could lie
    // an octave too low. For 220 Hz at 22050 Hz the period is near lag 100, and lag 200 scores
    // alike; taking the first strong peak gives 220.5 Hz. The outermost lags are left out because
    // they lack a neighbour.
    for (std::size_t lag = minLag + 1; lag < maxLag; ++lag)  // first peak close to the best one
        if (score[lag] >= 0.9 * best && score[lag] >= score[lag - 1] && score[lag] >= score[lag + 1])
            return static_cast<double>(w.rate) / lag;
    // No peak was found. As the expected pitches are all positive, this fails the comparison in
    // PadTone.
    return 0.0;
}

struct SoundCase {
    int id;
    std::uint32_t rate;  // 0: any of 11025, 22050, 44100
    std::uint32_t bits;  // 0: 8 or 16
    // Both limits are inclusive and are compared with the number of samples divided by the file's
    // own rate.
    double minSeconds;
    double maxSeconds;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << "WAVE " << c.id; }

class SoundFile : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundFile, IsMonoPcmOfTheCataloguedLength) {
    const SoundCase& c = GetParam();
    const Wave w = DecodeWav(ReadAll(FindResource("sounds", c.id)));
    EXPECT_EQ(w.format, 1u) << "PCM";
    EXPECT_EQ(w.channels, 1u);
    if (c.rate != 0) {
        EXPECT_EQ(w.rate, c.rate);
    } else {
        EXPECT_TRUE(w.rate == 11025 || w.rate == 22050 || w.rate == 44100) << w.rate;
    }
    if (c.bits != 0) {
        EXPECT_EQ(w.bits, c.bits);
    } else {
        EXPECT_TRUE(w.bits == 8 || w.bits == 16) << w.bits;
    }
    // One channel, so a frame is a single sample: 1 byte at 8 bits, 2 at 16.
    EXPECT_EQ(w.blockAlign, w.bits / 8);
    EXPECT_EQ(w.byteRate, w.rate * w.blockAlign);
    const double seconds = static_cast<double>(w.samples.size()) / w.rate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
}

TEST_P(SoundFile, IsAudibleAndStartsAndEndsInSilence) {
    const SoundCase& c = GetParam();
    const Wave w = DecodeWav(ReadAll(FindResource("sounds", c.id)));
    // An ASSERT, because front() and back() below need at least one sample.
    ASSERT_GT(w.samples.size(), 100u);
    double peak = 0;
    for (double s : w.samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.3);
    // In an 8-bit file this allows a first sample at most 3 steps from the middle value 128. A
    // larger jump from silence would be heard as a click.
    EXPECT_LT(std::abs(w.samples.front()), 0.03) << "a click at the start";
    EXPECT_LT(std::abs(w.samples.back()), 0.03) << "a click at the end";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SoundFile,
                         testing::Values(SoundCase{157, 22050, 8, 0.46, 0.51}, SoundCase{156, 22050, 8, 0.46, 0.51},
                                         SoundCase{154, 22050, 8, 0.46, 0.51}, SoundCase{155, 22050, 8, 0.46, 0.51},
                                         SoundCase{165, 11025, 8, 0.85, 1.0}, SoundCase{164, 0, 0, 1.95, 2.2}),
                         [](const testing::TestParamInfo<SoundCase>& info) { return "Id" + std::to_string(info.param.id); });

// Each pad's tone has the pitch of the beep that stands in for it without a sound device.
struct ToneCase {
    int id;
    double pitch;
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << "WAVE " << c.id << " at " << c.pitch << " Hz"; }

class PadTone : public testing::TestWithParam<ToneCase> {};

TEST_P(PadTone, SoundsAtItsPadsPitch) {
    const ToneCase& c = GetParam();
    const Wave w = DecodeWav(ReadAll(FindResource("sounds", c.id)));
    // The stretch begins 0.05 s into the tone, past its onset. The 3 percent tolerance covers the
    // rounding to whole lags: 440 Hz has a period of 50.1 samples, and lag 50 gives 441 Hz.
    EXPECT_NEAR(Pitch(w, 0.05, 0.1), c.pitch, c.pitch * 0.03);
}

INSTANTIATE_TEST_SUITE_P(Pads, PadTone,
                         testing::Values(ToneCase{157, 265.0}, ToneCase{156, 440.0}, ToneCase{154, 220.0},
                                         ToneCase{155, 330.0}),
                         [](const testing::TestParamInfo<ToneCase>& info) { return "Id" + std::to_string(info.param.id); });

// ---------------------------------------------------------------- cursor and icon

struct IconImage {
    // The hot spot stays 0 for icons. The colour count is the raw byte of the directory entry,
    // unlike width and height, which are already translated.
    int width = 0, height = 0, hotX = 0, hotY = 0, bitCount = 0, colourCount = 0;
    std::vector<Rgb> colour;          // top-down
    std::vector<std::uint8_t> andBit;  // top-down, 1 = transparent
};

// ICONDIR with its entries and each image's BITMAPINFOHEADER, XOR and AND planes.
std::vector<IconImage> DecodeIconFile(const Bytes& file, std::uint32_t type) {
    // The caller states the type it expects, 1 for an icon and 2 for a cursor, because two fields
    // of each entry change their meaning with it.
    if (U16(file, 0) != 0 || U16(file, 2) != type) throw std::runtime_error("wrong directory type");
    const std::uint32_t count = U16(file, 4);
    std::vector<IconImage> images;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Entries of 16 bytes follow the 6-byte directory header, so the second starts at 22.
        const std::size_t e = 6 + 16 * i;
        IconImage im;
        // The size is a single byte, so 256 is written as 0.
        im.width = file.at(e) ? file.at(e) : 256;
        im.height = file.at(e + 1) ? file.at(e + 1) : 256;
        im.colourCount = file.at(e + 2);
        // In an icon these two fields are the colour planes and the bit count; in a cursor they
        // are the hot spot's x and y.
        const std::uint32_t planesOrHotX = U16(file, e + 4);
        const std::uint32_t bitsOrHotY = U16(file, e + 6);
        const std::uint32_t bytes = U32(file, e + 8);
        const std::uint32_t offset = U32(file, e + 12);
        if (offset + bytes > file.size()) throw std::runtime_error("image beyond the file");
        if (type == 2) {
            im.hotX = static_cast<int>(planesOrHotX);
            im.hotY = static_cast<int>(bitsOrHotY);
        }
        if (U32(file, offset) != 40) throw std::runtime_error("image without BITMAPINFOHEADER");
        // A 32-pixel image must state a height of 64, as the colour rows and the mask rows are
        // stored one after the other.
        if (S32(file, offset + 4) != im.width || S32(file, offset + 8) != 2 * im.height)
            throw std::runtime_error("image header size does not match (height counts both planes)");
        if (U16(file, offset + 12) != 1 || U32(file, offset + 16) != 0) throw std::runtime_error("planes or compression");
        im.bitCount = static_cast<int>(U16(file, offset + 14));
        if (type == 1 && bitsOrHotY != static_cast<std::uint32_t>(im.bitCount)) throw std::runtime_error("entry bit count");
        const std::uint32_t used = U32(file, offset + 32);
        // Same rule as in DecodeBmp: a count of 0 means the full table.
        const std::size_t colours = im.bitCount <= 8 ? (used ? used : 1u << im.bitCount) : 0;
        std::vector<Rgb> palette;
        for (std::size_t c = 0; c < colours; ++c) {
            const std::size_t p = offset + 40 + 4 * c;
            palette.push_back({file.at(p + 2), file.at(p + 1), file.at(p)});
        }
        // The colour table, the colour plane and the mask follow each other without gaps. A
        // 32-pixel image in 256 colours takes 40 + 1024 + 1024 + 128 = 2216 bytes.
        const std::size_t xorAt = offset + 40 + 4 * colours;
        const std::size_t w = static_cast<std::size_t>(im.width), h = static_cast<std::size_t>(im.height);
        const std::size_t xorStride = (w * static_cast<std::size_t>(im.bitCount) + 31) / 32 * 4;
        // The mask has one bit per pixel and rows padded to four bytes, so a row of 16 pixels
        // takes as much room as one of 32.
        const std::size_t andStride = (w + 31) / 32 * 4;
        const std::size_t andAt = xorAt + xorStride * h;
        if (andAt + andStride * h != offset + bytes) throw std::runtime_error("image size does not match its planes");
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                // Both planes are stored bottom-up, so the same flipped row number serves for
                // colour and mask.
                const std::size_t row = h - 1 - y;
                const std::size_t bit = x * static_cast<std::size_t>(im.bitCount);
                const std::uint8_t byte = file.at(xorAt + row * xorStride + bit / 8);
                const int shift = 8 - im.bitCount - static_cast<int>(bit % 8);
                // at() throws for an index beyond the table, which fails the test much as
                // DecodeBmp's own check does.
                im.colour.push_back(palette.at((byte >> shift) & ((1u << im.bitCount) - 1)));
                // The leftmost pixel is the highest bit: x = 10 is read from byte 1 with shift 5.
                im.andBit.push_back((file.at(andAt + row * andStride + x / 8) >> (7 - x % 8)) & 1);
            }
        images.push_back(std::move(im));
    }
    return images;
}

TEST(HandCursor, HoldsBothMonochromeSizesWithTheirHotSpots) {
    const auto images = DecodeIconFile(ReadAll(FindResource("cursors", 163)), 2);
    // An ASSERT, since the loop below indexes two images. Their order in the file matters too: 32
    // pixels first, then 16.
    ASSERT_EQ(images.size(), 2u);
    const struct {
        int size, hotX, hotY;
    } want[2] = {{32, 14, 8}, {16, 6, 1}};
    for (std::size_t i = 0; i < 2; ++i) {
        const IconImage& im = images[i];
        EXPECT_EQ(im.width, want[i].size);
        EXPECT_EQ(im.height, want[i].size);
        EXPECT_EQ(im.bitCount, 1);
        EXPECT_EQ(im.hotX, want[i].hotX);
        EXPECT_EQ(im.hotY, want[i].hotY);
        // The hot spot as a position in the top-down rows: 8 * 32 + 14 = 270 for the large image
        // and 1 * 16 + 6 = 22 for the small one.
        const std::size_t hot = static_cast<std::size_t>(im.hotY * im.width + im.hotX);
        EXPECT_EQ(im.andBit[hot], 0) << "the hot spot lies on the fingertip, not on a transparent pixel";
        const auto white = std::count_if(im.colour.begin(), im.colour.end(), [](const Rgb& p) { return p == Rgb{255, 255, 255}; });
        const auto clear = std::count(im.andBit.begin(), im.andBit.end(), 1);
        EXPECT_GT(white, 0);
        EXPECT_GT(clear, static_cast<long>(im.andBit.size() / 3)) << "most of the square is transparent";
        EXPECT_EQ(im.andBit[0], 1);
    }
}

TEST(ApplicationIcon, IsOne32PixelImageIn256Colours) {
    const auto images = DecodeIconFile(ReadAll(FindResource("icons", 128)), 1);
    ASSERT_EQ(images.size(), 1u);
    const IconImage& im = images[0];
    EXPECT_EQ(im.width, 32);
    EXPECT_EQ(im.height, 32);
    EXPECT_EQ(im.bitCount, 8);
    EXPECT_EQ(im.colourCount, 0) << "256 colours are written as 0";
    // Row 16, column 16, again counted row by row from the top; the last check below reads index
    // 1023, the bottom right corner.
    EXPECT_EQ(im.andBit[16 * 32 + 16], 0) << "the sun's middle is opaque";
    EXPECT_EQ(im.andBit[0], 1) << "the corners are transparent";
    EXPECT_EQ(im.andBit[31 * 32 + 31], 1);
}

}  // namespace
