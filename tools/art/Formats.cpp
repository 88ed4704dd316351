/*
 * Builds complete bitmap, sound, cursor and icon files in memory, and reduces true-colour pictures
 * to a palette. The encoders append to a byte vector through small little-endian helpers, so the
 * order of the calls is the layout of the file. Headers carry sizes and offsets, so these are
 * either computed from the dimensions or taken from image data that is encoded first and appended
 * afterwards. Pictures are held top to bottom and are flipped to bottom-up rows while being
 * written. Invalid combinations that the encoders check for are reported by exceptions before any
 * output is returned.
 */
#include "Formats.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace art {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// Drops everything above the low eight bits, which lets Put16 pass its value unmasked for the low
// byte.
void Put8(Bytes& out, unsigned v) { out.push_back(static_cast<std::uint8_t>(v & 0xffu)); }
void Put16(Bytes& out, unsigned v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xffffu);
    Put16(out, v >> 16);
}
// The array type accepts a four-letter literal with its terminator; the terminator is not written.
void PutTag(Bytes& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) Put8(out, static_cast<unsigned char>(tag[i]));
}

// Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes.
std::uint32_t RowStride(int width, int bitCount) {
    return static_cast<std::uint32_t>((width * bitCount + 31) / 32 * 4);
}

void PutInfoHeader(Bytes& out, int width, int height, int bitCount, Compression compression,
                   std::uint32_t imageSize, std::uint32_t colours) {
    // The fields follow the 40-byte BITMAPINFOHEADER order. A positive height declares bottom-up
    // rows, which is why the writers emit the last picture row first.
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bitCount));
    Put32(out, static_cast<std::uint32_t>(compression));
    Put32(out, imageSize);
    Put32(out, static_cast<std::uint32_t>(kPixelsPerMetre));
    Put32(out, static_cast<std::uint32_t>(kPixelsPerMetre));
    Put32(out, colours);
    Put32(out, 0);
}

void PutFileHeader(Bytes& out, std::uint32_t fileSize, std::uint32_t pixelOffset) {
    Put8(out, 'B');
    Put8(out, 'M');
    Put32(out, fileSize);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, pixelOffset);
}

// Entries are stored blue, green, red, zero. A short palette is filled with black up to the
// requested count, because the pixel offset is computed from the full table.
void PutPalette(Bytes& out, const std::vector<Pixel>& palette, std::size_t entries) {
    for (std::size_t i = 0; i < entries; ++i) {
        const Pixel p = i < palette.size() ? palette[i] : Pixel{};
        Put8(out, p.b);
        Put8(out, p.g);
        Put8(out, p.r);
        Put8(out, 0);
    }
}

// Pixels of one stored row (bottom-up order) as palette indices.
std::vector<std::uint8_t> StoredRow(const IndexedPicture& picture, int storedIndex) {
    // Stored row 0 is the bottom of the picture: with height 10 it maps to y = 9.
    const int y = picture.height - 1 - storedIndex;
    return {picture.indices.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
            picture.indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * picture.width};
}

// The run stops at 255 because its length must fit one count byte; 300 equal pixels come out as
// 255 and then 45. The start position must lie inside the row.
int RunLength(const std::vector<std::uint8_t>& row, std::size_t at) {
    std::size_t end = at + 1;
    while (end < row.size() && row[end] == row[at] && end - at < 255) ++end;
    return static_cast<int>(end - at);
}

