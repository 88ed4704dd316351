// Drawing targets: the pixels a context draws on (its bitmap, or its
// window's surface), read and written a row of 32-bit pixels at a time in
// the bitmap's own format, and painting with QPainter on a copy of an area.
#include <QPainter>

#include <cstring>

#include "platform/gdi/Drawing.h"

namespace platform::gdi {

// Turns a device context into an image with its clip, and moves pixels between that image and rows
// of 32-bit pixels. ResolveTarget comes first and fills the Target that the row functions,
// Snapshot and PaintWithQt work on; after a false result it is only partly filled. Coordinates are
// device ones with row 0 at the top. The clip lies within the visible region, and that within the
// image, so drawing cut to the clip needs no more bounds checks. After pixels are written,
// MarkDrawn records the change for window contexts and updates the sharp surface.
bool ResolveTarget(HDC__* dc, Target* t, bool forWriting)
{
    t->dc = dc;
    switch (dc->kind) {
    case HDC__::Kind::Memory: {
        HBITMAP__* b = dc->bitmap;
        if (!b) return false;
        // Goes through Pixels() so that a pending picture is decoded before its size and format
        // are used.
        t->image = &b->Pixels();
        t->bottomUp = b->bottomUp;
        t->dib32 = b->dibSection && b->bitsPixel == 32;
        t->monochrome = b->monochrome;
        break;
    }
    case HDC__::Kind::Window:
    case HDC__::Kind::Paint:
        t->image = SurfaceOf(dc->hwnd);
        if (!t->image) return false;
        if (forWriting) t->sharp = SharpSurfaceOf(dc->hwnd);
        break;
    case HDC__::Kind::Screen: return false;
    }
    if (forWriting && t->image->isNull()) return false;
    t->bounds = t->image->rect();
    t->visible = dc->hasBaseClip ? dc->baseClip.intersected(t->bounds) : QRegion(t->bounds);
    t->clip = dc->hasClip ? dc->clip.intersected(t->visible) : t->visible;
    return true;
}

// In a bottom-up image 10 rows high, picture row 0 is stored row 9.
int StoredRow(const Target& t, int y) { return t.bottomUp ? t.image->height() - 1 - y : y; }

namespace {

// out[i] = f(in[i]) for n pixels, eight at a time in vector registers (a
// GCC and Clang extension); f takes a pixel or a vector of four. out may
// be in.
template <class F>
void MapPixels(QRgb* out, const QRgb* in, int n, F f)
{
    using Pixels4 = QRgb __attribute__((vector_size(16)));
    int i = 0;
    // 21 pixels take two rounds of eight, then five single steps. The copies go through memcpy
    // because a row entered at any x need not be 16-byte aligned.
    for (; i + 8 <= n; i += 8) {
        Pixels4 a, b;
        std::memcpy(&a, in + i, sizeof(a));
        std::memcpy(&b, in + i + 4, sizeof(b));
        a = f(a);
        b = f(b);
        std::memcpy(out + i, &a, sizeof(a));
        std::memcpy(out + i + 4, &b, sizeof(b));
    }
    for (; i < n; ++i) out[i] = f(in[i]);
}

}  // namespace

void ReadRow(const Target& t, int y, int x, int n, QRgb* out)
{
    const QImage& img = *t.image;
    // constScanLine() does not detach, so reading leaves shared pixels shared.
    const uchar* row = img.constScanLine(StoredRow(t, y));
    switch (img.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        MapPixels(out, reinterpret_cast<const QRgb*>(row) + x, n, [](auto c) { return c | 0xFF000000u; });
        break;
    }
    case QImage::Format_BGR888: {
        const uchar* p = row + 3 * x;
        for (int i = 0; i < n; ++i) out[i] = qRgb(p[3 * i + 2], p[3 * i + 1], p[3 * i]);
        break;
    }
    default:
        for (int i = 0; i < n; ++i) out[i] = img.pixel(x + i, StoredRow(t, y)) | 0xFF000000u;
        break;
    }
}

