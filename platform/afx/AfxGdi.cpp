// The framework's graphics-object wrappers. Wrappers that own a handle are
// found again by FromHandle (the permanent map); any other handle gets a
// temporary wrapper that owns nothing and lives until DeleteTempMap.
#include "platform/afx/AfxGdi.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/kernel/Kernel.h"
#include "platform/internal/GdiObjects.h"

namespace {

// Created on first use and never destroyed, so a wrapper with static lifetime can still remove its
// entry while the program exits.
std::unordered_map<HGDIOBJ, CGdiObject*>& PermanentObjects()
{
    static auto* map = new std::unordered_map<HGDIOBJ, CGdiObject*>();
    return *map;
}

// This map owns its wrappers. They live on the heap, so a pointer handed out by FromHandle
// survives a rehash and stays valid until the map is cleared.
std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>& TemporaryObjects()
{
    static auto* map = new std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>();
    return *map;
}

// A temporary wrapper of the class that matches the object's type.
std::unique_ptr<CGdiObject> MakeWrapper(HGDIOBJ object)
{
    // The class picked here matters because the typed FromHandle functions downcast the result
    // without a check. An object of another type gets a plain CGdiObject.
    switch (GetObjectType(object)) {
    case OBJ_BITMAP: return std::make_unique<CBitmap>();
    case OBJ_REGION: return std::make_unique<CRgn>();
    case OBJ_BRUSH: return std::make_unique<CBrush>();
    case OBJ_PEN: return std::make_unique<CPen>();
    case OBJ_FONT: return std::make_unique<CFont>();
    default: return std::make_unique<CGdiObject>();
    }
}

}  // namespace

// ---------------------------------------------------------------- CGdiObject

CGdiObject::~CGdiObject()
{
    // The object goes with its wrapper; call Detach first when the handle must outlive it.
    DeleteObject();
}

// Looks in the permanent map first, so an owning wrapper wins over a temporary one for the same
// handle. A new temporary wrapper is stored, and later calls return the same pointer until
// DeleteTempMap; callers must not keep it beyond that.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    if (!object) return nullptr;
    auto permanent = PermanentObjects().find(object);
    if (permanent != PermanentObjects().end()) return permanent->second;
    auto& temporary = TemporaryObjects();
    auto found = temporary.find(object);
    if (found != temporary.end()) return found->second.get();
    std::unique_ptr<CGdiObject> wrapper = MakeWrapper(object);
    wrapper->m_hObject = object;
    // Taken before the move below, which leaves the local pointer empty.
    CGdiObject* raw = wrapper.get();
    temporary.emplace(object, std::move(wrapper));
    return raw;
}

void CGdiObject::DeleteTempMap()
{
    // The destructor deletes whatever handle a wrapper holds. Clearing the handles first keeps
    // objects that these wrappers do not own alive when the map is emptied.
    for (auto& entry : TemporaryObjects()) entry.second->m_hObject = nullptr;
    TemporaryObjects().clear();
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    // A second handle is refused rather than swapped in, because overwriting the first would lose
    // the only record of an owned object.
    if (!object || m_hObject) return FALSE;
    m_hObject = object;
    // If two wrappers take the same handle, as can happen with a stock object, FromHandle finds
    // the one attached last.
    PermanentObjects()[object] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    if (object) {
        auto found = PermanentObjects().find(object);
        // The entry may belong to another wrapper that attached the same handle later; that one
        // must remain findable.
        if (found != PermanentObjects().end() && found->second == this) PermanentObjects().erase(found);
    }
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    HGDIOBJ object = m_hObject;
    // The handle is given up only after GDI has deleted the object. On failure the wrapper keeps
    // both the handle and its map entry.
    if (!::DeleteObject(object)) return FALSE;
    Detach();
    return TRUE;
}

// Common end of the Create and Load methods: a null handle from a failed GDI call becomes FALSE
// here. A wrapper in use is not refilled, so call DeleteObject before creating again.
BOOL CGdiObject::AttachCreated(HGDIOBJ object)
{
    if (!object) return FALSE;
    if (!Attach(object)) {
        // The wrapper holds an object already: the new one must not leak.
        ::DeleteObject(object);
        return FALSE;
    }
    return TRUE;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    // The stock handle is held like a created one, so the destructor passes it to DeleteObject as
    // well.
    return AttachCreated(::GetStockObject(index));
}

int CGdiObject::GetObject(int size, LPVOID buffer) const
{
    return m_hObject ? ::GetObjectA(m_hObject, size, buffer) : 0;
}

UINT CGdiObject::GetObjectType() const
{
    return m_hObject ? ::GetObjectType(m_hObject) : 0;
}

// ---------------------------------------------------------------- CBitmap

CBitmap* CBitmap::FromHandle(HBITMAP bitmap)
{
    // The cast is unchecked. It relies on MakeWrapper choosing CBitmap for bitmaps and on owned
    // bitmaps being attached through a CBitmap; the other typed versions depend on the same rule.
    return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap));
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    // The number travels inside the pointer value, so both overloads share one resource lookup.
    return LoadBitmap(MAKEINTRESOURCEA(id));
}

BOOL CBitmap::LoadBitmap(LPCSTR name)
{
    return AttachCreated(::LoadBitmapA(AfxGetResourceHandle(), name));
}

