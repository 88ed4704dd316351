// What a window manager makes of a top-level window: its frame's centre,
// and a title without a close button.
//
// Centring a top-level window on its frame. A window manager adds the frame
// only once the window is shown, so a window centred before its first show
// sits off centre by half the frame; this puts the frame's centre on the
// point as soon as the frame is known.
#pragma once

#include "platform/Windows.h"

class QWidget;

namespace platform {

// From the window's first show on, once the window manager has framed it,
// its frame is moved to have its centre at the screen point. Does nothing
// when no window manager runs, when the window gets no frame, or when the
// window is gone.
void CentreFrameWhenKnown(HWND hwnd, POINT centre);

// The window manager is told, each time the window shows, that the window
// can be moved but not closed, and has a border and a title: so no close
// button (and no minimize or maximize) shows in its frame. Qt has no flags
// for that; with no button at all it lets the window manager show them all.
void NoCloseButton(QWidget* widget);

}  // namespace platform
