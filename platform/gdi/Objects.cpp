// GDI on Qt: bitmaps are QImages (a DIB section's QImage wraps its own
// memory, rows as stored), regions are QRegions, and every drawing call works
// on rows of 32-bit pixels within the context's clip region (see Drawing.h).
// This file keeps the registry of live objects behind the handles, the stock
// objects, and deleting and describing objects. Every handle is checked
// against the registry; a freed object waits a while before its memory
// goes, so that a stale handle fails instead of finding a new object.
#include "platform/gdi/Gdi.h"

#include <array>
#include <cstring>

#include "platform/Testing.h"
#include "platform/gdi/Drawing.h"
#include "platform/kernel/Kernel.h"

using namespace platform::gdi;
using platform::GdiKind;
using platform::GdiObject;

namespace platform::gdi {

// ---------------------------------------------------------------- registries

std::unordered_map<const void*, GdiObject*>& Objects()
{
    // Never destroyed: wrappers in static objects delete their handles late.
    static auto* objects = new std::unordered_map<const void*, GdiObject*>();
    return *objects;
}

namespace {

// Expects an object already taken out of the registry. The kind tag picks the concrete type,
// because Bury is called with the derived pointer and not the base. Pixel data and regions are let
// go here at once, so what waits in the grave is only the small object itself.
void BuryObject(GdiObject* o)
{
    switch (o->kind) {
    case GdiKind::Bitmap: {
        auto* b = static_cast<HBITMAP__*>(o);
        // For a DIB section the image wraps the memory held by bits, so the image has to go first;
        // the other order would leave a QImage pointing at released rows for a moment.
        b->image = QImage();
        b->pending.reset();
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

HFONT__* MakeStockFont(LONG height, LONG weight, BYTE pitch, const char* face)
{
    // By GDI's convention a negative height is the character height and a positive one the cell
    // height, which is why the callers pass both -13 and 16. The face name copy stops one short of
    // the array's end to leave room for the terminator.
    auto* f = Stock(new HFONT__());
    f->logFont.lfHeight = height;
    f->logFont.lfWeight = weight;
    f->logFont.lfPitchAndFamily = pitch;
    std::strncpy(f->logFont.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

}  // namespace

// ---------------------------------------------------------------- stock objects

HBITMAP__* StockBitmap()
{
    // Made on the first call and shared from then on. The pixel is kept in a 32-bit image like
    // other bitmaps, while monochrome and bitsPixel make the object describe itself as 1 bit deep.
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

// Makes each stock object when it is first asked for and returns the same pointer on later calls,
// so callers may compare handles. An index outside 0 to 17, or one without a case below, gives
// null.
GdiObject* StockObject(int index)
{
    static std::array<GdiObject*, 18> objects{};
    if (index < 0 || index >= static_cast<int>(objects.size())) return nullptr;
    // A reference into the array, so the assignments in the switch fill the slot itself. An index
    // that reaches the default case leaves its slot null and is simply tried again next time.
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
    // The three indices share one description but not one object: the slot belongs to the index,
    // so each gets a font of its own with its own handle.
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

}  // namespace platform::gdi

namespace platform {

// The handle serves only as a key and is not dereferenced before it is found, so a stale or
// invented value can be passed in and comes back as null.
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
    // The tag comparison is what makes the downcast valid. A live handle of another kind gives
    // null just like an unknown one, so callers cannot tell the two apart.
    return (o && o->kind == kind) ? static_cast<T*>(o) : nullptr;
}

HBITMAP__* BitmapOf(HGDIOBJ object) { return KindOf<HBITMAP__>(object, GdiKind::Bitmap); }
HRGN__* RegionObjectOf(HGDIOBJ object) { return KindOf<HRGN__>(object, GdiKind::Region); }
HBRUSH__* BrushObjectOf(HGDIOBJ object) { return KindOf<HBRUSH__>(object, GdiKind::Brush); }
HPEN__* PenObjectOf(HGDIOBJ object) { return KindOf<HPEN__>(object, GdiKind::Pen); }
HFONT__* FontObjectOf(HGDIOBJ object) { return KindOf<HFONT__>(object, GdiKind::Font); }

}  // namespace platform

namespace platform::testing {

// Stock objects are left out because they stay alive once made and would shift the count depending
// on which were used. Deleted objects are not counted either, since DeleteObject erases them from
// the registry before burying them.
size_t LiveGdiObjectCount()
{
    size_t n = 0;
    for (const auto& entry : Objects())
        if (!entry.second->stock) ++n;
    return n;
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
    // Deleting a stock object reports success but changes nothing, so callers need not know where
    // a handle came from.
    if (o->stock) return TRUE;
    // An object still selected somewhere must outlive that selection. The call fails and the
    // object stays registered, so it can be deleted later, once selections is back to zero.
    if (o->selections > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The entry goes before the contents, so no lookup can return an object whose image or region
    // has already been emptied. A second delete of the same handle then ends in
    // ERROR_INVALID_HANDLE above.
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
    // Device contexts have no GdiKind in the switch below, so they are looked up first through
    // DCOf. Any context that is not a memory one counts as OBJ_DC.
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

// A null buffer asks for the size needed, and size is then ignored. Otherwise the result is the
// number of bytes copied. Too small a buffer gives 0 without setting an error, except for fonts,
// which are cut to fit.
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
            // DIB rows are padded to 4 bytes, other bitmaps' rows to 2. A width of 3 at 24 bits is
            // 72 bits: here (72 + 31) / 32 = 3 units, so 12 bytes; in the other branch (72 + 15) /
            // 16 = 5 units, so 10 bytes.
            bm.bmWidthBytes = ((b->Width() * b->bitsPixel + 31) / 32) * 4;
            // This is the object's own memory, not a copy. The object gives up its hold on it in
            // BuryObject, so the pointer must not be used after DeleteObject.
            bm.bmBits = b->bits.get();
        } else {
            bm.bmWidthBytes = ((b->Width() * b->bitsPixel + 15) / 16) * 2;
        }
        if (!buffer) return b->dibSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
        // A DIB section asked with room for a BITMAP but not for a DIBSECTION falls through and
        // gets the plain BITMAP, with bmBits still set.
        if (b->dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->Width();
            // The sign carries the row order: positive for rows stored from the bottom up,
            // negative for top-down.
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
        // Unlike the other kinds, a short buffer receives the leading part of the LOGFONTA and the
        // shortened count is returned, so the face name at its end may be cut off or absent.
        const int n = std::min(size, static_cast<int>(sizeof(LOGFONTA)));
        if (n <= 0) return 0;
        std::memcpy(buffer, &f->logFont, static_cast<size_t>(n));
        return n;
    }
    // Regions have no structure to report, so they leave the switch for the shared error below.
    case GdiKind::Region: break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