// Shared shape of both run-length codes: runs of three or more equal pixels are
// encoded, stretches of shorter runs go out in absolute mode when they are at least
// three pixels long.
template <typename EmitRun, typename EmitPair, typename EmitAbsolute>
Bytes EncodeRle(const IndexedPicture& picture, EmitRun emitRun, EmitPair emitPair,
                EmitAbsolute emitAbsolute) {
    // The callbacks supply the bytes while this loop chooses the mode. For an 8-bit row 5 5 5 5 7
    // 8 9 it emits a run (04 05), then an absolute block (00 03 07 08 09 00), then the end-of-line
    // or end-of-bitmap code.
    Bytes out;
    for (int stored = 0; stored < picture.height; ++stored) {
        const std::vector<std::uint8_t> row = StoredRow(picture, stored);
        std::size_t i = 0;
        while (i < row.size()) {
            const int run = RunLength(row, i);
            if (run >= 3) {
                emitRun(out, run, row[i]);
                i += static_cast<std::size_t>(run);
                continue;
            }
            // Collects pixels until a run worth encoding begins, the row ends or the count byte is
            // full. Runs of one or two are taken whole, since encoding them separately would gain
            // little or nothing.
            std::size_t j = i;
            while (j < row.size() && j - i < 255) {
                const int next = RunLength(row, j);
                if (next >= 3) break;
                // The cap may split a pair: with 254 pixels gathered, a pair would make 256, so
                // its second pixel is left for the next pass.
                j = std::min(j + static_cast<std::size_t>(next), i + 255);
            }
            const std::size_t n = j - i;
            // Absolute mode needs at least three pixels, because after a zero byte the values 0, 1
            // and 2 mean end of line, end of bitmap and a position jump. One or two leftover
            // pixels therefore go out as encoded runs.
            if (n >= 3) {
                emitAbsolute(out, row, i, n);
            } else if (n == 2) {
                emitPair(out, row[i], row[i + 1]);
            } else {
                emitRun(out, 1, row[i]);
            }
            i = j;
        }
        Put8(out, 0);
        Put8(out, stored + 1 == picture.height ? 1 : 0);  // end of bitmap / end of line
    }
    // With no rows the loop above writes nothing, and the stream still needs its end-of-bitmap
    // code.
    if (picture.height == 0) {
        Put8(out, 0);
        Put8(out, 1);
    }
    return out;
}

}  // namespace

// Encodes one byte per index. A pair of different pixels becomes two runs of length one, four
// bytes in total.
Bytes EncodeRle8Stream(const IndexedPicture& picture) {
    return EncodeRle(
        picture,
        [](Bytes& out, int count, std::uint8_t index) {
            Put8(out, static_cast<unsigned>(count));
            Put8(out, index);
        },
        [](Bytes& out, std::uint8_t a, std::uint8_t b) {
            Put8(out, 1);
            Put8(out, a);
            Put8(out, 1);
            Put8(out, b);
        },
        [](Bytes& out, const std::vector<std::uint8_t>& row, std::size_t from, std::size_t n) {
            Put8(out, 0);
            Put8(out, static_cast<unsigned>(n));
            for (std::size_t k = 0; k < n; ++k) Put8(out, row[from + k]);
            if (n % 2 != 0) Put8(out, 0);  // absolute runs end on a word boundary
        });
}

// Packs two indices into each byte, the left pixel in the high half. An encoded run alternates
// between the two halves of its colour byte, so a mixed pair fits a single run of length two and a
// plain run repeats its index in both halves.
Bytes EncodeRle4Stream(const IndexedPicture& picture) {
    return EncodeRle(
        picture,
        [](Bytes& out, int count, std::uint8_t index) {
            Put8(out, static_cast<unsigned>(count));
            Put8(out, static_cast<unsigned>((index & 0x0f) << 4 | (index & 0x0f)));
        },
        [](Bytes& out, std::uint8_t a, std::uint8_t b) {
            Put8(out, 2);
            Put8(out, static_cast<unsigned>((a & 0x0f) << 4 | (b & 0x0f)));
        },
        [](Bytes& out, const std::vector<std::uint8_t>& row, std::size_t from, std::size_t n) {
            Put8(out, 0);
            Put8(out, static_cast<unsigned>(n));
            // Five pixels need (5 + 1) / 2 = 3 bytes, with the last low half zero, and then one
            // more zero byte to reach a word boundary.
            const std::size_t bytes = (n + 1) / 2;
            for (std::size_t k = 0; k < bytes; ++k) {
                const unsigned hi = row[from + 2 * k] & 0x0fu;
                const unsigned lo = 2 * k + 1 < n ? row[from + 2 * k + 1] & 0x0fu : 0u;
                Put8(out, hi << 4 | lo);
            }
            if (bytes % 2 != 0) Put8(out, 0);
        });
}

