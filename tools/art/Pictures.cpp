/*
 * Produces the hand cursor, the program icon and the picture of the about box. The cursor comes
 * from character maps that are translated into AND and XOR bits. The other two start from the sun
 * that DrawSunPicture renders on black together with its coverage, which the icon turns into a
 * hard mask and the about picture uses to blend the sun into a night sky. Lettering is stamped
 * last through an ink mask, so it lies over everything drawn before.
 */
#include "Pictures.h"

#include "Board.h"
#include "PixelFont.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace art {

namespace {

// '#' black, 'o' white, '.' transparent.
constexpr std::array<std::string_view, 32> kHand32 = {
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    ".............###................", "............#ooo#...............",
    "............#ooo#...............", "............#ooo#...............",
    "............#ooo#...............", "............#ooo#...............",
    "............#ooo####............", "............#ooo#ooo####........",
    "............#ooo#ooo#ooo#.......", ".........####ooo#ooo#ooo###.....",
    "........#ooooooo#ooo#ooo#oo#....", ".......#oooooooo#ooo#ooo#oo#....",
    ".......#oooooooooooo#ooo#oo#....", ".......#oooooooooooooooo#oo#....",
    "........#oooooooooooooooooo#....", ".........#ooooooooooooooooo#....",
    "..........#oooooooooooooooo#....", "..........#ooooooooooooooo#.....",
    "...........#oooooooooooooo#.....", "...........#oooooooooooooo#.....",
    "............#oooooooooooo#......", "............#oooooooooooo#......",
    "............##############......", "................................",
};

constexpr std::array<std::string_view, 16> kHand16 = {
    "................", "......##........", ".....#oo#.......", ".....#oo#.......",
    ".....#oo#.......", ".....#oo###.....", ".....#oo#oo###..", "...###oo#oo#oo#.",
    "..#ooooo#oo#oo#.", "..#oooooooo#oo#.", "...#oooooooooo#.", "....#ooooooooo#.",
    "....#oooooooo#..", ".....#ooooooo#..", ".....#ooooooo#..", ".....#########..",
};

// The size comes from the number of rows, and the check demands equally long ones, so the bit
// planes are square. 'o' gives AND 0 and XOR 1, '#' gives 0 and 0, '.' gives 1 and 0.
template <std::size_t N>
MonoImage HandImage(const std::array<std::string_view, N>& art, int hotX, int hotY) {
    MonoImage image;
    image.size = static_cast<int>(N);
    image.hotX = hotX;
    image.hotY = hotY;
    for (std::string_view row : art) {
        if (row.size() != N) throw std::logic_error("cursor rows must be square");
        for (char c : row) {
            image.andBits.push_back(c == '.' ? 1 : 0);
            image.xorBits.push_back(c == 'o' ? 1 : 0);
        }
    }
    return image;
}

// Points outside the picture are ignored, so callers may draw across the edge. The blend is
// rounded back to bytes each time.
void Over(Picture& picture, int x, int y, Colour c, double alpha) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    picture.At(x, y) = ToPixel(Mix(ToColour(picture.At(x, y)), c, alpha));
}

// Text with a one-pixel dark rim; the ink fades from `top` to `bottom` colour.
void Letter(Picture& picture, std::string_view text, int x, int y, int scale, bool bold, Colour top, Colour bottom,
            Colour rim) {
    const std::vector<GlyphCell> cells = TextCells(text, bold);
    // The whole text is collected before any pixel is coloured, so a rim pixel can be told from
    // the ink of a neighbouring letter.
    Bitmask ink(picture.width, picture.height);
    for (const GlyphCell& cell : cells)
        for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) {
                const int px = x + cell.x * scale + sx;
                const int py = y + cell.y * scale + sy;
                if (px >= 0 && py >= 0 && px < picture.width && py < picture.height) ink.Set(px, py, true);
            }
    // The fade spans seven cell rows: at scale 2 that is 14 pixels, and a pixel 7 rows down is an
    // even mix. Rows beyond that stay at the bottom colour through the clamp.
    const int height = 7 * scale;
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            if (ink.At(px, py)) {
                picture.At(px, py) = ToPixel(Mix(top, bottom, Clamp01(static_cast<double>(py - y) / height)));
            } else {
                // A pixel without ink gets the rim if one of its eight neighbours has ink.
                // Bitmask::At returns false outside, so the edges need no special case.
                bool near = false;
                for (int oy = -1; oy <= 1 && !near; ++oy)
                    for (int ox = -1; ox <= 1 && !near; ++ox) near = ink.At(px + ox, py + oy);
                if (near) Over(picture, px, py, rim, 0.85);
            }
        }
}

void LetterCentred(Picture& picture, std::string_view text, int y, int scale, bool bold, Colour top, Colour bottom,
                   Colour rim) {
    Letter(picture, text, (picture.width - TextWidth(text, bold) * scale) / 2, y, scale, bold, top, bottom, rim);
}

}  // namespace

