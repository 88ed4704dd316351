// GDI on Qt: bitmaps are QImages (a DIB section's QImage wraps its own
// memory, rows as stored), regions are QRegions, and every drawing call works
// on rows of 32-bit pixels within the context's clip region. Raster
// operations, fills, frames and focus rectangles are done pixel by pixel, so
// they are exact; text and icons are painted with QPainter on a copy of the
// affected area, which is then written back inside the clip.
#include "platform/gdi/Gdi.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <map>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/user/Resource.h"
#include "platform/Testing.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/Images.h"
#include "platform/internal/WindowSurface.h"

using platform::GdiKind;
using platform::GdiObject;

namespace {

// ---------------------------------------------------------------- registries

std::unordered_map<const void*, GdiObject*>& Objects()
{
    // Never destroyed: wrappers in static objects delete their handles late.
    static auto* objects = new std::unordered_map<const void*, GdiObject*>();
    return *objects;
}

std::unordered_set<const HDC__*>& Contexts()
{
    static auto* contexts = new std::unordered_set<const HDC__*>();
    return *contexts;
}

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

void BuryObject(GdiObject* o)
{
    switch (o->kind) {
    case GdiKind::Bitmap: {
        auto* b = static_cast<HBITMAP__*>(o);
        b->image = QImage();
        b->bits.reset();
        Bury(b);
        return;
    }
    case GdiKind::Region: {
        auto* r = static_cast<HRGN__*>(o);
        r->region = QRegion();
        Bury(r);
        return;
    }
    case GdiKind::Brush: {
        auto* b = static_cast<HBRUSH__*>(o);
        b->pattern = QImage();
        Bury(b);
        return;
    }
    case GdiKind::Pen: Bury(static_cast<HPEN__*>(o)); return;
    case GdiKind::Font: Bury(static_cast<HFONT__*>(o)); return;
    }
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

int RegionKind(const QRegion& region)
{
    const int n = region.rectCount();
    return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}

QRect RectOf(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

QRect RectOf(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

RECT RectFrom(const QRect& r)
{
    if (r.isEmpty()) return RECT{0, 0, 0, 0};
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRgb Opaque(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF RefOf(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

// ---------------------------------------------------------------- system colours

constexpr int kSysColorCount = 31;

COLORREF SysColor(int index)
{
    static const std::array<COLORREF, kSysColorCount> kClassic = {
        RGB(212, 208, 200),  // COLOR_SCROLLBAR
        RGB(58, 110, 165),   // COLOR_BACKGROUND
        RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
        RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
        RGB(212, 208, 200),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
        RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
        RGB(128, 128, 128),  // COLOR_APPWORKSPACE
        RGB(10, 36, 106),    // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),     // COLOR_3DDKSHADOW
        RGB(212, 208, 200),  // COLOR_3DLIGHT
        RGB(0, 0, 0),        // COLOR_INFOTEXT
        RGB(255, 255, 225),  // COLOR_INFOBK
        RGB(181, 181, 181),  // 25, unused
        RGB(0, 0, 128),      // COLOR_HOTLIGHT
        RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
        RGB(10, 36, 106),    // COLOR_MENUHILIGHT
        RGB(212, 208, 200),  // COLOR_MENUBAR
    };
    if (index < 0 || index >= kSysColorCount) return 0;
    return kClassic[static_cast<size_t>(index)];
}

HBRUSH__* SysColorBrushObject(int index)
{
    static std::array<HBRUSH__*, kSysColorCount> brushes{};
    if (index < 0 || index >= kSysColorCount) return nullptr;
    HBRUSH__*& b = brushes[static_cast<size_t>(index)];
    if (!b) {
        b = Stock(new HBRUSH__());
        b->style = BS_SOLID;
        b->color = SysColor(index);
    }
    return b;
}

// A brush argument may be a system colour index + 1.
HBRUSH__* ResolveBrush(HBRUSH brush)
{
    const auto value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && value <= static_cast<uintptr_t>(kSysColorCount)) return SysColorBrushObject(static_cast<int>(value) - 1);
    return platform::BrushObjectOf(brush);
}

// ---------------------------------------------------------------- stock objects

HBITMAP__* StockBitmap()
{
    static HBITMAP__* bitmap = [] {
        auto* b = Stock(new HBITMAP__());
        b->image = QImage(1, 1, QImage::Format_RGB32);
        b->image.fill(qRgb(0, 0, 0));
        b->monochrome = true;
        b->bitsPixel = 1;
        return b;
    }();
    return bitmap;
}

HFONT__* MakeStockFont(LONG height, LONG weight, BYTE pitch, const char* face)
{
    auto* f = Stock(new HFONT__());
    f->logFont.lfHeight = height;
    f->logFont.lfWeight = weight;
    f->logFont.lfPitchAndFamily = pitch;
    std::strncpy(f->logFont.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

GdiObject* StockObject(int index)
{
    static std::array<GdiObject*, 18> objects{};
    if (index < 0 || index >= static_cast<int>(objects.size())) return nullptr;
    GdiObject*& o = objects[static_cast<size_t>(index)];
    if (o) return o;
    auto brush = [](UINT style, COLORREF c) {
        auto* b = Stock(new HBRUSH__());
        b->style = style;
        b->color = c;
        return b;
    };
    auto pen = [](UINT style, COLORREF c) {
        auto* p = Stock(new HPEN__());
        p->style = style;
        p->color = c;
        p->width = style == PS_NULL ? 0 : 1;
        return p;
    };
    switch (index) {
    case WHITE_BRUSH: o = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = brush(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: o = brush(BS_NULL, 0); break;
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: o = MakeStockFont(-13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier"); break;
    case ANSI_VAR_FONT: o = MakeStockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: o = MakeStockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"); break;
    case DEFAULT_GUI_FONT: o = MakeStockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg"); break;
    default: return nullptr;
    }
    return o;
}

template <class T>
T* StockAs(int index)
{
    return static_cast<T*>(StockObject(index));
}

// ---------------------------------------------------------------- selection

void Select(GdiObject* o)
{
    if (o) ++o->selections;
}

void Deselect(GdiObject* o)
{
    if (o && o->selections > 0) --o->selections;
}

HDC__* NewContext(HDC__::Kind kind, HWND hwnd)
{
    auto* dc = new HDC__();
    dc->kind = kind;
    dc->hwnd = hwnd;
    dc->pen = StockAs<HPEN__>(BLACK_PEN);
    dc->brush = StockAs<HBRUSH__>(WHITE_BRUSH);
    dc->font = StockAs<HFONT__>(SYSTEM_FONT);
    Select(dc->pen);
    Select(dc->brush);
    Select(dc->font);
    if (kind == HDC__::Kind::Memory) {
        dc->bitmap = StockBitmap();
        Select(dc->bitmap);
    }
    Contexts().insert(dc);
    return dc;
}

void FreeContext(HDC__* dc)
{
    Deselect(dc->pen);
    Deselect(dc->brush);
    Deselect(dc->font);
    if (dc->bitmap) {
        Deselect(dc->bitmap);
        if (dc->bitmap->selectedInto == dc) dc->bitmap->selectedInto = nullptr;
    }
    Contexts().erase(dc);
    dc->clip = dc->baseClip = dc->dirty = QRegion();
    Bury(dc);
}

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
};

bool ResolveTarget(HDC__* dc, Target* t, bool forWriting = true)
{
    t->dc = dc;
    switch (dc->kind) {
    case HDC__::Kind::Memory: {
        HBITMAP__* b = dc->bitmap;
        if (!b) return false;
        t->image = &b->image;
        t->bottomUp = b->bottomUp;
        t->dib32 = b->dibSection && b->bitsPixel == 32;
        t->monochrome = b->monochrome;
        break;
    }
    case HDC__::Kind::Window:
    case HDC__::Kind::Paint:
        t->image = platform::WindowSurface(dc->hwnd);
        if (!t->image) return false;
        break;
    case HDC__::Kind::Screen: return false;
    }
    if (forWriting && t->image->isNull()) return false;
    t->bounds = t->image->rect();
    t->visible = dc->hasBaseClip ? dc->baseClip.intersected(t->bounds) : QRegion(t->bounds);
    t->clip = dc->hasClip ? dc->clip.intersected(t->visible) : t->visible;
    return true;
}

int StoredRow(const Target& t, int y) { return t.bottomUp ? t.image->height() - 1 - y : y; }

// Reads n pixels of picture row y from x as 0xFFRRGGBB.
void ReadRow(const Target& t, int y, int x, int n, QRgb* out)
{
    const QImage& img = *t.image;
    const uchar* row = img.constScanLine(StoredRow(t, y));
    switch (img.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        const QRgb* p = reinterpret_cast<const QRgb*>(row) + x;
        for (int i = 0; i < n; ++i) out[i] = p[i] | 0xFF000000u;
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

QRgb Quantize(QRgb c)
{
    const int luma = (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
    return luma >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
}

void WriteRow(Target& t, int y, int x, int n, const QRgb* in)
{
    QImage& img = *t.image;
    uchar* row = img.scanLine(StoredRow(t, y));
    switch (img.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        QRgb* p = reinterpret_cast<QRgb*>(row) + x;
        if (t.monochrome) {
            for (int i = 0; i < n; ++i) p[i] = Quantize(in[i]);
        } else if (t.dib32) {
            for (int i = 0; i < n; ++i) p[i] = in[i] & 0x00FFFFFFu;
        } else {
            for (int i = 0; i < n; ++i) p[i] = in[i] | 0xFF000000u;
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

void MarkDrawn(Target& t, const QRegion& drawn)
{
    if (t.dc->kind == HDC__::Kind::Window || t.dc->kind == HDC__::Kind::Paint) t.dc->dirty += drawn;
}

QPoint ToDevice(const HDC__* dc, int x, int y) { return QPoint(x, y) + dc->viewportOrg; }
QRect ToDevice(const HDC__* dc, const QRect& r) { return r.translated(dc->viewportOrg); }

// ---------------------------------------------------------------- raster operations

QRgb Rop3(int rop, QRgb p, QRgb s, QRgb d)
{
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
    QRgb r = 0;
    for (int k = 0; k < 8; ++k) {
        if (rop & (1 << k)) r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return r;
}

bool RopUsesSource(int rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
bool RopUsesPattern(int rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }
bool RopUsesDest(int rop) { return (((rop >> 1) ^ rop) & 0x55) != 0; }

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

Pattern PatternOf(const HDC__* dc, const HBRUSH__* brush)
{
    Pattern p;
    p.brush = brush;
    p.origin = dc->brushOrg;
    p.fg = Opaque(dc->textColor);
    p.bg = Opaque(dc->bkColor);
    return p;
}

// Gives the source pixels for destination row y, columns x .. x + n - 1.
using SourceRows = std::function<void(int y, int x, int n, QRgb* out)>;

// Applies a raster operation over a device area of the target, inside the
// clip. Returns the area drawn.
QRegion Blit(Target& t, const QRect& area, int rop, const SourceRows& source, const Pattern& pattern)
{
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
            if (useS) source(y, r.left(), n, s.data());
            if (useD) ReadRow(t, y, r.left(), n, d.data());
            for (int i = 0; i < n; ++i) {
                const QRgb pv = useP ? pattern.At(r.left() + i, y) : 0;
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
    HBRUSH__ brush;
    brush.style = BS_SOLID;
    brush.color = RefOf(colour);
    Pattern p;
    p.brush = &brush;
    Blit(t, area, 0xF0, SourceRows(), p);
}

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

Conversion ConversionOf(const Target& src, const HDC__* srcDc, const Target& dst, const HDC__* dstDc)
{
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

// A picture at another size: the nearest pixel, or smoothed.
QImage Resized(const QImage& image, const QSize& size, bool smooth)
{
    if (!smooth) return image.scaled(size);
    QImage out(size, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(QPoint(0, 0), size), image);
    p.end();
    return image.hasAlphaChannel() ? out.convertToFormat(QImage::Format_ARGB32) : out;
}

// Copies an area of a target into a top-down RGB32 image.
QImage Snapshot(const Target& t, const QRect& area)
{
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        ReadRow(t, area.top() + y, area.left(), area.width(), reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

// Paints with QPainter on a copy of the affected area and writes it back
// inside the clip.
bool PaintWithQt(Target& t, const QRect& area, const std::function<void(QPainter&)>& paint)
{
    const QRegion region = t.clip.intersected(area);
    if (region.isEmpty()) return true;
    const QRect box = region.boundingRect();
    QImage temp = Snapshot(t, box);
    {
        QPainter painter(&temp);
        painter.translate(-box.topLeft());
        painter.setClipRegion(region);
        paint(painter);
    }
    for (const QRect& r : region) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(temp.constScanLine(y - box.top())) + (r.left() - box.left());
            WriteRow(t, y, r.left(), r.width(), row);
        }
    }
    MarkDrawn(t, region);
    return true;
}

// ---------------------------------------------------------------- fonts

bool IsOneOf(const QString& face, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (face.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Dialog layouts are measured in the base units of the Windows dialog font,
// whose letters average half their pixel height in width. A wider stand-in
// is narrowed to that, so that every label fits the place its layout gives.
void NarrowToDialogWidth(QFont& font, int pixels)
{
    static std::map<std::pair<QString, int>, int> stretches;
    const auto key = std::make_pair(font.family() + QLatin1Char('/') + QString::number(font.weight()), pixels);
    auto found = stretches.find(key);
    if (found == stretches.end()) {
        static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const int allowed = static_cast<int>(letters.size()) * pixels / 2;
        const int natural = QFontMetrics(font).horizontalAdvance(letters);
        int stretch = natural > allowed ? std::max(50, 100 * allowed / natural) : 100;
        // Hinting rounds each letter: narrow on until the measured text fits.
        QFont narrowed = font;
        for (int tries = 0; stretch > 50 && stretch < 100 && tries < 20; ++tries) {
            narrowed.setStretch(stretch);
            if (QFontMetrics(narrowed).horizontalAdvance(letters) <= allowed) break;
            --stretch;
        }
        found = stretches.emplace(key, stretch).first;
    }
    if (found->second != 100) font.setStretch(found->second);
}

QFont QtFontOf(const LOGFONTA& lf)
{
    QFont font;
    bool standIn = false;
    const QString face = QString::fromUtf8(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE)));
    const bool fixed = (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH ||
                       IsOneOf(face, {"Courier", "Courier New", "Fixedsys", "Terminal", "Lucida Console", "Consolas"});
    if (fixed) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
    } else if (IsOneOf(face, {"Times New Roman", "MS Serif", "Times"})) {
        font.setStyleHint(QFont::Serif);
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")});
    } else if (face.isEmpty() || IsOneOf(face, {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif",
                                                "Tahoma", "Arial", "Helvetica", "Verdana", "System", "Segoe UI"})) {
        // The desktop's sans-serif font stands in for the Windows ones.
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
        standIn = true;
    } else {
        font.setFamily(face);
        font.setStyleHint(QFont::SansSerif);
    }
    int pixels = 11;
    if (lf.lfHeight < 0) pixels = -lf.lfHeight;
    else if (lf.lfHeight > 0) pixels = std::max(1, static_cast<int>(std::lround(lf.lfHeight * 0.85)));
    font.setPixelSize(pixels);
    font.setWeight(lf.lfWeight > 0 ? static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)) : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);
    if (standIn) NarrowToDialogWidth(font, pixels);
    return font;
}

QFont ContextFont(const HDC__* dc) { return QtFontOf(dc->font ? dc->font->logFont : StockAs<HFONT__>(SYSTEM_FONT)->logFont); }

// The text as a prefix text shows it: "&x" shows x, "&&" one ampersand.
QString StripPrefix(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        else if (text[i] == QLatin1Char('&')) continue;
        shown += text[i];
    }
    return shown;
}

QString TextOf(LPCSTR text, int length)
{
    if (!text) return QString();
    return QString::fromUtf8(text, length < 0 ? static_cast<int>(std::strlen(text)) : length);
}

// ---------------------------------------------------------------- regions

QRegion UnionOf(std::vector<QRegion> parts)
{
    if (parts.empty()) return QRegion();
    while (parts.size() > 1) {
        std::vector<QRegion> next;
        next.reserve((parts.size() + 1) / 2);
        for (size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2) next.push_back(parts.back());
        parts = std::move(next);
    }
    return parts.front();
}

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

// ---------------------------------------------------------------- internal interface

namespace platform {

GdiObject* GdiObjectOf(HGDIOBJ object)
{
    if (!object) return nullptr;
    auto found = Objects().find(object);
    return found == Objects().end() ? nullptr : found->second;
}

template <class T>
T* KindOf(HGDIOBJ object, GdiKind kind)
{
    GdiObject* o = GdiObjectOf(object);
    return (o && o->kind == kind) ? static_cast<T*>(o) : nullptr;
}

HBITMAP__* BitmapOf(HGDIOBJ object) { return KindOf<HBITMAP__>(object, GdiKind::Bitmap); }
HRGN__* RegionObjectOf(HGDIOBJ object) { return KindOf<HRGN__>(object, GdiKind::Region); }
HBRUSH__* BrushObjectOf(HGDIOBJ object) { return KindOf<HBRUSH__>(object, GdiKind::Brush); }
HPEN__* PenObjectOf(HGDIOBJ object) { return KindOf<HPEN__>(object, GdiKind::Pen); }
HFONT__* FontObjectOf(HGDIOBJ object) { return KindOf<HFONT__>(object, GdiKind::Font); }

HDC__* DCOf(HDC dc)
{
    return (dc && Contexts().count(dc)) ? dc : nullptr;
}

bool RegionOf(HRGN rgn, QRegion* region)
{
    HRGN__* r = RegionObjectOf(rgn);
    if (!r) return false;
    if (region) *region = r->region;
    return true;
}

HRGN CreateRegionFrom(const QRegion& region)
{
    auto* r = Register(new HRGN__());
    r->region = region;
    return r;
}

QImage BitmapImage(HBITMAP bitmap)
{
    HBITMAP__* b = BitmapOf(bitmap);
    if (!b) return QImage();
    QImage picture = b->image.convertToFormat(QImage::Format_RGB32);
    // A DIB section's image wraps its memory: hand out a deep copy only.
    if (b->dibSection || picture.constBits() == b->image.constBits()) picture = picture.copy();
    if (b->bottomUp) picture = picture.mirrored(false, true);
    if (b->dibSection) {
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) row[x] |= 0xFF000000u;
        }
    }
    return picture;
}

HBITMAP CreateBitmapFromImage(const QImage& picture, int bitsPixel)
{
    if (picture.isNull()) return nullptr;
    auto* b = Register(new HBITMAP__());
    b->image = picture.convertToFormat(QImage::Format_RGB32);
    b->bitsPixel = bitsPixel;
    if (bitsPixel == 1) {
        bool blackAndWhite = true;
        for (int y = 0; y < b->image.height() && blackAndWhite; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
            for (int x = 0; x < b->image.width(); ++x) {
                const QRgb c = row[x] & 0xFFFFFF;
                if (c != 0 && c != 0xFFFFFF) {
                    blackAndWhite = false;
                    break;
                }
            }
        }
        b->monochrome = blackAndWhite;
    }
    return b;
}

bool BrushOf(HBRUSH brush, QBrush* qbrush)
{
    HBRUSH__* b = ResolveBrush(brush);
    if (!b) return false;
    if (!qbrush) return true;
    if (b->style == BS_NULL) *qbrush = QBrush(Qt::NoBrush);
    else if (b->style == BS_PATTERN && !b->pattern.isNull()) *qbrush = QBrush(b->pattern);
    else *qbrush = QBrush(ColorOf(b->color));
    return true;
}

QFont FontOf(HFONT font)
{
    HFONT__* f = FontObjectOf(font);
    return QtFontOf(f ? f->logFont : StockAs<HFONT__>(DEFAULT_GUI_FONT)->logFont);
}

HDC CreateWindowPaintDC(HWND hwnd, const QRegion& updateRegion)
{
    if (!WindowSurface(hwnd)) return nullptr;
    HDC__* dc = NewContext(HDC__::Kind::Paint, hwnd);
    dc->hasBaseClip = true;
    dc->baseClip = updateRegion;
    return dc;
}

QRegion DirtyRegionOf(HDC dc)
{
    HDC__* d = DCOf(dc);
    return d ? d->dirty : QRegion();
}

BOOL DrawIconOn(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

}  // namespace platform

namespace platform::testing {

size_t LiveGdiObjectCount()
{
    size_t n = 0;
    for (const auto& entry : Objects())
        if (!entry.second->stock) ++n;
    return n;
}

size_t LiveDCCount()
{
    return Contexts().size();
}

}  // namespace platform::testing

using platform::BitmapOf;
using platform::BrushObjectOf;
using platform::DCOf;
using platform::FontObjectOf;
using platform::PenObjectOf;
using platform::RegionObjectOf;

// ---------------------------------------------------------------- objects

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* o = platform::GdiObjectOf(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock) return TRUE;
    if (o->selections > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Objects().erase(object);
    BuryObject(o);
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    return StockObject(index);
}

DWORD GetObjectType(HGDIOBJ object)
{
    if (HDC__* dc = DCOf(static_cast<HDC>(object))) return dc->kind == HDC__::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    GdiObject* o = platform::GdiObjectOf(object);
    if (!o) return 0;
    switch (o->kind) {
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Region: return OBJ_REGION;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Font: return OBJ_FONT;
    }
    return 0;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    GdiObject* o = platform::GdiObjectOf(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->kind) {
    case GdiKind::Bitmap: {
        auto* b = static_cast<HBITMAP__*>(o);
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b->Width();
        bm.bmHeight = b->Height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
        if (b->dibSection) {
            bm.bmWidthBytes = ((b->Width() * b->bitsPixel + 31) / 32) * 4;
            bm.bmBits = b->bits.get();
        } else {
            bm.bmWidthBytes = ((b->Width() * b->bitsPixel + 15) / 16) * 2;
        }
        if (!buffer) return b->dibSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
        if (b->dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->Width();
            ds.dsBmih.biHeight = b->bottomUp ? b->Height() : -b->Height();
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(b->bitsPixel);
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->bitsSize);
            std::memcpy(buffer, &ds, sizeof(ds));
            return static_cast<int>(sizeof(DIBSECTION));
        }
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        std::memcpy(buffer, &bm, sizeof(bm));
        return static_cast<int>(sizeof(BITMAP));
    }
    case GdiKind::Pen: {
        auto* p = static_cast<HPEN__*>(o);
        if (!buffer) return static_cast<int>(sizeof(LOGPEN));
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        const LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
        std::memcpy(buffer, &lp, sizeof(lp));
        return static_cast<int>(sizeof(LOGPEN));
    }
    case GdiKind::Brush: {
        auto* b = static_cast<HBRUSH__*>(o);
        if (!buffer) return static_cast<int>(sizeof(LOGBRUSH));
        if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        const LOGBRUSH lb{b->style, b->color, 0};
        std::memcpy(buffer, &lb, sizeof(lb));
        return static_cast<int>(sizeof(LOGBRUSH));
    }
    case GdiKind::Font: {
        auto* f = static_cast<HFONT__*>(o);
        if (!buffer) return static_cast<int>(sizeof(LOGFONTA));
        const int n = std::min(size, static_cast<int>(sizeof(LOGFONTA)));
        if (n <= 0) return 0;
        std::memcpy(buffer, &f->logFont, static_cast<size_t>(n));
        return n;
    }
    case GdiKind::Region: break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// ---------------------------------------------------------------- device contexts

HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !DCOf(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return NewContext(HDC__::Kind::Memory, nullptr);
}

BOOL DeleteDC(HDC dc)
{
    HDC__* d = DCOf(dc);
    if (!d || d->kind != HDC__::Kind::Memory) {
        // Window contexts go back with ReleaseDC.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FreeContext(d);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    HDC__* d = DCOf(dc);
    GdiObject* o = platform::GdiObjectOf(object);
    if (o && o->kind == GdiKind::Region) {
        if (!d) return HGDI_ERROR;
        const int kind = ExtSelectClipRgn(dc, static_cast<HRGN>(object), RGN_COPY);
        return kind == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    if (!d || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto swap = [](auto*& slot, auto* value) -> HGDIOBJ {
        auto* old = slot;
        if (old == value) return old;
        Deselect(old);
        Select(value);
        slot = value;
        return old;
    };
    switch (o->kind) {
    case GdiKind::Bitmap: {
        auto* b = static_cast<HBITMAP__*>(o);
        if (d->kind != HDC__::Kind::Memory) return nullptr;
        if (!b->stock && b->selectedInto && b->selectedInto != dc) return nullptr;
        HBITMAP__* old = d->bitmap;
        if (old == b) return old;
        if (old && old->selectedInto == dc) old->selectedInto = nullptr;
        if (!b->stock) b->selectedInto = dc;
        return swap(d->bitmap, b);
    }
    case GdiKind::Pen: return swap(d->pen, static_cast<HPEN__*>(o));
    case GdiKind::Brush: return swap(d->brush, static_cast<HBRUSH__*>(o));
    case GdiKind::Font: return swap(d->font, static_cast<HFONT__*>(o));
    case GdiKind::Region: break;
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    HDC__* d = DCOf(dc);
    if (!d) return nullptr;
    switch (type) {
    case OBJ_PEN: return d->pen;
    case OBJ_BRUSH: return d->brush;
    case OBJ_FONT: return d->font;
    case OBJ_BITMAP: return d->bitmap;
    default: return nullptr;
    }
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd) return NewContext(HDC__::Kind::Screen, nullptr);
    if (!platform::WindowSurface(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewContext(HDC__::Kind::Window, hwnd);
}

HDC GetWindowDC(HWND hwnd)
{
    return GetDC(hwnd);
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    HDC__* d = DCOf(dc);
    if (!d || d->kind == HDC__::Kind::Memory || d->hwnd != hwnd) return 0;
    if (d->hwnd && !d->dirty.isEmpty()) {
        const QRegion changed = d->dirty;
        d->dirty = QRegion();
        platform::PresentWindowSurface(d->hwnd, changed);
    }
    FreeContext(d);
    return 1;
}

int GetDeviceCaps(HDC dc, int index)
{
    HDC__* d = DCOf(dc);
    if (!d) return 0;
    QSize screen(1024, 768);
    if (qGuiApp && QGuiApplication::primaryScreen()) screen = QGuiApplication::primaryScreen()->size();
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case HORZRES: return screen.width();
    case VERTRES: return screen.height();
    default: return 0;
    }
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    HDC__* d = DCOf(dc);
    if (!d) return CLR_INVALID;
    const COLORREF old = d->textColor;
    d->textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC dc)
{
    HDC__* d = DCOf(dc);
    return d ? d->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    HDC__* d = DCOf(dc);
    if (!d) return CLR_INVALID;
    const COLORREF old = d->bkColor;
    d->bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC dc)
{
    HDC__* d = DCOf(dc);
    return d ? d->bkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    HDC__* d = DCOf(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

int GetBkMode(HDC dc)
{
    HDC__* d = DCOf(dc);
    return d ? d->bkMode : 0;
}

UINT SetTextAlign(HDC dc, UINT align)
{
    HDC__* d = DCOf(dc);
    if (!d) return 0xFFFFFFFF;
    const UINT old = d->textAlign;
    d->textAlign = align;
    return old;
}

UINT GetTextAlign(HDC dc)
{
    HDC__* d = DCOf(dc);
    return d ? d->textAlign : 0xFFFFFFFF;
}

int SetStretchBltMode(HDC dc, int mode)
{
    HDC__* d = DCOf(dc);
    if (!d || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int old = d->stretchMode;
    d->stretchMode = mode;
    return old;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    HDC__* d = DCOf(dc);
    if (!d) return FALSE;
    if (previous) *previous = POINT{d->brushOrg.x(), d->brushOrg.y()};
    d->brushOrg = QPoint(x, y);
    return TRUE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    HDC__* d = DCOf(dc);
    if (!d) return FALSE;
    if (previous) *previous = POINT{d->viewportOrg.x(), d->viewportOrg.y()};
    d->viewportOrg = QPoint(x, y);
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, LPPOINT origin)
{
    HDC__* d = DCOf(dc);
    if (!d || !origin) return FALSE;
    *origin = POINT{d->viewportOrg.x(), d->viewportOrg.y()};
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous)
{
    HDC__* d = DCOf(dc);
    if (!d) return FALSE;
    if (previous) *previous = POINT{d->viewportOrg.x(), d->viewportOrg.y()};
    d->viewportOrg += QPoint(dx, dy);
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    HDC__* d = DCOf(dc);
    if (!d) return FALSE;
    if (previous) *previous = POINT{d->currentPos.x(), d->currentPos.y()};
    d->currentPos = QPoint(x, y);
    return TRUE;
}

// ---------------------------------------------------------------- bitmaps

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    if (bits) *bits = nullptr;
    if ((dc && !DCOf(dc)) || !info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    const bool formatOk = h.biSize >= sizeof(BITMAPINFOHEADER) && h.biPlanes == 1 && (bpp == 32 || bpp == 24) &&
                          (h.biCompression == BI_RGB ||
                           (h.biCompression == BI_BITFIELDS && bpp == 32 &&
                            reinterpret_cast<const DWORD*>(info->bmiColors)[0] == 0x00FF0000 &&
                            reinterpret_cast<const DWORD*>(info->bmiColors)[1] == 0x0000FF00 &&
                            reinterpret_cast<const DWORD*>(info->bmiColors)[2] == 0x000000FF));
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!formatOk || width <= 0 || height <= 0 || width > 32768 || height > 32768) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
    const size_t total = stride * static_cast<size_t>(height);
    auto* b = new HBITMAP__();
    b->bits.reset(new (std::nothrow) unsigned char[total]());
    if (!b->bits) {
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->bitsSize = total;
    b->image = QImage(b->bits.get(), width, height, static_cast<qsizetype>(stride),
                      bpp == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    b->bottomUp = h.biHeight > 0;
    b->dibSection = true;
    b->bitsPixel = bpp;
    Register(b);
    if (bits) *bits = b->bits.get();
    return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    HDC__* d = DCOf(dc);
    if (!d || width <= 0 || height <= 0 || width > 32768 || height > 32768) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool mono = d->kind == HDC__::Kind::Memory && d->bitmap && d->bitmap->monochrome;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    image.fill(qRgb(0, 0, 0));
    return platform::CreateBitmapFromImage(image, mono ? 1 : 32);
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags)
{
    HBITMAP__* b = BitmapOf(image);
    if (type != IMAGE_BITMAP || !b || cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int width = cx ? cx : b->Width();
    const int height = cy ? cy : b->Height();
    const bool sameSize = width == b->Width() && height == b->Height();
    if ((flags & LR_COPYRETURNORG) && sameSize && !(flags & (LR_CREATEDIBSECTION | LR_MONOCHROME))) return image;

    QImage picture = platform::BitmapImage(static_cast<HBITMAP>(image));
    if (!sameSize) picture = Resized(picture, QSize(width, height), false);
    HBITMAP copy = nullptr;
    if (flags & LR_CREATEDIBSECTION) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        copy = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
        if (copy) {
            HBITMAP__* c = BitmapOf(copy);
            Target t;
            t.image = &c->image;
            t.bottomUp = c->bottomUp;
            t.dib32 = true;
            for (int y = 0; y < height; ++y)
                WriteRow(t, y, 0, width, reinterpret_cast<const QRgb*>(picture.constScanLine(y)));
        }
    } else if (flags & LR_MONOCHROME) {
        for (int y = 0; y < height; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < width; ++x) row[x] = Quantize(row[x]);
        }
        copy = platform::CreateBitmapFromImage(picture, 1);
    } else {
        copy = platform::CreateBitmapFromImage(picture, b->bitsPixel);
        if (copy && b->monochrome) BitmapOf(copy)->monochrome = true;
    }
    if (copy && (flags & LR_COPYDELETEORG)) DeleteObject(image);
    return copy;
}

HBITMAP CreateMappedBitmap(HINSTANCE instance, INT_PTR id, UINT, LPCOLORMAP maps, int count)
{
    size_t size = 0;
    const unsigned char* data = platform::BitmapResourceData(instance, static_cast<int>(id), &size);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Without a map, the classic greys become the button colours.
    COLORMAP standard[4] = {{RGB(0, 0, 0), SysColor(COLOR_BTNTEXT)},
                            {RGB(128, 128, 128), SysColor(COLOR_BTNSHADOW)},
                            {RGB(192, 192, 192), SysColor(COLOR_BTNFACE)},
                            {RGB(255, 255, 255), SysColor(COLOR_BTNHIGHLIGHT)}};
    if (!maps || count <= 0) {
        maps = standard;
        count = 4;
    }
    platform::DecodedDib dib;
    if (!platform::DecodeDib(data, size, &dib, maps, count)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return platform::CreateBitmapFromImage(dib.image, dib.bitsPixel);
}

namespace {

// A source context's pixels, converted for the destination; a copy is taken
// first when both share the pixels.
bool SourceOf(HDC__* s, const Target& dst, HDC__* d, const QRect& sourceArea, Target* src, QImage* copy,
              Conversion* conversion)
{
    if (!ResolveTarget(s, src, false)) return false;
    *conversion = ConversionOf(*src, s, dst, d);
    if (src->image == dst.image) {
        const QRect inside = sourceArea.intersected(src->bounds);
        *copy = Snapshot(*src, inside.isEmpty() ? QRect() : inside);
    }
    return true;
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
    const int code = static_cast<int>((rop >> 16) & 0xFF);
    if (cx <= 0 || cy <= 0) return TRUE;
    QRect area(ToDevice(d, x, y), QSize(cx, cy));
    SourceRows rows;
    Target source;
    QImage copy;
    Conversion conversion;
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
        const QPoint shift = from - area.topLeft();
        // Only pixels whose source lies inside the source bitmap change.
        area = area.intersected(source.bounds.translated(-shift));
        const QRect copied = sourceArea.intersected(source.bounds);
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
    QImage picture(sourceArea.size(), QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 0));
    if (!clipped.isEmpty()) {
        const QImage part = Snapshot(source, clipped);
        QPainter p(&picture);
        p.drawImage(clipped.topLeft() - sourceArea.topLeft(), part);
    }
    const Conversion conversion = ConversionOf(source, s, t, d);
    for (int row = 0; row < picture.height(); ++row)
        conversion.Apply(reinterpret_cast<QRgb*>(picture.scanLine(row)), picture.width());
    const QRect destArea = RectOf(x, y, x + cx, y + cy);
    picture = Resized(picture, destArea.size(), d->stretchMode == HALFTONE);
    picture = picture.mirrored((cx < 0) != (cx1 < 0), (cy < 0) != (cy1 < 0));
    const QRect area = ToDevice(d, destArea);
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
    if (RopUsesSource(code)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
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
    ReadRow(t, p.y(), p.x(), 1, &back);
    return RefOf(back);
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !ResolveTarget(d, &t, false)) return CLR_INVALID;
    const QPoint p = ToDevice(d, x, y);
    if (!t.clip.contains(p)) return CLR_INVALID;
    QRgb c = 0;
    ReadRow(t, p.y(), p.x(), 1, &c);
    return RefOf(c);
}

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
    if (!data || count < sizeof(RGNDATAHEADER) || data->rdh.dwSize != sizeof(RGNDATAHEADER) ||
        data->rdh.iType != RDH_RECTANGLES ||
        static_cast<uint64_t>(data->rdh.nCount) * sizeof(RECT) + sizeof(RGNDATAHEADER) > count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (xform && (xform->eM12 != 0.0f || xform->eM21 != 0.0f)) {
        // Rotations and shears are not provided.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    std::vector<QRegion> parts;
    parts.reserve(data->rdh.nCount);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        RECT r;
        std::memcpy(&r, rects + i, sizeof(RECT));
        if (xform) {
            r = RECT{static_cast<LONG>(std::lround(r.left * xform->eM11 + xform->eDx)),
                     static_cast<LONG>(std::lround(r.top * xform->eM22 + xform->eDy)),
                     static_cast<LONG>(std::lround(r.right * xform->eM11 + xform->eDx)),
                     static_cast<LONG>(std::lround(r.bottom * xform->eM22 + xform->eDy))};
        }
        const QRect q = RectOf(r.left, r.top, r.right, r.bottom);
        if (!q.isEmpty()) parts.emplace_back(q);
    }
    return platform::CreateRegionFrom(UnionOf(std::move(parts)));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    HRGN__* d = RegionObjectOf(dest);
    HRGN__* a = RegionObjectOf(src1);
    HRGN__* b = mode == RGN_COPY ? nullptr : RegionObjectOf(src2);
    if (!d || !a || (mode != RGN_COPY && !b) || mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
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
    return ra->region.xored(rb->region).isEmpty() ? TRUE : FALSE;
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    HRGN__* r = RegionObjectOf(rgn);
    if (!r) return FALSE;
    r->region = QRegion(RectOf(left, top, right, bottom));
    return TRUE;
}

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

QRegion VisibleRegion(const HDC__* d)
{
    QRect bounds;
    switch (d->kind) {
    case HDC__::Kind::Memory: bounds = d->bitmap ? d->bitmap->image.rect() : QRect(); break;
    case HDC__::Kind::Window:
    case HDC__::Kind::Paint:
        if (QImage* surface = platform::WindowSurface(d->hwnd)) bounds = surface->rect();
        break;
    case HDC__::Kind::Screen:
        if (qGuiApp && QGuiApplication::primaryScreen()) bounds = QGuiApplication::primaryScreen()->geometry();
        break;
    }
    return d->hasBaseClip ? d->baseClip.intersected(bounds) : QRegion(bounds);
}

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
    if (!rgn) {
        if (mode != RGN_COPY) return ERROR;
        d->hasClip = false;
        d->clip = QRegion();
        return ClipKind(d);
    }
    HRGN__* r = RegionObjectOf(rgn);
    if (!r) return ERROR;
    const QRegion current = d->hasClip ? d->clip : VisibleRegion(d);
    d->clip = mode == RGN_COPY ? r->region : Combine(current, r->region, mode);
    d->hasClip = true;
    return ClipKind(d);
}

int SelectClipRgn(HDC dc, HRGN rgn)
{
    return ExtSelectClipRgn(dc, rgn, RGN_COPY);
}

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
    const QRegion clip = d->hasClip ? d->clip.intersected(visible) : visible;
    *rect = RectFrom(clip.boundingRect().translated(-d->viewportOrg));
    return RegionKind(clip);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    HDC__* d = DCOf(dc);
    if (!d) return ERROR;
    const QRegion current = d->hasClip ? d->clip : VisibleRegion(d);
    d->clip = current.intersected(ToDevice(d, RectOf(left, top, right, bottom)));
    d->hasClip = true;
    return ClipKind(d);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    HDC__* d = DCOf(dc);
    if (!d) return ERROR;
    const QRegion current = d->hasClip ? d->clip : VisibleRegion(d);
    d->clip = current.subtracted(ToDevice(d, RectOf(left, top, right, bottom)));
    d->hasClip = true;
    return ClipKind(d);
}

// ---------------------------------------------------------------- pens, brushes, filling

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* p = Register(new HPEN__());
    p->style = static_cast<UINT>(style);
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
    const QRegion frame = QRegion(r).subtracted(r.adjusted(1, 1, -1, -1));
    for (const QRect& part : frame) Blit(t, part, 0xF0, SourceRows(), PatternOf(d, b));
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !rect || !ResolveTarget(d, &t)) return FALSE;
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
        inside = r.adjusted(w, w, -w, -w);
        if (w == 1 && pen->style != PS_SOLID && pen->style != PS_INSIDEFRAME) {
            // A styled one-pixel pen runs around the rectangle.
            std::vector<QPoint> path;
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
    d->currentPos = QPoint(x, y);
    if (!d->pen || d->pen->style == PS_NULL) return TRUE;
    if (d->pen->width > 1) {
        const HPEN__* pen = d->pen;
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
            for (int i = 0; i < part.width(); ++i)
                if (((part.left() + i + y) & 1) == 0) row[static_cast<size_t>(i)] ^= 0xFFFFFF;
            WriteRow(t, y, part.left(), part.width(), row.data());
        }
    }
    MarkDrawn(t, border);
    return TRUE;
}

// ---------------------------------------------------------------- system colours

DWORD GetSysColor(int index)
{
    return SysColor(index);
}

HBRUSH GetSysColorBrush(int index)
{
    return SysColorBrushObject(index);
}

// ---------------------------------------------------------------- fonts and text

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* f = Register(new HFONT__());
    f->logFont = *font;
    f->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return f;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size)
{
    HDC__* d = DCOf(dc);
    if (!d || !size || !qGuiApp || (!text && length != 0)) return FALSE;
    const QFontMetrics metrics(ContextFont(d));
    const QString s = TextOf(text, length);
    size->cx = metrics.horizontalAdvance(s);
    size->cy = metrics.height();
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !qGuiApp || (!text && length != 0) || !ResolveTarget(d, &t)) return FALSE;
    const QFont font = ContextFont(d);
    const QFontMetrics metrics(font);
    const QString s = TextOf(text, length);
    const int width = metrics.horizontalAdvance(s);
    const QPoint at = ToDevice(d, x, y);
    int left = at.x();
    if ((d->textAlign & TA_CENTER) == TA_CENTER) left -= width / 2;
    else if (d->textAlign & TA_RIGHT) left -= width;
    int top = at.y();
    if ((d->textAlign & TA_BASELINE) == TA_BASELINE) top -= metrics.ascent();
    else if (d->textAlign & TA_BOTTOM) top -= metrics.height();
    const QRect cell(left, top, width, metrics.height());
    const int margin = metrics.height();
    return PaintWithQt(t, cell.adjusted(-margin, 0, margin, 0), [&](QPainter& p) {
               if (d->bkMode == OPAQUE) p.fillRect(cell, platform::ColorOf(d->bkColor));
               p.setFont(font);
               p.setPen(platform::ColorOf(d->textColor));
               p.drawText(QPoint(left, top + metrics.ascent()), s);
           })
               ? TRUE
               : FALSE;
}

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format)
{
    HDC__* d = DCOf(dc);
    if (!d || !rect || !qGuiApp || (!text && length != 0)) return 0;
    const QFont font = ContextFont(d);
    const QFontMetrics metrics(font);
    QString s = TextOf(text, length);

    int flags = 0;
    if (format & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    const bool single = (format & DT_SINGLELINE) != 0;
    if (single) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
        else flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX)) flags |= (format & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;

    const QRect logical = RectOf(*rect);
    if ((format & DT_END_ELLIPSIS) && single && logical.width() > 0)
        s = metrics.elidedText(s, Qt::ElideRight, logical.width(), flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic));

    if (format & DT_CALCRECT) {
        // Lines are as wide as their text advances, as GetTextExtentPoint32 says.
        const QString shown = (format & DT_NOPREFIX) ? s : StripPrefix(s);
        int width = 0;
        int height = 0;
        if (!single && (format & DT_WORDBREAK) && logical.width() > 0) {
            const QRect needed = metrics.boundingRect(QRect(0, 0, logical.width(), 1 << 20),
                                                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap |
                                                          (flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic |
                                                                    Qt::TextExpandTabs)),
                                                      s);
            width = needed.width();
            height = needed.height();
        } else {
            const QStringList lines = single ? QStringList{shown} : shown.split(QLatin1Char('\n'));
            for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
            height = static_cast<int>(lines.size()) * metrics.height();
        }
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }

    Target t;
    if (!ResolveTarget(d, &t)) return 0;
    const QRect area = ToDevice(d, logical);
    const QRect drawn = metrics.boundingRect(area, flags, s);
    const QRect affected = (format & DT_NOCLIP) ? drawn.united(area) : area;
    PaintWithQt(t, affected.adjusted(-2, -2, 2, 2), [&](QPainter& p) {
        if (!(format & DT_NOCLIP)) p.setClipRect(area, Qt::IntersectClip);
        if (d->bkMode == OPAQUE) p.fillRect(drawn, platform::ColorOf(d->bkColor));
        p.setFont(font);
        p.setPen(platform::ColorOf(d->textColor));
        p.drawText(area, flags, s);
    });
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return drawn.top() + drawn.height() - area.top();
    return drawn.height();
}

// ---------------------------------------------------------------- owner drawing

namespace {

// One-pixel edges: top and left in one colour, bottom and right in another
// (the bottom-left and top-right corners belong to the second).
void Edge(Target& t, const QRect& r, QRgb topLeft, QRgb bottomRight)
{
    if (r.isEmpty()) return;
    FillSolid(t, QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    FillSolid(t, QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    FillSolid(t, QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    FillSolid(t, QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

// Draws a picture mask (alpha) in one colour at a device position.
void DrawMask(QPainter& p, const QImage& mask, const QPoint& at, QRgb colour)
{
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
    if (!d || !rect || type != DFC_BUTTON || (state & 0x1F) != DFCS_BUTTONPUSH || !ResolveTarget(d, &t)) return FALSE;
    const QRect r = ToDevice(d, RectOf(*rect));
    const QRgb face = Opaque(SysColor(COLOR_BTNFACE));
    const QRgb light = Opaque(SysColor(COLOR_3DLIGHT));
    const QRgb hilight = Opaque(SysColor(COLOR_3DHILIGHT));
    const QRgb shadow = Opaque(SysColor(COLOR_3DSHADOW));
    const QRgb dark = Opaque(SysColor(COLOR_3DDKSHADOW));
    const bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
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
    if (state & DFCS_ADJUSTRECT) {
        rect->left += inset;
        rect->top += inset;
        rect->right -= inset;
        rect->bottom -= inset;
    }
    return TRUE;
}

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
            for (int px = 0; px < picture.width(); ++px) dst[px] = ((src[px] & 0xFFFFFF) == 0xFFFFFF) ? 0u : 0xFF000000u;
        }
        break;
    }
    case DST_ICON: {
        picture = platform::IconImage(reinterpret_cast<HICON>(data), 32);
        if (picture.isNull()) return FALSE;
        mask = picture;
        break;
    }
    case DST_TEXT:
    case DST_PREFIXTEXT: {
        if (!qGuiApp || !data) return FALSE;
        const auto* chars = reinterpret_cast<const char*>(data);
        text = TextOf(chars, wData ? static_cast<int>(wData) : -1);
        if (kind == DST_PREFIXTEXT) textFlags |= Qt::TextShowMnemonic;
        break;
    }
    default: return FALSE;
    }

    const QFont font = ContextFont(d);
    QSize size(cx, cy);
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
    QRgb monoColour = Opaque(d->textColor);
    if (HBRUSH__* b = ResolveBrush(brush)) monoColour = Opaque(b->color);

    return PaintWithQt(t, box.adjusted(0, 0, 1, 1), [&](QPainter& p) {
               p.setClipRect(box.adjusted(0, 0, (effect & DSS_DISABLED) ? 1 : 0, (effect & DSS_DISABLED) ? 1 : 0),
                             Qt::IntersectClip);
               p.setFont(font);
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
                   drawItem(box.topLeft() + QPoint(1, 1), &hilight);
                   drawItem(box.topLeft(), &shadow);
               } else if (effect & DSS_MONO) {
                   drawItem(box.topLeft(), &monoColour);
               } else {
                   drawItem(box.topLeft(), nullptr);
               }
           })
               ? TRUE
               : FALSE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !ResolveTarget(d, &t)) return FALSE;
    QImage picture = platform::IconImage(icon, cx > 0 ? cx : 32);
    if (picture.isNull()) return FALSE;
    const QSize size(cx > 0 ? cx : picture.width(), cy > 0 ? cy : picture.height());
    if (size != picture.size()) picture = Resized(picture, size, true);
    const QRect box(ToDevice(d, x, y), size);
    return PaintWithQt(t, box, [&](QPainter& p) { p.drawImage(box.topLeft(), picture); }) ? TRUE : FALSE;
}
