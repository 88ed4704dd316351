// The framework's graphics objects: points, sizes, rectangles, the device
// context wrapper and the wrappers of bitmaps, regions, brushes, pens and
// fonts.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/user/Resource.h"

class CSize;
class CPoint;
class CRect;

// A SIZE with arithmetic. It adds no data and no virtual functions, so it has the layout of SIZE
// and can be passed wherever the Windows API wants one.
class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    // Explicit, so that a point does not silently turn into a size and select the wrong overload.
    explicit CSize(POINT p) : SIZE{p.x, p.y} {}
    // The low word is the width and the high word the height. Each passes through SHORT to keep
    // its sign: 0xFFFE0005 gives (5, -2), not (5, 65534).
    explicit CSize(DWORD packed) : SIZE{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    void operator+=(SIZE s) { cx += s.cx; cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

// A POINT with arithmetic, again without added data. CRect depends on that layout when it hands
// out its corners as CPoint references.
class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int px, int py) : POINT{px, py} {}
    CPoint(POINT p) : POINT(p) {}
    explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // Unpacks coordinates as mouse messages carry them in lParam. The signed words matter for
    // positions left of or above the origin: 0xFFFF0010 gives (16, -1).
    explicit CPoint(DWORD packed) : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void Offset(SIZE s) { Offset(s.cx, s.cy); }
    void SetPoint(int px, int py) { x = px; y = py; }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    void operator+=(SIZE s) { Offset(s); }
    void operator-=(SIZE s) { Offset(-s.cx, -s.cy); }
    void operator+=(POINT p) { Offset(p); }
    void operator-=(POINT p) { Offset(-p.x, -p.y); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // The difference of two points is a distance, so this returns a CSize: (10, 7) - (4, 2) is the
    // size (6, 5). Subtracting a SIZE gives a point instead.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};

// A RECT with arithmetic. The right and bottom edges lie just outside the area, so width is right
// - left with no correction. Nothing keeps the edges in order: a rectangle may be inverted until
// NormalizeRect is called.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // A null pointer gives (0, 0, 0, 0) instead of being dereferenced.
    CRect(LPCRECT r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    // The second argument is an extent, not a corner: point (10, 20) with size (30, 40) gives (10,
    // 20, 40, 60). The overload below takes two corners.
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative while left is greater than right; the same holds for Height when top is greater
    // than bottom.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Returns a reference into the rectangle, so writing to it moves that corner alone and changes
    // the size. It relies on left and top, like right and bottom, lying next to each other in the
    // order of a POINT.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division drops the fraction toward zero: the centre of (0, 0, 5, 5) is (2, 2).
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty means without area, which includes inverted rectangles; null means all four values are
    // zero. (5, 5, 5, 9) is empty but not null.
    BOOL IsRectEmpty() const { return (right <= left || bottom <= top) ? TRUE : FALSE; }
    BOOL IsRectNull() const { return (left == 0 && top == 0 && right == 0 && bottom == 0) ? TRUE : FALSE; }
    // Left and top are inside, right and bottom are not: for (0, 0, 10, 10) the point (0, 0) hits
    // and (10, 10) misses. Adjoining rectangles therefore never both claim a point, and an
    // inverted one contains none.
    BOOL PtInRect(POINT p) const { return (p.x >= left && p.x < right && p.y >= top && p.y < bottom) ? TRUE : FALSE; }
    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // A null source leaves the rectangle as it was.
    void CopyRect(LPCRECT r) { if (r) *static_cast<RECT*>(this) = *r; }
    BOOL EqualRect(LPCRECT r) const
    {
        return (r && left == r->left && top == r->top && right == r->right && bottom == r->bottom) ? TRUE : FALSE;
    }

    // Moves both opposite edges outward, so the width grows by twice x: (10, 10, 20, 20) inflated
    // by (2, 3) becomes (8, 7, 22, 23).
    void InflateRect(int x, int y) { left -= x; top -= y; right += x; bottom += y; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // The fields of r are read as four margins, one for each edge, not as a position. Null changes
    // nothing.
    void InflateRect(LPCRECT r) { if (r) InflateRect(r->left, r->top, r->right, r->bottom); }
    // Shrinking is not clamped. Deflating (0, 0, 4, 4) by 3 gives the inverted (3, 3, 1, 1), which
    // IsRectEmpty reports as empty.
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void DeflateRect(LPCRECT r) { if (r) DeflateRect(r->left, r->top, r->right, r->bottom); }
    void OffsetRect(int x, int y) { left += x; right += x; top += y; bottom += y; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // Shifts by the distance from the present corner, so the size is kept: (10, 10, 30, 20) moved
    // to (0, 5) becomes (0, 5, 20, 15).
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
    void NormalizeRect()
    {
        // Each axis is put in order on its own: (20, 5, 10, 15) becomes (10, 5, 20, 15).
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
    }
    // Empty results become (0, 0, 0, 0), as on Windows.
    BOOL IntersectRect(LPCRECT a, LPCRECT b)
    {
        // Null input leaves this rectangle untouched, unlike an empty intersection, which clears
        // it.
        if (!a || !b) return FALSE;
        // Takes the larger left and top and the smaller right and bottom: (0, 0, 10, 10) with (5,
        // 5, 20, 20) gives (5, 5, 10, 10). Rectangles that only touch give zero width or height
        // and count as empty.
        CRect r(a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
                a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom);
        if (r.IsRectEmpty()) { SetRectEmpty(); return FALSE; }
        *this = r;
        return TRUE;
    }
    BOOL UnionRect(LPCRECT a, LPCRECT b)
    {
        if (!a || !b) return FALSE;
        // Copies keep the inputs steady while this rectangle is written, since operator|= passes
        // it as one of them.
        const CRect ra(a), rb(b);
        if (ra.IsRectEmpty() && rb.IsRectEmpty()) { SetRectEmpty(); return FALSE; }
        // An empty input is ignored so that its coordinates do not stretch the result: (0, 0, 0,
        // 0) joined with (50, 50, 60, 60) stays (50, 50, 60, 60).
        if (ra.IsRectEmpty()) { *this = rb; return TRUE; }
        if (rb.IsRectEmpty()) { *this = ra; return TRUE; }
        SetRect(ra.left < rb.left ? ra.left : rb.left, ra.top < rb.top ? ra.top : rb.top,
                ra.right > rb.right ? ra.right : rb.right, ra.bottom > rb.bottom ? ra.bottom : rb.bottom);
        return TRUE;
    }

    bool operator==(const RECT& r) const { return EqualRect(&r) != FALSE; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator+=(SIZE s) { OffsetRect(s); }
    // With a rectangle on the right, += and -= move the edges outward or inward by its fields as
    // margins; with a point or size they shift the whole rectangle.
    void operator+=(LPCRECT r) { InflateRect(r); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
    void operator-=(LPCRECT r) { DeflateRect(r); }
    void operator&=(const RECT& r) { IntersectRect(this, &r); }
    void operator|=(const RECT& r) { UnionRect(this, &r); }
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator+(SIZE s) const { CRect r(*this); r.OffsetRect(s); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect operator-(SIZE s) const { CRect r(*this); r.OffsetRect(-s.cx, -s.cy); return r; }
    // r starts as zeros, so operands that do not overlap yield (0, 0, 0, 0).
    CRect operator&(const RECT& other) const { CRect r; r.IntersectRect(this, &other); return r; }
    CRect operator|(const RECT& other) const { CRect r; r.UnionRect(this, &other); return r; }
};

// ---------------------------------------------------------------- graphics objects

// A wrapper owns the object it holds and deletes it when it is destroyed.
// FromHandle gives the wrapper that holds a handle, or a temporary one that
// owns nothing and lives until DeleteTempMap.
class CGdiObject {
public:
    CGdiObject() = default;
    // Virtual because temporary wrappers are destroyed through a CGdiObject pointer.
    virtual ~CGdiObject();
    // Copying is barred because two wrappers would each delete the same handle.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Setting this directly bypasses the permanent map. FromHandle does so for temporary wrappers;
    // an owner must go through Attach.
    HGDIOBJ m_hObject = nullptr;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    static CGdiObject* FromHandle(HGDIOBJ object);
    static void DeleteTempMap();

    BOOL Attach(HGDIOBJ object);
    // Hands the handle and the duty to delete it to the caller; null when nothing was held.
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int index);
    int GetObject(int size, LPVOID buffer) const;
    UINT GetObjectType() const;
    // Makes no GDI call; it only reports whether an object is held.
    BOOL UnrealizeObject() { return m_hObject ? TRUE : FALSE; }
    // Compares handles, not contents: two brushes created separately in one colour differ, while
    // two wrappers without an object are equal.
    BOOL operator==(const CGdiObject& other) const { return m_hObject == other.m_hObject ? TRUE : FALSE; }
    BOOL operator!=(const CGdiObject& other) const { return m_hObject != other.m_hObject ? TRUE : FALSE; }

protected:
    // Attaches an object just made; deletes it when the wrapper holds one.
    BOOL AttachCreated(HGDIOBJ object);
};

// Declared early because CBitmap and CFont take a CDC pointer before the class is defined.
class CDC;

// Starts without a bitmap and is filled by one of the Load or Create methods, whose result must be
// checked. The conversion to HBITMAP gives null while nothing is held.
class CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP bitmap);
    operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }

    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCSTR name);
    BOOL LoadMappedBitmap(UINT id, UINT flags = 0, LPCOLORMAP maps = nullptr, int count = 0);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* info) const;
};

// The Create methods make the region. SetRectRgn, CombineRgn, CopyRgn and OffsetRgn change one
// that exists, so a destination needs a Create call first. The int results of CombineRgn, CopyRgn,
// OffsetRgn and GetRgnBox are region kinds such as NULLREGION or SIMPLEREGION, with ERROR for
// failure.
class CRgn : public CGdiObject {
public:
    static CRgn* FromHandle(HRGN rgn);
    operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }

    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    BOOL CreateFromData(const XFORM* xform, int count, const RGNDATA* data);
    void SetRectRgn(int left, int top, int right, int bottom);
    void SetRectRgn(LPCRECT rect);
    int CombineRgn(const CRgn* src1, const CRgn* src2, int mode);
    int CopyRgn(const CRgn* src);
    BOOL EqualRgn(const CRgn* other) const;
    int OffsetRgn(int x, int y);
    int OffsetRgn(POINT point);
    int GetRgnBox(LPRECT rect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT point) const;
    BOOL RectInRegion(LPCRECT rect) const;
    int GetRegionData(LPRGNDATA data, int count) const;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit, because COLORREF is a plain number and would otherwise convert to a brush
    // unnoticed.
    explicit CBrush(COLORREF color);
    // A null bitmap leaves the brush without an object.
    explicit CBrush(CBitmap* bitmap);
    static CBrush* FromHandle(HBRUSH brush);
    operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }

    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreatePatternBrush(CBitmap* bitmap);
    BOOL CreateSysColorBrush(int index);
    int GetLogBrush(LOGBRUSH* logBrush) const;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // Equivalent to default construction followed by CreatePen, except that the BOOL result is
    // lost.
    CPen(int style, int width, COLORREF color);
    static CPen* FromHandle(HPEN pen);
    operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }

    BOOL CreatePen(int style, int width, COLORREF color);
    int GetLogPen(LOGPEN* logPen) const;
};

class CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT font);
    operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }

    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR faceName);
    // CreatePointFont also ends here, after filling a LOGFONTA of its own.
    BOOL CreateFontIndirect(const LOGFONTA* logFont);
    // pointSize in tenths of a point, at the context's (or the screen's)
    // LOGPIXELSY.
    BOOL CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc = nullptr);
    int GetLogFont(LOGFONTA* logFont) const;
};

// ---------------------------------------------------------------- device context

// Owns the context it holds: the destructor deletes a memory context
// (DeleteDC). Window contexts are given back by the window's ReleaseDC.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    // Not copyable for the same reason as CGdiObject: the context has a single owner.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    operator HDC() const { return m_hDC; }
    // Null while no context is held; CreatePointFont then falls back to the screen.
    HDC GetSafeHdc() const { return m_hDC; }

    static CDC* FromHandle(HDC dc);
    static void DeleteTempMap();
    BOOL Attach(HDC dc);
    HDC Detach();

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    // GDI does not allow an object to be deleted while it is selected into a context. Select the
    // earlier object back before the wrapper of the new one is destroyed.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object);
    // Returns a number because GDI copies a region into the clipping area and answers with its
    // kind, not with a previous object.
    int SelectObject(CRgn* rgn);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    UINT SetTextAlign(UINT align);
    int SetStretchBltMode(int mode);
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT point);
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point);
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const;
    int GetDeviceCaps(int index) const;

    int SelectClipRgn(CRgn* rgn);
    int SelectClipRgn(CRgn* rgn, int mode);
    int GetClipBox(LPRECT rect) const;
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT rect);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(LPCRECT rect);

    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF SetPixel(POINT point, COLORREF color);
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT point) const;

    void FillRect(LPCRECT rect, CBrush* brush);
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(LPCRECT rect, CBrush* brush);
    void InvertRect(LPCRECT rect);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect);
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point);
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point);
    void DrawFocusRect(LPCRECT rect);
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state);
    BOOL DrawState(CPoint point, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint point, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush = nullptr);
    BOOL DrawState(CPoint point, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint point, CSize size, LPCSTR text, UINT flags, BOOL prefixText = TRUE, int textLength = 0,
                   HBRUSH brush = nullptr);
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(POINT point, HICON icon);

    CSize GetTextExtent(LPCSTR text, int length) const;
    CSize GetTextExtent(LPCSTR text) const;
    BOOL TextOut(int x, int y, LPCSTR text, int length);
    BOOL TextOut(int x, int y, LPCSTR text);
    // The rectangle is not const because DT_CALCRECT makes DrawText write the measured size into
    // it.
    int DrawText(LPCSTR text, int length, LPRECT rect, UINT format);
    int DrawText(LPCSTR text, LPRECT rect, UINT format);
};
