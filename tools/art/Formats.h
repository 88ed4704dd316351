// Byte-exact writers of the stored formats: Windows bitmaps (with RLE), RIFF WAVE,
// cursor and icon files, plus the palette reduction the 8-bit pictures need.
#pragma once

#include "Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace art {

using Bytes = std::vector<std::uint8_t>;

enum class Compression : std::uint32_t { None = 0, Rle8 = 1, Rle4 = 2 };

// 24 bits per pixel, BI_RGB, bottom-up rows padded to four bytes.
Bytes EncodeBmp24(const Picture& picture);

// 1, 4 or 8 bits per pixel with a full colour table (2, 16 or 256 entries, padded
// with black); RLE4 needs 4 bits, RLE8 needs 8 bits.
Bytes EncodeBmpIndexed(const IndexedPicture& picture, int bitCount, Compression compression);

// The run-length streams alone (bottom-up, end of line after each row but the
// last, which ends with end of bitmap).
Bytes EncodeRle8Stream(const IndexedPicture& picture);
Bytes EncodeRle4Stream(const IndexedPicture& picture);

// Palette 0 is black and 1 white; the other entries up to paletteSize are black.
IndexedPicture MaskToIndexed(const Bitmask& mask, int paletteSize);

// Median-cut reduction to at most 256 colours. With keepBlackAtZero, entry 0 is
// exactly (0, 0, 0) and only pure black pixels use it.
IndexedPicture Quantise(const Picture& picture, bool keepBlackAtZero);

// PCM, mono. Samples in -1..1; 8 bits are stored unsigned, 16 bits signed.
Bytes EncodeWav(int sampleRate, int bitsPerSample, const std::vector<double>& samples);

// One monochrome cursor or icon image: per pixel, andBits 1 = transparent,
// xorBits 1 = white (or inverted where andBits is 1).
struct MonoImage {
    int size = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint8_t> andBits;
    std::vector<std::uint8_t> xorBits;
};

Bytes EncodeCursor(const std::vector<MonoImage>& images);

// One 8-bit image with its AND mask (opaque = true keeps the pixel).
Bytes EncodeIcon8(const IndexedPicture& picture, const Bitmask& opaque);

void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace art
