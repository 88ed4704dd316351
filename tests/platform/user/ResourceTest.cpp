// Resources: the embedded files of res/ (compared with the files themselves),
// resources registered as C++ data, the string table, the version block,
// cursors, icons, bitmaps whose headers lie about their data, and the hook
// that makes a resource missing.
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Resource.h"
#include "platform/Testing.h"
#include "platform/internal/Resources.h"

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "BitmapFiles.h"

namespace fs = std::filesystem;
using testfiles::Bytes;

namespace {

// Gives back an empty Bytes when the file can't be opened, with no error of its own; the size
// checks in the tests then fail instead.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator takes the raw characters, so whitespace bytes survive, and the binary
    // mode keeps line-end bytes as they are.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One file of a res/ folder: the number its name starts with, which is also its resource id, and
// where it lies on disk.
struct ResFile {
    int id;
    fs::path path;
};

// The files of a res/ folder with their ids ("157-pad0-tone.wav" is 157).
std::vector<ResFile> ResFiles(const char* folder, const char* extension)
{
    std::vector<ResFile> files;
    const fs::path dir = fs::path(RES_DIR) / folder;
    // A folder that isn't there gives an empty list, which a test answers by skipping or by
    // looping over nothing.
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The digit test comes before std::stoi, which throws on a name that doesn't start with a
        // number. The cast to unsigned char is needed because std::isdigit is undefined for
        // negative values. The extension is compared with its case.
        if (entry.path().extension() != extension || name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        // std::stoi stops at the first character that is no digit, so the rest of the name is free
        // text.
        files.push_back({std::stoi(name), entry.path()});
    }
    // A directory is listed in no set order. Sorting by id makes two calls return the same files
    // at the same positions, which DecodingLeavesTheResourceBytesIntact needs when it looks a file
    // up by its index.
    std::sort(files.begin(), files.end(), [](const ResFile& a, const ResFile& b) { return a.id < b.id; });
    return files;
}

// Base of the resource tests. What HideResource hides is state shared by the whole process, so it
// is undone after each test, even one that an ASSERT ended early.
class Resources : public ::testing::Test {
protected:
    void TearDown() override { platform::testing::RestoreResources(); }
    HINSTANCE m_module = AfxGetResourceHandle();
};

// A 6 x 3 picture in four colours registered as bitmap 9000.
const Bytes& SmallBitmapFile()
{
    // Static, because registering keeps the address and makes no copy:
    // RegisteredDataIsFoundByTypeAndId expects LockResource to point into this very buffer. The
    // picture is built once, on first use.
    static const Bytes file = [] {
        testfiles::Picture p;
        p.width = 6;
        p.height = 3;
        p.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        // 18 palette indexes, 6 for each of the 3 rows; they use all four colours.
        p.indexes = {0, 1, 2, 3, 0, 1, 1, 1, 1, 2, 2, 2, 3, 0, 3, 0, 3, 0};
        return testfiles::BmpFile(p, 4);
    }();
    return file;
}

// The id after it, 9001, must stay free as a bitmap: LookupsFailForWrongModulesNamesAndHandles
// expects it not to be found. A dialog may use that number, since the type is part of the key.
constexpr int kSmallBitmap = 9000;

// Registers the small bitmap again before each of its tests, with the same id and the same bytes,
// so registering has to bear repetition.
class RegisteredBitmap : public Resources {
protected:
    void SetUp() override
    {
        // The whole .bmp file is handed over, file header included. The resource that is found
        // later starts 14 bytes in, at the info header.
        platform::RegisterResource(RT_BITMAP, kSmallBitmap, SmallBitmapFile().data(), SmallBitmapFile().size());
    }
};

TEST_F(Resources, WaveResourcesAreTheEmbeddedFileBytes)
{
    const std::vector<ResFile> sounds = ResFiles("sounds", ".wav");
    if (sounds.empty()) GTEST_SKIP() << "res/sounds holds no sound yet";
    for (const ResFile& f : sounds) {
        SCOPED_TRACE(f.path.filename().string());
        const Bytes expected = ReadFile(f.path);
        HRSRC found = FindResourceA(m_module, MAKEINTRESOURCEA(f.id), "WAVE");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(f.id), "wave"), found) << "type names ignore case";
        HGLOBAL loaded = LoadResource(m_module, found);
        ASSERT_NE(loaded, nullptr);
        const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(SizeofResource(m_module, found), expected.size());
        // std::equal reads as many bytes from `data` as the file has, so the size comparison
        // before it must be an ASSERT.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
        EXPECT_EQ(LockResource(LoadResource(m_module, found)), data) << "the embedded bytes, not a copy";
    }
}

