// Raster operations of three operands (source, pattern, destination) and
// the blits: BitBlt, StretchBlt, PatBlt, SetPixel and GetPixel. They work
// pixel by pixel, so that they are exact; a plain copy moves whole rows.
#include "platform/gdi/Gdi.h"

#include <QPainter>

#include <cstring>
#include <vector>

#include "platform/gdi/Drawing.h"
#include "platform/kernel/Kernel.h"

using namespace platform::gdi;

namespace platform::gdi {

// ---------------------------------------------------------------- raster operations

QRgb Rop3(int rop, QRgb p, QRgb s, QRgb d)
{
    // The frequent codes get direct formulas that match the general loop in the three colour
    // bytes. The fourth byte may differ, as 0xFF yields 0xFFFFFF and the inversions flip it, so a
    // caller has to set it afterwards, as Blit does.
    switch (rop) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x55: return ~d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x5A: return p ^ d;
    case 0x33: return ~s;
    default: break;
    }
    // The code is a truth table: bit k holds the result for the operand bits p, s and d, where k =
    // 4p + 2s + d. Each set bit adds one term, computed for all 32 bit positions at once. For
    // 0xB8, bits 3, 4, 5 and 7 are set, which gives (p & ~s) | (s & d).
    QRgb r = 0;
    for (int k = 0; k < 8; ++k) {
        if (rop & (1 << k)) r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return r;
}

// Compares the table entries that differ only in the source bit, which lie two apart; the mask
// 0x33 picks those where that bit is 0. For 0xF0 the pairs agree and the result is false, for 0xCC
// they differ. The two tests below do the same at distances 4 and 1.
bool RopUsesSource(int rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
bool RopUsesPattern(int rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }
bool RopUsesDest(int rop) { return (((rop >> 1) ^ rop) & 0x55) != 0; }

// Copies the origin and colours as they are now, but keeps only a pointer to the brush, which must
// therefore outlive the pattern.
Pattern PatternOf(const HDC__* dc, const HBRUSH__* brush)
{
    Pattern p;
    p.brush = brush;
    p.origin = dc->brushOrg;
    p.fg = Opaque(dc->textColor);
    p.bg = Opaque(dc->bkColor);
    return p;
}

QRegion Blit(Target& t, const QRect& area, int rop, const SourceRows& source, const Pattern& pattern)
{
    // An area wholly outside the clip gives an empty region: no row is read or written.
    const QRegion region = t.clip.intersected(area);
    const bool useS = RopUsesSource(rop);
    const bool useP = RopUsesPattern(rop);
    const bool useD = RopUsesDest(rop);
    std::vector<QRgb> s, d, out;
    for (const QRect& r : region) {
        const int n = r.width();
        s.resize(static_cast<size_t>(n));
        d.resize(static_cast<size_t>(n));
        out.resize(static_cast<size_t>(n));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The callback runs only for codes that depend on the source, so callers may pass an
            // empty SourceRows for the others. The destination row must be read before WriteRow
            // replaces it.
            if (useS) source(y, r.left(), n, s.data());
            if (useD) ReadRow(t, y, r.left(), n, d.data());
            for (int i = 0; i < n; ++i) {
                // The pattern is looked up by device position, not by position in the rectangle,
                // so tiles join without a seam across the pieces of a complex clip.
                const QRgb pv = useP ? pattern.At(r.left() + i, y) : 0;
                // An operand that the code does not depend on can be 0 without changing the
                // colour. The fourth byte is forced to 0xFF because XOR of two opaque pixels would
                // leave it 0.
                out[static_cast<size_t>(i)] =
                    Rop3(rop, pv, useS ? s[static_cast<size_t>(i)] : 0, useD ? d[static_cast<size_t>(i)] : 0) |
                    0xFF000000u;
            }
            WriteRow(t, y, r.left(), n, out.data());
        }
    }
    MarkDrawn(t, region);
    return region;
}

void FillSolid(Target& t, const QRect& area, QRgb colour)
{
    // A temporary brush on the stack, never registered as a handle. It only has to last until Blit
    // returns, and code 0xF0 reads neither source nor destination, so the empty SourceRows is not
    // called.
    HBRUSH__ brush;
    brush.style = BS_SOLID;
    brush.color = RefOf(colour);
    Pattern p;
    p.brush = &brush;
    Blit(t, area, 0xF0, SourceRows(), p);
}

Conversion ConversionOf(const Target& src, const HDC__* srcDc, const Target& dst, const HDC__* dstDc)
{
    // The mode stays None when both sides are monochrome or both are colour. Otherwise the colours
    // come from different contexts: the destination's text and background colours when expanding,
    // the source's background colour when reducing. With a white source background, white pixels
    // become white and all others black.
    Conversion c;
    if (src.monochrome && !dst.monochrome) {
        c.mode = Conversion::MonoToColour;
        c.fg = Opaque(dstDc->textColor);
        c.bg = Opaque(dstDc->bkColor);
    } else if (!src.monochrome && dst.monochrome) {
        c.mode = Conversion::ColourToMono;
        c.sourceBk = Opaque(srcDc->bkColor);
    }
    return c;
}

}  // namespace platform::gdi

