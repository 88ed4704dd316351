// What the drawing layer needs from the layers above it and does not know
// itself: the surface of a window, for the device contexts of windows, and
// the picture of an icon, for DrawIconEx and DrawState. The window manager
// and the icon code of user/ register these with gdi/ from static
// initialisers of their own files, so that gdi/ calls into user/ through
// them only. Qt is allowed here.
#pragma once

#include "platform/kernel/WinTypes.h"

class QImage;
class QRegion;

namespace platform {

struct WindowSurfaceHooks {
    // The window's persistent surface, or null when hwnd is not a live window.
    QImage* (*surface)(HWND hwnd) = nullptr;
    // Shows the changed part of the surface on screen before it returns.
    void (*present)(HWND hwnd, const QRegion& changed) = nullptr;
    // On a scaled screen, what the window shows: the surface at the screen's
    // pixel ratio (set as the image's), where text is drawn at that ratio
    // too; null where the ratio is 1.
    QImage* (*sharp)(HWND hwnd) = nullptr;
};
void SetWindowSurfaceHooks(const WindowSurfaceHooks& hooks);

// The picture of an icon or cursor closest to the size (ARGB32), a null
// image for a bad handle.
using IconPictureHook = QImage (*)(HICON icon, int preferredSize);
void SetIconPictureHook(IconPictureHook hook);

}  // namespace platform