TEST_F(Resources, EveryBitmapFileLoadsAtItsSizeDepthAndPixels)
{
    const std::vector<ResFile> bitmaps = ResFiles("bitmaps", ".bmp");
    if (bitmaps.empty()) GTEST_SKIP() << "res/bitmaps holds no bitmap yet";
    for (const ResFile& f : bitmaps) {
        SCOPED_TRACE(f.path.filename().string());
        const Bytes file = ReadFile(f.path);
        // 54 bytes are the file header of 14 and the info header of 40; the three fields read
        // below lie inside them.
        ASSERT_GE(file.size(), 54u);
        int32_t width = 0, height = 0;
        uint16_t bpp = 0;
        // memcpy reads the fields without asking for alignment: offset 18 is no multiple of 4. It
        // takes them in the machine's byte order, which is the file's on a little-endian one.
        std::memcpy(&width, &file[18], 4);
        std::memcpy(&height, &file[22], 4);
        std::memcpy(&bpp, &file[28], 2);

        HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(f.id));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.bmWidth, width);
        // A negative height in the header means rows stored from the top down. The bitmap reports
        // the plain size, so -90 in the file is 90 here.
        EXPECT_EQ(info.bmHeight, height < 0 ? -height : height);
        EXPECT_EQ(info.bmBitsPixel, bpp);

        // Qt's own BMP reader decodes the same file to the same pixels.
        const QImage reference = QImage(QString::fromStdString(f.path.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull());
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = testfiles::ReadPixels(bitmap, &w, &h);
        ASSERT_EQ(reference.size(), QSize(w, h));
        // Differences are counted so that a wrong picture gives one failure and not one for each
        // pixel. The top byte is masked off because QImage reports an alpha of 255 there, while
        // ReadPixels gives only the colour.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((reference.pixel(x, y) & 0xFFFFFF) != pixels[static_cast<size_t>(y * w + x)]) ++differing;
        EXPECT_EQ(differing, 0);

        // The bitmap resource itself is the DIB, without the file header.
        HRSRC found = FindResourceA(m_module, MAKEINTRESOURCEA(f.id), RT_BITMAP);
        ASSERT_NE(found, nullptr);
        // 14 is the length of the file header, which the resource leaves out.
        EXPECT_EQ(SizeofResource(m_module, found), file.size() - 14);
        EXPECT_EQ(std::memcmp(LockResource(LoadResource(m_module, found)), file.data() + 14, file.size() - 14), 0);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

// Loads each cursor and icon file by its id. Unlike the sound and bitmap tests it doesn't skip on
// empty folders: the loops just do nothing.
TEST_F(Resources, CursorAndIconFilesLoad)
{
    for (const ResFile& f : ResFiles("cursors", ".cur")) {
        SCOPED_TRACE(f.path.filename().string());
        HCURSOR cursor = LoadCursorA(m_module, MAKEINTRESOURCEA(f.id));
        ASSERT_NE(cursor, nullptr);
        const QCursor qcursor = platform::CursorOf(cursor);
        // A QCursor with a stock shape has a null pixmap, so this also shows that the file's own
        // picture was used.
        EXPECT_FALSE(qcursor.pixmap().isNull());
        // The hot spot is compared for this one cursor; for the others loading and having a
        // picture is enough.
        if (f.id == 163) {
            EXPECT_EQ(qcursor.hotSpot(), QPoint(14, 8));
        }
    }
    for (const ResFile& f : ResFiles("icons", ".ico")) {
        SCOPED_TRACE(f.path.filename().string());
        HICON icon = LoadIconA(m_module, MAKEINTRESOURCEA(f.id));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(platform::IconOf(icon).isNull());
    }
}

TEST_F(RegisteredBitmap, RegisteredDataIsFoundByTypeAndId)
{
    HRSRC found = FindResourceA(m_module, MAKEINTRESOURCEA(kSmallBitmap), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindResourceA(m_module, "#9000", RT_BITMAP), found) << "\"#id\" names the same resource";
    // The address is that of the registered buffer, moved past the file header: nothing was
    // copied.
    EXPECT_EQ(LockResource(LoadResource(m_module, found)), SmallBitmapFile().data() + 14);

    // Static for the same reason as the bitmap: the lookup below returns this address. Data of
    // other types is kept whole, so all 5 bytes count and no header is skipped.
    static const unsigned char dialog[] = {1, 2, 3, 4, 5};
    platform::RegisterResource(RT_DIALOG, 9001, dialog, sizeof(dialog));
    HRSRC d = FindResourceA(nullptr, MAKEINTRESOURCEA(9001), RT_DIALOG);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, d), sizeof(dialog));
    EXPECT_EQ(LockResource(LoadResource(nullptr, d)), dialog);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(9001), RT_BITMAP), nullptr) << "the type counts";
}

// Each way to ask wrongly must end in null or 0: a strange module, a malformed name, an id nobody
// registered, and handles that no lookup gave out.
TEST_F(RegisteredBitmap, LookupsFailForWrongModulesNamesAndHandles)
{
    int foreign = 0;
    // The address of a local variable can't be the handle of a real module.
    const HMODULE other = reinterpret_cast<HMODULE>(&foreign);
    EXPECT_EQ(FindResourceA(other, MAKEINTRESOURCEA(kSmallBitmap), RT_BITMAP), nullptr);
    EXPECT_EQ(LoadBitmapA(other, MAKEINTRESOURCEA(kSmallBitmap)), nullptr);
    // Null means different things to the two calls: FindResourceA searches the program's own
    // resources, as the dialog lookup in the test above shows, while LoadBitmapA doesn't.
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(kSmallBitmap)), nullptr) << "no system bitmaps";
    // A name is either a registered one or \"#\" and a number. \"#12a\" must fail as a whole and
    // not be read as id 12.
    for (const char* name : {"board", "#", "#12a", ""}) {
        // Cleared on each turn, so that the code left by the turn before can't pass for this
        // one's.
        SetLastError(0);
        EXPECT_EQ(FindResourceA(m_module, name, RT_BITMAP), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND)) << name;
    }
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(kSmallBitmap + 1), RT_BITMAP), nullptr);
    // A pointer to a plain int stands for a handle that was never given out. The calls have to
    // recognise it as unknown and answer null or 0.
    int bogus = 0;
    EXPECT_EQ(LoadResource(m_module, reinterpret_cast<HRSRC>(&bogus)), nullptr);
    EXPECT_EQ(LockResource(&bogus), nullptr);
    EXPECT_EQ(SizeofResource(m_module, reinterpret_cast<HRSRC>(&bogus)), 0u);
}

TEST_F(RegisteredBitmap, HiddenResourcesAreMissingUntilRestored)
{
    // A cursor file with one 16 x 16 picture, 256 pixels, and its hot spot at 3, 4; the last
    // argument makes it a cursor file and not an icon file.
    static const Bytes cursor = testfiles::IconFile({{16, std::vector<int>(256, 0), std::vector<int>(256, 0), 3, 4}}, true);
    platform::RegisterResource(RT_GROUP_CURSOR, 9002, cursor.data(), cursor.size());
    static const unsigned char wave[] = {'R', 'I', 'F', 'F'};
    platform::RegisterResource("WAVE", 9003, wave, sizeof(wave));
    static const platform::StringTableEntry strings[] = {{9004, "hidden text"}};
    platform::RegisterStringTable(strings, 1);

    // The hiding names differ on purpose from the registered ones: RT_CURSOR stands for the group
    // registered as RT_GROUP_CURSOR, and \"wave\" for \"WAVE\".
    platform::testing::HideResource(RT_BITMAP, kSmallBitmap);
    platform::testing::HideResource(RT_CURSOR, 9002);
    platform::testing::HideResource("wave", 9003);
    platform::testing::HideResource(RT_STRING, 9004);
    // Filled beforehand, so that the empty text further down proves that a failed LoadStringA
    // still writes a terminator.
    char text[32] = "untouched";
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(kSmallBitmap), RT_BITMAP), nullptr);
    EXPECT_EQ(LoadBitmapA(m_module, MAKEINTRESOURCEA(kSmallBitmap)), nullptr);
    EXPECT_EQ(CreateMappedBitmap(m_module, kSmallBitmap, 0, nullptr, 0), nullptr);
    EXPECT_EQ(LoadCursorA(m_module, MAKEINTRESOURCEA(9002)), nullptr) << "RT_CURSOR hides the cursor group";
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(9003), "WAVE"), nullptr);
    EXPECT_EQ(LoadStringA(m_module, 9004, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");

    // One call brings back all four at once. The lookups after it show that hiding only masks a
    // resource and doesn't unregister it.
    platform::testing::RestoreResources();
    HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(kSmallBitmap));
    EXPECT_NE(bitmap, nullptr);
    DeleteObject(bitmap);
    EXPECT_NE(LoadCursorA(m_module, MAKEINTRESOURCEA(9002)), nullptr);
    EXPECT_NE(FindResourceA(m_module, MAKEINTRESOURCEA(9003), "WAVE"), nullptr);
    // \"hidden text\" has 11 characters; the count leaves out the terminator.
    EXPECT_EQ(LoadStringA(m_module, 9004, text, sizeof(text)), 11);
}