using platform::DCOf;

namespace {

// A source context's pixels, converted for the destination; a copy is taken
// first when both share the pixels.
bool SourceOf(HDC__* s, const Target& dst, HDC__* d, const QRect& sourceArea, Target* src, QImage* copy,
              Conversion* conversion)
{
    if (!ResolveTarget(s, src, false)) return false;
    *conversion = ConversionOf(*src, s, dst, d);
    // With shared pixels, writing one row could change a source row still to be read: moving a
    // picture down by one row would repeat its first row all the way down. The copy starts at the
    // corner of the clipped source area, so readers must subtract that corner.
    if (src->image == dst.image) {
        const QRect inside = sourceArea.intersected(src->bounds);
        *copy = Snapshot(*src, inside.isEmpty() ? QRect() : inside);
    }
    return true;
}

bool HoldsRgb32(const QImage& image)
{
    // These formats store a pixel as one 32-bit QRgb, so a scan line can be read through a QRgb
    // pointer.
    const QImage::Format f = image.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// SRCCOPY: each destination row is written straight from its source row,
// read in place when its pixels are 32-bit and need no conversion. It
// writes what the general path writes: a copied pixel's fourth byte is
// always what the destination's format makes of it.
void CopyRows(Target& t, const QRect& area, const Target& source, const QImage& copy, QPoint shift, QRect copied,
              const Conversion& conversion)
{
    const QRegion region = t.clip.intersected(area);
    // Reading in place needs a source that is not being overwritten, no colour conversion and
    // 32-bit storage. Otherwise rows come from the snapshot or pass through the buffer.
    const bool inPlace = copy.isNull() && conversion.mode == Conversion::None && HoldsRgb32(*source.image);
    std::vector<QRgb> buffer;
    for (const QRect& r : region) {
        const int n = r.width();
        const int sx = r.left() + shift.x();
        buffer.resize(static_cast<size_t>(n));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int sy = y + shift.y();
            const QRgb* row = nullptr;
            if (!copy.isNull()) {
                // Source coordinates become positions within the snapshot. If the copied area
                // starts at (10, 5), source pixel (12, 7) is at column 2 of row 2.
                row = reinterpret_cast<const QRgb*>(copy.constScanLine(sy - copied.top())) + (sx - copied.left());
            } else if (inPlace) {
                row = reinterpret_cast<const QRgb*>(source.image->constScanLine(StoredRow(source, sy))) + sx;
            } else {
                ReadRow(source, sy, sx, n, buffer.data());
                row = buffer.data();
            }
            if (conversion.mode != Conversion::None) {
                // Apply changes pixels in place, so a row that still points into the snapshot is
                // moved to the buffer first. A row from ReadRow is already there.
                if (row != buffer.data()) std::memcpy(buffer.data(), row, static_cast<size_t>(n) * sizeof(QRgb));
                conversion.Apply(buffer.data(), n);
                row = buffer.data();
            }
            WriteRow(t, y, r.left(), n, row);
        }
    }
    MarkDrawn(t, region);
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop)
{
    HDC__* d = DCOf(dest);
    Target t;
    if (!d || !ResolveTarget(d, &t)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Bits 16 to 23 of the operation hold the truth table; SRCCOPY, 0x00CC0020, gives 0xCC. The
    // other bits are ignored.
    const int code = static_cast<int>((rop >> 16) & 0xFF);
    // An empty or negative extent draws nothing and succeeds, before the source handle is even
    // looked at.
    if (cx <= 0 || cy <= 0) return TRUE;
    QRect area(ToDevice(d, x, y), QSize(cx, cy));
    SourceRows rows;
    Target source;
    QImage copy;
    Conversion conversion;
    // The source handle is checked only when the operation depends on it, so a pattern fill may
    // pass null.
    if (RopUsesSource(code)) {
        HDC__* s = DCOf(src);
        if (!s) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        const QPoint from = ToDevice(s, x1, y1);
        const QRect sourceArea(from, QSize(cx, cy));
        if (!SourceOf(s, t, d, sourceArea, &source, &copy, &conversion)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Adding the shift to a destination pixel gives its source pixel. From source (3, 4) to
        // destination (10, 10) it is (-7, -6), so pixel (12, 11) reads (5, 5).
        const QPoint shift = from - area.topLeft();
        // Only pixels whose source lies inside the source bitmap change.
        area = area.intersected(source.bounds.translated(-shift));
        const QRect copied = sourceArea.intersected(source.bounds);
        if (code == 0xCC) {
            CopyRows(t, area, source, copy, shift, copied, conversion);
            return TRUE;
        }
        // shift and copied are captured by value because they go out of scope before Blit calls
        // the lambda. The captures by reference belong to the whole function and are still alive
        // then.
        rows = [&, shift, copied](int ry, int rx, int n, QRgb* out) {
            if (!copy.isNull()) {
                const QRgb* row = reinterpret_cast<const QRgb*>(copy.constScanLine(ry + shift.y() - copied.top()));
                std::memcpy(out, row + (rx + shift.x() - copied.left()), static_cast<size_t>(n) * sizeof(QRgb));
            } else {
                ReadRow(source, ry + shift.y(), rx + shift.x(), n, out);
            }
            conversion.Apply(out, n);
        };
    }
    Blit(t, area, code, rows, PatternOf(d, d->brush));
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, int cx1, int cy1, DWORD rop)
{
    // Equal extents need no scaling and take the exact path.
    if (cx == cx1 && cy == cy1) return BitBlt(dest, x, y, cx, cy, src, x1, y1, rop);
    HDC__* d = DCOf(dest);
    HDC__* s = DCOf(src);
    Target t, source;
    if (!d || !s || !ResolveTarget(d, &t) || !ResolveTarget(s, &source, false)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (cx == 0 || cy == 0 || cx1 == 0 || cy1 == 0) return TRUE;
    const int code = static_cast<int>((rop >> 16) & 0xFF);
    // Negative extents mirror.
    const QRect sourceArea = RectOf(x1, y1, x1 + cx1, y1 + cy1).translated(s->viewportOrg);
    const QRect clipped = sourceArea.intersected(source.bounds);
    // Parts of the source area outside the bitmap stay black and are drawn as such, whereas BitBlt
    // leaves the matching destination pixels alone.
    QImage picture(sourceArea.size(), QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 0));
    if (!clipped.isEmpty()) {
        const QImage part = Snapshot(source, clipped);
        QPainter p(&picture);
        p.drawImage(clipped.topLeft() - sourceArea.topLeft(), part);
    }
    const Conversion conversion = ConversionOf(source, s, t, d);
    // Conversion comes before resizing, because reducing to monochrome compares exact colours and
    // smoothing would blend the background into its neighbours.
    for (int row = 0; row < picture.height(); ++row)
        conversion.Apply(reinterpret_cast<QRgb*>(picture.scanLine(row)), picture.width());
    const QRect destArea = RectOf(x, y, x + cx, y + cy);
    picture = Resized(picture, destArea.size(), d->stretchMode == HALFTONE);
    // Two negative extents on the same axis cancel out; only differing signs mirror the picture.
    picture = picture.mirrored((cx < 0) != (cx1 < 0), (cy < 0) != (cy1 < 0));
    const QRect area = ToDevice(d, destArea);
    // Blit stays within area, so these offsets stay within the resized picture. As the picture is
    // separate from the target's pixels, overlapping source and destination do no harm.
    SourceRows rows = [&](int ry, int rx, int n, QRgb* out) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(ry - area.top()));
        std::memcpy(out, line + (rx - area.left()), static_cast<size_t>(n) * sizeof(QRgb));
    };
    Blit(t, area, code, rows, PatternOf(d, d->brush));
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int cx, int cy, DWORD rop)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !ResolveTarget(d, &t)) return FALSE;
    const int code = static_cast<int>((rop >> 16) & 0xFF);
    // There is no source here to supply rows, so codes that need one are refused before Blit could
    // call the empty callback.
    if (RopUsesSource(code)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // RectOf sorts the edges, so a negative extent fills the other way: x = 10 with cx = -4 covers
    // columns 6 to 9.
    Blit(t, ToDevice(d, RectOf(x, y, x + cx, y + cy)), code, SourceRows(), PatternOf(d, d->brush));
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !ResolveTarget(d, &t)) return CLR_INVALID;
    const QPoint p = ToDevice(d, x, y);
    if (!t.clip.contains(p)) return CLR_INVALID;
    const QRgb c = Opaque(color);
    WriteRow(t, p.y(), p.x(), 1, &c);
    MarkDrawn(t, QRegion(QRect(p, QSize(1, 1))));
    QRgb back = 0;
    // The pixel is read back because the target may not hold the exact colour asked for; the
    // caller gets the stored one.
    ReadRow(t, p.y(), p.x(), 1, &back);
    return RefOf(back);
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !ResolveTarget(d, &t, false)) return CLR_INVALID;
    const QPoint p = ToDevice(d, x, y);
    // The clip limits reading too: a pixel that exists but is clipped away gives CLR_INVALID.
    if (!t.clip.contains(p)) return CLR_INVALID;
    QRgb c = 0;
    ReadRow(t, p.y(), p.x(), 1, &c);
    return RefOf(c);
}

