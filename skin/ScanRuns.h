// The scan that turns the opaque pixels of a picture into one-pixel-high
// rectangles, one per maximal horizontal run. Free of any window system: it
// reads decoded pixels (four bytes each: blue, green, red, unused) and hands
// each rectangle to a receiver, so it is testable and usable on its own.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__SSE2__) && !defined(QUORVEL_SCAN_PORTABLE)
#include <emmintrin.h>
#endif

// Right and bottom are exclusive, as in the platform's RECT.
struct RunRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    friend bool operator==(const RunRect&, const RunRect&) = default;
};

// The colours that count as transparent: each component within its own
// inclusive range.
struct TransparentRange {
    uint8_t lowRed, highRed;
    uint8_t lowGreen, highGreen;
    uint8_t lowBlue, highBlue;

    // From a key colour and a tolerance per component; a range ends at 255
    // where key + tolerance would pass it.
    static constexpr TransparentRange FromKey(uint8_t red, uint8_t green, uint8_t blue, int tolerance)
    {
        const auto high = [tolerance](uint8_t c) { return static_cast<uint8_t>(std::min(255, c + tolerance)); };
        return TransparentRange{red, high(red), green, high(green), blue, high(blue)};
    }

    constexpr bool IsTransparent(uint8_t red, uint8_t green, uint8_t blue) const
    {
        return red >= lowRed && red <= highRed && green >= lowGreen && green <= highGreen && blue >= lowBlue &&
               blue <= highBlue;
    }
};

// Where the pixels are: the first pixel of the top row as the picture is
// seen, and the signed distance in bytes from one row to the row below it.
// Pixels within a row lie 4 bytes apart as blue, green, red and a byte that
// is not looked at.
struct PixelRows {
    const uint8_t* top;
    std::ptrdiff_t step;

    // Rows stored bottom-up (a DIB section of positive height): the top row
    // is the last one stored, and each row below lies one row length back.
    static PixelRows BottomUp(const void* bits, std::ptrdiff_t rowBytes, int height)
    {
        const auto* base = static_cast<const uint8_t*>(bits);
        return PixelRows{height > 0 ? base + static_cast<std::ptrdiff_t>(height - 1) * rowBytes : base, -rowBytes};
    }
    static PixelRows TopDown(const void* bits, std::ptrdiff_t rowBytes)
    {
        return PixelRows{static_cast<const uint8_t*>(bits), rowBytes};
    }

    const uint8_t* Row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * step; }
};

namespace scan_detail {

// One bit per pixel of a row, set for the opaque ones; the bits past the
// row's end stay clear.
class OpaqueBits {
public:
    void Fill(const uint8_t* row, int width, const TransparentRange& range)
    {
        m_width = width;
        m_words.assign(static_cast<size_t>(width + 63) / 64, 0);
        int x = 0;
#if defined(__SSE2__) && !defined(QUORVEL_SCAN_PORTABLE)
        // Sixteen pixels a step: a byte is in its range when neither
        // saturating difference to the range's ends is above zero; a pixel
        // is transparent when its whole four bytes are (the fourth byte's
        // range is 0 to 255).
        const __m128i low = _mm_set1_epi32(static_cast<int>(
            static_cast<uint32_t>(range.lowBlue) | static_cast<uint32_t>(range.lowGreen) << 8 |
            static_cast<uint32_t>(range.lowRed) << 16));
        const __m128i high = _mm_set1_epi32(static_cast<int>(
            static_cast<uint32_t>(range.highBlue) | static_cast<uint32_t>(range.highGreen) << 8 |
            static_cast<uint32_t>(range.highRed) << 16 | 0xFF000000u));
        const __m128i zero = _mm_setzero_si128();
        const auto transparent4 = [&](const uint8_t* p) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i outside = _mm_or_si128(_mm_subs_epu8(low, v), _mm_subs_epu8(v, high));
            return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(outside, zero))));
        };
        for (; x + 16 <= width; x += 16) {
            const uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
            const uint32_t transparent = transparent4(p) | transparent4(p + 16) << 4 | transparent4(p + 32) << 8 |
                                         transparent4(p + 48) << 12;
            m_words[static_cast<size_t>(x / 64)] |= static_cast<uint64_t>(~transparent & 0xFFFFu) << (x % 64);
        }
#endif
        for (; x < width; ++x) {
            const uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
            if (!range.IsTransparent(p[2], p[1], p[0])) m_words[static_cast<size_t>(x / 64)] |= uint64_t{1} << (x % 64);
        }
    }

    // The first pixel at or after x whose bit is `set`; the width if none.
    int Next(int x, bool set) const
    {
        if (x >= m_width) return m_width;
        size_t i = static_cast<size_t>(x / 64);
        uint64_t word = (set ? m_words[i] : ~m_words[i]) & (~uint64_t{0} << (x % 64));
        while (!word) {
            if (++i == m_words.size()) return m_width;
            word = set ? m_words[i] : ~m_words[i];
        }
        return std::min(m_width, static_cast<int>(i * 64) + std::countr_zero(word));
    }

private:
    int m_width = 0;
    std::vector<uint64_t> m_words;
};

}  // namespace scan_detail

// Delivers (x0, y, x1, y + 1) for each maximal run of opaque pixels, runs left
// to right, rows top to bottom; runs of neighbouring rows are never merged.
// The receiver takes a RunRect; when it returns bool, false stops the scan.
// Each row is first classified whole, then its runs are read off the bits.
template <class Receiver>
void ScanRuns(int width, int height, const PixelRows& pixels, const TransparentRange& range, Receiver&& receive)
{
    if (width <= 0) return;
    scan_detail::OpaqueBits bits;
    for (int y = 0; y < height; ++y) {
        bits.Fill(pixels.Row(y), width, range);
        for (int x = bits.Next(0, true); x < width;) {
            const int x1 = bits.Next(x, false);
            const RunRect run{x, y, x1, y + 1};
            if constexpr (std::is_same_v<decltype(receive(run)), bool>) {
                if (!receive(run)) return;
            } else {
                receive(run);
            }
            x = bits.Next(x1, true);
        }
    }
}
