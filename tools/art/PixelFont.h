// A tiny proportional bitmap font: capitals 7 pixels high, descenders 2 more.
#pragma once

#include <string_view>
#include <vector>

namespace art {

struct GlyphCell {
    int x;
    int y;
};

constexpr int kFontHeight = 9;  // rows 0..6 above the baseline, 7..8 descenders

// Width in pixels of a text at scale 1 (one blank column between glyphs).
int TextWidth(std::string_view text, bool bold = false);

// The lit font pixels of a text whose top-left corner is at (0, 0), at scale 1.
// Bold doubles every stroke one pixel to the right.
std::vector<GlyphCell> TextCells(std::string_view text, bool bold = false);

}  // namespace art
