// Pens, brushes and filling: rectangles, lines, frames and focus
// rectangles, drawn pixel by pixel so that they are exact.
#include "platform/gdi/Gdi.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/Drawing.h"
#include "platform/kernel/Kernel.h"

using namespace platform::gdi;

namespace platform {

// Fills, outlines and inverts shapes on a device context. The drawing functions share one path:
// look up the context and brush or pen, resolve the target, shift logical coordinates to device
// ones, then paint. Areas go through Blit or FillSolid; thin lines and focus rectangles write rows
// themselves and must then report what they drew with MarkDrawn. Lines wider than one pixel are
// left to Qt through PaintWithQt. Pens and brushes made here are plain registered records whose
// style the drawing functions read later.
bool BrushOf(HBRUSH brush, QBrush* qbrush)
{
    HBRUSH__* b = ResolveBrush(brush);
    if (!b) return false;
    // A null qbrush turns the call into a mere check of the handle.
    if (!qbrush) return true;
    // A pattern brush whose picture is null falls to the last branch and becomes a plain brush of
    // its colour.
    if (b->style == BS_NULL) *qbrush = QBrush(Qt::NoBrush);
    else if (b->style == BS_PATTERN && !b->pattern.isNull()) *qbrush = QBrush(b->pattern);
    else *qbrush = QBrush(ColorOf(b->color));
    return true;
}

}  // namespace platform

using platform::BitmapOf;
using platform::DCOf;

// ---------------------------------------------------------------- pens, brushes, filling

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* p = Register(new HPEN__());
    p->style = static_cast<UINT>(style);
    // Width 0 is kept as it is: Rectangle raises it to 1, and LineTo takes its one-pixel path for
    // widths up to 1.
    p->width = width < 0 ? 0 : width;
    p->color = color & 0xFFFFFF;
    return p;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = Register(new HBRUSH__());
    b->style = BS_SOLID;
    b->color = color & 0xFFFFFF;
    return b;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    HBITMAP__* source = BitmapOf(bitmap);
    if (!source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* b = Register(new HBRUSH__());
    b->style = BS_PATTERN;
    // The brush keeps the picture itself, not the bitmap's handle.
    b->pattern = platform::BitmapImage(bitmap);
    b->monochromePattern = source->monochrome;
    return b;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    HDC__* d = DCOf(dc);
    HBRUSH__* b = ResolveBrush(brush);
    Target t;
    if (!d || !rect || !b || !ResolveTarget(d, &t)) return 0;
    const QRect area = ToDevice(d, RectOf(*rect));
    // Nothing to paint still counts as success; 0 is kept for bad arguments or a context without a
    // target.
    if (area.isEmpty() || b->style == BS_NULL) return 1;
    Blit(t, area, 0xF0, SourceRows(), PatternOf(d, b));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    HDC__* d = DCOf(dc);
    HBRUSH__* b = ResolveBrush(brush);
    Target t;
    if (!d || !rect || !b || !ResolveTarget(d, &t)) return 0;
    const QRect r = ToDevice(d, RectOf(*rect));
    if (r.isEmpty()) return 1;
    // A 10 by 6 rectangle loses its 8 by 4 inside and leaves a ring of 28 pixels. With a width or
    // height of 2 or less the inner rectangle is empty, so the whole area is painted.
    const QRegion frame = QRegion(r).subtracted(r.adjusted(1, 1, -1, -1));
    for (const QRect& part : frame) Blit(t, part, 0xF0, SourceRows(), PatternOf(d, b));
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !rect || !ResolveTarget(d, &t)) return FALSE;
    // No brush is involved, so source and pattern are both passed default-constructed.
    Blit(t, ToDevice(d, RectOf(*rect)), 0x55, SourceRows(), Pattern());
    return TRUE;
}

