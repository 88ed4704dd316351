// Resources: the files of res/ embedded uncompressed with Qt's resource
// system (":/res/<TYPE>/<id>"), the C++ data registered by res/*.cpp, the
// DIB decoder behind LoadBitmapA and CreateMappedBitmap, and the cursors and
// icons read from .cur and .ico files.
#include "platform/user/Resource.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QResource>
#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/Testing.h"
#include "platform/internal/DrawingHooks.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/Images.h"
#include "platform/internal/Module.h"
#include "platform/internal/Resources.h"

// A cursor or an icon: its pictures (one per size in the file) or a system
// shape. Every handle is shared and lives for the whole process.
struct HICON__ {
    struct Picture {
        QImage image;  // ARGB32
        QPoint hotSpot;
    };
    bool cursor = false;
    int systemId = 0;  // IDC_* or IDI_* of a system cursor or icon
    std::vector<Picture> pictures;
};

namespace {

uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t ReadS32(const unsigned char* p) { return static_cast<int32_t>(Read32(p)); }

// ---------------------------------------------------------------- lookup

// Types that stand for the same resources: an icon group and its icons are
// one .ico file here, a cursor group and its cursors one .cur file.
std::string Family(LPCSTR type)
{
    const std::string key = platform::ResourceTypeKey(type);
    if (key == "#1" || key == "#12") return "CURSOR";
    if (key == "#3" || key == "#14") return "ICON";
    if (key == "#2") return "BITMAP";
    if (key == "#6") return "STRING";
    return key;
}

std::set<std::pair<std::string, int>>& Hidden()
{
    static auto* hidden = new std::set<std::pair<std::string, int>>();
    return *hidden;
}

bool IsHidden(const std::string& family, int id) { return Hidden().count({family, id}) != 0; }

bool ParseName(LPCSTR name, int* id)
{
    if (!name) return false;
    if (IS_INTRESOURCE(name)) {
        *id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
        return true;
    }
    if (name[0] != '#' || name[1] == '\0') return false;
    long value = 0;
    for (const char* p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 0xFFFF) return false;
    }
    *id = static_cast<int>(value);
    return true;
}

const platform::RegisteredResource* FindRegistered(const std::string& typeKey, int id)
{
    for (const platform::RegisteredResource& r : platform::RegisteredResources())
        if (r.typeKey == typeKey && r.id == id) return &r;
    return nullptr;
}

// The embedded file of a family, without the hiding check.
const unsigned char* EmbeddedFile(const std::string& family, int id, size_t* size)
{
    if (family.empty() || family[0] == '#') return nullptr;  // no embedded files of other integer types
    const QResource resource(QStringLiteral(":/res/%1/%2").arg(QString::fromStdString(family)).arg(id));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) return nullptr;
    *size = static_cast<size_t>(resource.size());
    return resource.data();
}

// The raw bytes of a resource: the C++ data registered under its type (or
// the other type of its family), else the embedded file.
const unsigned char* ResourceBytes(LPCSTR type, int id, size_t* size)
{
    const std::string family = Family(type);
    if (IsHidden(family, id)) return nullptr;
    std::vector<std::string> keys{platform::ResourceTypeKey(type)};
    if (family == "CURSOR") keys = {"#12", "#1"};
    else if (family == "ICON") keys = {"#14", "#3"};
    for (const std::string& key : keys) {
        if (const platform::RegisteredResource* r = FindRegistered(key, id)) {
            *size = r->size;
            return static_cast<const unsigned char*>(r->data);
        }
    }
    return EmbeddedFile(family, id, size);
}

bool HasFileHeader(const unsigned char* data, size_t size) { return size >= 14 && data[0] == 'B' && data[1] == 'M'; }

}  // namespace

struct HRSRC__ {
    std::string family;
    int id = 0;
    const unsigned char* data = nullptr;
    size_t size = 0;
    std::vector<unsigned char> owned;  // built data (string table blocks)
};

