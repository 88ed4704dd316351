// The seam between the drawing layer and the window layer: a window that is
// drawn with device contexts keeps a persistent surface image, and a change
// drawn on it reaches the screen when the device context is released.
#pragma once

#include "platform/kernel/WinTypes.h"

class QImage;
class QRegion;
class QWidget;

namespace platform {

// The window's persistent surface (QImage::Format_RGB32 or ARGB32, sized to
// the window), or nullptr when hwnd is not a live window.
QImage* WindowSurface(HWND hwnd);

// Pushes the changed part of the surface to the screen before it returns,
// also outside any paint message.
void PresentWindowSurface(HWND hwnd, const QRegion& changed);

// Paints the region of the surface on the widget that shows it, from its
// paint event; inside a translucent top-level window (Wayland) the pixels
// outside the window's region are made transparent.
void PaintSurface(QWidget* widget, const QImage& surface, const QRegion& region);

}  // namespace platform
