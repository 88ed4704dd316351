// The drawing objects behind the GDI handles, and what the window layer and
// the controls need of them in Qt terms. Qt is allowed here.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>

#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/Gdi.h"

namespace platform {

enum class GdiKind { Bitmap, Region, Brush, Pen, Font };

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    GdiKind kind;
    bool stock = false;    // never deleted
    int selections = 0;    // contexts that have it selected
};

// The pixels of a picture that are made when a bitmap first needs them (a
// bitmap resource whose header was checked when it was loaded), shared by
// every bitmap that waits for the same picture, so that it is decoded once.
struct PendingPicture {
    int width = 0;
    int height = 0;
    std::function<QImage()> decode;  // Format_RGB32, top-down; null on failure

    const QImage& Picture()
    {
        if (decode) {
            m_picture = decode();
            decode = nullptr;
            if (m_picture.size() != QSize(width, height)) {
                // The data was checked: this is no memory. A black picture of
                // the promised size stands in.
                m_picture = QImage(width, height, QImage::Format_RGB32);
                m_picture.fill(qRgb(0, 0, 0));
            }
        }
        return m_picture;
    }

private:
    QImage m_picture;
};

}  // namespace platform

struct HBITMAP__ : platform::GdiObject {
    HBITMAP__() : GdiObject(platform::GdiKind::Bitmap) {}

    // The pixels as stored: Format_RGB32 for every bitmap except a 24 bpp DIB
    // section (Format_BGR888). For a bottom-up DIB section, image row 0 is
    // the picture's bottom row, exactly as in its memory. A DIB section's
    // image wraps `bits`: keep no copy of it (a write would then detach it
    // from the memory); use BitmapImage for the picture.
    QImage image;
    bool bottomUp = false;
    bool dibSection = false;
    bool monochrome = false;  // pixels are black or white only
    int bitsPixel = 32;       // reported in its BITMAP
    std::unique_ptr<unsigned char[]> bits;  // a DIB section's memory, wrapped by image
    size_t bitsSize = 0;
    HDC selectedInto = nullptr;
    // Set while the pixels are still to be made; Pixels() makes them.
    std::shared_ptr<platform::PendingPicture> pending;

    // The pixels, made first if they are pending: every use of the pixels
    // goes through here.
    QImage& Pixels()
    {
        if (pending) {
            image = pending->Picture();
            pending.reset();
        }
        return image;
    }
    int Width() const { return pending ? pending->width : image.width(); }
    int Height() const { return pending ? pending->height : image.height(); }
};

struct HRGN__ : platform::GdiObject {
    HRGN__() : GdiObject(platform::GdiKind::Region) {}
    QRegion region;
};

struct HBRUSH__ : platform::GdiObject {
    HBRUSH__() : GdiObject(platform::GdiKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    QImage pattern;  // BS_PATTERN: the picture, top-down, Format_RGB32
    bool monochromePattern = false;  // drawn in the context's text and background colours
};

struct HPEN__ : platform::GdiObject {
    HPEN__() : GdiObject(platform::GdiKind::Pen) {}
    UINT style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct HFONT__ : platform::GdiObject {
    HFONT__() : GdiObject(platform::GdiKind::Font) {}
    LOGFONTA logFont{};
};

struct HDC__ {
    enum class Kind { Memory, Window, Paint, Screen };
    Kind kind = Kind::Memory;
    HWND hwnd = nullptr;
    HBITMAP bitmap = nullptr;  // memory contexts
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int stretchMode = BLACKONWHITE;
    QPoint viewportOrg;
    QPoint brushOrg;
    QPoint currentPos;
    bool hasClip = false;
    QRegion clip;       // device coordinates
    bool hasBaseClip = false;
    QRegion baseClip;   // a paint context's update region, device coordinates
    QRegion dirty;      // window contexts: what was drawn, surface coordinates
};

namespace platform {

// Live objects by handle; null for a bad, deleted or other kind of handle.
GdiObject* GdiObjectOf(HGDIOBJ object);
HBITMAP__* BitmapOf(HGDIOBJ object);
HRGN__* RegionObjectOf(HGDIOBJ object);
HBRUSH__* BrushObjectOf(HGDIOBJ object);
HPEN__* PenObjectOf(HGDIOBJ object);
HFONT__* FontObjectOf(HGDIOBJ object);
HDC__* DCOf(HDC dc);

// The region of a handle; false for a bad handle.
bool RegionOf(HRGN rgn, QRegion* region);
HRGN CreateRegionFrom(const QRegion& region);

// The bitmap's picture, top-down, Format_RGB32 (shares the pixels where it
// can); a null image for a bad handle.
QImage BitmapImage(HBITMAP bitmap);
// A device-dependent bitmap holding a copy of the picture; bitsPixel is
// what its BITMAP reports.
HBITMAP CreateBitmapFromImage(const QImage& picture, int bitsPixel);
// A device-dependent colour bitmap of the pending picture's size whose
// pixels are made when first needed.
HBITMAP CreatePendingBitmap(const std::shared_ptr<PendingPicture>& picture, int bitsPixel);

// The brush in Qt terms: a colour or a texture; Qt::NoBrush for NULL_BRUSH;
// a system colour index + 1 is accepted as on Windows. False for a bad handle.
bool BrushOf(HBRUSH brush, QBrush* qbrush);
// The font in Qt terms (the font of DEFAULT_GUI_FONT for a bad handle).
QFont FontOf(HFONT font);
// The font selected into a context, as it was made (SYSTEM_FONT for none).
const LOGFONTA& ContextLogFont(const HDC__* dc);
inline QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF ColorRefOf(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// A context on a window's surface, in client coordinates, clipped to the
// update region; for BeginPaint. ReleaseDC presents what was drawn.
HDC CreateWindowPaintDC(HWND hwnd, const QRegion& updateRegion);
// The region drawn through a window context since it was made (client
// coordinates of the surface), without presenting it.
QRegion DirtyRegionOf(HDC dc);

// Draws an icon at its own size (DrawIcon).
BOOL DrawIconOn(HDC dc, int x, int y, HICON icon);

}  // namespace platform
