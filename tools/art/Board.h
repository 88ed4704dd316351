// The board: a golden sun with eight wavy rays on a 500 x 500 picture, its pads,
// its centre and the region masks that the game cuts the window and the pads with.
#pragma once

#include "Canvas.h"

#include <array>
#include <string>
#include <vector>

namespace art {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    constexpr bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Where the game places things on the board, in window pixels.
namespace layout {
inline constexpr int kBoard = 500;
inline constexpr int kTile = 250;
inline constexpr int kWindowWidth = 495;  // template 102 in dialog units, as pixels
inline constexpr int kWindowHeight = 488;
inline constexpr double kCentre = 250.0;
inline constexpr double kDiscRadius = 84.0;

// Pads 0..3: top-left, top-right, bottom-left, bottom-right.
inline constexpr std::array<Rect, 4> kTiles = {{{0, 0, 250, 250}, {250, 0, 250, 250}, {0, 250, 250, 250}, {250, 250, 250, 250}}};

// Skin buttons 0..3: repeat, start, score, exit (28 x 28 pictures).
inline constexpr std::array<Rect, 4> kButtons = {{{87, 253, 28, 28}, {200, 105, 28, 28}, {210, 378, 28, 28}, {362, 237, 28, 28}}};
inline constexpr std::array<const char*, 4> kButtonLabels = {"repeat", "start", "score", "exit"};

// The level slider control: x 188..283, y 268..292.
inline constexpr Rect kSlider{188, 268, 96, 25};
// Centres of the slider's four ticks: a 95-pixel control with a 15-pixel handle.
inline constexpr std::array<int, 4> kTickX = {196, 222, 249, 275};
}  // namespace layout

struct BoardArt {
    Picture idle;                // the whole board at rest
    std::array<Picture, 4> lit;  // the whole board with pad k lit (differs only in pad k's mask)
    Bitmask shape;               // the visible sun (bitmap 129)
    Bitmask centre;              // the round centre area (bitmap 177)
    std::array<Bitmask, 4> pads; // each pad's mask, in board coordinates
    std::vector<Rect> labels;    // boxes of the engraved texts, for the layout checks
};

BoardArt DrawBoard();

// One tile of the brushed gold that the level slider stands on; it repeats seamlessly.
Picture DrawGoldTexture(int width, int height);

// The sun alone (no labels), the board square [x0, x0 + span) scaled to size x size,
// on black. `coverage` receives each pixel's share of sun, 0..1.
Picture DrawSunPicture(int size, double x0, double y0, double span, std::vector<double>& coverage);

}  // namespace art