namespace {

std::map<std::pair<std::string, int>, std::unique_ptr<HRSRC__>>& ResourceHandles()
{
    static auto* handles = new std::map<std::pair<std::string, int>, std::unique_ptr<HRSRC__>>();
    return *handles;
}

bool IsResourceHandle(const void* p)
{
    for (const auto& entry : ResourceHandles())
        if (entry.second.get() == p) return true;
    return false;
}

// A block of the string table as Windows stores it: 16 strings, each a
// 16-bit count of UTF-16 units and the units.
std::vector<unsigned char> StringBlock(int block)
{
    std::vector<unsigned char> bytes;
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        const UINT id = static_cast<UINT>((block - 1) * 16 + i);
        const char* text = nullptr;
        if (!IsHidden("STRING", static_cast<int>(id))) {
            for (const platform::StringTableEntry& e : platform::RegisteredStrings())
                if (e.id == id) text = e.text;
        }
        const std::u16string units = text ? QString::fromUtf8(text).toStdU16String() : std::u16string();
        any = any || text;
        const size_t n = std::min<size_t>(units.size(), 0xFFFF);
        bytes.push_back(static_cast<unsigned char>(n & 0xFF));
        bytes.push_back(static_cast<unsigned char>(n >> 8));
        for (size_t k = 0; k < n; ++k) {
            bytes.push_back(static_cast<unsigned char>(units[k] & 0xFF));
            bytes.push_back(static_cast<unsigned char>(units[k] >> 8));
        }
    }
    if (!any) bytes.clear();
    return bytes;
}

}  // namespace

namespace platform {

const unsigned char* EmbeddedResourceData(LPCSTR type, int id, size_t* size)
{
    const std::string family = Family(type);
    if (IsHidden(family, id)) return nullptr;
    return EmbeddedFile(family, id, size);
}

const unsigned char* BitmapResourceData(HINSTANCE instance, int id, size_t* size)
{
    if (!instance || !IsExecutableModule(instance)) return nullptr;
    return ResourceBytes(RT_BITMAP, id, size);
}

}  // namespace platform