// Bitmaps loaded from one resource before any of them is drawn share its
// decoded picture, yet each stays a picture of its own: drawing into one
// changes no other, and one that goes leaves the others whole. Each
// reports its size and depth before its pixels are made.
TEST_F(Resources, BitmapsOfOneResourceShareThePictureButNotTheirChanges)
{
    // A width of 37 needs padding at both depths: rows of 111 bytes become 112 at 24 bits, and
    // rows of 37 become 40 at 8 bits. A wrong row length would shift the pixels.
    testfiles::Picture p;
    p.width = 37;
    p.height = 3;
    // Each of the 111 pixels gets a colour of its own. The last is 0x7EFD7A, so the sum stays
    // within 24 bits without a mask.
    for (int i = 0; i < p.width * p.height; ++i) p.rgb.push_back(static_cast<uint32_t>(0x102030 + i * 0x010203));
    for (const int bpp : {24, 8}) {
        SCOPED_TRACE(bpp);
        testfiles::Picture q = p;
        if (bpp == 8) {
            // The 8-bit picture has indexes and a palette in place of direct colours. The indexes
            // run from 0 to 110, so they don't repeat either; entry 5, for example, is 0x050505 ^
            // 0x00FF00 = 0x05FA05.
            q.rgb.clear();
            for (int i = 0; i < p.width * p.height; ++i) q.indexes.push_back(i % 200);
            for (int i = 0; i < 256; ++i) q.palette.push_back(static_cast<uint32_t>(0x010101 * i ^ 0x00FF00));
        }
        static std::vector<Bytes> files;  // registered data must stay
        files.push_back(testfiles::BmpFile(q, bpp));
        // 9984 for 24 bits and 9968 for 8, so the two pictures don't replace each other.
        const int id = 9960 + bpp;
        platform::RegisterResource(RT_BITMAP, id, files.back().data(), files.back().size());
        std::vector<uint32_t> expected;
        for (int y = 0; y < q.height; ++y)
            for (int x = 0; x < q.width; ++x) expected.push_back(q.At(x, y));

        // All three are loaded before one is drawn into or read; that is the case in which they
        // share a picture.
        HBITMAP first = LoadBitmapA(m_module, MAKEINTRESOURCEA(id));
        HBITMAP second = LoadBitmapA(m_module, MAKEINTRESOURCEA(id));
        HBITMAP third = LoadBitmapA(m_module, MAKEINTRESOURCEA(id));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(third, nullptr);
        BITMAP bm{};
        // Asked before any pixel is read or drawn, so the size and depth must be known without the
        // pixels.
        ASSERT_EQ(GetObjectA(second, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
        EXPECT_EQ(bm.bmWidth, 37);
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(bm.bmBitsPixel, bpp);

        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, first);
        SetPixel(dc, 5, 1, RGB(1, 2, 3));
        // The old object goes back first, because a bitmap still selected into a device context
        // can't be deleted in GDI, and its pixels are read next.
        SelectObject(dc, old);
        DeleteDC(dc);
        std::vector<uint32_t> drawn = expected;
        // Index 42 is the pixel at 5, 1. RGB(1, 2, 3) keeps red in its lowest byte, while the
        // pixels read back have red on top, hence 0x010203.
        drawn[static_cast<size_t>(1 * 37 + 5)] = 0x010203;
        EXPECT_EQ(testfiles::ReadPixels(first), drawn);
        EXPECT_EQ(testfiles::ReadPixels(second), expected) << "a change to one is no change to another";
        DeleteObject(second);
        EXPECT_EQ(testfiles::ReadPixels(third), expected) << "one that went leaves the others whole";
        // Loaded after one bitmap was drawn into and another deleted: a new one must still show
        // the colours of the resource.
        HBITMAP later = LoadBitmapA(m_module, MAKEINTRESOURCEA(id));
        EXPECT_EQ(testfiles::ReadPixels(later), expected);
        // `second` is left out, as it was deleted above.
        for (HBITMAP b : {first, third, later}) DeleteObject(b);
    }
}

// A decoded picture gives back the memory pages of its compiled-in bytes;
// the bytes read the same afterwards, and registered bytes, which lie in
// writable memory, are left alone.
TEST_F(Resources, DecodingLeavesTheResourceBytesIntact)
{
    // 120 x 90 pixels of 3 bytes and 54 bytes of headers make 32454 bytes, enough to cover several
    // whole pages of 4 KiB.
    testfiles::Picture p;
    p.width = 120;
    p.height = 90;
    // The mask keeps 24 bits of a sum that grows well past them. The largest, at i = 10799, is
    // 2138058870, just below INT_MAX; a bigger picture would overflow int before the mask is
    // applied.
    for (int i = 0; i < p.width * p.height; ++i) p.rgb.push_back(static_cast<uint32_t>(0x0F1E2D + i * 0x030507) & 0xFFFFFFu);
    static Bytes file;  // registered data must stay
    file = testfiles::BmpFile(p, 24);
    // A separate copy to compare with, since the registered buffer itself is what might change.
    const Bytes copy = file;
    platform::RegisterResource(RT_BITMAP, 9970, file.data(), file.size());
    std::vector<uint32_t> expected;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) expected.push_back(p.At(x, y));

    std::vector<int> embedded;
    for (const ResFile& f : ResFiles("bitmaps", ".bmp")) embedded.push_back(f.id);
    std::vector<std::vector<uint32_t>> first;
    // The first round decodes, the second decodes again from the same bytes. Bytes lost by the
    // first decoding would show as other pixels in the second.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HBITMAP registered = LoadBitmapA(m_module, MAKEINTRESOURCEA(9970));
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(testfiles::ReadPixels(registered), expected);
        EXPECT_TRUE(file == copy);
        DeleteObject(registered);
        for (size_t i = 0; i < embedded.size(); ++i) {
            HBITMAP b = LoadBitmapA(m_module, MAKEINTRESOURCEA(embedded[i]));
            ASSERT_NE(b, nullptr);
            // The first round has nothing to compare with and stores its pixels in the order of
            // `embedded`, so first[i] belongs to embedded[i] in the second round.
            if (round == 0) first.push_back(testfiles::ReadPixels(b));
            else EXPECT_EQ(testfiles::ReadPixels(b), first[i]) << embedded[i];
            size_t size = 0;
            HRSRC found = FindResourceA(m_module, MAKEINTRESOURCEA(embedded[i]), RT_BITMAP);
            ASSERT_NE(found, nullptr);
            size = SizeofResource(m_module, found);
            // The folder is listed again and the file taken by position. This works because
            // ResFiles sorts by id, the order in which `embedded` was filled.
            const Bytes bytes = ReadFile(ResFiles("bitmaps", ".bmp")[i].path);
            // An ASSERT, because the memcmp after it reads `size` bytes from both sides.
            ASSERT_EQ(size, bytes.size() - 14);
            EXPECT_EQ(std::memcmp(LockResource(LoadResource(m_module, found)), bytes.data() + 14, size), 0);
            DeleteObject(b);
        }
    }
}

