// Regions on QRegion, and the clip regions of device contexts.
#include "platform/gdi/Gdi.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/Drawing.h"
#include "platform/kernel/Kernel.h"

using namespace platform::gdi;

namespace {

// Keeps region objects as QRegion values and manages the clip of device contexts. The region
// functions look up the handle, change or query the QRegion behind it, and many report the kind of
// the result. ExtCreateRegion builds from a rectangle list, through AppendBands when the list is
// already in order and through UnionOf otherwise. The clip functions store a region of their own
// in the context with a flag saying that it is set; what can be drawn on is that clip cut to
// VisibleRegion, which is worked out afresh for each query.
QRegion UnionOf(std::vector<QRegion> parts)
{
    if (parts.empty()) return QRegion();
    // Parts are united in pairs, round after round, so that large regions are not rebuilt for
    // every single rectangle. Five parts become three, then two, then one; an odd part at the end
    // is carried over to the next round.
    while (parts.size() > 1) {
        std::vector<QRegion> next;
        next.reserve((parts.size() + 1) / 2);
        for (size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2) next.push_back(parts.back());
        parts = std::move(next);
    }
    return parts.front();
}

// The region of rectangles that already come as bands: in order of their
// tops, the rectangles of one band (one top) sharing its bottom and ordered
// left to right, each band below the one before. Rectangles of a band that
// overlap or touch are joined, and a band of one rectangle that touches a
// band above of one rectangle with the same span extends it, as uniting
// them does; bands of several rectangles stay as they come. False when the
// rectangles do not come that way.
bool AppendBands(const std::vector<QRect>& rects, QRegion* region)
{
    std::vector<QRect> bands;
    bands.reserve(rects.size());
    size_t previous = 0;  // where the last band starts in bands
    size_t i = 0;
    while (i < rects.size()) {
        const int top = rects[i].top();
        const int bottom = rects[i].bottom();
        // A band that starts on or above the last row of the band before is out of order, and the
        // caller must unite instead. The region has not been touched by then.
        if (!bands.empty() && top <= bands.back().bottom()) return false;
        const size_t start = bands.size();
        bands.push_back(rects[i]);
        for (++i; i < rects.size() && rects[i].top() == top; ++i) {
            const QRect& r = rects[i];
            QRect& last = bands.back();
            if (r.bottom() != bottom || r.left() < last.left()) return false;
            // QRect's right edge is inclusive, hence the + 1: spans 0..4 and 5..9 touch and become
            // 0..9, while 0..4 and 6..9 stay apart.
            if (r.left() <= last.right() + 1) {
                last.setRight(std::max(last.right(), r.right()));
            } else {
                bands.push_back(r);
            }
        }
        // Joins the new band to the one before when both hold one rectangle, nothing lies between
        // them and their spans match. Two 10 by 1 rows at y 0 and y 1 become one 10 by 2
        // rectangle. previous then stays where it is, so a third such row can extend the same
        // rectangle.
        if (bands.size() == start + 1 && start == previous + 1 && bands[previous].bottom() + 1 == top &&
            bands[previous].left() == bands[start].left() && bands[previous].right() == bands[start].right()) {
            bands[previous].setBottom(bottom);
            bands.pop_back();
        } else {
            previous = start;
        }
    }
    // setRects takes the rectangles as they are and relies on their order, which is why the loop
    // above has to refuse all other input.
    region->setRects(bands.data(), static_cast<int>(bands.size()));
    return true;
}

// RGN_COPY ignores b. An unknown mode gives an empty region, so callers check the range of the
// mode first.
QRegion Combine(const QRegion& a, const QRegion& b, int mode)
{
    switch (mode) {
    case RGN_AND: return a.intersected(b);
    case RGN_OR: return a.united(b);
    case RGN_XOR: return a.xored(b);
    case RGN_DIFF: return a.subtracted(b);
    case RGN_COPY: return a;
    default: return QRegion();
    }
}

}  // namespace

namespace platform {

bool RegionOf(HRGN rgn, QRegion* region)
{
    HRGN__* r = RegionObjectOf(rgn);
    if (!r) return false;
    // A null region pointer makes this a check of the handle alone.
    if (region) *region = r->region;
    return true;
}

HRGN CreateRegionFrom(const QRegion& region)
{
    auto* r = Register(new HRGN__());
    r->region = region;
    return r;
}

}  // namespace platform

using platform::DCOf;
using platform::RegionObjectOf;

