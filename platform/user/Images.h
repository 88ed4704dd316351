// Decoding of device-independent bitmaps (the bitmap resources and the
// pictures inside .ico and .cur files), and the pictures of icons and
// cursors. Qt is allowed here.
#pragma once

#include <QImage>
#include <QPoint>

#include <cstddef>

#include "platform/gdi/Gdi.h"

namespace platform {

struct DecodedDib {
    QImage image;       // top-down, Format_RGB32 (Format_ARGB32 with keepAlpha)
    int bitsPixel = 0;  // as stored
};

// Decodes a DIB: a BITMAPINFOHEADER (or larger, or a BITMAPCOREHEADER), its
// colour table and its bits, 1, 4, 8 bits with colour table, BI_RLE4,
// BI_RLE8, 16, 24 and 32 bits (BI_RGB or BI_BITFIELDS). With a file header
// ("BM") the bits start at bfOffBits. Colour table entries equal to a map's
// "from" become its "to". heightOverride (the XOR picture of an icon) and
// keepAlpha (its 32-bit alpha) serve the icon reader. False for malformed or
// truncated data.
bool DecodeDib(const unsigned char* data, size_t size, DecodedDib* out, const COLORMAP* maps = nullptr,
               int mapCount = 0, int heightOverride = 0, bool keepAlpha = false);

struct DibHeader {
    int width = 0;
    int height = 0;
    int bitsPixel = 0;
    bool runLength = false;  // its data can be checked only by decoding it
};

// What DecodeDib checks before it makes any pixel: the headers, the colour
// table and that the data holds every row (for run-length data, codes
// enough to fill every pixel). False where DecodeDib fails on them.
bool CheckDib(const unsigned char* data, size_t size, DibHeader* header);

// The bitmap resource of the module as raw bytes (a .bmp file or a DIB), or
// null; honours the hidden resources. embedded as for ResourceBytes.
const unsigned char* BitmapResourceData(HINSTANCE instance, int id, size_t* size, bool* embedded = nullptr);

// The picture of an icon or cursor closest to the given size (ARGB32), and
// its hot spot; a null image for a bad handle.
QImage IconImage(HICON icon, int preferredSize, QPoint* hotSpot = nullptr);

}  // namespace platform