BOOL CBitmap::LoadMappedBitmap(UINT id, UINT flags, LPCOLORMAP maps, int count)
{
    return AttachCreated(::CreateMappedBitmap(AfxGetResourceHandle(), static_cast<INT_PTR>(id), flags, maps, count));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return AttachCreated(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    return GetObject(sizeof(BITMAP), info);
}

// ---------------------------------------------------------------- CRgn

CRgn* CRgn::FromHandle(HRGN rgn)
{
    return static_cast<CRgn*>(CGdiObject::FromHandle(rgn));
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    return AttachCreated(::CreateRectRgn(left, top, right, bottom));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect)
{
    return AttachCreated(::CreateRectRgnIndirect(rect));
}

BOOL CRgn::CreateFromData(const XFORM* xform, int count, const RGNDATA* data)
{
    // count is the size of data in bytes, not the number of rectangles.
    return AttachCreated(::ExtCreateRegion(xform, static_cast<DWORD>(count), data));
}

// Changes the region already held and creates none, so one of the Create methods must have
// succeeded before.
void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    ::SetRectRgn(*this, left, top, right, bottom);
}

void CRgn::SetRectRgn(LPCRECT rect)
{
    if (rect) ::SetRectRgn(*this, rect->left, rect->top, rect->right, rect->bottom);
}

int CRgn::CombineRgn(const CRgn* src1, const CRgn* src2, int mode)
{
    // The result replaces the contents of the region held here, which must exist beforehand, even
    // if only as an empty rectangle. The return value tells the kind of region produced, or ERROR.
    return ::CombineRgn(*this, src1 ? static_cast<HRGN>(*src1) : nullptr, src2 ? static_cast<HRGN>(*src2) : nullptr,
                        mode);
}

int CRgn::CopyRgn(const CRgn* src)
{
    return ::CombineRgn(*this, src ? static_cast<HRGN>(*src) : nullptr, nullptr, RGN_COPY);
}

BOOL CRgn::EqualRgn(const CRgn* other) const
{
    return ::EqualRgn(*this, other ? static_cast<HRGN>(*other) : nullptr);
}

int CRgn::OffsetRgn(int x, int y)
{
    return ::OffsetRgn(*this, x, y);
}

int CRgn::OffsetRgn(POINT point)
{
    return ::OffsetRgn(*this, point.x, point.y);
}

int CRgn::GetRgnBox(LPRECT rect) const
{
    return ::GetRgnBox(*this, rect);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return ::PtInRegion(*this, x, y);
}

BOOL CRgn::PtInRegion(POINT point) const
{
    return ::PtInRegion(*this, point.x, point.y);
}

BOOL CRgn::RectInRegion(LPCRECT rect) const
{
    return ::RectInRegion(*this, rect);
}

int CRgn::GetRegionData(LPRGNDATA data, int count) const
{
    // With null data the call returns the number of bytes needed, so callers can ask first,
    // allocate, and call again.
    return static_cast<int>(::GetRegionData(*this, static_cast<DWORD>(count), data));
}

// ---------------------------------------------------------------- CBrush, CPen, CFont

CBrush::CBrush(COLORREF color)
{
    // A constructor cannot report failure; a null GetSafeHandle afterwards shows that no brush was
    // made.
    CreateSolidBrush(color);
}

CBrush::CBrush(CBitmap* bitmap)
{
    CreatePatternBrush(bitmap);
}

CBrush* CBrush::FromHandle(HBRUSH brush)
{
    return static_cast<CBrush*>(CGdiObject::FromHandle(brush));
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    return AttachCreated(::CreateSolidBrush(color));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap)
{
    // Checked here because the conversion to HBITMAP below dereferences the pointer.
    if (!bitmap) return FALSE;
    return AttachCreated(::CreatePatternBrush(*bitmap));
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    return AttachCreated(::GetSysColorBrush(index));
}

int CBrush::GetLogBrush(LOGBRUSH* logBrush) const
{
    return GetObject(sizeof(LOGBRUSH), logBrush);
}

CPen::CPen(int style, int width, COLORREF color)
{
    CreatePen(style, width, color);
}

CPen* CPen::FromHandle(HPEN pen)
{
    return static_cast<CPen*>(CGdiObject::FromHandle(pen));
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    return AttachCreated(::CreatePen(style, width, color));
}

int CPen::GetLogPen(LOGPEN* logPen) const
{
    return GetObject(sizeof(LOGPEN), logPen);
}

CFont* CFont::FromHandle(HFONT font)
{
    return static_cast<CFont*>(CGdiObject::FromHandle(font));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCSTR faceName)
{
    return AttachCreated(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                       charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* logFont)
{
    return AttachCreated(::CreateFontIndirectA(logFont));
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc)
{
    // Zeroing the structure leaves unset fields at their defaults and also terminates the face
    // name, since the copy below writes at most LF_FACESIZE - 1 characters.
    LOGFONTA lf{};
    HDC screen = nullptr;
    HDC target = dc ? dc->GetSafeHdc() : nullptr;
    // screen is set only when the context is borrowed here, so the release below never touches the
    // caller's context.
    if (!target) target = screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(target, LOGPIXELSY);
    if (screen) ::ReleaseDC(nullptr, screen);
    // A point is 1/72 inch and pointSize is in tenths, hence 720. For 120 (12 points) at 96 dpi
    // this gives 120 * 96 / 720 = 16, stored as -16; the negative sign asks for character height
    // rather than cell height.
    lf.lfHeight = -::MulDiv(pointSize, dpi ? dpi : 96, 720);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTA* logFont) const
{
    return GetObject(sizeof(LOGFONTA), logFont);
}

