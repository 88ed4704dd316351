// Centring a top-level window on its frame. A window manager adds the frame
// only once the window is shown, so a window centred before its first show
// sits off centre by half the frame; this puts the frame's centre on the
// point as soon as the frame is known.
#pragma once

#include "platform/Windows.h"

namespace platform {

// From the window's first show on, once its frame is known (within about a
// second), its frame is moved to have its centre at the screen point. Does
// nothing when no frame comes or the window is gone.
void CentreFrameWhenKnown(HWND hwnd, POINT centre);

}  // namespace platform
