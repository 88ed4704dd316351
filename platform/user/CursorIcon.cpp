// Cursors and icons: read from the .cur and .ico files of the resources or
// the system's own shapes, shared for the whole process, shown as Qt cursors
// and icons and drawn through the picture the drawing layer asks for; the
// cursor of the window under the pointer.
#include "platform/user/Resource.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/internal/DrawingHooks.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/Module.h"
#include "platform/internal/Resources.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Images.h"
#include "platform/user/ResourceData.h"
#include "platform/user/User.h"
#include "platform/user/WindowManager.h"

// A cursor or an icon: its pictures (one per size in the file) or a system
// shape. Every handle is shared and lives for the whole process.
struct HICON__ {
    struct Picture {
        QImage image;  // ARGB32
        QPoint hotSpot;
    };
    bool cursor = false;
    // Zero means the handle carries pictures from a file; otherwise the shape is looked up by this
    // id each time it is needed.
    int systemId = 0;  // IDC_* or IDI_* of a system cursor or icon
    std::vector<Picture> pictures;
};

using namespace platform::user;

// ---------------------------------------------------------------- cursors and icons

namespace {

// The handles that exist. Functions taking a handle look its address up here before reading
// through it, so an unknown pointer is turned down without being dereferenced.
std::set<const HICON__*>& LiveIcons()
{
    // Allocated and never deleted, so handles can still be checked while static objects are being
    // destroyed at exit.
    static auto* icons = new std::set<const HICON__*>();
    return *icons;
}

// Shared handles by (cursor?, id); system ones by negative... kept apart.
std::map<std::pair<std::string, int>, std::unique_ptr<HICON__>>& SharedIcons()
{
    static auto* icons = new std::map<std::pair<std::string, int>, std::unique_ptr<HICON__>>();
    return *icons;
}

// Takes ownership of the icon and makes its handle live. An entry already under the same key would
// be freed by the assignment while its address stayed in LiveIcons, so callers try FindShared
// first.
HICON__* Share(const std::string& kind, int id, std::unique_ptr<HICON__> icon)
{
    HICON__* raw = icon.get();
    LiveIcons().insert(raw);
    SharedIcons()[{kind, id}] = std::move(icon);
    return raw;
}

HICON__* FindShared(const std::string& kind, int id)
{
    auto found = SharedIcons().find({kind, id});
    return found == SharedIcons().end() ? nullptr : found->second.get();
}

// One picture of an .ico or .cur file: PNG, or a DIB of twice the height
// (colour picture, then the 1-bit AND mask).
bool ReadPicture(const unsigned char* data, size_t size, QImage* out)
{
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature alone decides the format; anything without it is read as a DIB.
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        QImage png = QImage::fromData(data, static_cast<int>(size), "PNG");
        if (png.isNull()) return false;
        *out = png.convertToFormat(QImage::Format_ARGB32);
        return true;
    }
    if (size < 40) return false;
    const uint32_t headerSize = Read32(data);
    if (headerSize < 40 || headerSize > size) return false;
    const int width = ReadS32(data + 4);
    const int fullHeight = ReadS32(data + 8);
    const int bitCount = Read16(data + 14);
    const uint32_t colorsUsed = Read32(data + 32);
    // The height covers picture and mask together, so it must be at least 2 to leave one row after
    // halving.
    if (width <= 0 || fullHeight <= 1 || width > 1024) return false;
    // A 32 x 32 picture states a height of 64, which gives h = 32.
    const int h = fullHeight / 2;

    platform::DecodedDib colour;
    // The halved height is passed along because the one in the header also counts the mask rows.
    if (!platform::DecodeDib(data, size, &colour, nullptr, 0, h, bitCount == 32)) return false;

    // Up to 8 bits a pixel there is a palette of 4-byte entries, and a count of 0 stands for the
    // full 2^bitCount. Deeper pictures are taken to have none.
    const size_t paletteCount = bitCount <= 8 ? (colorsUsed ? colorsUsed : (1u << bitCount)) : 0;
    // Rows are padded to 4 bytes. A 32 x 32 picture of 4 bits has 16 bytes a row, so with a
    // 40-byte header and 16 palette entries the mask starts at 40 + 64 + 512 = 616; its rows take
    // 4 bytes each and it ends at 744.
    const size_t colourStride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    const size_t maskOffset = headerSize + paletteCount * 4 + colourStride * h;
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    // Data that ends before the mask does is still accepted; its pixels then count as unmasked.
    const bool haveMask = maskOffset + maskStride * h <= size;

