// Bitmaps: device-dependent bitmaps made from pictures, DIB sections whose
// pixels are real memory, compatible bitmaps, and copies of bitmaps.
#include "platform/gdi/Gdi.h"

#include <new>

#include "platform/gdi/Drawing.h"
#include "platform/kernel/Kernel.h"

using namespace platform::gdi;

namespace platform {

// Creates and copies the bitmaps behind HBITMAP handles; a DIB section's QImage lies directly over
// memory that the program can write to. BitmapImage turns a bitmap into an independent 32-bit
// picture with its top row first. CopyImage starts from that picture and builds the new bitmap
// through CreateDIBSection or CreateBitmapFromImage, which CreateCompatibleBitmap uses too. A
// failure gives a null handle.
QImage BitmapImage(HBITMAP bitmap)
{
    HBITMAP__* b = BitmapOf(bitmap);
    if (!b) return QImage();
    const QImage& pixels = b->Pixels();
    QImage picture = pixels.convertToFormat(QImage::Format_RGB32);
    // A DIB section's image wraps its memory: hand out a deep copy only.
    if (b->dibSection || picture.constBits() == pixels.constBits()) picture = picture.copy();
    if (b->bottomUp) picture = picture.mirrored(false, true);
    if (b->dibSection) {
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // The program may have left anything in the fourth byte of a pixel, while Format_RGB32
            // expects 0xFF there: 0x00123456 becomes 0xFF123456.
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
    // A depth of 1 alone does not make the bitmap monochrome: one pixel other than pure black or
    // white leaves the flag off, though bitsPixel stays 1.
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

// Stores the shared picture without any pixels in image yet. Its size must be known by now, as a
// width or height of zero or less is refused.
HBITMAP CreatePendingBitmap(const std::shared_ptr<PendingPicture>& picture, int bitsPixel)
{
    if (!picture || picture->width <= 0 || picture->height <= 0) return nullptr;
    auto* b = Register(new HBITMAP__());
    b->pending = picture;
    b->bitsPixel = bitsPixel;
    return b;
}

}  // namespace platform

using platform::BitmapOf;
using platform::DCOf;

// ---------------------------------------------------------------- bitmaps

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before the checks, so the caller finds null there after any failure.
    if (bits) *bits = nullptr;
    if ((dc && !DCOf(dc)) || !info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    // Bit masks are accepted for 32 bits if they describe the same layout as BI_RGB, red in the
    // third byte and blue in the lowest; then one QImage format serves both.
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
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, or 9 bytes, and
    // take 12.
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
    // This QImage uses the buffer without owning it, so bits must live as long as image. Drawing
    // and the program's own writes meet in the same memory.
    b->image = QImage(b->bits.get(), width, height, static_cast<qsizetype>(stride),
                      bpp == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    // A positive biHeight means that the lowest row comes first in memory; -480 gives 480 rows
    // from the top down.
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
    // As on Windows, a memory DC with a monochrome bitmap selected yields another monochrome one.
    // The black fill below passes the black-and-white test in CreateBitmapFromImage, so the flag
    // gets set.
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
    // Returning here also skips LR_COPYDELETEORG, which would otherwise delete the very handle
    // being returned.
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
            // The picture has its top row first while the new section is bottom-up, because
            // biHeight is positive; the target therefore carries the section's orientation.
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
            // Reduced before the bitmap is made, since CreateBitmapFromImage looks at the pixels
            // to decide on the monochrome flag.
            for (int x = 0; x < width; ++x) row[x] = Quantize(row[x]);
        }
        copy = platform::CreateBitmapFromImage(picture, 1);
    } else {
        copy = platform::CreateBitmapFromImage(picture, b->bitsPixel);
        if (copy && b->monochrome) BitmapOf(copy)->monochrome = true;
    }
    // The original goes only once the copy exists, so after a failure the caller still has it.
    if (copy && (flags & LR_COPYDELETEORG)) DeleteObject(image);
    return copy;
}