// Black or white by brightness: pure green gives 255 * 587 / 1000 = 149 and turns white, pure red
// gives 76 and turns black.
QRgb Quantize(QRgb c)
{
    const int luma = (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
    return luma >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
}

void WriteRow(Target& t, int y, int x, int n, const QRgb* in)
{
    QImage& img = *t.image;
    // scanLine() detaches shared pixels first, so bitmaps made from one pending picture part at
    // their first write.
    uchar* row = img.scanLine(StoredRow(t, y));
    switch (img.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        QRgb* p = reinterpret_cast<QRgb*>(row) + x;
        if (t.monochrome) {
            for (int i = 0; i < n; ++i) p[i] = Quantize(in[i]);
        } else if (t.dib32) {
            // A 32-bit DIB section keeps its top byte zero: 0xFF336699 is stored as 0x00336699,
            // and ReadRow sets the byte again.
            MapPixels(p, in, n, [](auto c) { return c & 0x00FFFFFFu; });
        } else {
            MapPixels(p, in, n, [](auto c) { return c | 0xFF000000u; });
        }
        break;
    }
    case QImage::Format_BGR888: {
        uchar* p = row + 3 * x;
        for (int i = 0; i < n; ++i) {
            p[3 * i] = static_cast<uchar>(qBlue(in[i]));
            p[3 * i + 1] = static_cast<uchar>(qGreen(in[i]));
            p[3 * i + 2] = static_cast<uchar>(qRed(in[i]));
        }
        break;
    }
    default:
        for (int i = 0; i < n; ++i) img.setPixel(x + i, StoredRow(t, y), in[i] | 0xFF000000u);
        break;
    }
}

namespace {

void MarkChanged(Target& t, const QRegion& drawn)
{
    if (t.dc->kind == HDC__::Kind::Window || t.dc->kind == HDC__::Kind::Paint) t.dc->dirty += drawn;
}

}  // namespace

// On a scaled screen the window shows what changed at its pixel ratio:
// each surface pixel as a block of screen pixels.
void MarkDrawn(Target& t, const QRegion& drawn)
{
    MarkChanged(t, drawn);
    if (!t.sharp || drawn.isEmpty()) return;
    QPainter painter(t.sharp);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The target rectangle is scaled by the sharp image's pixel ratio, the source is not: at ratio
    // 2, 10x10 surface pixels fill 20x20.
    for (const QRect& r : drawn) painter.drawImage(r, *t.image, r);
}

QPoint ToDevice(const HDC__* dc, int x, int y) { return QPoint(x, y) + dc->viewportOrg; }
QRect ToDevice(const HDC__* dc, const QRect& r) { return r.translated(dc->viewportOrg); }

QImage Resized(const QImage& image, const QSize& size, bool smooth)
{
    if (!smooth) return image.scaled(size);
    // Premultiplied, so that smoothing does not bleed the colour of transparent pixels into the
    // edges.
    QImage out(size, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(QPoint(0, 0), size), image);
    // The painter must let go of the image before it is converted or returned.
    p.end();
    return image.hasAlphaChannel() ? out.convertToFormat(QImage::Format_ARGB32) : out;
}

QImage Snapshot(const Target& t, const QRect& area)
{
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        ReadRow(t, area.top() + y, area.left(), area.width(), reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

// Paints with QPainter on a copy of the affected area and writes it back
// inside the clip.
bool PaintWithQt(Target& t, const QRect& area, const std::function<void(QPainter&)>& paint, bool text)
{
    const QRegion region = t.clip.intersected(area);
    if (region.isEmpty()) return true;
    const QRect box = region.boundingRect();
    QImage temp = Snapshot(t, box);
    {
        QPainter painter(&temp);
        painter.translate(-box.topLeft());
        painter.setClipRegion(region);
        // The translation lets the callback draw in the target's device coordinates. It may run a
        // second time below, so it must draw the same again.
        paint(painter);
    }
    // Goes by the region's rectangles, as pixels of the box between them lie outside the clip.
    for (const QRect& r : region) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(temp.constScanLine(y - box.top())) + (r.left() - box.left());
            WriteRow(t, y, r.left(), r.width(), row);
        }
    }
    if (!text || !t.sharp) {
        MarkDrawn(t, region);
        return true;
    }
    // MarkDrawn would copy the text enlarged in blocks; painting it again on the sharp surface
    // gives it full resolution.
    MarkChanged(t, region);
    QPainter painter(t.sharp);
    painter.setClipRegion(region);
    paint(painter);
    return true;
}

}  // namespace platform::gdi
