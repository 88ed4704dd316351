// What a window manager makes of a top-level window: its frame's centre,
// and a title without a close button.
//
// Centring a top-level window on its frame. A window manager adds the frame
// only once the window is shown, so a window centred before its first show
// sits off centre by half the frame; this puts the frame's centre on the
// point as soon as the frame is known.
#pragma once

#include "platform/Windows.h"

#include <QPoint>
#include <QPointF>
#include <QSize>

class QWidget;

namespace platform {

// From the window's first show on, once the window manager has framed it,
// its frame is moved to have its centre at the middle of the area (screen
// coordinates in Qt's pixels; the middle may lie between two pixels). Does
// nothing when no window manager runs, when the window gets no frame, or
// when the window is gone.
void CentreFrameWhenKnown(HWND hwnd, const RECT& area);
// The same for a window that is Qt's own (a message box), with the centre
// in Qt's pixels.
void CentreFrameWhenKnown(QWidget* window, QPointF centre);

// The X server counts in device pixels, Qt in its own, scaled ones: a
// screen keeps its top-left corner in both and scales by its pixel ratio
// from there.
struct ScreenScale {
    QPoint origin;
    qreal ratio = 1.0;
    QPointF ToDevice(QPointF logical) const { return QPointF(origin) + (logical - QPointF(origin)) * ratio; }
};

// What the X server says of a framed window, all in device pixels: where
// its client area is and how large, and the frame's left, right, top and
// bottom parts.
struct FrameSeen {
    QPoint client;
    QSize size;
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The move, in Qt's pixels, that brings the frame's centre nearest to the
// point (in Qt's pixels).
QPoint FrameCentringMove(const FrameSeen& frame, QPointF centre, const ScreenScale& scale);

// The window manager is told, each time the window shows, that the window
// can be moved but not closed, and has a border and a title: so no close
// button (and no minimize or maximize) shows in its frame. Qt has no flags
// for that; with no button at all it lets the window manager show them all.
void NoCloseButton(QWidget* widget);

// Tells the window manager to give up a move it was asked for
// (_NET_WM_MOVERESIZE) and may not have begun: the button went up first.
void CancelWindowManagerMove(QWidget* window);

}  // namespace platform
