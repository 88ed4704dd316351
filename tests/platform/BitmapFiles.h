// Test helpers: .bmp, .cur and .ico files built in memory with known pixels,
// and the pixels of a bitmap read back through a 32-bit DIB section (only
// the layer's own calls).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace testfiles {

using Bytes = std::vector<unsigned char>;

// Shifts rather than copying memory, so the bytes come out little-endian on any host; bits above
// the low 16 are dropped. 0x1234 is stored as 34 12.
inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Low half first, which keeps the four bytes little-endian. A negative number cast to uint32_t
// keeps its two's complement form: -3 becomes FD FF FF FF.
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A picture: colours 0xRRGGBB, top-down; indexed formats use `palette` and
// `indexes` instead.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette;
    std::vector<int> indexes;    // indexed: top-down
    std::vector<uint32_t> rgb;   // true colour: top-down

    // An empty `indexes` selects true colour; the bit depth plays no part. Nothing is
    // range-checked, so x, y and the stored index must be valid. With a width of 6, At(1, 2) reads
    // element 2 * 6 + 1 = 13.
    uint32_t At(int x, int y) const
    {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        return indexes.empty() ? rgb[i] : palette[static_cast<size_t>(indexes[i])];
    }
};

// Run-length coding of one row (RLE8 or RLE4): runs of equal pixels as
// counted pairs, other stretches of three or more in absolute mode.
inline void EncodeRow(Bytes& out, const int* row, int width, bool four)
{
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && row[x + run] == row[x] && run < 255) ++run;
        // Two equal pixels are enough for a counted pair. The scan above stops at 255 because the
        // count has to fit in one byte; a longer run simply continues as another pair.
        if (run >= 2) {
            out.push_back(static_cast<unsigned char>(run));
            // An RLE4 pair alternates between the two nibbles of its colour byte, so a run of one
            // colour needs the index in both: index 3 gives 0x33.
            out.push_back(static_cast<unsigned char>(four ? (row[x] << 4 | row[x]) : row[x]));
            x += run;
            continue;
        }
        int literal = 1;
        // Extends the stretch until the next pixel would start a run of its own. For 0 1 2 3 3 it
        // stops at literal = 3, leaving the two 3s to be coded as a pair on the next pass.
        while (x + literal < width && literal < 255 &&
               !(x + literal + 1 < width && row[x + literal] == row[x + literal + 1]))
            ++literal;
        // After a zero byte, the values 0, 1 and 2 are escapes (end of line, end of bitmap, delta)
        // and not pixel counts. Stretches of one or two pixels therefore go out as runs of length
        // 1.
        if (literal < 3) {
            for (int i = 0; i < literal; ++i) {
                out.push_back(1);
                // A run of one RLE4 pixel shows only the high nibble, so the low one can stay
                // zero.
                out.push_back(static_cast<unsigned char>(four ? (row[x + i] << 4) : row[x + i]));
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<unsigned char>(literal));
            size_t bytes = 0;
            if (four) {
                for (int i = 0; i < literal; i += 2) {
                    const int hi = row[x + i];
                    // An odd count leaves the low nibble of the last byte without a pixel; it is
                    // filled with 0 instead of reading past the stretch.
                    const int lo = i + 1 < literal ? row[x + i + 1] : 0;
                    out.push_back(static_cast<unsigned char>(hi << 4 | lo));
                    ++bytes;
                }
            } else {
                for (int i = 0; i < literal; ++i) out.push_back(static_cast<unsigned char>(row[x + i]));
                bytes = static_cast<size_t>(literal);
            }
            // Absolute stretches must end on a 16-bit boundary. Five RLE4 pixels take three bytes
            // and so get one byte of padding; the count written above still says five.
            if (bytes & 1) out.push_back(0);
        }
        x += literal;
    }
}

