// The framework's device context wrapper. A wrapper that owns its context
// is found again by FromHandle (the permanent map); any other context gets a
// temporary wrapper that owns nothing and lives until DeleteTempMap.
#include "platform/afx/AfxGdi.h"

#include <memory>
#include <unordered_map>

#include "platform/internal/GdiObjects.h"

namespace {

// The map is allocated once and not freed, so a wrapper with static storage can still remove its
// entry while the program exits. It holds plain pointers and owns no wrapper: an entry has to be
// gone before its CDC dies, which the destructor ensures through Detach.
std::unordered_map<HDC, CDC*>& PermanentContexts()
{
    static auto* map = new std::unordered_map<HDC, CDC*>();
    return *map;
}

// Unlike the permanent map, this one owns its wrappers. FromHandle hands out raw pointers into it,
// so callers must not keep them past the next DeleteTempMap.
std::unordered_map<HDC, std::unique_ptr<CDC>>& TemporaryContexts()
{
    static auto* map = new std::unordered_map<HDC, std::unique_ptr<CDC>>();
    return *map;
}

}  // namespace

// Detach runs before the context is deleted, so the permanent map does not keep a pointer to this
// dying object. A wrapper whose handle is already null skips all of this.
CDC::~CDC()
{
    if (m_hDC) {
        HDC dc = Detach();
        // Only a memory context belongs to its wrapper.
        if (platform::DCOf(dc) && platform::DCOf(dc)->kind == HDC__::Kind::Memory) ::DeleteDC(dc);
    }
}

// Looks in the permanent map first, so an attached wrapper wins even when a temporary one was made
// earlier for the same context. Repeated calls for an unattached context return the same temporary
// wrapper until the map is cleared.
CDC* CDC::FromHandle(HDC dc)
{
    if (!dc) return nullptr;
    auto permanent = PermanentContexts().find(dc);
    if (permanent != PermanentContexts().end()) return permanent->second;
    auto& temporary = TemporaryContexts();
    auto found = temporary.find(dc);
    if (found != temporary.end()) return found->second.get();
    auto wrapper = std::make_unique<CDC>();
    // The handles are set directly because Attach would enter the temporary wrapper in the
    // permanent map.
    wrapper->m_hDC = wrapper->m_hAttribDC = dc;
    // The pointer is taken before the move, which leaves wrapper empty.
    CDC* raw = wrapper.get();
    temporary.emplace(dc, std::move(wrapper));
    return raw;
}

void CDC::DeleteTempMap()
{
    // The handles are cleared before the wrappers are destroyed. Otherwise ~CDC would delete a
    // memory context that the temporary wrapper merely refers to.
    for (auto& entry : TemporaryContexts()) entry.second->m_hDC = entry.second->m_hAttribDC = nullptr;
    TemporaryContexts().clear();
}

// Refuses a null context and a wrapper that already holds one, so a held handle is never silently
// dropped. If another wrapper is attached to the same context, the newer one replaces it in the
// map.
BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC) return FALSE;
    m_hDC = m_hAttribDC = dc;
    PermanentContexts()[dc] = this;
    return TRUE;
}

// Gives the context back to the caller, who is then responsible for it; returns null when nothing
// was held.
HDC CDC::Detach()
{
    HDC dc = m_hDC;
    if (dc) {
        auto found = PermanentContexts().find(dc);
        // The entry is erased only if it is this wrapper's own. If A and then B attached the same
        // context, detaching A leaves B's entry in place.
        if (found != PermanentContexts().end() && found->second == this) PermanentContexts().erase(found);
    }
    m_hDC = m_hAttribDC = nullptr;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // Checked before the context is created, because Attach would refuse it afterwards and the new
    // context would be lost. If the creation itself fails, Attach receives null and returns FALSE.
    if (m_hDC) return FALSE;
    return Attach(::CreateCompatibleDC(dc ? dc->GetSafeHdc() : nullptr));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    // Detaching first removes the map entry while the handle is still valid. The wrapper ends up
    // empty even if the deletion fails.
    return ::DeleteDC(Detach());
}

// The typed overloads return the previously selected object, which the caller should select again
// before destroying the new one. The cast holds because selecting a pen yields the previous pen,
// and likewise for brushes, fonts and bitmaps.
CPen* CDC::SelectObject(CPen* pen)
{
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen ? pen->GetSafeHandle() : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush ? brush->GetSafeHandle() : nullptr)));
}

CFont* CDC::SelectObject(CFont* font)
{
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? font->GetSafeHandle() : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->GetSafeHandle() : nullptr)));
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object ? object->GetSafeHandle() : nullptr));
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    return ::SelectObject(m_hDC, object);
}

// A region behaves differently from the other objects: the result is the region type code of the
// new clipping, not the previous region.
int CDC::SelectObject(CRgn* rgn)
{
    return SelectClipRgn(rgn);
}

CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ stock = ::GetStockObject(index);
    // An unknown index leaves the current selection untouched.
    if (!stock) return nullptr;
    return CGdiObject::FromHandle(::SelectObject(m_hDC, stock));
}

CPen* CDC::GetCurrentPen() const
{
    return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN)));
}

CBrush* CDC::GetCurrentBrush() const
{
    return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}

