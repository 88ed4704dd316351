// Device contexts: memory contexts, the contexts of windows (on the window's
// surface, shown on screen when they are released) and the screen context
// for measuring, the objects selected into them and their attributes.
#include "platform/gdi/Gdi.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/Testing.h"
#include "platform/gdi/Drawing.h"
#include "platform/kernel/Kernel.h"
#include "platform/internal/DrawingHooks.h"

using namespace platform::gdi;
using platform::GdiKind;
using platform::GdiObject;

namespace platform::gdi {

namespace {

// Until SetWindowSurfaceHooks fills these in, windows have no surface, so GetDC fails for them
// while memory and screen contexts still work.
WindowSurfaceHooks g_surfaceHooks;

}  // namespace

// The register of live contexts that DCOf checks handles against. It is not deleted, so it
// outlasts other static objects at exit.
std::unordered_set<const HDC__*>& Contexts()
{
    static auto* contexts = new std::unordered_set<const HDC__*>();
    return *contexts;
}

// ---------------------------------------------------------------- selection

void Select(GdiObject* o)
{
    // Counts how many context slots hold the object; each Select needs one matching Deselect.
    if (o) ++o->selections;
}

void Deselect(GdiObject* o)
{
    if (o && o->selections > 0) --o->selections;
}

// Fills the pen, brush and font slots with stock objects, so drawing code finds something selected
// from the start. Only memory contexts get a bitmap.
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

// Reverses NewContext for whatever is selected now, which need not be the stock objects it started
// with. The caller must pass a live context.
void FreeContext(HDC__* dc)
{
    Deselect(dc->pen);
    Deselect(dc->brush);
    Deselect(dc->font);
    if (dc->bitmap) {
        Deselect(dc->bitmap);
        // Clears the bitmap's owner so that it can be selected into another context.
        if (dc->bitmap->selectedInto == dc) dc->bitmap->selectedInto = nullptr;
    }
    // Once it is off the register, DCOf refuses the handle.
    Contexts().erase(dc);
    dc->clip = dc->baseClip = dc->dirty = QRegion();
    Bury(dc);
}

QImage* SurfaceOf(HWND hwnd)
{
    // A null result is how GetDC and CreateWindowPaintDC recognise a window they cannot draw on.
    return g_surfaceHooks.surface ? g_surfaceHooks.surface(hwnd) : nullptr;
}

void PresentSurface(HWND hwnd, const QRegion& changed)
{
    if (g_surfaceHooks.present) g_surfaceHooks.present(hwnd, changed);
}

QImage* SharpSurfaceOf(HWND hwnd)
{
    return g_surfaceHooks.sharp ? g_surfaceHooks.sharp(hwnd) : nullptr;
}

}  // namespace platform::gdi

namespace platform {

void SetWindowSurfaceHooks(const WindowSurfaceHooks& hooks)
{
    g_surfaceHooks = hooks;
}

// Looks the pointer up without following it, so a stale or foreign handle yields null instead of a
// bad read.
HDC__* DCOf(HDC dc)
{
    return (dc && Contexts().count(dc)) ? dc : nullptr;
}

HDC CreateWindowPaintDC(HWND hwnd, const QRegion& updateRegion)
{
    if (!SurfaceOf(hwnd)) return nullptr;
    HDC__* dc = NewContext(HDC__::Kind::Paint, hwnd);
    // Set apart from the region itself, so an empty update region still counts as a clip.
    dc->hasBaseClip = true;
    dc->baseClip = updateRegion;
    return dc;
}

QRegion DirtyRegionOf(HDC dc)
{
    HDC__* d = DCOf(dc);
    return d ? d->dirty : QRegion();
}

}  // namespace platform

namespace platform::testing {

size_t LiveDCCount()
{
    return Contexts().size();
}

}  // namespace platform::testing

using platform::DCOf;

// ---------------------------------------------------------------- device contexts

HDC CreateCompatibleDC(HDC dc)
{
    // Null is accepted. A given context is only checked for being live; none of its attributes are
    // copied.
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

// Puts the object in the slot for its kind and returns the one it replaces, so callers can restore
// it later. A region is different: it becomes the clip, and the result is the region's complexity
// code cast to a handle, not an object.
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
        // Selecting the object already in place must leave its selection count alone.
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
        // A bitmap belongs to at most one memory context at a time: while it is in context A,
        // selecting it into B returns null and changes nothing. Stock bitmaps are exempt, since
        // every new memory context starts with one.
        if (!b->stock && b->selectedInto && b->selectedInto != dc) return nullptr;
        HBITMAP__* old = d->bitmap;
        if (old == b) return old;
        // The old bitmap gives up its owner here; the swap below only adjusts the counts and the
        // slot.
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
    // A screen context has no window, so it never has a surface to present.
    if (!hwnd) return NewContext(HDC__::Kind::Screen, nullptr);
    if (!SurfaceOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewContext(HDC__::Kind::Window, hwnd);
}

HDC GetWindowDC(HWND hwnd)
{
    // The same context as GetDC, with no separate origin for the window frame.
    return GetDC(hwnd);
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    HDC__* d = DCOf(dc);
    // The window must be the one the context was made for; a screen context is released with a
    // null window. Memory contexts go through DeleteDC.
    if (!d || d->kind == HDC__::Kind::Memory || d->hwnd != hwnd) return 0;
    if (d->hwnd && !d->dirty.isEmpty()) {
        // The dirty region is copied and cleared before presenting, so code reached from the hook
        // does not find the same area still pending.
        const QRegion changed = d->dirty;
        d->dirty = QRegion();
        PresentSurface(d->hwnd, changed);
    }
    FreeContext(d);
    return 1;
}

int GetDeviceCaps(HDC dc, int index)
{
    HDC__* d = DCOf(dc);
    if (!d) return 0;
    // Stands in when there is no Qt application or primary screen.
    QSize screen(1024, 768);
    if (qGuiApp && QGuiApplication::primaryScreen()) screen = QGuiApplication::primaryScreen()->size();
    switch (index) {
    case LOGPIXELSX:
    // Fixed at 96 whatever the display, so sizes computed from it are the same on every screen.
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
    // Only the low 24 bits are kept, so 0x01FF8040 is stored as 0xFF8040. A stored colour
    // therefore cannot be mistaken for CLR_INVALID.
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
    // Zero can signal failure because both valid modes are nonzero.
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
    // Zero is a valid alignment (left and top), so failure needs all bits set.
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
    // Saved before the overwrite; callers that do not need the old origin pass null.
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
    // Unlike in the setters, the pointer is required, as it is the only way to return the origin.
    if (!d || !origin) return FALSE;
    *origin = POINT{d->viewportOrg.x(), d->viewportOrg.y()};
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous)
{
    HDC__* d = DCOf(dc);
    if (!d) return FALSE;
    if (previous) *previous = POINT{d->viewportOrg.x(), d->viewportOrg.y()};
    // Relative to the present origin: (10, 5) moved by (-3, 2) becomes (7, 7), while previous
    // receives (10, 5).
    d->viewportOrg += QPoint(dx, dy);
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    HDC__* d = DCOf(dc);
    if (!d) return FALSE;
    if (previous) *previous = POINT{d->currentPos.x(), d->currentPos.y()};
    // Stored as given, without adding the viewport origin. Nothing is drawn, so the dirty region
    // stays as it was.
    d->currentPos = QPoint(x, y);
    return TRUE;
}