Bytes EncodeBmp24(const Picture& picture) {
    const std::uint32_t stride = RowStride(picture.width, 24);
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(picture.height);
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    Bytes out;
    out.reserve(offset + imageSize);
    PutFileHeader(out, offset + imageSize, offset);
    PutInfoHeader(out, picture.width, picture.height, 24, Compression::None, imageSize, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const Pixel& p = picture.At(x, y);
            Put8(out, p.b);
            Put8(out, p.g);
            Put8(out, p.r);
        }
        // Fills the row up to the stride: a width of 5 gives 15 colour bytes and one zero.
        for (std::uint32_t pad = static_cast<std::uint32_t>(picture.width) * 3; pad < stride; ++pad)
            Put8(out, 0);
    }
    return out;
}

// All arguments are checked before encoding. The palette may be smaller than the table, but not
// larger, and the table is always written at its full size of 2, 16 or 256 entries.
Bytes EncodeBmpIndexed(const IndexedPicture& picture, int bitCount, Compression compression) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8)
        throw std::invalid_argument("indexed bitmaps have 1, 4 or 8 bits per pixel");
    if ((compression == Compression::Rle8 && bitCount != 8) ||
        (compression == Compression::Rle4 && bitCount != 4))
        throw std::invalid_argument("run-length code does not match the bit count");
    const std::size_t entries = std::size_t{1} << bitCount;
    if (picture.palette.size() > entries)
        throw std::invalid_argument("palette larger than the bit count allows");
    // Packing does not mask the indices, so one that is too large would spill into the bits of a
    // neighbouring pixel. The test is against the table size, so an index may point at one of the
    // black filler entries.
    for (std::uint8_t index : picture.indices)
        if (index >= entries) throw std::invalid_argument("pixel index outside the palette");

    Bytes pixels;
    if (compression == Compression::Rle8) {
        pixels = EncodeRle8Stream(picture);
    } else if (compression == Compression::Rle4) {
        pixels = EncodeRle4Stream(picture);
    } else {
        const std::uint32_t stride = RowStride(picture.width, bitCount);
        for (int stored = 0; stored < picture.height; ++stored) {
            const std::vector<std::uint8_t> row = StoredRow(picture, stored);
            Bytes packed(stride, 0);
            for (int x = 0; x < picture.width; ++x) {
                // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 2 starts at
                // bit 8, so it goes to byte 1 with shift 4; x = 3 starts at bit 12 and gets shift
                // 0.
                const int bit = x * bitCount;
                const int shift = 8 - bitCount - bit % 8;
                packed[static_cast<std::size_t>(bit / 8)] |=
                    static_cast<std::uint8_t>(row[static_cast<std::size_t>(x)] << shift);
            }
            pixels.insert(pixels.end(), packed.begin(), packed.end());
        }
    }

    // For 8 bits this is 14 + 40 + 256 * 4 = 1078.
    const std::uint32_t offset =
        kFileHeaderSize + kInfoHeaderSize + static_cast<std::uint32_t>(entries) * 4;
    // Taken from the encoded data, since the length of a run-length stream is not known
    // beforehand.
    const auto imageSize = static_cast<std::uint32_t>(pixels.size());
    Bytes out;
    out.reserve(offset + imageSize);
    PutFileHeader(out, offset + imageSize, offset);
    PutInfoHeader(out, picture.width, picture.height, bitCount, compression, imageSize,
                  static_cast<std::uint32_t>(entries));
    PutPalette(out, picture.palette, entries);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The mask's 0 and 1 values serve directly as palette indices. paletteSize must be at least 2,
// because entry 1 is written unconditionally.
IndexedPicture MaskToIndexed(const Bitmask& mask, int paletteSize) {
    IndexedPicture out;
    out.width = mask.width;
    out.height = mask.height;
    out.palette.assign(static_cast<std::size_t>(paletteSize), Pixel{});
    out.palette[1] = Pixel{255, 255, 255};
    out.indices.assign(mask.bits.begin(), mask.bits.end());
    return out;
}