CFont* CDC::GetCurrentFont() const
{
    return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

// The setters in this group return the previous setting, so a caller can save it and put it back
// after drawing.
COLORREF CDC::SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
UINT CDC::SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
int CDC::SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }

CPoint CDC::SetBrushOrg(int x, int y)
{
    // Starts at zero so that a failed call returns (0, 0) instead of uninitialised values; the
    // other origin and position methods do the same.
    POINT old{0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }

// Moves the origin relative to where it is and returns the earlier one: from (10, 20), an offset
// of (5, -5) gives (15, 15) and returns (10, 20).
CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{0, 0};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return CPoint(old);
}

CPoint CDC::GetViewportOrg() const
{
    POINT origin{0, 0};
    ::GetViewportOrgEx(m_hDC, &origin);
    return CPoint(origin);
}

int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

// A null region removes the clipping, so the whole surface can be drawn on again.
int CDC::SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr); }

int CDC::SelectClipRgn(CRgn* rgn, int mode)
{
    return ::ExtSelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr, mode);
}

int CDC::GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
int CDC::IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
int CDC::IntersectClipRect(LPCRECT rect)
{
    // ERROR is the region code for failure, so a null rectangle reports the same way as a failed
    // clip call.
    return rect ? ::IntersectClipRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}
int CDC::ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
int CDC::ExcludeClipRect(LPCRECT rect)
{
    return rect ? ::ExcludeClipRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

// A null src suits raster operations that use no source, such as BLACKNESS.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, width, height, src ? src->GetSafeHdc() : nullptr, xSrc, ySrc, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, width, height, src ? src->GetSafeHdc() : nullptr, xSrc, ySrc, srcWidth,
                        srcHeight, rop);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }
COLORREF CDC::SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
COLORREF CDC::SetPixel(POINT point, COLORREF color) { return ::SetPixel(m_hDC, point.x, point.y, color); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT point) const { return ::GetPixel(m_hDC, point.x, point.y); }

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    // Returning here also keeps the background colour unchanged for a null rectangle.
    if (!rect) return;
    // Like the framework's, it leaves the background colour set to color.
    ::SetBkColor(m_hDC, color);
    // The brush exists for this one fill; without the deletion below, each call would leak a GDI
    // object.
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Turns a size into exclusive right and bottom edges: x 10 with cx 5 gives right 15, which
    // fills columns 10 to 14.
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush)
{
    ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
BOOL CDC::Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
BOOL CDC::Rectangle(LPCRECT rect)
{
    return rect ? ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

// Returns the position before the move; the next LineTo starts from the new one.
CPoint CDC::MoveTo(int x, int y)
{
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::MoveTo(POINT point) { return MoveTo(point.x, point.y); }
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::LineTo(POINT point) { return ::LineTo(m_hDC, point.x, point.y); }
void CDC::DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rect, type, state); }

// The image type is added here, so callers pass just the state flags. The null argument is the
// drawing callback, which bitmaps, icons and text do not need.
BOOL CDC::DrawState(CPoint point, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush)
{
    return ::DrawStateA(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, point.x, point.y, size.cx,
                        size.cy, flags | DST_BITMAP);
}

BOOL CDC::DrawState(CPoint point, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush)
{
    return DrawState(point, size, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr, flags,
                     brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

BOOL CDC::DrawState(CPoint point, CSize size, HICON icon, UINT flags, HBRUSH brush)
{
    return ::DrawStateA(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, point.x, point.y, size.cx, size.cy,
                        flags | DST_ICON);
}

// The length travels in the WPARAM, where 0 means that the text is null-terminated and is measured
// by the call. With prefixText set, an ampersand underlines the character after it instead of
// being drawn.
BOOL CDC::DrawState(CPoint point, CSize size, LPCSTR text, UINT flags, BOOL prefixText, int textLength, HBRUSH brush)
{
    return ::DrawStateA(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(text), static_cast<WPARAM>(textLength),
                        point.x, point.y, size.cx, size.cy, flags | (prefixText ? DST_PREFIXTEXT : DST_TEXT));
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return platform::DrawIconOn(m_hDC, x, y, icon); }
BOOL CDC::DrawIcon(POINT point, HICON icon) { return platform::DrawIconOn(m_hDC, point.x, point.y, icon); }

CSize CDC::GetTextExtent(LPCSTR text, int length) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, length, &size);
    return CSize(size);
}

CSize CDC::GetTextExtent(LPCSTR text) const
{
    // A null text is passed with length 0, so strlen is not called on it.
    return GetTextExtent(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

BOOL CDC::TextOut(int x, int y, LPCSTR text, int length) { return ::TextOutA(m_hDC, x, y, text, length); }

BOOL CDC::TextOut(int x, int y, LPCSTR text)
{
    return ::TextOutA(m_hDC, x, y, text, text ? static_cast<int>(std::strlen(text)) : 0);
}

// The rectangle is not const because DT_CALCRECT writes the measured size into it instead of
// drawing.
int CDC::DrawText(LPCSTR text, int length, LPRECT rect, UINT format) { return ::DrawTextA(m_hDC, text, length, rect, format); }
// Length -1 tells the call to read up to the terminating null.
int CDC::DrawText(LPCSTR text, LPRECT rect, UINT format) { return ::DrawTextA(m_hDC, text, -1, rect, format); }