// A .bmp file (with its file header) of the picture at bpp 1, 4, 8 (indexed),
// 24 or 32; compression BI_RGB, BI_RLE4 or BI_RLE8; topDown stores a
// negative height (uncompressed only).
inline Bytes BmpFile(const Picture& p, int bpp, uint32_t compression = BI_RGB, bool topDown = false)
{
    Bytes bits;
    const bool indexed = bpp <= 8;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        for (int sy = 0; sy < p.height; ++sy) {
            // Compressed rows are always emitted bottom-up, whatever topDown says, while the
            // header below would still get a negative height. Callers have to leave topDown false
            // here.
            const int y = p.height - 1 - sy;
            EncodeRow(bits, &p.indexes[static_cast<size_t>(y) * static_cast<size_t>(p.width)], p.width,
                      compression == BI_RLE4);
            // Each row ends with the escape 0 0, except the last one stored, which ends with 0 1
            // (end of bitmap) instead.
            bits.push_back(0);
            bits.push_back(sy + 1 == p.height ? 1 : 0);
        }
    } else {
        // Rows are padded to whole 32-bit units. Six pixels at 4 bpp are 24 bits, giving 4 bytes;
        // at 24 bpp they are 144 bits, giving 20 bytes.
        const size_t stride = ((static_cast<size_t>(p.width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
        for (int sy = 0; sy < p.height; ++sy) {
            const int y = topDown ? sy : p.height - 1 - sy;
            Bytes row(stride, 0);
            for (int x = 0; x < p.width; ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
                if (indexed) {
                    const int v = p.indexes[i];
                    const int bitPos = x * bpp;
                    // The leftmost pixel sits in the highest bits. At 4 bpp, x = 0 shifts by 4 and
                    // x = 1 by 0; at 1 bpp, x = 3 shifts by 4. The index must fit in bpp bits, or
                    // the OR would spill into the neighbouring pixel.
                    row[static_cast<size_t>(bitPos / 8)] |=
                        static_cast<unsigned char>(v << (8 - bpp - (bitPos % 8)));
                } else {
                    const uint32_t c = p.rgb[i];
                    // Colours are stored blue, green, red. At 32 bpp the fourth byte keeps the
                    // zero the row was created with.
                    unsigned char* px = &row[static_cast<size_t>(x) * static_cast<size_t>(bpp / 8)];
                    px[0] = static_cast<unsigned char>(c & 0xFF);
                    px[1] = static_cast<unsigned char>((c >> 8) & 0xFF);
                    px[2] = static_cast<unsigned char>((c >> 16) & 0xFF);
                }
            }
            bits.insert(bits.end(), row.begin(), row.end());
        }
    }
    const uint32_t paletteBytes = indexed ? static_cast<uint32_t>(p.palette.size() * 4) : 0;
    // The pixels follow the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry: a four-colour file has them at offset 70.
    const uint32_t offBits = 14 + 40 + paletteBytes;
    Bytes file;
    file.push_back('B');
    file.push_back('M');
    Put32(file, offBits + static_cast<uint32_t>(bits.size()));
    Put32(file, 0);
    Put32(file, offBits);
    Put32(file, 40);
    Put32(file, static_cast<uint32_t>(p.width));
    Put32(file, static_cast<uint32_t>(topDown ? -p.height : p.height));
    Put16(file, 1);
    Put16(file, static_cast<uint32_t>(bpp));
    Put32(file, compression);
    Put32(file, static_cast<uint32_t>(bits.size()));
    Put32(file, 2835);
    Put32(file, 2835);
    // Stating the number of colours lets the palette be shorter than the depth allows, such as 4
    // entries at 4 bpp. A reader would take 0 there to mean all 16 and look for the pixels too far
    // on.
    Put32(file, indexed ? static_cast<uint32_t>(p.palette.size()) : 0);
    Put32(file, 0);
    if (indexed) {
        // Written little-endian, 0xRRGGBB becomes blue, green, red, 0, which is the order of a
        // palette entry.
        for (uint32_t c : p.palette) Put32(file, c & 0xFFFFFF);
    }
    file.insert(file.end(), bits.begin(), bits.end());
    return file;
}

// One picture of an icon or cursor file: a 1-bit (two-colour) picture and
// its AND mask, both top-down (mask true = transparent).
struct MonoPicture {
    int size = 0;
    std::vector<int> bits;   // 0 black, 1 white
    std::vector<int> mask;   // 1 transparent
    int hotX = 0, hotY = 0;
};

// The images are built before the directory because each directory entry needs the byte size and
// the offset of its image. `bits` and `mask` must both hold size * size values.
inline Bytes IconFile(const std::vector<MonoPicture>& pictures, bool cursor)
{
    std::vector<Bytes> images;
    for (const MonoPicture& p : pictures) {
        Bytes img;
        Put32(img, 40);
        Put32(img, static_cast<uint32_t>(p.size));
        // The header counts the colour rows and the mask rows together, hence twice the picture's
        // height.
        Put32(img, static_cast<uint32_t>(p.size * 2));
        Put16(img, 1);
        Put16(img, 1);
        Put32(img, 0);
        Put32(img, 0);
        Put32(img, 0);
        Put32(img, 0);
        Put32(img, 2);
        Put32(img, 0);
        // Black first and white second, to match the meaning of 0 and 1 in `bits`.
        Put32(img, 0x000000);
        Put32(img, 0xFFFFFF);
        const size_t stride = ((static_cast<size_t>(p.size) + 31) / 32) * 4;
        // The colour plane comes first, then the AND mask, each bottom-up with its own row
        // padding. A 16 x 16 picture has 4-byte rows, so 64 bytes per plane and 40 + 8 + 64 + 64 =
        // 176 bytes in all.
        for (const std::vector<int>* plane : {&p.bits, &p.mask}) {
            for (int sy = 0; sy < p.size; ++sy) {
                const int y = p.size - 1 - sy;
                Bytes row(stride, 0);
                for (int x = 0; x < p.size; ++x)
                    if ((*plane)[static_cast<size_t>(y * p.size + x)])
                        row[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
                img.insert(img.end(), row.begin(), row.end());
            }
        }
        images.push_back(img);
    }
    Bytes file;
    Put16(file, 0);
    Put16(file, cursor ? 2 : 1);
    Put16(file, static_cast<uint32_t>(pictures.size()));
    // The first image starts after the 6-byte header and one 16-byte entry per picture: at 38 for
    // two pictures.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const MonoPicture& p = pictures[i];
        // One byte per dimension: a size of 256 wraps to 0, which is how the format writes 256.
        file.push_back(static_cast<unsigned char>(p.size));
        file.push_back(static_cast<unsigned char>(p.size));
        file.push_back(2);
        file.push_back(0);
        // These two fields depend on the file type: the hot spot in a cursor, the plane count and
        // bits per pixel in an icon.
        Put16(file, cursor ? static_cast<uint32_t>(p.hotX) : 1);
        Put16(file, cursor ? static_cast<uint32_t>(p.hotY) : 1);
        Put32(file, static_cast<uint32_t>(images[i].size()));
        Put32(file, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    // The images must follow in directory order, since the offsets were summed up in that order.
    for (const Bytes& img : images) file.insert(file.end(), img.begin(), img.end());
    return file;
}

// The bitmap's pixels, top-down, as 0xRRGGBB, copied with BitBlt into a
// bottom-up 32-bit DIB section and read from its memory.
inline std::vector<uint32_t> ReadPixels(HBITMAP bitmap, int* width = nullptr, int* height = nullptr)
{
    BITMAP info{};
    // On failure the result is empty and *width and *height are left as they were.
    if (GetObjectA(bitmap, sizeof(info), &info) == 0) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = info.bmWidth;
    // A positive height makes the section bottom-up, which is why the copy loop below flips the
    // rows.
    bi.bmiHeader.biHeight = info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dibDC = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dibDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldDib = SelectObject(dibDC, dib);
    HDC srcDC = CreateCompatibleDC(dibDC);
    // GDI lets a bitmap be selected into only one DC at a time, so the caller must not have it
    // selected elsewhere.
    HGDIOBJ oldSrc = SelectObject(srcDC, bitmap);
    BitBlt(dibDC, 0, 0, info.bmWidth, info.bmHeight, srcDC, 0, 0, SRCCOPY);
    std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
    const auto* mem = static_cast<const unsigned char*>(bits);
    for (int y = 0; y < info.bmHeight; ++y) {
        // At 32 bits a row is a multiple of four bytes by itself, so no padding enters the
        // calculation.
        const unsigned char* row = mem + static_cast<size_t>(info.bmHeight - 1 - y) * static_cast<size_t>(info.bmWidth) * 4;
        for (int x = 0; x < info.bmWidth; ++x) {
            const unsigned char* px = row + 4 * x;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(info.bmWidth) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(px[2]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[0];
        }
    }
    // The old objects go back before anything is deleted, because a bitmap still selected into a
    // DC cannot be deleted properly. The caller's bitmap is only released from the DC and stays
    // the caller's to delete.
    SelectObject(srcDC, oldSrc);
    DeleteDC(srcDC);
    SelectObject(dibDC, oldDib);
    DeleteObject(dib);
    DeleteDC(dibDC);
    if (width) *width = info.bmWidth;
    if (height) *height = info.bmHeight;
    return pixels;
}

}  // namespace testfiles