// Both hot spots lie on the top outline of the raised finger: column 14 of row 8, and column 6 of
// row 1.
std::vector<MonoImage> DrawHandCursor() { return {HandImage(kHand32, 14, 8), HandImage(kHand16, 6, 1)}; }

Picture DrawIcon(Bitmask& opaque) {
    std::vector<double> coverage;
    // The source square runs from 14 to 486, so it stays centred on 250 while trimming the margin.
    Picture icon = DrawSunPicture(32, 14.0, 14.0, 472.0, coverage);
    opaque = Bitmask(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double c = coverage[static_cast<std::size_t>(y) * 32 + x];
            opaque.Set(x, y, c >= 0.5);
            // pixels at the rim carry the black of the outside: lift them to the
            // sun's own outline colour so the shape stays crisp on any desktop
            if (c >= 0.5 && c < 1.0) {
                // The stored colour is already mixed with black by its coverage; dividing restores
                // it, so 0.4 at coverage 0.5 becomes 0.8. The condition above keeps the divisor at
                // 0.5 or more.
                Colour v = ToColour(icon.At(x, y)) * (1.0 / c);
                icon.At(x, y) = ToPixel(Mix(Rgb(70, 36, 0), v, 0.5));
            }
        }
    return icon;
}

Picture DrawAboutPicture() {
    constexpr int kWidth = 196;
    constexpr int kHeight = 160;
    Picture out(kWidth, kHeight);
    constexpr int kSun = 104;
    constexpr int kSunX = (kWidth - kSun) / 2;
    constexpr int kSunY = 2;
    const double glowX = kSunX + kSun / 2.0;
    const double glowY = kSunY + kSun / 2.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Colour c = Mix(Rgb(10, 14, 46), Rgb(44, 18, 54), static_cast<double>(y) / kHeight);
            const double d = std::hypot(x - glowX, y - glowY);
            // The glow falls off as a bell curve around the sun's centre: strength 0.45 in the
            // middle and about 0.27 at 42 pixels.
            c = Mix(c, Rgb(150, 80, 16), 0.45 * std::exp(-(d * d) / (2 * 42.0 * 42.0)));
            out.At(x, y) = ToPixel(c);
        }
    // a few faint stars in the night around the sun
    for (int i = 0; i < 46; ++i) {
        // The second argument picks separate values for x, y and brightness, and the fixed seed
        // repeats the same sky on every run. A noise value of exactly 1 would land just outside,
        // where Over drops it.
        const int x = static_cast<int>(HashNoise(i, 1, 41) * kWidth);
        const int y = static_cast<int>(HashNoise(i, 2, 41) * kHeight);
        const double bright = 0.35 + 0.65 * HashNoise(i, 3, 41);
        Over(out, x, y, Rgb(255, 250, 225), bright);
        // Passes for noise above about 0.77; such stars get a faint cross of four neighbours.
        if (bright > 0.85) {
            Over(out, x - 1, y, Rgb(255, 240, 200), 0.35);
            Over(out, x + 1, y, Rgb(255, 240, 200), 0.35);
            Over(out, x, y - 1, Rgb(255, 240, 200), 0.35);
            Over(out, x, y + 1, Rgb(255, 240, 200), 0.35);
        }
    }
    std::vector<double> coverage;
    const Picture sun = DrawSunPicture(kSun, 16.0, 16.0, 468.0, coverage);
    for (int y = 0; y < kSun; ++y)
        for (int x = 0; x < kSun; ++x) {
            const double a = coverage[static_cast<std::size_t>(y) * kSun + x];
            Pixel& p = out.At(kSunX + x, kSunY + y);
            // The sun's colour already contains its coverage from being drawn on black, so only
            // the background is scaled. Multiplying the sun by a again would darken its rim.
            p = ToPixel(ToColour(p) * (1.0 - a) + ToColour(sun.At(x, y)));
        }

    const Colour rim = Rgb(30, 10, 0);
    // The sun ends at row 105, so the title starts just below it. The four start rows leave a gap
    // after each line's 7 * scale rows: 108 + 14 = 122 comes before 127.
    LetterCentred(out, "QUORVEL", 108, 2, true, Rgb(255, 238, 150), Rgb(222, 140, 20), rim);
    LetterCentred(out, "a memory game of light and sound", 127, 1, false, Rgb(236, 216, 170), Rgb(220, 196, 150),
                  Rgb(10, 8, 30));
    LetterCentred(out, "pictures, sounds and code by", 139, 1, false, Rgb(190, 178, 200), Rgb(176, 164, 190),
                  Rgb(10, 8, 30));
    LetterCentred(out, "MEROVIX", 149, 1, true, Rgb(255, 222, 120), Rgb(240, 170, 60), rim);
    return out;
}

}  // namespace art
