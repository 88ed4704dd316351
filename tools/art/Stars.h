// The faceted stars of the skin buttons and of the dialogs' OK buttons.
#pragma once

#include "Canvas.h"

namespace art {

// Distance field of a skin button's star in its 28 x 28 picture, negative inside.
double StarButtonField(double x, double y);

// A skin button on pure black; pressed looks sunk in and sits one pixel lower right.
Picture DrawStarButton(bool pressed);

// The 32 x 33 gold star of the OK buttons, on pure black.
Picture DrawOkStar();

}  // namespace art
