// The owner-drawing helpers: the push-button frame, items drawn normal,
// disabled or in one colour, and icons. Icons come from the icon code, which
// registers how to get their pictures.
#include "platform/gdi/Gdi.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include "platform/gdi/Drawing.h"
#include "platform/internal/DrawingHooks.h"

using namespace platform::gdi;

namespace platform::gdi {

namespace {

// Stays null until SetIconPictureHook is called. Until then IconPicture returns a null image, so
// DrawIconEx and the icon case of DrawStateA return FALSE and draw nothing.
IconPictureHook g_iconPicture = nullptr;

}  // namespace

QImage IconPicture(HICON icon, int preferredSize)
{
    return g_iconPicture ? g_iconPicture(icon, preferredSize) : QImage();
}

}  // namespace platform::gdi

namespace platform {

// Replaces any hook set earlier; passing null turns icon drawing off again.
void SetIconPictureHook(IconPictureHook hook)
{
    g_iconPicture = hook;
}

BOOL DrawIconOn(HDC dc, int x, int y, HICON icon)
{
    // A width and height of 0 make DrawIconEx ask for a 32-pixel picture and draw it at whatever
    // size it comes back.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

}  // namespace platform

using platform::DCOf;

// ---------------------------------------------------------------- owner drawing

namespace {

// One-pixel edges: top and left in one colour, bottom and right in another
// (the bottom-left and top-right corners belong to the second).
void Edge(Target& t, const QRect& r, QRgb topLeft, QRgb bottomRight)
{
    // The inner ring of a very small button can shrink to nothing: a 2 by 2 frame adjusted by one
    // pixel on each side is empty.
    if (r.isEmpty()) return;
    // The top and left lines stop one pixel short. For a 10 by 10 rectangle at 0,0 they cover 0 to
    // 8, while the bottom and right lines cover 0 to 9 and so take both shared corners.
    FillSolid(t, QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    FillSolid(t, QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    FillSolid(t, QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    FillSolid(t, QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

// Draws a picture mask (alpha) in one colour at a device position.
void DrawMask(QPainter& p, const QImage& mask, const QPoint& at, QRgb colour)
{
    // Only the mask's alpha is used; its own colours are dropped. The mask must hold 32-bit pixels
    // with alpha in the top byte, as each row is read as QRgb.
    QImage coloured(mask.size(), QImage::Format_ARGB32);
    for (int y = 0; y < mask.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(coloured.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) dst[x] = (colour & 0xFFFFFF) | (static_cast<QRgb>(qAlpha(src[x])) << 24);
    }
    p.drawImage(at, coloured);
}

}  // namespace

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state)
{
    HDC__* d = DCOf(dc);
    Target t;
    // The low five bits of the state name the kind of button, and anything but a push button is
    // refused. The pushed, checked, flat and adjust flags lie above those bits and don't affect
    // the test.
    if (!d || !rect || type != DFC_BUTTON || (state & 0x1F) != DFCS_BUTTONPUSH || !ResolveTarget(d, &t)) return FALSE;
    const QRect r = ToDevice(d, RectOf(*rect));
    const QRgb face = Opaque(SysColor(COLOR_BTNFACE));
    const QRgb light = Opaque(SysColor(COLOR_3DLIGHT));
    const QRgb hilight = Opaque(SysColor(COLOR_3DHILIGHT));
    const QRgb shadow = Opaque(SysColor(COLOR_3DSHADOW));
    const QRgb dark = Opaque(SysColor(COLOR_3DDKSHADOW));
    // A checked button looks the same as one held down.
    const bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
    // Width of the frame drawn below: two one-pixel rings, or a single one for the flat look. It
    // also places the face and shrinks the caller's rectangle, so it must match the number of
    // rings.
    int inset = 2;
    if (state & DFCS_FLAT) {
        Edge(t, r, pushed ? shadow : dark, pushed ? shadow : dark);
        inset = 1;
    } else if (pushed) {
        // Sunk: a dark outer frame around a shadow frame, the face flat.
        Edge(t, r, dark, dark);
        Edge(t, r.adjusted(1, 1, -1, -1), shadow, shadow);
    } else {
        Edge(t, r, hilight, dark);
        Edge(t, r.adjusted(1, 1, -1, -1), light, shadow);
    }
    FillSolid(t, r.adjusted(inset, inset, -inset, -inset), face);
    // Gives the caller the room left inside the frame: a raised button of 0,0,75,23 comes back as
    // 2,2,73,21.
    if (state & DFCS_ADJUSTRECT) {
        rect->left += inset;
        rect->top += inset;
        rect->right -= inset;
        rect->bottom -= inset;
    }
    return TRUE;
}

// Turns the item into either a picture with a mask or a text, works out its size, then paints it
// once, or twice for the disabled look. Callback drawing, other effects, and disabled together
// with mono are refused before anything is painted.
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC outputFunc, LPARAM data, WPARAM wData, int x, int y, int cx,
                int cy, UINT flags)
{
    HDC__* d = DCOf(dc);
    Target t;
    const UINT kind = flags & 0x000F;
    const UINT effect = flags & 0x7FF0;
    if (!d || outputFunc || (effect & ~static_cast<UINT>(DSS_DISABLED | DSS_MONO)) ||
        (effect == (DSS_DISABLED | DSS_MONO)) || !ResolveTarget(d, &t))
        return FALSE;

    // The item as a picture with alpha: a bitmap (opaque), an icon, or text.
    QImage picture;
    QImage mask;  // what the disabled and mono looks draw: alpha
    // Stays null for bitmaps and icons; the later steps test this to tell text from pictures.
    QString text;
    int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    switch (kind) {
    case DST_BITMAP: {
        picture = platform::BitmapImage(reinterpret_cast<HBITMAP>(data));
        if (picture.isNull()) return FALSE;
        // A bitmap's white pixels are its background.
        mask = QImage(picture.size(), QImage::Format_ARGB32);
        for (int py = 0; py < picture.height(); ++py) {
            const QRgb* src = reinterpret_cast<const QRgb*>(picture.constScanLine(py));
            QRgb* dst = reinterpret_cast<QRgb*>(mask.scanLine(py));
            // Only the colour bits are compared, so a white pixel becomes clear whatever its
            // alpha, and any other becomes fully opaque.
            for (int px = 0; px < picture.width(); ++px) dst[px] = ((src[px] & 0xFFFFFF) == 0xFFFFFF) ? 0u : 0xFF000000u;
        }
        break;
    }
    case DST_ICON: {
        picture = IconPicture(reinterpret_cast<HICON>(data), 32);
        if (picture.isNull()) return FALSE;
        // An icon's own alpha already gives its shape, so no background colour has to be picked
        // out.
        mask = picture;
        break;
    }
    case DST_TEXT:
    case DST_PREFIXTEXT: {
        if (!qGuiApp || !data) return FALSE;
        const auto* chars = reinterpret_cast<const char*>(data);
        // A wData of 0 means the caller gave no length, which is passed on as -1.
        text = TextOf(chars, wData ? static_cast<int>(wData) : -1);
        if (kind == DST_PREFIXTEXT) textFlags |= Qt::TextShowMnemonic;
        break;
    }
    default: return FALSE;
    }

    const QFont font = ContextFont(d);
    QSize size(cx, cy);
    // Each missing dimension is filled in separately: cx 0 and cy 20 with a 16 by 16 bitmap give
    // 16 by 20. Prefix text is measured without its prefix marks, since they take no room when
    // drawn.
    if (cx == 0 || cy == 0) {
        QSize natural = picture.size();
        if (!text.isNull()) {
            const QFontMetrics metrics(font);
            natural = QSize(metrics.horizontalAdvance(kind == DST_PREFIXTEXT ? StripPrefix(text) : text), metrics.height());
        }
        if (cx == 0) size.setWidth(natural.width());
        if (cy == 0) size.setHeight(natural.height());
    }
    const QRect box(ToDevice(d, x, y), size);
    // The mono look uses the context's text colour unless the brush argument resolves to a brush.
    QRgb monoColour = Opaque(d->textColor);
    if (HBRUSH__* b = ResolveBrush(brush)) monoColour = Opaque(b->color);

    return PaintWithQt(t, box.adjusted(0, 0, 1, 1), [&](QPainter& p) {
               // The given size clips a picture but doesn't scale it. The disabled look gets one
               // more pixel to the right and below for its shifted highlight; intersecting keeps
               // any clip the painter already has.
               p.setClipRect(box.adjusted(0, 0, (effect & DSS_DISABLED) ? 1 : 0, (effect & DSS_DISABLED) ? 1 : 0),
                             Qt::IntersectClip);
               p.setFont(font);
               // A null colour means the normal look: text in the context's text colour, a picture
               // in its own colours.
               auto drawItem = [&](const QPoint& at, const QRgb* colour) {
                   if (!text.isNull()) {
                       p.setPen(QColor::fromRgb(colour ? *colour : Opaque(d->textColor)));
                       p.drawText(QRect(at, size), textFlags, text);
                   } else if (colour) {
                       DrawMask(p, mask, at, *colour);
                   } else {
                       p.drawImage(at, picture);
                   }
               };
               if (effect & DSS_DISABLED) {
                   const QRgb hilight = Opaque(SysColor(COLOR_3DHILIGHT));
                   const QRgb shadow = Opaque(SysColor(COLOR_3DSHADOW));
                   // The highlight goes first, one pixel down and right, so that the shadow copy
                   // covers it and only a light rim shows. In the other order the highlight would
                   // hide parts of the shadow.
                   drawItem(box.topLeft() + QPoint(1, 1), &hilight);
                   drawItem(box.topLeft(), &shadow);
               } else if (effect & DSS_MONO) {
                   drawItem(box.topLeft(), &monoColour);
               } else {
                   drawItem(box.topLeft(), nullptr);
               }
           }, !text.isNull())
               ? TRUE
               : FALSE;
}

// The unnamed arguments (animation step, background brush and drawing flags) have no effect: the
// picture is always drawn whole, straight onto the target.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !ResolveTarget(d, &t)) return FALSE;
    QImage picture = IconPicture(icon, cx > 0 ? cx : 32);
    if (picture.isNull()) return FALSE;
    // A size of zero or less counts as not given, separately for each direction: cx 0 and cy 16
    // with a 32 by 32 picture give 32 by 16. The picture may differ from the size asked for, so it
    // is then resized to fit.
    const QSize size(cx > 0 ? cx : picture.width(), cy > 0 ? cy : picture.height());
    if (size != picture.size()) picture = Resized(picture, size, true);
    const QRect box(ToDevice(d, x, y), size);
    return PaintWithQt(t, box, [&](QPainter& p) { p.drawImage(box.topLeft(), picture); }) ? TRUE : FALSE;
}
