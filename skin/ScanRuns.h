// The scan that turns the opaque pixels of a picture into one-pixel-high
// rectangles, one per maximal horizontal run. Free of any window system: it
// reads decoded pixels (four bytes each: blue, green, red, unused) and hands
// each rectangle to a receiver, so it is testable and usable on its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// Delivers (x0, y, x1, y + 1) for each maximal run of opaque pixels, runs left
// to right, rows top to bottom; runs of neighbouring rows are never merged.
// The receiver takes a RunRect; when it returns bool, false stops the scan.
template <class Receiver>
void ScanRuns(int width, int height, const PixelRows& pixels, const TransparentRange& range, Receiver&& receive)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.Row(y);
        const auto opaque = [row, &range](int x) {
            const uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
            return !range.IsTransparent(p[2], p[1], p[0]);
        };
        int x = 0;
        while (x < width) {
            const int x0 = x;
            while (x < width && opaque(x)) ++x;
            if (x > x0) {
                const RunRect run{x0, y, x, y + 1};
                if constexpr (std::is_same_v<decltype(receive(run)), bool>) {
                    if (!receive(run)) return;
                } else {
                    receive(run);
                }
            }
            ++x;  // the pixel at x is transparent, or the row is done
        }
    }
}