namespace {

struct ColourCount {
    Pixel colour;
    std::uint32_t count;
};

struct Box {
    std::vector<ColourCount> colours;
    double error = 0.0;  // weighted squared distance to the box's mean
    int axis = 0;        // axis of the largest spread
};

int Component(const Pixel& p, int axis) { return axis == 0 ? p.r : axis == 1 ? p.g : p.b; }

// Finds the summed squared deviation on each axis without a second pass, as sum of squares minus
// squared sum over n. Value 10 once and 20 three times give 1300 - 4900 / 4 = 75. The box must not
// be empty, because n is a divisor.
void Measure(Box& box) {
    double n = 0;
    std::array<double, 3> sum{};
    std::array<double, 3> sumSq{};
    for (const ColourCount& c : box.colours) {
        for (int a = 0; a < 3; ++a) {
            const double v = Component(c.colour, a);
            sum[static_cast<std::size_t>(a)] += v * c.count;
            sumSq[static_cast<std::size_t>(a)] += v * v * c.count;
        }
        n += c.count;
    }
    box.error = 0;
    // Starting below zero lets a box with no spread still select an axis.
    double best = -1;
    for (int a = 0; a < 3; ++a) {
        const auto i = static_cast<std::size_t>(a);
        const double var = sumSq[i] - sum[i] * sum[i] / n;
        box.error += var;
        if (var > best) {
            best = var;
            box.axis = a;
        }
    }
}

// Averages are weighted by pixel count, so frequent colours pull the palette entry towards them.
// An empty box would divide by zero.
Pixel Mean(const Box& box) {
    double n = 0;
    std::array<double, 3> sum{};
    for (const ColourCount& c : box.colours) {
        for (int a = 0; a < 3; ++a)
            sum[static_cast<std::size_t>(a)] += Component(c.colour, a) * static_cast<double>(c.count);
        n += c.count;
    }
    return {static_cast<std::uint8_t>(std::lround(sum[0] / n)),
            static_cast<std::uint8_t>(std::lround(sum[1] / n)),
            static_cast<std::uint8_t>(std::lround(sum[2] / n))};
}

}  // namespace

