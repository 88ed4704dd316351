// What the files of gdi/ share: the registries of live objects and device
// contexts, the stock objects and system colours, the drawing targets (rows
// of 32-bit pixels within a context's clip), the raster operations, painting
// with Qt on a target, fonts in Qt terms, and the window surfaces and icon
// pictures that the layers above register. Qt is allowed here.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/internal/GdiObjects.h"

class QPainter;

namespace platform::gdi {

// ---------------------------------------------------------------- registries

// Live drawing objects by handle, and live device contexts.
std::unordered_map<const void*, GdiObject*>& Objects();
std::unordered_set<const HDC__*>& Contexts();

// Freed objects wait here a while, emptied, before their memory goes: a
// handle used after its deletion then fails instead of finding a new object
// at the same address.
template <class T>
void Bury(T* object)
{
    static auto* graveyard = new std::deque<std::unique_ptr<T>>();
    graveyard->emplace_back(object);
    if (graveyard->size() > 256) graveyard->pop_front();
}

template <class T>
T* Register(T* object)
{
    Objects()[static_cast<const void*>(object)] = object;
    return object;
}

template <class T>
T* Stock(T* object)
{
    object->stock = true;
    return Register(object);
}

inline int RegionKind(const QRegion& region)
{
    const int n = region.rectCount();
    return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}

inline QRect RectOf(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

inline QRect RectOf(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

inline RECT RectFrom(const QRect& r)
{
    if (r.isEmpty()) return RECT{0, 0, 0, 0};
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

inline QRgb Opaque(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF RefOf(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

// ---------------------------------------------------------------- system colours

constexpr int kSysColorCount = 31;

COLORREF SysColor(int index);
HBRUSH__* SysColorBrushObject(int index);
// A brush argument may be a system colour index + 1.
HBRUSH__* ResolveBrush(HBRUSH brush);

// ---------------------------------------------------------------- stock objects

// The 1 x 1 monochrome bitmap that a memory context starts with.
HBITMAP__* StockBitmap();
GdiObject* StockObject(int index);

template <class T>
T* StockAs(int index)
{
    return static_cast<T*>(StockObject(index));
}

// ---------------------------------------------------------------- selection

void Select(GdiObject* o);
void Deselect(GdiObject* o);
HDC__* NewContext(HDC__::Kind kind, HWND hwnd);
void FreeContext(HDC__* dc);

// ---------------------------------------------------------------- window surfaces and icons

// The surface of a window and showing a change on it, through what the
// window manager registered (null and nothing before it did).
QImage* SurfaceOf(HWND hwnd);
void PresentSurface(HWND hwnd, const QRegion& changed);
// What the window shows on a scaled screen (null at a ratio of 1).
QImage* SharpSurfaceOf(HWND hwnd);
// The picture of an icon, through what the icon code registered.
QImage IconPicture(HICON icon, int preferredSize);

// ---------------------------------------------------------------- drawing targets

// Where a context draws: the pixels, how rows are stored, and the device
// area that may change (the surface within the base clip and the clip).
struct Target {
    HDC__* dc = nullptr;
    QImage* image = nullptr;
    bool bottomUp = false;
    bool dib32 = false;  // keeps the fourth byte 0, as GDI does
    bool monochrome = false;
    QRect bounds;
    QRegion visible;  // bounds within the base clip
    QRegion clip;     // visible within the clip region
    QImage* sharp = nullptr;  // a window's surface at a screen's pixel ratio other than 1
};

bool ResolveTarget(HDC__* dc, Target* t, bool forWriting = true);
int StoredRow(const Target& t, int y);
// Reads n pixels of picture row y from x as 0xFFRRGGBB.
void ReadRow(const Target& t, int y, int x, int n, QRgb* out);
QRgb Quantize(QRgb c);
void WriteRow(Target& t, int y, int x, int n, const QRgb* in);
void MarkDrawn(Target& t, const QRegion& drawn);
QPoint ToDevice(const HDC__* dc, int x, int y);
QRect ToDevice(const HDC__* dc, const QRect& r);

// A picture at another size: the nearest pixel, or smoothed.
QImage Resized(const QImage& image, const QSize& size, bool smooth);
// Copies an area of a target into a top-down RGB32 image.
QImage Snapshot(const Target& t, const QRect& area);
// Paints with QPainter on a copy of the affected area and writes it back
// inside the clip. Text is painted once more at the screen's pixel ratio
// for what a window shows there.
bool PaintWithQt(Target& t, const QRect& area, const std::function<void(QPainter&)>& paint, bool text = false);

// ---------------------------------------------------------------- raster operations

QRgb Rop3(int rop, QRgb p, QRgb s, QRgb d);
bool RopUsesSource(int rop);
bool RopUsesPattern(int rop);
bool RopUsesDest(int rop);

// The pattern of a brush at device pixels.
struct Pattern {
    const HBRUSH__* brush = nullptr;
    QPoint origin;
    QRgb fg = 0, bg = 0;  // a monochrome pattern's colours: text and background
    QRgb At(int x, int y) const
    {
        if (!brush || brush->style == BS_NULL) return 0;
        if (brush->style != BS_PATTERN || brush->pattern.isNull()) return Opaque(brush->color);
        const int w = brush->pattern.width();
        const int h = brush->pattern.height();
        int px = (x - origin.x()) % w;
        int py = (y - origin.y()) % h;
        if (px < 0) px += w;
        if (py < 0) py += h;
        const QRgb c = reinterpret_cast<const QRgb*>(brush->pattern.constScanLine(py))[px] | 0xFF000000u;
        if (brush->monochromePattern) return (c & 0xFFFFFF) ? bg : fg;
        return c;
    }
};

Pattern PatternOf(const HDC__* dc, const HBRUSH__* brush);

// Gives the source pixels for destination row y, columns x .. x + n - 1.
using SourceRows = std::function<void(int y, int x, int n, QRgb* out)>;

// Applies a raster operation over a device area of the target, inside the
// clip. Returns the area drawn.
QRegion Blit(Target& t, const QRect& area, int rop, const SourceRows& source, const Pattern& pattern);
void FillSolid(Target& t, const QRect& area, QRgb colour);

// Converts source pixels between monochrome and colour as GDI does.
struct Conversion {
    enum Mode { None, MonoToColour, ColourToMono } mode = None;
    QRgb fg = 0, bg = 0;  // mono to colour: destination text and background colours
    QRgb sourceBk = 0;    // colour to mono: the source's background colour
    void Apply(QRgb* p, int n) const
    {
        if (mode == MonoToColour) {
            for (int i = 0; i < n; ++i) p[i] = (p[i] & 0xFFFFFF) ? bg : fg;
        } else if (mode == ColourToMono) {
            for (int i = 0; i < n; ++i) p[i] = ((p[i] & 0xFFFFFF) == (sourceBk & 0xFFFFFF)) ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
};

Conversion ConversionOf(const Target& src, const HDC__* srcDc, const Target& dst, const HDC__* dstDc);

// ---------------------------------------------------------------- fonts and text

// The context's font in Qt terms.
QFont ContextFont(const HDC__* dc);
// The text as a prefix text shows it: "&x" shows x, "&&" one ampersand.
QString StripPrefix(const QString& text);
QString TextOf(LPCSTR text, int length);

}  // namespace platform::gdi