namespace {

// Pixels of a one-pixel line from a to b without b, as GDI draws them.
std::vector<QPoint> LinePixels(QPoint a, QPoint b)
{
    std::vector<QPoint> pixels;
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    // Bresenham's algorithm with one error term for both axes; dy is held negative. From (0,0) to
    // (3,1), err starts at 3 - 1 = 2 and the pixels are (0,0), (1,0) and (2,1). Equal end points
    // give no pixels.
    int err = dx + dy;
    while (x != b.x() || y != b.y()) {
        pixels.emplace_back(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return pixels;
}

// The index counts along the whole path, so a pattern runs on around the corners of a rectangle.
// Dashes repeat every 24 pixels: PS_DASH draws 18 and skips 6. Styles not listed draw every pixel.
bool PenDrawsPixel(const HPEN__* pen, size_t index)
{
    switch (pen->style) {
    case PS_DOT: return index % 2 == 0;
    case PS_DASH: return index % 24 < 18;
    case PS_DASHDOT: return index % 24 < 12 || (index % 24 >= 18 && index % 24 < 20);
    case PS_DASHDOTDOT: return index % 24 < 12 || index % 24 == 16 || index % 24 == 20;
    default: return true;
    }
}

void DrawPixels(Target& t, const std::vector<QPoint>& pixels, const HPEN__* pen)
{
    const QRgb c = Opaque(pen->color);
    QRegion drawn;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // A clipped pixel still uses up its index, so the pattern does not shift when part of the
        // line is hidden. The clip test also keeps WriteRow inside the image, as it checks no
        // bounds itself.
        if (!PenDrawsPixel(pen, i) || !t.clip.contains(pixels[i])) continue;
        WriteRow(t, pixels[i].y(), pixels[i].x(), 1, &c);
        drawn += QRect(pixels[i], QSize(1, 1));
    }
    MarkDrawn(t, drawn);
}

}  // namespace

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !ResolveTarget(d, &t)) return FALSE;
    QRect r = ToDevice(d, RectOf(left, top, right, bottom));
    const HPEN__* pen = d->pen;
    const bool outline = pen && pen->style != PS_NULL;
    // Without an outline the inside reaches one pixel short of right and bottom.
    QRect inside = outline ? r : r.adjusted(0, 0, -1, -1);
    if (outline) {
        const int w = std::max(1, pen->width);
        // The outline lies wholly inside r: a 10 by 10 rectangle with a pen of width 3 leaves a 4
        // by 4 inside for the brush.
        inside = r.adjusted(w, w, -w, -w);
        if (w == 1 && pen->style != PS_SOLID && pen->style != PS_INSIDEFRAME) {
            // A styled one-pixel pen runs around the rectangle.
            std::vector<QPoint> path;
            // Clockwise order matters: LinePixels leaves out the end of a side, and the next side
            // starts with that corner, so no corner is drawn twice. A 4 by 3 rectangle gives 3 + 2
            // + 3 + 2 = 10 pixels.
            const QPoint corners[4] = {r.topLeft(), QPoint(r.right(), r.top()), r.bottomRight(),
                                       QPoint(r.left(), r.bottom())};
            for (int i = 0; i < 4; ++i) {
                const std::vector<QPoint> side = LinePixels(corners[i], corners[(i + 1) % 4]);
                path.insert(path.end(), side.begin(), side.end());
            }
            DrawPixels(t, path, pen);
        } else {
            const QRegion frame = QRegion(r).subtracted(inside);
            for (const QRect& part : frame) FillSolid(t, part, Opaque(pen->color));
        }
    }
    if (d->brush && d->brush->style != BS_NULL && !inside.isEmpty())
        Blit(t, inside, 0xF0, SourceRows(), PatternOf(d, d->brush));
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !ResolveTarget(d, &t)) return FALSE;
    const QPoint from = ToDevice(d, d->currentPos.x(), d->currentPos.y());
    const QPoint to = ToDevice(d, x, y);
    // The position is stored in logical coordinates and moves even when a null pen draws nothing,
    // so that the next line starts from here.
    d->currentPos = QPoint(x, y);
    if (!d->pen || d->pen->style == PS_NULL) return TRUE;
    if (d->pen->width > 1) {
        const HPEN__* pen = d->pen;
        // The area is widened by the pen's width because the stroke and its round caps reach past
        // the end points, and PaintWithQt writes back nothing outside the area.
        return PaintWithQt(t, QRect(from, to).normalized().adjusted(-pen->width, -pen->width, pen->width, pen->width),
                           [&](QPainter& p) {
                               p.setPen(QPen(platform::ColorOf(pen->color), pen->width, Qt::SolidLine, Qt::RoundCap));
                               p.drawLine(from, to);
                           })
                   ? TRUE
                   : FALSE;
    }
    DrawPixels(t, LinePixels(from, to), d->pen);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !rect || !ResolveTarget(d, &t)) return FALSE;
    const QRect r = ToDevice(d, RectOf(*rect));
    if (r.isEmpty()) return TRUE;
    // Every other pixel of the border, inverted; each pixel once.
    const QRegion border = QRegion(r).subtracted(r.adjusted(1, 1, -1, -1)).intersected(t.clip);
    std::vector<QRgb> row;
    for (const QRect& part : border) {
        row.resize(static_cast<size_t>(part.width()));
        for (int y = part.top(); y <= part.bottom(); ++y) {
            ReadRow(t, y, part.left(), part.width(), row.data());
            // The parity comes from device coordinates, not from the place within the part, so the
            // dots stay in step however the border is split. Inverting the same pixels again
            // brings them back, which is how a focus rectangle is erased.
            for (int i = 0; i < part.width(); ++i)
                if (((part.left() + i + y) & 1) == 0) row[static_cast<size_t>(i)] ^= 0xFFFFFF;
            WriteRow(t, y, part.left(), part.width(), row.data());
        }
    }
    MarkDrawn(t, border);
    return TRUE;
}