// Hiding works on the embedded files as it does on registered data. The sound with the lowest id
// serves as the example.
TEST_F(Resources, EmbeddedFilesCanBeHidden)
{
    const std::vector<ResFile> sounds = ResFiles("sounds", ".wav");
    if (sounds.empty()) GTEST_SKIP() << "res/sounds holds no sound yet";
    platform::testing::HideResource("WAVE", sounds.front().id);
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(sounds.front().id), "WAVE"), nullptr);
    platform::testing::RestoreResources();
    EXPECT_NE(FindResourceA(m_module, MAKEINTRESOURCEA(sounds.front().id), "WAVE"), nullptr);
}

TEST_F(Resources, StringOneIsTheTitle)
{
    char title[64];
    EXPECT_EQ(LoadStringA(m_module, 1, title, sizeof(title)), 15);
    EXPECT_STREQ(title, "Quorvel 1.0.0.2");
}

TEST_F(Resources, LoadStringCutsWithoutSplittingACharacter)
{
    // "Grüße": G r ü(2 bytes) ß(2 bytes) e = 7 bytes.
    static const platform::StringTableEntry strings[] = {{9100, "Gr\xC3\xBC\xC3\x9F" "e"}};
    platform::RegisterStringTable(strings, 1);
    struct Case {
        int size;
        int expected;
        const char* text;
    };
    // The size includes the terminator, so 7 leaves room for 6 bytes: G, r, ü and ß. With 6 there
    // is room for 5, but ß would need the fifth and sixth, so the text ends after ü with 4. With 4
    // the ü doesn't fit either and 2 remain. The literals are split before the \"e\" because it
    // would otherwise count as part of the hex escape.
    const Case cases[] = {
        {64, 7, "Gr\xC3\xBC\xC3\x9F" "e"},
        {8, 7, "Gr\xC3\xBC\xC3\x9F" "e"},
        {7, 6, "Gr\xC3\xBC\xC3\x9F"},
        {6, 4, "Gr\xC3\xBC"},
        {4, 2, "Gr"},
        {1, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // Filled with x, so that the comparison with c.text only holds if the call wrote the
        // terminator itself.
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(LoadStringA(m_module, 9100, buffer, c.size), c.expected) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
    }
    char buffer[8] = "x";
    EXPECT_EQ(LoadStringA(m_module, 9101, buffer, sizeof(buffer)), 0) << "no such string";
    EXPECT_STREQ(buffer, "");
}

TEST_F(Resources, StringTableBlocksHoldCountedUtf16Strings)
{
    // A string resource is a block of 16 strings, and block n starts with string (n - 1) * 16;
    // block 1 is found by its number, not by a string's id.
    HRSRC block = FindResourceA(m_module, MAKEINTRESOURCEA(1), RT_STRING);
    ASSERT_NE(block, nullptr);
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(m_module, block)));
    // Strings 0 to 15: string 0 is empty, string 1 the title.
    EXPECT_EQ(data[0] | data[1] << 8, 0);
    // Each string is a 16-bit count and then its units, without a terminator. The empty string 0
    // takes just its 2-byte count, so the count of string 1 is at offset 2 and its text starts at
    // 4.
    const int length = data[2] | data[3] << 8;
    ASSERT_EQ(length, 15);
    std::string title;
    // Only the low byte of each unit is taken, which is enough for a title in ASCII.
    for (int i = 0; i < length; ++i) title += static_cast<char>(data[4 + 2 * i]);
    EXPECT_EQ(title, "Quorvel 1.0.0.2");
    // By the same rule block 4000 would hold the strings 63984 to 63999. A block without any
    // string isn't found at all.
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(4000), RT_STRING), nullptr) << "an empty block";
}

// ---------------------------------------------------------------- hostile bitmaps

