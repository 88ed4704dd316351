// Resources: the files of res/ embedded uncompressed with Qt's resource
// system (":/res/<TYPE>/<id>") and the C++ data registered by res/*.cpp,
// found by type and id; bitmaps (decoded by Dib.cpp), the string table, and
// the test hook that hides resources. Cursors and icons are in
// CursorIcon.cpp.
#include "platform/user/Resource.h"

#include <QResource>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Testing.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/Module.h"
#include "platform/internal/Resources.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Images.h"
#include "platform/user/ResourceData.h"

using namespace platform::user;

namespace {

std::set<std::pair<std::string, int>>& Hidden()
{
    static auto* hidden = new std::set<std::pair<std::string, int>>();
    return *hidden;
}

// The pictures that bitmaps loaded from a resource wait for, by the
// resource's data; an entry lapses when its last bitmap has its pixels.
std::map<const unsigned char*, std::weak_ptr<platform::PendingPicture>>& WaitingPictures()
{
    static auto* waiting = new std::map<const unsigned char*, std::weak_ptr<platform::PendingPicture>>();
    return *waiting;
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

}  // namespace

namespace platform::user {

// ---------------------------------------------------------------- lookup

std::string Family(LPCSTR type)
{
    const std::string key = platform::ResourceTypeKey(type);
    if (key == "#1" || key == "#12") return "CURSOR";
    if (key == "#3" || key == "#14") return "ICON";
    if (key == "#2") return "BITMAP";
    if (key == "#6") return "STRING";
    return key;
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

const unsigned char* ResourceBytes(LPCSTR type, int id, size_t* size, bool* embedded)
{
    if (embedded) *embedded = false;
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
    const unsigned char* data = EmbeddedFile(family, id, size);
    if (embedded) *embedded = data != nullptr;
    return data;
}

}  // namespace platform::user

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

const unsigned char* BitmapResourceData(HINSTANCE instance, int id, size_t* size, bool* embedded)
{
    if (embedded) *embedded = false;
    if (!instance || !IsExecutableModule(instance)) return nullptr;
    return ResourceBytes(RT_BITMAP, id, size, embedded);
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

namespace {

// Once a picture is decoded, its bytes in the executable are not read again
// (another load reads them back from the file): their pages leave the
// program's memory. Only for the compiled-in, read-only bytes: dropping
// pages of writable memory would clear them.
void ReleasePages(const unsigned char* data, size_t size)
{
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    int id = 0;
    if (!instance || !ParseName(name, &id)) {
        // The system's own bitmaps (null instance) are not provided.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    size_t size = 0;
    bool embedded = false;
    const unsigned char* data = platform::BitmapResourceData(instance, id, &size, &embedded);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    platform::DibHeader header;
    if (!platform::CheckDib(data, size, &header)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Run-length data is known to be whole only once decoded, and a picture
    // of one bit is looked at whole to tell whether it is black and white:
    // both are decoded now. The pixels of any other picture are made when a
    // bitmap first needs them, once for all bitmaps loaded from it
    // meanwhile: a picture shown only later costs nothing at start-up.
    if (header.runLength || header.bitsPixel == 1) {
        platform::DecodedDib dib;
        if (!platform::DecodeDib(data, size, &dib)) {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
        if (embedded) ReleasePages(data, size);
        return platform::CreateBitmapFromImage(dib.image, dib.bitsPixel);
    }
    std::weak_ptr<platform::PendingPicture>& waiting = WaitingPictures()[data];
    std::shared_ptr<platform::PendingPicture> picture = waiting.lock();
    if (!picture) {
        picture = std::make_shared<platform::PendingPicture>();
        picture->width = header.width;
        picture->height = header.height;
        picture->decode = [data, size, embedded]() {
            platform::DecodedDib dib;
            if (!platform::DecodeDib(data, size, &dib)) return QImage();
            if (embedded) ReleasePages(data, size);
            return dib.image;
        };
        waiting = picture;
    }
    HBITMAP bitmap = platform::CreatePendingBitmap(picture, header.bitsPixel);
    if (!bitmap) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return bitmap;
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