// ---------------------------------------------------------------- regions

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return platform::CreateRegionFrom(QRegion(RectOf(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data)
{
    // The tests run in this order so that the header is read only once count is known to cover it.
    // The size is computed in 64 bits, so that a huge nCount cannot wrap round and pass for a
    // small one.
    if (!data || count < sizeof(RGNDATAHEADER) || data->rdh.dwSize != sizeof(RGNDATAHEADER) ||
        data->rdh.iType != RDH_RECTANGLES ||
        static_cast<uint64_t>(data->rdh.nCount) * sizeof(RECT) + sizeof(RGNDATAHEADER) > count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Scaling and moving turn a rectangle into a rectangle; the two cross terms would not, and the
    // region is built from rectangles alone.
    if (xform && (xform->eM12 != 0.0f || xform->eM21 != 0.0f)) {
        // Rotations and shears are not provided.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    std::vector<QRect> parts;
    parts.reserve(data->rdh.nCount);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        RECT r;
        // Buffer is raw bytes and need not be aligned for a RECT, so the rectangle is copied out.
        std::memcpy(&r, rects + i, sizeof(RECT));
        if (xform) {
            // Edges are rounded to the nearest integer, halves away from zero: left 3 with eM11
            // 1.5 and eDx 2 gives 6.5 and becomes 7. Neighbours that share an edge still share it
            // afterwards, as equal inputs round alike.
            r = RECT{static_cast<LONG>(std::lround(r.left * xform->eM11 + xform->eDx)),
                     static_cast<LONG>(std::lround(r.top * xform->eM22 + xform->eDy)),
                     static_cast<LONG>(std::lround(r.right * xform->eM11 + xform->eDx)),
                     static_cast<LONG>(std::lround(r.bottom * xform->eM22 + xform->eDy))};
        }
        const QRect q = RectOf(r.left, r.top, r.right, r.bottom);
        if (!q.isEmpty()) parts.push_back(q);
    }
    // Rows of runs, as the region builder hands them over, are appended in
    // their order; anything else is united.
    QRegion region;
    if (!AppendBands(parts, &region)) region = UnionOf(std::vector<QRegion>(parts.begin(), parts.end()));
    return platform::CreateRegionFrom(region);
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    HRGN__* d = RegionObjectOf(dest);
    HRGN__* a = RegionObjectOf(src1);
    // RGN_COPY does not look at src2, so it may be null or a bad handle in that mode.
    HRGN__* b = mode == RGN_COPY ? nullptr : RegionObjectOf(src2);
    if (!d || !a || (mode != RGN_COPY && !b) || mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // Combine returns a new value before the assignment, so dest may be the same region as src1 or
    // src2.
    d->region = Combine(a->region, b ? b->region : QRegion(), mode);
    return RegionKind(d->region);
}

int OffsetRgn(HRGN rgn, int x, int y)
{
    HRGN__* r = RegionObjectOf(rgn);
    if (!r) return ERROR;
    r->region.translate(x, y);
    return RegionKind(r->region);
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    HRGN__* r = RegionObjectOf(rgn);
    return (r && r->region.contains(QPoint(x, y))) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect)
{
    HRGN__* r = RegionObjectOf(rgn);
    if (!r || !rect) return FALSE;
    const QRect q = RectOf(rect->left, rect->top, rect->right, rect->bottom);
    // An empty rectangle hits nothing, even when it lies inside the region.
    return (!q.isEmpty() && r->region.intersects(q)) ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, LPRECT rect)
{
    HRGN__* r = RegionObjectOf(rgn);
    if (!r || !rect) return ERROR;
    *rect = RectFrom(r->region.boundingRect());
    return RegionKind(r->region);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    HRGN__* ra = RegionObjectOf(a);
    HRGN__* rb = RegionObjectOf(b);
    if (!ra || !rb) return ERROR;
    // Compares the area covered: no pixel may belong to just one of the two.
    return ra->region.xored(rb->region).isEmpty() ? TRUE : FALSE;
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    HRGN__* r = RegionObjectOf(rgn);
    if (!r) return FALSE;
    r->region = QRegion(RectOf(left, top, right, bottom));
    return TRUE;
}

// Meant to be called twice: with null data it returns the bytes needed, then it fills a buffer of
// at least that size. A buffer that is too small gets 0 and is left untouched. On success the
// result is the count passed in, which may be more than the bytes written.
DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data)
{
    HRGN__* r = RegionObjectOf(rgn);
    if (!r) return 0;
    const DWORD n = static_cast<DWORD>(r->region.rectCount());
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + n * sizeof(RECT));
    if (!data) return needed;
    if (count < needed) return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = n;
    data->rdh.nRgnSize = static_cast<DWORD>(n * sizeof(RECT));
    data->rdh.rcBound = RectFrom(r->region.boundingRect());
    auto* out = reinterpret_cast<unsigned char*>(data->Buffer);
    for (const QRect& q : r->region) {
        const RECT rc = RectFrom(q);
        std::memcpy(out, &rc, sizeof(RECT));
        out += sizeof(RECT);
    }
    return count;
}

namespace {

// The most a context can draw on, in device coordinates, before its own clip is applied. A memory
// context without a bitmap or a window without a surface leaves bounds null, and the result is
// empty.
QRegion VisibleRegion(const HDC__* d)
{
    QRect bounds;
    switch (d->kind) {
    case HDC__::Kind::Memory: bounds = d->bitmap ? QRect(0, 0, d->bitmap->Width(), d->bitmap->Height()) : QRect(); break;
    case HDC__::Kind::Window:
    case HDC__::Kind::Paint:
        if (QImage* surface = SurfaceOf(d->hwnd)) bounds = surface->rect();
        break;
    case HDC__::Kind::Screen:
        if (qGuiApp && QGuiApplication::primaryScreen()) bounds = QGuiApplication::primaryScreen()->geometry();
        break;
    }
    return d->hasBaseClip ? d->baseClip.intersected(bounds) : QRegion(bounds);
}

// Reports the kind of the area that can really be drawn on, not of the stored clip, which may
// reach beyond the surface.
int ClipKind(const HDC__* d)
{
    const QRegion visible = VisibleRegion(d);
    return RegionKind(d->hasClip ? d->clip.intersected(visible) : visible);
}

}  // namespace

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode)
{
    HDC__* d = DCOf(dc);
    if (!d || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // A null region with RGN_COPY removes the clip; the other modes need a region to combine with.
    if (!rgn) {
        if (mode != RGN_COPY) return ERROR;
        d->hasClip = false;
        d->clip = QRegion();
        return ClipKind(d);
    }
    HRGN__* r = RegionObjectOf(rgn);
    if (!r) return ERROR;
    // Without a clip, combining starts from the whole visible area: RGN_DIFF on a fresh context
    // cuts a hole into it.
    const QRegion current = d->hasClip ? d->clip : VisibleRegion(d);
    // The region is taken as device coordinates and is not shifted by the viewport origin, unlike
    // the rectangles of IntersectClipRect and ExcludeClipRect. The context gets a copy, so later
    // changes to rgn do not reach it.
    d->clip = mode == RGN_COPY ? r->region : Combine(current, r->region, mode);
    d->hasClip = true;
    return ClipKind(d);
}

int SelectClipRgn(HDC dc, HRGN rgn)
{
    return ExtSelectClipRgn(dc, rgn, RGN_COPY);
}

// Returns 1 with the clip copied into rgn, 0 when no clip is set, and -1 for a bad handle. With 0
// the region keeps its old content, so callers must test the result before using it.
int GetClipRgn(HDC dc, HRGN rgn)
{
    HDC__* d = DCOf(dc);
    HRGN__* r = RegionObjectOf(rgn);
    if (!d || !r) return -1;
    if (!d->hasClip) return 0;
    r->region = d->clip;
    return 1;
}

int GetClipBox(HDC dc, LPRECT rect)
{
    HDC__* d = DCOf(dc);
    if (!d || !rect) return ERROR;
    const QRegion visible = VisibleRegion(d);
    // The box is handed back in logical coordinates, so the viewport origin is taken off again:
    // with origin (10,5), a clip starting at device (10,5) is reported from (0,0).
    const QRegion clip = d->hasClip ? d->clip.intersected(visible) : visible;
    *rect = RectFrom(clip.boundingRect().translated(-d->viewportOrg));
    return RegionKind(clip);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    HDC__* d = DCOf(dc);
    if (!d) return ERROR;
    const QRegion current = d->hasClip ? d->clip : VisibleRegion(d);
    // The clip can only shrink here. Even an empty result stays set as the clip and then blocks
    // drawing, which is not the same as having no clip.
    d->clip = current.intersected(ToDevice(d, RectOf(left, top, right, bottom)));
    d->hasClip = true;
    return ClipKind(d);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    HDC__* d = DCOf(dc);
    if (!d) return ERROR;
    const QRegion current = d->hasClip ? d->clip : VisibleRegion(d);
    // The first exclusion turns the visible area of that moment into a fixed clip; it does not
    // grow if the surface grows later.
    d->clip = current.subtracted(ToDevice(d, RectOf(left, top, right, bottom)));
    d->hasClip = true;
    return ClipKind(d);
}