void Patch32(Bytes& file, size_t offset, uint32_t value)
{
    // Writes the lowest byte first, as BMP files store numbers: 0x80000000 becomes 00 00 00 80.
    // The offset must leave 4 bytes in the file; nothing checks it.
    for (int i = 0; i < 4; ++i) file[offset + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// For fields of 2 bytes, such as the bit count at 28. Patch32 would also overwrite the
// compression, which follows at 30.
void Patch16(Bytes& file, size_t offset, uint32_t value)
{
    file[offset] = static_cast<unsigned char>(value & 0xFF);
    file[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Offsets in a .bmp file with a 40-byte info header.
constexpr size_t kOffBits = 10, kWidth = 18, kHeight = 22, kBitCount = 28, kCompression = 30, kColorsUsed = 46,
                 kPalette = 54;

// A picture whose indexes count through the palette and start again, so each colour is used once
// there are at least `colours` pixels. With 256 colours and 6 x 4 pixels only the first 24 are.
testfiles::Picture IndexedPicture(int width, int height, int colours)
{
    testfiles::Picture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < colours; ++i) p.palette.push_back(static_cast<uint32_t>(0x102030 * (i + 1)) & 0xFFFFFF);
    for (int i = 0; i < width * height; ++i) p.indexes.push_back(i % colours);
    return p;
}

// A picture with direct colours that differ from pixel to pixel, starting with black.
testfiles::Picture TrueColourPicture(int width, int height)
{
    testfiles::Picture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < width * height; ++i) p.rgb.push_back(static_cast<uint32_t>(i * 0x010305) & 0xFFFFFF);
    return p;
}

// 32768 x 32768 in RLE8 with one colour and an end-of-bitmap mark: 60 bytes
// that would fill 4 GiB of pixels.
Bytes HugeRle8()
{
    // Written field by field: 14 bytes of file header, 40 of info header, 4 of palette and 2 of
    // data make the 60 in the size field.
    Bytes file = {'B', 'M'};
    testfiles::Put32(file, 60);
    testfiles::Put32(file, 0);
    testfiles::Put32(file, 14 + 40 + 4);
    for (uint32_t v : {40u, 32768u, 32768u}) testfiles::Put32(file, v);
    testfiles::Put16(file, 1);
    testfiles::Put16(file, 8);
    // The rest of the info header: the compression, 2 bytes of data, no resolution, one colour
    // used, and no count of important ones.
    for (uint32_t v : {static_cast<uint32_t>(BI_RLE8), 2u, 0u, 0u, 1u, 0u}) testfiles::Put32(file, v);
    testfiles::Put32(file, 0xFFFFFF);
    // The bytes 0 and 1 are the end-of-bitmap code: valid data that paints no pixel at all.
    file.push_back(0);
    file.push_back(1);
    return file;
}

// Starts from four good files and damages one thing at a time. Each result must be refused with
// ERROR_INVALID_DATA, though the resource itself can still be found.
TEST_F(Resources, HostileBitmapHeadersFailToLoadWithoutHarm)
{
    // Rows of 18 bytes are padded to 20, so this file has 80 bytes of pixels and 134 in all. The
    // cases below that change the height or the bits offset build on that.
    const Bytes rgb24 = testfiles::BmpFile(TrueColourPicture(6, 4), 24);
    const Bytes indexed8 = testfiles::BmpFile(IndexedPicture(6, 4, 256), 8);
    const Bytes rle8 = testfiles::BmpFile(IndexedPicture(6, 4, 4), 8, BI_RLE8);
    const Bytes rle4 = testfiles::BmpFile(IndexedPicture(6, 4, 4), 4, BI_RLE4);
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    // Works on a copy, so the base stays good for the next case. `wide` is false for the 2-byte
    // fields.
    auto patched = [&](const char* what, const Bytes& base, size_t offset, uint32_t value, bool wide = true) {
        Bytes file = base;
        if (wide) Patch32(file, offset, value);
        else Patch16(file, offset, value);
        cases.push_back({what, file});
    };
    auto cut = [&](const char* what, const Bytes& base, size_t size) {
        cases.push_back({what, Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(size))});
    };
    patched("height INT_MIN", rgb24, kHeight, 0x80000000u);
    patched("height INT_MIN, run-length", rle8, kHeight, 0x80000000u);
    patched("width INT_MIN", rgb24, kWidth, 0x80000000u);
    patched("negative width", rgb24, kWidth, static_cast<uint32_t>(-6));
    patched("no width", rgb24, kWidth, 0);
    patched("no height", rgb24, kHeight, 0);
    patched("width beyond 32768", rgb24, kWidth, 32769);
    // The height the file had, only negative. The BMP format allows top-down rows only for
    // uncompressed data, so the sign alone makes it invalid.
    patched("top-down run-length", rle8, kHeight, static_cast<uint32_t>(-4));
    cases.push_back({"32768 x 32768 in 60 bytes of RLE8", HugeRle8()});
    patched("32768 wide in a few bytes of RLE4", rle4, kWidth, 32768);
    {
        Bytes file = rle4;
        Patch32(file, kWidth, 32768);
        Patch32(file, kHeight, 32768);
        cases.push_back({"32768 square in a few bytes of RLE4", file});
    }
    {
        Bytes file = rgb24;
        Patch32(file, kWidth, 32768);
        Patch32(file, kHeight, 32768);
        cases.push_back({"32768 square of 24 bits in a few bytes", file});
    }
    // Five rows of 20 bytes need 100, and the file has 80.
    patched("rows beyond the data", rgb24, kHeight, 5);
    patched("bits past the end", rgb24, kOffBits, static_cast<uint32_t>(rgb24.size()) + 10);
    patched("bits at the very end", rgb24, kOffBits, static_cast<uint32_t>(rgb24.size()));
    patched("bits inside the file header", rgb24, kOffBits, 2);
    patched("bits inside the info header", rgb24, kOffBits, 30);
    patched("offset 0xFFFFFFFF", rgb24, kOffBits, 0xFFFFFFFFu);
    // Leaves 100 bytes of palette, 25 of its 256 entries.
    cut("palette cut short", indexed8, kPalette + 100);
    // The file holds 4 entries, 16 bytes; 256 of them would take 1024 and run past its end.
    patched("palette beyond the data", rle8, kColorsUsed, 256);
    cut("header cut short", indexed8, 40);
    cut("bits cut short", rgb24, rgb24.size() - 1);
    // One more than 8 bits can address.
    patched("257 colours", indexed8, kColorsUsed, 257);
    patched("colour count 0xFFFFFFFF", indexed8, kColorsUsed, 0xFFFFFFFFu);
    patched("bit count 0", rgb24, kBitCount, 0, false);
    patched("bit count 2", indexed8, kBitCount, 2, false);
    patched("bit count 64", rgb24, kBitCount, 64, false);
    patched("RLE8 of 4 bits", rle4, kCompression, BI_RLE8);
    patched("RLE4 of 8 bits", rle8, kCompression, BI_RLE4);
    patched("bit fields of 24 bits", rgb24, kCompression, BI_BITFIELDS);
    patched("JPEG inside", rgb24, kCompression, 4);
    patched("PNG inside", rgb24, kCompression, 5);
    patched("compression 0xFFFFFFFF", rgb24, kCompression, 0xFFFFFFFFu);
    // Offset 14 holds the info header's own length; 39 is one byte less than the smallest header
    // with these fields.
    patched("info header of 39 bytes", rgb24, 14, 39);
    patched("info header beyond the data", rgb24, 14, 0x7FFFFFFFu);
    {
        // An absolute run of 200 pixels with two bytes after it.
        Bytes file = rle8;
        // Keeps the headers and the 4 palette entries, 70 bytes, and drops the old codes. In the
        // new ones 0 and 200 announce 200 literal bytes, but only 1 and 2 follow.
        file.resize(kPalette + 4 * 4);
        for (unsigned char b : {0, 200, 1, 2}) file.push_back(b);
        cases.push_back({"absolute run past the data", file});
    }
    {
        Bytes file = rle8;
        // The new codes paint a run of 2 pixels, then 0 and 2 begin a move, which needs two more
        // bytes, right and up. Only one is there.
        file.resize(kPalette + 4 * 4);
        for (unsigned char b : {2, 1, 0, 2, 1}) file.push_back(b);
        cases.push_back({"delta cut short", file});
    }

    // Each base file loads: the patch alone makes a case fail.
    int id = 9800;
    for (const Bytes* base : {&rgb24, &indexed8, &rle8, &rle4}) {
        platform::RegisterResource(RT_BITMAP, id, base->data(), base->size());
        HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(id));
        EXPECT_NE(bitmap, nullptr) << "base " << id;
        DeleteObject(bitmap);
        ++id;
    }
    // The bases take the ids 9800 to 9803 and the 37 cases 9804 to 9840, clear of the ids from
    // 9900 on in the tests below.
    static std::vector<Bytes> kept;  // registered data must stay
    // Room for all of them at once, so that push_back never moves the elements whose data is
    // already registered.
    kept.reserve(cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kept.push_back(c.file);
        platform::RegisterResource(RT_BITMAP, id, kept.back().data(), kept.back().size());
        // Reset for each case, so the error code checked below comes from this load.
        SetLastError(0);
        EXPECT_EQ(LoadBitmapA(m_module, MAKEINTRESOURCEA(id)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "a damaged resource, not a missing one";
        EXPECT_NE(FindResourceA(m_module, MAKEINTRESOURCEA(id), RT_BITMAP), nullptr) << "the bytes are still there";
        ++id;
    }
}

// A one-row RLE8 picture of the given width whose data is `codes`.
Bytes OneRowRle8(uint32_t width, const Bytes& codes)
{
    // Adds no end mark and checks nothing: the codes go in as given, so that a test can also pass
    // incomplete ones. With two palette entries they start at byte 62.
    Bytes file = {'B', 'M'};
    const uint32_t offBits = 14 + 40 + 2 * 4;
    testfiles::Put32(file, offBits + static_cast<uint32_t>(codes.size()));
    testfiles::Put32(file, 0);
    testfiles::Put32(file, offBits);
    for (uint32_t v : {40u, width, 1u}) testfiles::Put32(file, v);
    testfiles::Put16(file, 1);
    testfiles::Put16(file, 8);
    for (uint32_t v : {static_cast<uint32_t>(BI_RLE8), static_cast<uint32_t>(codes.size()), 0u, 0u, 2u, 0u})
        testfiles::Put32(file, v);
    testfiles::Put32(file, 0x000000);
    // Colour 1, the one the tests paint with. Put32 writes the lowest byte first, which gives
    // blue, green, red and a zero, the order of a palette entry.
    testfiles::Put32(file, 0x3366CC);
    file.insert(file.end(), codes.begin(), codes.end());
    return file;
}

TEST_F(Resources, RunLengthDataOfLongRunsStillDecodes)
{
    // Rows of a run of 255 pixels and one of 45, in both codes.
    constexpr int kWidth = 300, kHeight = 3;
    // Both codes count a run in one byte, so a row of 300 pixels of two colours, 255 and 45, holds
    // the longest run there is. The local kWidth and kHeight are the picture's size here and hide
    // the header offsets of the same name.
    for (const uint32_t compression : {static_cast<uint32_t>(BI_RLE8), static_cast<uint32_t>(BI_RLE4)}) {
        SCOPED_TRACE(compression == BI_RLE8 ? "RLE8" : "RLE4");
        testfiles::Picture p;
        p.width = kWidth;
        p.height = kHeight;
        p.palette = {0x000000, 0xFF8000, 0x0080FF};
        // The two colours swap places from row to row: row 0 has colour 1 and then 2, row 1 has 2
        // and then 1.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) p.indexes.push_back(x < 255 ? 1 + y % 2 : 2 - y % 2);
        static std::vector<Bytes> files;
        files.push_back(testfiles::BmpFile(p, compression == BI_RLE8 ? 8 : 4, compression));
        const int id = compression == BI_RLE8 ? 9900 : 9901;
        platform::RegisterResource(RT_BITMAP, id, files.back().data(), files.back().size());
        HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(id));
        ASSERT_NE(bitmap, nullptr);
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = testfiles::ReadPixels(bitmap, &w, &h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        // ASSERT stops at the first wrong pixel, which spares up to 900 messages.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(pixels[static_cast<size_t>(y * w + x)], p.At(x, y)) << x << "," << y;
        DeleteObject(bitmap);
    }

    // One code fills at most 255 pixels: data that ends after it (no end
    // mark, taken as it came) holds a row of 255, not of 256.
    static const Bytes fits = OneRowRle8(255, {255, 1});
    static const Bytes tooWide = OneRowRle8(256, {255, 1});
    platform::RegisterResource(RT_BITMAP, 9902, fits.data(), fits.size());
    platform::RegisterResource(RT_BITMAP, 9903, tooWide.data(), tooWide.size());
    HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(9902));
    ASSERT_NE(bitmap, nullptr);
    const std::vector<uint32_t> row = testfiles::ReadPixels(bitmap);
    EXPECT_EQ(row, std::vector<uint32_t>(255, 0x3366CC));
    DeleteObject(bitmap);
    // 256 pixels would need a second code, so the data can't fill the row and the bitmap is
    // refused.
    EXPECT_EQ(LoadBitmapA(m_module, MAKEINTRESOURCEA(9903)), nullptr);
}

TEST_F(Resources, RunsFarPastTheRowEndWriteNothingOutsideIt)
{
    // A 1 x 1 picture whose first run paints its pixel, then more pixels to
    // the right than an int counts (by runs and by moves), then a run of
    // colour 0 that would land left of the row once the column wrapped.
    constexpr size_t kPastIntRange = static_cast<size_t>(INT_MAX) / 255 + 2;
    struct Case {
        const char* what;
        Bytes step;
    };
    const Case cases[] = {
        {"runs of 255", {255, 1}},
        {"moves of 255 to the right", {0, 2, 255, 0}},
    };
    int id = 9910;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A run of one pixel in colour 1, which fills the whole picture. Whatever follows has to
        // leave it as it is.
        Bytes codes = {1, 1};
        // The full length is reserved because the codes grow to about 17 MB for the runs and 34 MB
        // for the moves; the last 4 bytes are the closing codes.
        codes.reserve(codes.size() + kPastIntRange * c.step.size() + 4);
        // 8421506 steps of 255 pixels come to 2147484030, which is 383 more than INT_MAX, so a
        // column kept in an int would overflow.
        for (size_t i = 0; i < kPastIntRange; ++i) codes.insert(codes.end(), c.step.begin(), c.step.end());
        // A run of 255 pixels in colour 0, then the end of the bitmap. Had the run touched the
        // pixel, it would be black and not 0x3366CC.
        codes.insert(codes.end(), {255, 0, 0, 1});
        static std::vector<Bytes> files;
        files.push_back(OneRowRle8(1, codes));
        platform::RegisterResource(RT_BITMAP, id, files.back().data(), files.back().size());
        HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(id));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(testfiles::ReadPixels(bitmap), std::vector<uint32_t>(1, 0x3366CC));
        DeleteObject(bitmap);
        ++id;
    }
}