// Works in two passes: the histogram of distinct colours yields a palette, then each pixel is
// mapped to its nearest entry. There is no dithering, so equal input colours get equal indices.
IndexedPicture Quantise(const Picture& picture, bool keepBlackAtZero) {
    std::map<std::uint32_t, std::uint32_t> histogram;
    for (const Pixel& p : picture.pixels) {
        // Black is kept out of the histogram so that it neither shifts a box mean nor uses up one
        // of the 255 remaining entries.
        if (keepBlackAtZero && p == Pixel{}) continue;
        ++histogram[static_cast<std::uint32_t>(p.r) << 16 | static_cast<std::uint32_t>(p.g) << 8 | p.b];
    }
    const std::size_t limit = keepBlackAtZero ? 255 : 256;

    std::vector<Pixel> palette;
    if (keepBlackAtZero) palette.push_back(Pixel{});
    // Few enough colours are kept exactly; the mapping below then finds each at distance zero. The
    // map orders them by red, green and blue, so the palette does not depend on pixel positions.
    if (histogram.size() <= limit) {
        for (const auto& [key, count] : histogram)
            palette.push_back({static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                               static_cast<std::uint8_t>(key)});
    } else {
        std::vector<Box> boxes(1);
        for (const auto& [key, count] : histogram)
            boxes[0].colours.push_back({{static_cast<std::uint8_t>(key >> 16),
                                         static_cast<std::uint8_t>(key >> 8),
                                         static_cast<std::uint8_t>(key)},
                                        count});
        Measure(boxes[0]);
        while (boxes.size() < limit) {
            // The size of the list stands for \"nothing picked yet\". Boxes holding one colour are
            // passed over, because they cannot be divided.
            std::size_t pick = boxes.size();
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (boxes[i].colours.size() > 1 && (pick == boxes.size() || boxes[i].error > boxes[pick].error))
                    pick = i;
            if (pick == boxes.size()) break;
            Box& box = boxes[pick];
            const int axis = box.axis;
            std::sort(box.colours.begin(), box.colours.end(), [axis](const ColourCount& a, const ColourCount& b) {
                return Component(a.colour, axis) < Component(b.colour, axis);
            });
            std::uint64_t total = 0;
            for (const ColourCount& c : box.colours) total += c.count;
            std::uint64_t running = 0;
            // Cuts at the weighted median, with at least one colour on each side. Counts 5, 1, 1
            // cut after the first entry, since 5 * 2 >= 7; counts 1, 1, 5 cut after the second,
            // because the loop ends before the last entry.
            std::size_t cut = 1;
            for (std::size_t i = 0; i + 1 < box.colours.size(); ++i) {
                running += box.colours[i].count;
                cut = i + 1;
                if (running * 2 >= total) break;
            }
            Box upper;
            upper.colours.assign(box.colours.begin() + static_cast<std::ptrdiff_t>(cut), box.colours.end());
            box.colours.resize(cut);
            Measure(box);
            Measure(upper);
            // Appending may move the vector's storage and invalidate the reference `box`, so both
            // halves are finished before this step.
            boxes.push_back(std::move(upper));
        }
        for (const Box& box : boxes) palette.push_back(Mean(box));
    }

    IndexedPicture out;
    out.width = picture.width;
    out.height = picture.height;
    out.palette = palette;
    out.indices.resize(picture.pixels.size());
    // Remembers the entry found for each colour, so the palette search runs once per distinct
    // colour instead of once per pixel.
    std::map<std::uint32_t, std::uint8_t> cache;
    // Skipping entry 0 keeps very dark pixels such as (1, 1, 1) from being mapped to the reserved
    // black.
    const std::size_t first = keepBlackAtZero ? 1 : 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const Pixel p = picture.pixels[i];
        if (keepBlackAtZero && p == Pixel{}) {
            out.indices[i] = 0;
            continue;
        }
        const std::uint32_t key = static_cast<std::uint32_t>(p.r) << 16 | static_cast<std::uint32_t>(p.g) << 8 | p.b;
        auto found = cache.find(key);
        if (found == cache.end()) {
            std::size_t best = first;
            long bestDistance = -1;
            for (std::size_t k = first; k < palette.size(); ++k) {
                const long dr = static_cast<long>(p.r) - palette[k].r;
                const long dg = static_cast<long>(p.g) - palette[k].g;
                const long db = static_cast<long>(p.b) - palette[k].b;
                // Squared distance with green weighted most and blue least. On a tie the strict
                // comparison below keeps the lower index.
                const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            found = cache.emplace(key, static_cast<std::uint8_t>(best)).first;
        }
        out.indices[i] = found->second;
    }
    return out;
}

Bytes EncodeWav(int sampleRate, int bitsPerSample, const std::vector<double>& samples) {
    if (bitsPerSample != 8 && bitsPerSample != 16)
        throw std::invalid_argument("PCM sounds have 8 or 16 bits per sample");
    const unsigned blockAlign = static_cast<unsigned>(bitsPerSample / 8);
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * blockAlign);
    // Chunks of a RIFF file are word-aligned and no pad byte is written here, so an odd number of
    // 8-bit samples is refused.
    if (dataSize % 2 != 0) throw std::invalid_argument("sound data must fill whole words");
    Bytes out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for the form type, 24 for the format chunk
    // and 8 for the data chunk header make 36.
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    Put32(out, static_cast<std::uint32_t>(sampleRate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, static_cast<unsigned>(bitsPerSample));
    PutTag(out, "data");
    Put32(out, dataSize);
    for (double s : samples) {
        const double v = std::clamp(s, -1.0, 1.0);
        if (bitsPerSample == 8) {
            // Silence sits at 128; -1 becomes 1 and +1 becomes 255.
            Put8(out, static_cast<unsigned>(std::clamp(std::lround(128.0 + v * 127.0), 0L, 255L)));
        } else {
            // The scale is the same on both sides of zero, so -1 becomes -32767. The mask below
            // then keeps the low 16 bits of the two's complement value: -1 is written as ffff.
            const long q = std::clamp(std::lround(v * 32767.0), -32768L, 32767L);
            Put16(out, static_cast<unsigned>(q) & 0xffffu);
        }
    }
    return out;
}