    QImage image = colour.image.convertToFormat(QImage::Format_ARGB32);
    // Some 32-bit pictures leave the alpha byte 0 throughout. Taken literally they would be
    // invisible, so one nonzero alpha is needed before the channel is believed; otherwise the mask
    // decides.
    bool anyAlpha = false;
    if (bitCount == 32) {
        for (int y = 0; y < h && !anyAlpha; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                if (qAlpha(row[x]) != 0) anyAlpha = true;
        }
    }
    if (!anyAlpha) {
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The mask is stored bottom row first, so image row 0 takes mask row h - 1.
            const unsigned char* mask = haveMask ? data + maskOffset + maskStride * (h - 1 - y) : nullptr;
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
                const bool transparent = mask && ((mask[x >> 3] >> (7 - (x & 7))) & 1);
                const QRgb c = row[x] | 0xFF000000u;
                if (!transparent) row[x] = c;
                // A masked pixel with colour inverts the screen below it;
                // here it shows black.
                else row[x] = (c & 0xFFFFFF) ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0);
            }
        }
    }
    *out = image;
    return true;
}

std::unique_ptr<HICON__> ReadIconFile(const unsigned char* data, size_t size, bool cursor)
{
    // The file starts with a zero word, the type (1 icon, 2 cursor) and the number of pictures.
    if (size < 6 || Read16(data) != 0) return nullptr;
    const int type = Read16(data + 2);
    const int count = Read16(data + 4);
    // The directory has 16 bytes per picture after the 6-byte header, so three pictures need at
    // least 54 bytes. Checking this here lets the loop read the entries without further tests.
    if ((type != 1 && type != 2) || count <= 0 || 6 + static_cast<size_t>(count) * 16 > size) return nullptr;
    auto icon = std::make_unique<HICON__>();
    icon->cursor = cursor;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + i * 16;
        const uint32_t bytes = Read32(e + 8);
        const uint32_t offset = Read32(e + 12);
        // Subtracting instead of adding offset and bytes keeps the test from wrapping around in 32
        // bits. A bad entry costs only its own picture.
        if (offset >= size || bytes > size - offset) continue;
        HICON__::Picture picture;
        if (!ReadPicture(data + offset, bytes, &picture.image)) continue;
        // Only cursor files keep the hot spot in these two words; for an icon file it stays at (0,
        // 0).
        if (type == 2) picture.hotSpot = QPoint(Read16(e + 4), Read16(e + 6));
        icon->pictures.push_back(picture);
    }
    // A handle made from a file therefore has at least one picture, which IconImage relies on when
    // it takes the front one.
    if (icon->pictures.empty()) return nullptr;
    return icon;
}