HINSTANCE AfxGetResourceHandle()
{
    return platform::ExecutableModule();
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (!platform::IsExecutableModule(module)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    int id = 0;
    if (!type || !ParseName(name, &id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::string family = Family(type);
    const std::string key = platform::ResourceTypeKey(type);
    auto& handles = ResourceHandles();
    auto found = handles.find({key, id});

    if (family == "STRING") {
        std::vector<unsigned char> block = StringBlock(id);
        if (block.empty()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        if (found == handles.end()) {
            // Built once: the table is complete before the program asks.
            auto r = std::make_unique<HRSRC__>();
            r->family = family;
            r->id = id;
            r->owned = std::move(block);
            r->data = r->owned.data();
            r->size = r->owned.size();
            found = handles.emplace(std::make_pair(key, id), std::move(r)).first;
        }
        return found->second.get();
    }

    size_t size = 0;
    const unsigned char* data = ResourceBytes(type, id, &size);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A bitmap resource holds the DIB: the file without its file header.
    if (family == "BITMAP" && HasFileHeader(data, size)) {
        data += 14;
        size -= 14;
    }
    if (found == handles.end()) found = handles.emplace(std::make_pair(key, id), std::make_unique<HRSRC__>()).first;
    HRSRC__* r = found->second.get();
    r->family = family;
    r->id = id;
    r->data = data;
    r->size = size;
    return r;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    if (!platform::IsExecutableModule(module) || !resource || !IsResourceHandle(resource)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The loaded resource is the resource handle itself: LockResource turns
    // it into the bytes, which never move.
    return static_cast<HGLOBAL>(resource);
}

LPVOID LockResource(HGLOBAL resourceData)
{
    if (!resourceData || !IsResourceHandle(resourceData)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<unsigned char*>(static_cast<HRSRC__*>(resourceData)->data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    if (!platform::IsExecutableModule(module) || !resource || !IsResourceHandle(resource)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(resource->size);
}

BOOL FreeResource(HGLOBAL)
{
    // Resources belong to the module and stay.
    return FALSE;
}

// ---------------------------------------------------------------- DIB decoding

namespace platform {
namespace {

// Far beyond any picture of the program; a picture of at most 256 MiB.
constexpr int kMaxDibSide = 32768;
constexpr size_t kMaxDibPixels = size_t{1} << 26;

struct BitfieldChannel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

BitfieldChannel Channel(uint32_t mask)
{
    BitfieldChannel c;
    c.mask = mask;
    if (!mask) return c;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1)) ++c.bits;
    return c;
}

int Expand(uint32_t value, const BitfieldChannel& c)
{
    if (!c.mask || !c.bits) return 0;
    const uint32_t v = (value & c.mask) >> c.shift;
    const uint32_t max = (c.bits >= 32) ? 0xFFFFFFFFu : ((1u << c.bits) - 1);
    return static_cast<int>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

}  // namespace

bool DecodeDib(const unsigned char* data, size_t size, DecodedDib* out, const COLORMAP* maps, int mapCount,
               int heightOverride, bool keepAlpha)
{
    if (!data || !out) return false;
    const unsigned char* bitsStart = nullptr;
    const unsigned char* end = data + size;
    uint32_t offBits = 0;
    if (HasFileHeader(data, size)) {
        offBits = Read32(data + 10);
        if (offBits >= size) return false;
        bitsStart = data + offBits;
        data += 14;
        size -= 14;
    }
    if (size < 12) return false;
    const uint32_t headerSize = Read32(data);
    // Bits that start inside the file or info header are no picture.
    if (bitsStart && offBits < 14 + static_cast<uint64_t>(headerSize)) return false;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t colorsUsed = 0;
    int paletteEntrySize = 4;
    if (headerSize == 12) {
        width = Read16(data + 4);
        height = static_cast<int16_t>(Read16(data + 6));
        bitCount = Read16(data + 10);
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= size) {
        width = ReadS32(data + 4);
        height = ReadS32(data + 8);
        bitCount = Read16(data + 14);
        compression = Read32(data + 16);
        colorsUsed = Read32(data + 32);
    } else {
        return false;
    }
    if (heightOverride) height = height < 0 ? -heightOverride : heightOverride;
    const bool topDown = height < 0;
    // Widened first: the magnitude of INT_MIN does not fit an int.
    const int64_t rows = topDown ? -static_cast<int64_t>(height) : height;
    if (width <= 0 || rows <= 0 || width > kMaxDibSide || rows > kMaxDibSide) return false;
    const int h = static_cast<int>(rows);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(h);
    if (pixels > kMaxDibPixels) return false;

    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (compression == BI_RLE8 && bitCount != 8) return false;
    if (compression == BI_RLE4 && bitCount != 4) return false;
    if (rle && topDown) return false;
    if (compression == BI_BITFIELDS && bitCount != 16 && bitCount != 32) return false;
    if (compression > BI_BITFIELDS) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;

    const unsigned char* cursor = data + headerSize;
    BitfieldChannel red, green, blue, alpha;
    if (bitCount == 16 && compression == BI_RGB) {
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    } else if (bitCount == 32 && compression == BI_RGB) {
        red = Channel(0x00FF0000);
        green = Channel(0x0000FF00);
        blue = Channel(0x000000FF);
        if (keepAlpha) alpha = Channel(0xFF000000);
    } else if (compression == BI_BITFIELDS) {
        const unsigned char* masks = headerSize == 40 ? cursor : data + 40;
        if (masks + 12 > end) return false;
        red = Channel(Read32(masks));
        green = Channel(Read32(masks + 4));
        blue = Channel(Read32(masks + 8));
        if (keepAlpha && headerSize >= 56) alpha = Channel(Read32(data + 52));
        if (headerSize == 40) cursor += 12;
    }

    std::vector<QRgb> palette;
    if (bitCount <= 8) {
        const uint32_t maxColors = 1u << bitCount;
        uint32_t n = colorsUsed ? colorsUsed : maxColors;
        if (n > 256) return false;
        if (cursor + static_cast<size_t>(n) * paletteEntrySize > end) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const unsigned char* e = cursor + static_cast<size_t>(i) * paletteEntrySize;
            COLORREF c = RGB(e[2], e[1], e[0]);
            for (int m = 0; m < mapCount && maps; ++m) {
                if ((maps[m].from & 0xFFFFFF) == c) {
                    c = maps[m].to & 0xFFFFFF;
                    break;
                }
            }
            palette.push_back(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
        cursor += static_cast<size_t>(n) * paletteEntrySize;
        palette.resize(maxColors, qRgb(0, 0, 0));
    } else if (colorsUsed && colorsUsed <= 256) {
        // An optional colour table of a true-colour picture is skipped.
        cursor += static_cast<size_t>(colorsUsed) * paletteEntrySize;
    }
    if (!bitsStart) bitsStart = cursor;
    if (bitsStart > end) return false;
    const size_t available = static_cast<size_t>(end - bitsStart);

    // The data must hold the picture before the picture is made: every row
    // of uncompressed bits, or, for run-length data, codes that can fill
    // every pixel (a two-byte code fills at most 255).
    const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
    if (!rle && available / stride < static_cast<size_t>(h)) return false;
    if (rle && available / 2 < (pixels + 254) / 255) return false;

    QImage image(width, h, keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return false;
    auto rowOf = [&](int storedRow) { return topDown ? storedRow : h - 1 - storedRow; };

    if (!rle) {
        for (int sy = 0; sy < h; ++sy) {
            const unsigned char* src = bitsStart + stride * sy;
            QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(rowOf(sy)));
            for (int x = 0; x < width; ++x) {
                switch (bitCount) {
                case 1: dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case 4: dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
                case 8: dst[x] = palette[src[x]]; break;
                case 16: {
                    const uint32_t v = Read16(src + 2 * x);
                    dst[x] = qRgb(Expand(v, red), Expand(v, green), Expand(v, blue));
                    break;
                }
                case 24: dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
                case 32: {
                    const uint32_t v = Read32(src + 4 * x);
                    const int a = alpha.mask ? Expand(v, alpha) : 255;
                    dst[x] = qRgba(Expand(v, red), Expand(v, green), Expand(v, blue), a);
                    break;
                }
                }
            }
        }
    } else {
        // Run-length data, bottom-up; pixels that the runs skip keep colour 0.
        image.fill(palette[0]);
        const unsigned char* p = bitsStart;
        const unsigned char* pend = bitsStart + available;
        int x = 0;
        int y = 0;  // stored row, 0 = bottom
        auto put = [&](int index) {
            if (x < width && y < h) reinterpret_cast<QRgb*>(image.scanLine(h - 1 - y))[x] = palette[index];
            ++x;
        };
        const bool four = compression == BI_RLE4;
        bool done = false;
        while (!done) {
            if (p + 2 > pend) break;  // data ends without an end-of-bitmap mark: take what came
            const int count = p[0];
            const int value = p[1];
            p += 2;
            if (count > 0) {
                for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? (value & 0xF) : (value >> 4)) : value);
                continue;
            }
            switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                if (y >= h) done = true;
                break;
            case 1:  // end of bitmap
                done = true;
                break;
            case 2:  // delta
                if (p + 2 > pend) return false;
                x += p[0];
                y += p[1];
                p += 2;
                if (y >= h) done = true;
                break;
            default: {  // absolute run of `value` pixels, padded to 16 bits
                const int n = value;
                const size_t bytes = four ? static_cast<size_t>((n + 1) / 2) : static_cast<size_t>(n);
                if (p + bytes > pend) return false;
                for (int i = 0; i < n; ++i) put(four ? ((i & 1) ? (p[i / 2] & 0xF) : (p[i / 2] >> 4)) : p[i]);
                p += bytes + (bytes & 1);
                break;
            }
            }
        }
    }
    out->image = image;
    out->bitsPixel = bitCount;
    return true;
}

}  // namespace platform

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    int id = 0;
    if (!instance || !ParseName(name, &id)) {
        // The system's own bitmaps (null instance) are not provided.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    size_t size = 0;
    const unsigned char* data = platform::BitmapResourceData(instance, id, &size);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    platform::DecodedDib dib;
    if (!platform::DecodeDib(data, size, &dib)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return platform::CreateBitmapFromImage(dib.image, dib.bitsPixel);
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
    COLORMAP standard[4] = {{RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT)},
                            {RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
                            {RGB(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
                            {RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT)}};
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

// ---------------------------------------------------------------- cursors and icons

namespace {

std::set<const HICON__*>& LiveIcons()
{
    static auto* icons = new std::set<const HICON__*>();
    return *icons;
}

// Shared handles by (cursor?, id); system ones by negative... kept apart.
std::map<std::pair<std::string, int>, std::unique_ptr<HICON__>>& SharedIcons()
{
    static auto* icons = new std::map<std::pair<std::string, int>, std::unique_ptr<HICON__>>();
    return *icons;
}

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
    if (width <= 0 || fullHeight <= 1 || width > 1024) return false;
    const int h = fullHeight / 2;

    platform::DecodedDib colour;
    if (!platform::DecodeDib(data, size, &colour, nullptr, 0, h, bitCount == 32)) return false;

    const size_t paletteCount = bitCount <= 8 ? (colorsUsed ? colorsUsed : (1u << bitCount)) : 0;
    const size_t colourStride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    const size_t maskOffset = headerSize + paletteCount * 4 + colourStride * h;
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const bool haveMask = maskOffset + maskStride * h <= size;

    QImage image = colour.image.convertToFormat(QImage::Format_ARGB32);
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
            const unsigned char* mask = haveMask ? data + maskOffset + maskStride * (h - 1 - y) : nullptr;
            for (int x = 0; x < width; ++x) {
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
    if (size < 6 || Read16(data) != 0) return nullptr;
    const int type = Read16(data + 2);
    const int count = Read16(data + 4);
    if ((type != 1 && type != 2) || count <= 0 || 6 + static_cast<size_t>(count) * 16 > size) return nullptr;
    auto icon = std::make_unique<HICON__>();
    icon->cursor = cursor;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + i * 16;
        const uint32_t bytes = Read32(e + 8);
        const uint32_t offset = Read32(e + 12);
        if (offset >= size || bytes > size - offset) continue;
        HICON__::Picture picture;
        if (!ReadPicture(data + offset, bytes, &picture.image)) continue;
        if (type == 2) picture.hotSpot = QPoint(Read16(e + 4), Read16(e + 6));
        icon->pictures.push_back(picture);
    }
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
        if (!known) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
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
    if (HICON__* shared = FindShared(family, id)) return shared;
    size_t size = 0;
    const unsigned char* data = ResourceBytes(cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, id, &size);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::unique_ptr<HICON__> icon = ReadIconFile(data, size, cursor);
    if (!icon) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return Share(family, id, std::move(icon));
}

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

BOOL DestroyIcon(HICON icon)
{
    return (icon && LiveIcons().count(icon)) ? TRUE : FALSE;
}

namespace platform {

QCursor CursorOf(HCURSOR cursor)
{
    if (!cursor || !LiveIcons().count(cursor)) return QCursor(Qt::ArrowCursor);
    if (cursor->systemId || cursor->pictures.empty()) return QCursor(SystemCursorShape(cursor->systemId));
    // The 32 x 32 picture, the system's cursor size, else the first.
    const HICON__::Picture* chosen = &cursor->pictures.front();
    for (const HICON__::Picture& p : cursor->pictures)
        if (p.image.width() == 32) chosen = &p;
    if (!qGuiApp) return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(chosen->image), chosen->hotSpot.x(), chosen->hotSpot.y());
}

QIcon IconOf(HICON icon)
{
    if (!icon || !LiveIcons().count(icon) || !qGuiApp) return QIcon();
    if (icon->systemId) return SystemIcon(icon->systemId);
    QIcon result;
    for (const HICON__::Picture& p : icon->pictures) result.addPixmap(QPixmap::fromImage(p.image));
    return result;
}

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

// ---------------------------------------------------------------- strings

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (!platform::IsExecutableModule(instance) || IsHidden("STRING", static_cast<int>(id))) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const char* text = nullptr;
    for (const platform::StringTableEntry& e : platform::RegisteredStrings())
        if (e.id == id) text = e.text;
    if (!text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(size - 1)) {
        n = static_cast<size_t>(size - 1);
        // Never cut a UTF-8 character: drop its continuation bytes and lead.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// ---------------------------------------------------------------- test hooks

namespace platform::testing {

void HideResource(LPCSTR type, int id)
{
    Hidden().insert({Family(type), id});
}

void RestoreResources()
{
    Hidden().clear();
}

}  // namespace platform::testing