// ---------------------------------------------------------------- version block

// One node of a version block: its key, type, value and children, read with
// every bound checked.
struct VersionNode {
    std::string key;
    // 1 for text, 0 for binary data; it decides the unit of valueLength.
    int type = 0;
    // As stored: 16-bit units, terminator included, for text, and bytes for binary data.
    int valueLength = 0;
    Bytes value;
    std::vector<VersionNode> children;
};

// Puts the number together from single bytes, lowest first, so it works at any address and on any
// byte order. The caller makes sure that 2 bytes are there.
uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Dword(const unsigned char* p)
{
    return static_cast<uint32_t>(Word(p)) | static_cast<uint32_t>(Word(p + 2)) << 16;
}

// Reads the node at `offset` of the block; false (with a failure) when it
// breaks the layout.
bool ReadVersionNode(const unsigned char* block, size_t offset, size_t limit, VersionNode* node)
{
    EXPECT_EQ(offset % 4, 0u) << "nodes start on a 32-bit boundary";
    // EXPECT only reports, so the return has to repeat the test. Every node starts with 6 bytes:
    // its length, the length of its value and its type.
    if (offset % 4 || offset + 6 > limit) return false;
    const size_t length = Word(block + offset);
    node->valueLength = Word(block + offset + 2);
    node->type = Word(block + offset + 4);
    EXPECT_LE(offset + length, limit) << "a node lies inside its parent";
    if (length < 6 || offset + length > limit) return false;
    const size_t end = offset + length;
    size_t at = offset + 6;
    // The key is a run of 16-bit units closed by a zero. Each step first checks that the unit lies
    // within the node, so a key without its end gives false and no reading beyond.
    for (;; at += 2) {
        if (at + 2 > end) return false;
        const uint16_t unit = Word(block + at);
        if (!unit) break;
        EXPECT_LT(unit, 0x80u) << "keys are ASCII";
        node->key += static_cast<char>(unit);
    }
    // `at` is at the key's terminator: 2 steps over it and 3 with the mask rounds up to a multiple
    // of 4. The root's 15-letter key ends at offset 36, so its value starts at (36 + 5) & ~3 = 40.
    at = (at + 2 + 3) & ~size_t{3};
    const size_t valueBytes = node->type == 1 ? static_cast<size_t>(node->valueLength) * 2 : node->valueLength;
    if (at + valueBytes > end) return false;
    node->value.assign(block + at, block + at + valueBytes);
    at += valueBytes;
    while (true) {
        // Padding between children isn't part of their length. After the last one the rounding may
        // pass `end`, hence >= and not ==.
        at = (at + 3) & ~size_t{3};
        if (at >= end) break;
        VersionNode child;
        if (!ReadVersionNode(block, at, end, &child)) return false;
        // `at` still points to the child, whose first word is its length. The recursive call has
        // refused lengths below 6, so the loop always moves on.
        at += Word(block + at);
        node->children.push_back(child);
    }
    return true;
}

