// The pictures beside the board: the pointing hand, the icon and the about picture.
#pragma once

#include "Canvas.h"
#include "Formats.h"

#include <vector>

namespace art {

// The pointing hand at 32 x 32 (hot spot 14, 8) and 16 x 16 (hot spot 6, 1).
std::vector<MonoImage> DrawHandCursor();

// The application icon: the sun at 32 x 32; `opaque` receives the AND mask.
Picture DrawIcon(Bitmask& opaque);

// The credits picture of the about dialog, 196 x 160.
Picture DrawAboutPicture();

}  // namespace art