namespace {

// The 1-bit image of a cursor or icon: header with doubled height, two-entry
// palette, XOR rows then AND rows, both bottom-up.
Bytes MonoImageData(const MonoImage& image) {
    // A 32-pixel image has 4-byte rows and 128 bytes per plane, so its data takes 40 + 8 + 2 * 128
    // = 304 bytes.
    const std::uint32_t stride = RowStride(image.size, 1);
    const std::uint32_t maskBytes = stride * static_cast<std::uint32_t>(image.size);
    Bytes out;
    PutInfoHeader(out, image.size, image.size * 2, 1, Compression::None, 2 * maskBytes, 2);
    PutPalette(out, {Pixel{0, 0, 0}, Pixel{255, 255, 255}}, 2);
    // Expects size * size entries, rows top to bottom. A non-zero entry sets its bit, with the
    // leftmost pixel in the highest bit of each byte.
    auto putPlane = [&](const std::vector<std::uint8_t>& bits) {
        for (int y = image.size - 1; y >= 0; --y) {
            Bytes row(stride, 0);
            for (int x = 0; x < image.size; ++x)
                if (bits[static_cast<std::size_t>(y * image.size + x)] != 0)
                    row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            out.insert(out.end(), row.begin(), row.end());
        }
    };
    putPlane(image.xorBits);
    putPlane(image.andBits);
    return out;
}

}  // namespace

Bytes EncodeCursor(const std::vector<MonoImage>& images) {
    Bytes out;
    Put16(out, 0);
    Put16(out, 2);  // cursor
    Put16(out, static_cast<unsigned>(images.size()));
    std::vector<Bytes> data;
    // The images are encoded first because the directory, which precedes them in the file, states
    // the length and position of each.
    for (const MonoImage& image : images) data.push_back(MonoImageData(image));
    // The data starts after a 6-byte header and 16 bytes per image: two images begin at 38, and if
    // the first takes 304 bytes the second begins at 342.
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        Put8(out, static_cast<unsigned>(images[i].size));
        Put8(out, static_cast<unsigned>(images[i].size));
        Put8(out, 2);  // colours
        Put8(out, 0);
        // A cursor entry holds the hot spot in the two fields where an icon entry has its planes
        // and bit count.
        Put16(out, static_cast<unsigned>(images[i].hotX));
        Put16(out, static_cast<unsigned>(images[i].hotY));
        Put32(out, static_cast<std::uint32_t>(data[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const Bytes& d : data) out.insert(out.end(), d.begin(), d.end());
    return out;
}

Bytes EncodeIcon8(const IndexedPicture& picture, const Bitmask& opaque) {
    const int size = picture.width;
    // The directory stores each side in one byte, hence the upper limit on the size.
    if (picture.height != size || size > 255 || opaque.width != size || opaque.height != size)
        throw std::invalid_argument("icons are square and match their mask");
    const std::uint32_t xorStride = RowStride(size, 8);
    const std::uint32_t andStride = RowStride(size, 1);
    const std::uint32_t planes = (xorStride + andStride) * static_cast<std::uint32_t>(size);
    Bytes image;
    PutInfoHeader(image, size, size * 2, 8, Compression::None, planes, 256);
    PutPalette(image, picture.palette, 256);
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(xorStride, 0);
        // Pixels outside the mask get index 0. The AND plane keeps the background there and the
        // XOR plane is then combined with it, so entry 0 must be black for the background to show
        // unchanged.
        for (int x = 0; x < size; ++x)
            row[static_cast<std::size_t>(x)] = opaque.At(x, y) ? picture.At(x, y) : 0;
        image.insert(image.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(andStride, 0);
        for (int x = 0; x < size; ++x)
            if (!opaque.At(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        image.insert(image.end(), row.begin(), row.end());
    }

    Bytes out;
    Put16(out, 0);
    Put16(out, 1);  // icon
    Put16(out, 1);
    Put8(out, static_cast<unsigned>(size));
    Put8(out, static_cast<unsigned>(size));
    Put8(out, 0);  // 256 colours
    Put8(out, 0);
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, static_cast<std::uint32_t>(image.size()));
    // The single image follows the 6-byte header and one 16-byte directory entry.
    Put32(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    // Binary mode stops Windows from expanding each 0a byte into two; an existing file is
    // replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot write " + path);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace art