// The first child with that key, or null. The pointer leads into the node's own list and is valid
// only as long as the node is.
const VersionNode* Child(const VersionNode& node, const std::string& key)
{
    for (const VersionNode& c : node.children)
        if (c.key == key) return &c;
    return nullptr;
}

// Reads the value as 16-bit units up to the first zero and keeps the low byte of each, so it suits
// ASCII text. An odd byte at the end is ignored.
std::string TextValue(const VersionNode& node)
{
    std::string text;
    for (size_t i = 0; i + 1 < node.value.size(); i += 2) {
        const uint16_t unit = Word(&node.value[i]);
        if (!unit) break;
        text += static_cast<char>(unit);
    }
    return text;
}

TEST_F(Resources, VersionBlockHoldsVersionOneZeroZeroOneAndItsStrings)
{
    HRSRC found = FindResourceA(m_module, MAKEINTRESOURCEA(1), RT_VERSION);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "#1", RT_VERSION), found);
    const auto* block = static_cast<const unsigned char*>(LockResource(LoadResource(m_module, found)));
    ASSERT_NE(block, nullptr);
    const DWORD size = SizeofResource(m_module, found);
    ASSERT_GE(size, 6u);
    // The first word of the block is the root node's length.
    EXPECT_EQ(Word(block), size) << "the root spans the whole resource";

    VersionNode root;
    ASSERT_TRUE(ReadVersionNode(block, 0, size, &root));
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    EXPECT_EQ(root.type, 0);
    ASSERT_EQ(root.value.size(), 52u) << "the fixed file information";
    const unsigned char* fixed = root.value.data();
    EXPECT_EQ(Dword(fixed), 0xFEEF04BDu) << "signature";
    EXPECT_EQ(Dword(fixed + 8), 0x00010000u) << "file version 1.0";
    EXPECT_EQ(Dword(fixed + 12), 0x00000001u) << "file version .0.1";
    EXPECT_EQ(Dword(fixed + 16), 0x00010000u) << "product version 1.0";
    EXPECT_EQ(Dword(fixed + 20), 0x00000001u) << "product version .0.1";
    // The word at 24 says which flags are valid and the one at 28 holds them, so only flags set in
    // both count.
    EXPECT_EQ(Dword(fixed + 28) & Dword(fixed + 24), 0u) << "no debug, pre-release or patched flag";
    EXPECT_EQ(Dword(fixed + 36), 1u) << "an application";

    const VersionNode* strings = Child(root, "StringFileInfo");
    const VersionNode* vars = Child(root, "VarFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_NE(vars, nullptr);
    ASSERT_EQ(strings->children.size(), 1u) << "one language";
    const VersionNode& table = strings->children.front();
    const VersionNode* translation = Child(*vars, "Translation");
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(translation->value.size(), 4u);
    // Eight hex digits and the terminator. The translation's two words are a language and a code
    // page: 0x0409 and 0x04E4, for example, would give 040904E4.
    char expectedKey[9];
    std::snprintf(expectedKey, sizeof(expectedKey), "%04X%04X", Word(&translation->value[0]),
                  Word(&translation->value[2]));
    EXPECT_EQ(table.key, expectedKey) << "the translation names the string table";

    const std::pair<const char*, const char*> expected[] = {
        {"FileVersion", "1, 0, 0, 1"},
        {"ProductVersion", "1, 0, 0, 1"},
        {"FileDescription", "Quorvel"},
        {"InternalName", "Quorvel"},
        {"OriginalFilename", "Quorvel.EXE"},
        {"ProductName", "Quorvel Application"},
        {"CompanyName", "Merovix"},
    };
    for (const auto& [key, text] : expected) {
        const VersionNode* s = Child(table, key);
        ASSERT_NE(s, nullptr) << key;
        EXPECT_EQ(s->type, 1) << key;
        EXPECT_EQ(TextValue(*s), text) << key;
        // Checked on its own, as TextValue stops at the terminator and can't show whether it was
        // counted: \"1, 0, 0, 1\" has 10 characters and needs a length of 11.
        EXPECT_EQ(static_cast<size_t>(s->valueLength), std::strlen(text) + 1) << key << ": units with the terminator";
    }
    // For these two it only matters that they are there and not empty.
    for (const char* key : {"Comments", "LegalCopyright"}) {
        const VersionNode* s = Child(table, key);
        ASSERT_NE(s, nullptr) << key;
        EXPECT_FALSE(TextValue(*s).empty()) << key;
    }
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(2), RT_VERSION), nullptr) << "one version block";
}

