// The DIB reader behind the bitmap resources and the pictures inside .ico
// and .cur files: 1, 4 and 8 bits with colour table, RLE4, RLE8, 16, 24 and
// 32 bits, bounded by the data it is given.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/user/Images.h"
#include "platform/user/ResourceData.h"

using namespace platform::user;

namespace platform {
namespace {

// Far beyond any picture of the program; a picture of at most 256 MiB.
constexpr int kMaxDibSide = 32768;
constexpr size_t kMaxDibPixels = size_t{1} << 26;

struct BitfieldChannel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

BitfieldChannel Channel(uint32_t mask)
{
    BitfieldChannel c;
    c.mask = mask;
    if (!mask) return c;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1)) ++c.bits;
    return c;
}

int Expand(uint32_t value, const BitfieldChannel& c)
{
    if (!c.mask || !c.bits) return 0;
    const uint32_t v = (value & c.mask) >> c.shift;
    const uint32_t max = (c.bits >= 32) ? 0xFFFFFFFFu : ((1u << c.bits) - 1);
    return static_cast<int>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

// A row of 24-bit pixels. The pointers never overlap: said so, the
// compiler need not read the source again after each store.
void Row24(const unsigned char* __restrict src, QRgb* __restrict dst, int width)
{
    for (int x = 0; x < width; ++x)
        dst[x] = 0xFF000000u | (static_cast<QRgb>(src[3 * x + 2]) << 16) | (static_cast<QRgb>(src[3 * x + 1]) << 8) |
                 src[3 * x];
}

// Checks the DIB against its data and, with out, decodes its pixels.
bool ReadDib(const unsigned char* data, size_t size, DibHeader* header, DecodedDib* out, const COLORMAP* maps,
             int mapCount, int heightOverride, bool keepAlpha)
{
    if (!data) return false;
    const unsigned char* bitsStart = nullptr;
    const unsigned char* end = data + size;
    uint32_t offBits = 0;
    if (HasFileHeader(data, size)) {
        offBits = Read32(data + 10);
        if (offBits >= size) return false;
        bitsStart = data + offBits;
        data += 14;
        size -= 14;
    }
    if (size < 12) return false;
    const uint32_t headerSize = Read32(data);
    // Bits that start inside the file or info header are no picture.
    if (bitsStart && offBits < 14 + static_cast<uint64_t>(headerSize)) return false;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t colorsUsed = 0;
    int paletteEntrySize = 4;
    if (headerSize == 12) {
        width = Read16(data + 4);
        height = static_cast<int16_t>(Read16(data + 6));
        bitCount = Read16(data + 10);
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= size) {
        width = ReadS32(data + 4);
        height = ReadS32(data + 8);
        bitCount = Read16(data + 14);
        compression = Read32(data + 16);
        colorsUsed = Read32(data + 32);
    } else {
        return false;
    }
    if (heightOverride) height = height < 0 ? -heightOverride : heightOverride;
    const bool topDown = height < 0;
    // Widened first: the magnitude of INT_MIN does not fit an int.
    const int64_t rows = topDown ? -static_cast<int64_t>(height) : height;
    if (width <= 0 || rows <= 0 || width > kMaxDibSide || rows > kMaxDibSide) return false;
    const int h = static_cast<int>(rows);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(h);
    if (pixels > kMaxDibPixels) return false;

    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (compression == BI_RLE8 && bitCount != 8) return false;
    if (compression == BI_RLE4 && bitCount != 4) return false;
    if (rle && topDown) return false;
    if (compression == BI_BITFIELDS && bitCount != 16 && bitCount != 32) return false;
    if (compression > BI_BITFIELDS) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;

    const unsigned char* cursor = data + headerSize;
    BitfieldChannel red, green, blue, alpha;
    if (bitCount == 16 && compression == BI_RGB) {
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    } else if (bitCount == 32 && compression == BI_RGB) {
        red = Channel(0x00FF0000);
        green = Channel(0x0000FF00);
        blue = Channel(0x000000FF);
        if (keepAlpha) alpha = Channel(0xFF000000);
    } else if (compression == BI_BITFIELDS) {
        const unsigned char* masks = headerSize == 40 ? cursor : data + 40;
        if (masks + 12 > end) return false;
        red = Channel(Read32(masks));
        green = Channel(Read32(masks + 4));
        blue = Channel(Read32(masks + 8));
        if (keepAlpha && headerSize >= 56) alpha = Channel(Read32(data + 52));
        if (headerSize == 40) cursor += 12;
    }

    std::vector<QRgb> palette;
    if (bitCount <= 8) {
        const uint32_t maxColors = 1u << bitCount;
        uint32_t n = colorsUsed ? colorsUsed : maxColors;
        if (n > 256) return false;
        if (cursor + static_cast<size_t>(n) * paletteEntrySize > end) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const unsigned char* e = cursor + static_cast<size_t>(i) * paletteEntrySize;
            COLORREF c = RGB(e[2], e[1], e[0]);
            for (int m = 0; m < mapCount && maps; ++m) {
                if ((maps[m].from & 0xFFFFFF) == c) {
                    c = maps[m].to & 0xFFFFFF;
                    break;
                }
            }
            palette.push_back(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
        cursor += static_cast<size_t>(n) * paletteEntrySize;
        palette.resize(maxColors, qRgb(0, 0, 0));
    } else if (colorsUsed && colorsUsed <= 256) {
        // An optional colour table of a true-colour picture is skipped.
        cursor += static_cast<size_t>(colorsUsed) * paletteEntrySize;
    }
    if (!bitsStart) bitsStart = cursor;
    if (bitsStart > end) return false;
    const size_t available = static_cast<size_t>(end - bitsStart);

    // The data must hold the picture before the picture is made: every row
    // of uncompressed bits, or, for run-length data, codes that can fill
    // every pixel (a two-byte code fills at most 255).
    const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
    if (!rle && available / stride < static_cast<size_t>(h)) return false;
    if (rle && available / 2 < (pixels + 254) / 255) return false;
    if (header) *header = DibHeader{width, h, bitCount, rle};
    if (!out) return true;

    QImage image(width, h, keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return false;
    // Rows are written through one pointer to the pixels: no call per pixel.
    uchar* const pixelsStart = image.bits();
    const qsizetype rowBytes = image.bytesPerLine();
    // The picture row of stored row sy (0 = the first stored).
    const auto row = [&](int sy) {
        return reinterpret_cast<QRgb*>(pixelsStart + rowBytes * (topDown ? sy : h - 1 - sy));
    };
    const bool plain32 = bitCount == 32 && red.mask == 0x00FF0000 && green.mask == 0x0000FF00 && blue.mask == 0x000000FF;

    if (!rle) {
        for (int sy = 0; sy < h; ++sy) {
            const unsigned char* src = bitsStart + stride * sy;
            QRgb* dst = row(sy);
            switch (bitCount) {
            case 1:
                for (int x = 0; x < width; ++x) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                for (int x = 0; x + 1 < width; x += 2) {
                    dst[x] = palette[src[x >> 1] >> 4];
                    dst[x + 1] = palette[src[x >> 1] & 0xF];
                }
                if (width & 1) dst[width - 1] = palette[src[width >> 1] >> 4];
                break;
            case 8:
                for (int x = 0; x < width; ++x) dst[x] = palette[src[x]];
                break;
            case 16:
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = Read16(src + 2 * x);
                    dst[x] = qRgb(Expand(v, red), Expand(v, green), Expand(v, blue));
                }
                break;
            case 24:
                Row24(src, dst, width);
                break;
            case 32:
                if (plain32 && !alpha.mask) {
                    for (int x = 0; x < width; ++x) dst[x] = Read32(src + 4 * x) | 0xFF000000u;
                } else if (plain32 && alpha.mask == 0xFF000000u) {
                    for (int x = 0; x < width; ++x) dst[x] = Read32(src + 4 * x);
                } else {
                    for (int x = 0; x < width; ++x) {
                        const uint32_t v = Read32(src + 4 * x);
                        const int a = alpha.mask ? Expand(v, alpha) : 255;
                        dst[x] = qRgba(Expand(v, red), Expand(v, green), Expand(v, blue), a);
                    }
                }
                break;
            }
        }
    } else {
        // Run-length data, bottom-up; pixels that the runs skip keep colour 0.
        image.fill(palette[0]);
        const unsigned char* p = bitsStart;
        const unsigned char* pend = bitsStart + available;
        int x = 0;
        int y = 0;  // stored row, 0 = bottom
        const bool four = compression == BI_RLE4;
        // The pixels of a run that fall inside the row: from x, at most count.
        const auto inside = [&](int count) { return (x < width && y < h) ? std::min(count, width - x) : 0; };
        // Pixels right of the row are never drawn: the column stops at its
        // end, however many runs or moves follow.
        const auto advance = [&](int count) { x = std::min(width, x + count); };
        bool done = false;
        while (!done) {
            if (p + 2 > pend) break;  // data ends without an end-of-bitmap mark: take what came
            const int count = p[0];
            const int value = p[1];
            p += 2;
            if (count > 0) {
                const int n = inside(count);
                if (n > 0) {
                    QRgb* dst = row(y) + x;
                    if (!four || (value >> 4) == (value & 0xF)) {
                        std::fill_n(dst, n, palette[four ? value & 0xF : value]);
                    } else {
                        const QRgb first = palette[value >> 4];
                        const QRgb second = palette[value & 0xF];
                        for (int i = 0; i < n; ++i) dst[i] = (i & 1) ? second : first;
                    }
                }
                advance(count);
                continue;
            }
            switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                if (y >= h) done = true;
                break;
            case 1:  // end of bitmap
                done = true;
                break;
            case 2:  // delta
                if (p + 2 > pend) return false;
                advance(p[0]);
                y += p[1];
                p += 2;
                if (y >= h) done = true;
                break;
            default: {  // absolute run of `value` pixels, padded to 16 bits
                const int n = value;
                const size_t bytes = four ? static_cast<size_t>((n + 1) / 2) : static_cast<size_t>(n);
                if (p + bytes > pend) return false;
                const int shown = inside(n);
                if (shown > 0) {
                    QRgb* dst = row(y) + x;
                    for (int i = 0; i < shown; ++i) dst[i] = palette[four ? ((i & 1) ? (p[i / 2] & 0xF) : (p[i / 2] >> 4)) : p[i]];
                }
                advance(n);
                p += bytes + (bytes & 1);
                break;
            }
            }
        }
    }
    out->image = image;
    out->bitsPixel = bitCount;
    return true;
}

}  // namespace

bool DecodeDib(const unsigned char* data, size_t size, DecodedDib* out, const COLORMAP* maps, int mapCount,
               int heightOverride, bool keepAlpha)
{
    return out && ReadDib(data, size, nullptr, out, maps, mapCount, heightOverride, keepAlpha);
}

bool CheckDib(const unsigned char* data, size_t size, DibHeader* header)
{
    return header && ReadDib(data, size, header, nullptr, nullptr, 0, 0, false);
}

}  // namespace platform