HICON LoadIconOrCursor(HINSTANCE instance, LPCSTR name, bool cursor)
{
    int id = 0;
    if (!ParseName(name, &id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::string family = cursor ? "CURSOR" : "ICON";
    if (!instance) {
        // The system's cursors and icons.
        const bool known = cursor ? ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651))
                                  : (id >= 32512 && id <= 32518);
        // Ids in the accepted ranges without a shape of their own still succeed and show the
        // default one, for instance cursor 32640 as an arrow.
        if (!known) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // Cursors and icons share id numbers such as 32513, so the kind is part of the key;
        // otherwise a beam and an error sign would be one handle.
        const std::string kind = cursor ? "system-cursor" : "system-icon";
        if (HICON__* shared = FindShared(kind, id)) return shared;
        auto icon = std::make_unique<HICON__>();
        icon->cursor = cursor;
        icon->systemId = id;
        return Share(kind, id, std::move(icon));
    }
    if (!platform::IsExecutableModule(instance) || IsHidden(family, id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Loading the same id again gives the same handle without reading the file a second time.
    if (HICON__* shared = FindShared(family, id)) return shared;
    size_t size = 0;
    const unsigned char* data = ResourceBytes(cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, id, &size);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::unique_ptr<HICON__> icon = ReadIconFile(data, size, cursor);
    // A failure is not remembered, so the next load of this id reads the data again.
    if (!icon) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return Share(family, id, std::move(icon));
}

// The accepted ids 32512, 32640, 32641 and 32647 fall through to the arrow, as does 0, which
// CursorOf passes for a handle without pictures.
Qt::CursorShape SystemCursorShape(int id)
{
    switch (id) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

QIcon SystemIcon(int id)
{
    // Standard icons come from the widget style, so a plain QGuiApplication, or no application
    // yet, yields an empty icon.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return QIcon();
    QStyle* style = QApplication::style();
    switch (id) {
    case 32513: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case 32514: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case 32515: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 32516: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return style->standardIcon(QStyle::SP_DesktopIcon);
    }
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return LoadIconOrCursor(instance, name, true);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    return LoadIconOrCursor(instance, name, false);
}

BOOL DestroyCursor(HCURSOR cursor)
{
    // Every cursor is shared: it stays valid.
    return (cursor && LiveIcons().count(cursor)) ? TRUE : FALSE;
}

// Frees nothing, like DestroyCursor: TRUE says only that the handle is known, so a second call
// with it succeeds too.
BOOL DestroyIcon(HICON icon)
{
    return (icon && LiveIcons().count(icon)) ? TRUE : FALSE;
}

namespace platform {

QCursor CursorOf(HCURSOR cursor)
{
    // Null and unknown handles show the arrow. Hiding the pointer for null is done by SetCursor,
    // not here.
    if (!cursor || !LiveIcons().count(cursor)) return QCursor(Qt::ArrowCursor);
    if (cursor->systemId || cursor->pictures.empty()) return QCursor(SystemCursorShape(cursor->systemId));
    // The 32 x 32 picture, the system's cursor size, else the first.
    const HICON__::Picture* chosen = &cursor->pictures.front();
    // The loop runs to its end, so among several pictures 32 wide the last one is used.
    for (const HICON__::Picture& p : cursor->pictures)
        if (p.image.width() == 32) chosen = &p;
    // A QPixmap needs a running GUI application, so the arrow stands in before there is one.
    if (!qGuiApp) return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(chosen->image), chosen->hotSpot.x(), chosen->hotSpot.y());
}

QIcon IconOf(HICON icon)
{
    if (!icon || !LiveIcons().count(icon) || !qGuiApp) return QIcon();
    if (icon->systemId) return SystemIcon(icon->systemId);
    QIcon result;
    // Every size goes into the one QIcon, which lets Qt pick the fitting one for a title bar or a
    // task switcher.
    for (const HICON__::Picture& p : icon->pictures) result.addPixmap(QPixmap::fromImage(p.image));
    return result;
}

// Finds the picture nearest in width to preferredSize and does not scale it, so callers must
// expect another size. The hot spot is left untouched for bad handles and for system icons.
QImage IconImage(HICON icon, int preferredSize, QPoint* hotSpot)
{
    if (!icon || !LiveIcons().count(icon)) return QImage();
    if (icon->systemId) {
        if (!qGuiApp) return QImage();
        if (icon->cursor) {
            const QCursor c(SystemCursorShape(icon->systemId));
            if (hotSpot) *hotSpot = c.hotSpot();
            return c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        }
        return SystemIcon(icon->systemId).pixmap(preferredSize, preferredSize).toImage().convertToFormat(
            QImage::Format_ARGB32);
    }
    const HICON__::Picture* chosen = &icon->pictures.front();
    int best = -1;
    for (const HICON__::Picture& p : icon->pictures) {
        const int distance = std::abs(p.image.width() - preferredSize);
        // Strictly less, so the earlier picture wins a tie: with widths 16, 32 and 48 and 40
        // wanted, the distances are 24, 8 and 8, and 32 is chosen.
        if (best < 0 || distance < best) {
            best = distance;
            chosen = &p;
        }
    }
    if (hotSpot) *hotSpot = chosen->hotSpot;
    return chosen->image;
}

namespace {

// The drawing layer draws icons with the pictures it asks for here.
const bool kIconPictureHookSet =
    (SetIconPictureHook([](HICON icon, int preferredSize) { return IconImage(icon, preferredSize); }), true);

}  // namespace

}  // namespace platform

// ---------------------------------------------------------------- cursors

namespace platform::user {

// The window whose widget SetCursor changes while no live window has the capture. It may outlast
// its window, so it is checked with IsLiveWindow before use.
HWND g_cursorWindow = nullptr;

}  // namespace platform::user

namespace {

// The handle last given to SetCursor, kept even when no window was there to show it; null while
// the pointer is hidden.
HCURSOR g_cursor = nullptr;

}  // namespace

using platform::IsLiveWindow;

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = g_cursor;
    g_cursor = cursor;
    // The capturing window comes first, since it receives the mouse even when the pointer is over
    // another window. Without either one only the remembered handle changes.
    HWND target = IsLiveWindow(g_capture) ? g_capture : (IsLiveWindow(g_cursorWindow) ? g_cursorWindow : nullptr);
    if (target && target->widget) {
        // A null cursor hides the pointer. CursorOf would turn it into an arrow, so this case must
        // stay apart.
        if (cursor) target->widget->setCursor(platform::CursorOf(cursor));
        else target->widget->setCursor(Qt::BlankCursor);
    }
    return previous;
}

HCURSOR GetCursor()
{
    return g_cursor;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point) return FALSE;
    const QPoint pos = QCursor::pos();
    point->x = pos.x();
    point->y = pos.y();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    QCursor::setPos(x, y);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return platform::DrawIconOn(dc, x, y, icon);
}