TEST_F(Resources, CursorsHaveTheirHotSpotAndAreShared)
{
    // Black and fully masked, so it would be invisible without the diagonal that the loop below
    // clears in the mask. The small one is white, unmasked, and has another hot spot, so a wrong
    // choice shows.
    testfiles::MonoPicture big{32, std::vector<int>(32 * 32, 0), std::vector<int>(32 * 32, 1), 14, 8};
    testfiles::MonoPicture small{16, std::vector<int>(16 * 16, 1), std::vector<int>(16 * 16, 0), 6, 1};
    for (int i = 0; i < 32; ++i) big.mask[static_cast<size_t>(i * 32 + i)] = 0;  // a black diagonal
    // The small picture comes first, so taking the first in the file would fail the hot spot
    // check.
    static const Bytes file = testfiles::IconFile({small, big}, true);
    platform::RegisterResource(RT_GROUP_CURSOR, 9200, file.data(), file.size());

    HCURSOR cursor = LoadCursorA(m_module, MAKEINTRESOURCEA(9200));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(LoadCursorA(m_module, MAKEINTRESOURCEA(9200)), cursor);
    const QCursor q = platform::CursorOf(cursor);
    EXPECT_EQ(q.hotSpot(), QPoint(14, 8)) << "the 32 x 32 picture";
    const QImage image = q.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixel(5, 5), qRgba(0, 0, 0, 255)) << "unmasked black";
    EXPECT_EQ(qAlpha(image.pixel(5, 6)), 0) << "masked";
    // Destroying a shared cursor reports success but leaves it alive: the next load returns the
    // same handle.
    EXPECT_TRUE(DestroyCursor(cursor)) << "a shared cursor";
    EXPECT_EQ(LoadCursorA(m_module, MAKEINTRESOURCEA(9200)), cursor) << "still valid";

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(platform::CursorOf(arrow).shape(), Qt::ArrowCursor);
    EXPECT_EQ(platform::CursorOf(LoadCursorA(nullptr, IDC_HAND)).shape(), Qt::PointingHandCursor);
    // A null module asks for the system's cursors, and the program's own ids aren't among them.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(9200)), nullptr) << "no such system cursor";
    int bogus = 0;
    EXPECT_FALSE(DestroyCursor(reinterpret_cast<HCURSOR>(&bogus)));
}

TEST_F(Resources, IconsGiveTheirPictures)
{
    testfiles::MonoPicture picture{32, std::vector<int>(32 * 32, 1), std::vector<int>(32 * 32, 0), 0, 0};
    static const Bytes file = testfiles::IconFile({picture}, false);
    platform::RegisterResource(RT_GROUP_ICON, 9300, file.data(), file.size());
    HICON icon = LoadIconA(m_module, MAKEINTRESOURCEA(9300));
    ASSERT_NE(icon, nullptr);
    const QIcon q = platform::IconOf(icon);
    ASSERT_FALSE(q.isNull());
    // The alpha is set on the value read, so only the colour is compared: white.
    EXPECT_EQ(q.pixmap(32, 32).toImage().pixel(10, 10) | 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(LoadIconA(m_module, MAKEINTRESOURCEA(9301)), nullptr);

    // Of several pictures the smallest that is large enough, scaled down to
    // the size asked for; never scaled up.
    testfiles::MonoPicture small{16, std::vector<int>(16 * 16, 0), std::vector<int>(16 * 16, 0), 0, 0};
    // The small picture is black and the large one white, so the colour of a shown pixel tells
    // which of them was used.
    static const Bytes both = testfiles::IconFile({small, picture}, false);
    platform::RegisterResource(RT_GROUP_ICON, 9302, both.data(), both.size());
    const QIcon two = platform::IconOf(LoadIconA(m_module, MAKEINTRESOURCEA(9302)));
    EXPECT_EQ(two.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    struct Case {
        int asked, size;
        QRgb colour;
    };
    // Asked for 12, the icon gives the 16 scaled down, black. For 24 the 16 is too small, so the
    // 32 is scaled down, white. For 48 nothing is large enough and the 32 is shown as it is.
    for (const Case& c : {Case{16, 16, 0xFF000000u}, Case{12, 12, 0xFF000000u}, Case{24, 24, 0xFFFFFFFFu},
                          Case{32, 32, 0xFFFFFFFFu}, Case{48, 32, 0xFFFFFFFFu}}) {
        const QImage shown = two.pixmap(c.asked, c.asked).toImage();
        EXPECT_EQ(shown.size(), QSize(c.size, c.size)) << c.asked;
        EXPECT_EQ(shown.pixel(c.size / 2, c.size / 2) | 0xFF000000u, c.colour) << c.asked;
    }
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    int bogus = 0;
    // An unknown handle gives a null icon.
    EXPECT_TRUE(platform::IconOf(reinterpret_cast<HICON>(&bogus)).isNull());
}

}  // namespace
