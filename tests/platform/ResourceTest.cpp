// Resources: the embedded files of res/ (compared with the files themselves),
// resources registered as C++ data, the string table, cursors, icons, and the
// hook that makes a resource missing.
#include "platform/Gdi.h"
#include "platform/Kernel.h"
#include "platform/Resource.h"
#include "platform/Testing.h"
#include "platform/internal/Resources.h"

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BitmapFiles.h"

namespace fs = std::filesystem;
using testfiles::Bytes;

namespace {

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// result, not an error.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ResFile {
    int id;
    fs::path path;
};

// The files of a res/ folder with their ids ("157-pad0-tone.wav" is 157).
std::vector<ResFile> ResFiles(const char* folder, const char* extension)
{
    std::vector<ResFile> files;
    const fs::path dir = fs::path(RES_DIR) / folder;
    // A missing folder counts as an empty one, so the tests can skip or loop zero times;
    // directory_iterator would throw.
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // std::stoi throws on a name that doesn't begin with a number, so such files are passed
        // over here. It stops at the first non-digit, which lets the rest of the name be free
        // text.
        if (entry.path().extension() != extension || name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        files.push_back({std::stoi(name), entry.path()});
    }
    // Directory order is unspecified; sorting by id makes the run order, and the front() used by
    // EmbeddedFilesCanBeHidden, the same every time.
    std::sort(files.begin(), files.end(), [](const ResFile& a, const ResFile& b) { return a.id < b.id; });
    return files;
}

// TearDown runs even after a failed ASSERT, so a resource hidden by one test can't go missing in
// the next. Registrations survive RestoreResources, as the hiding test shows, so tests that add
// resources use ids of their own from 9000 up.
class Resources : public ::testing::Test {
protected:
    void TearDown() override { platform::testing::RestoreResources(); }
    HINSTANCE m_module = AfxGetResourceHandle();
};

// A 6 x 3 picture in four colours registered as bitmap 9000.
const Bytes& SmallBitmapFile()
{
    // Static because the layer hands out pointers into the registered bytes: LockResource is
    // expected to return data() + 14 of this very buffer. A local vector would leave the
    // registration dangling.
    static const Bytes file = [] {
        testfiles::Picture p;
        p.width = 6;
        p.height = 3;
        p.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        p.indexes = {0, 1, 2, 3, 0, 1, 1, 1, 1, 2, 2, 2, 3, 0, 3, 0, 3, 0};
        return testfiles::BmpFile(p, 4);
    }();
    return file;
}

constexpr int kSmallBitmap = 9000;

class RegisteredBitmap : public Resources {
protected:
    void SetUp() override
    {
        // Registers the complete .bmp, file header included; lookups then present it without those
        // 14 bytes. SetUp runs before each test, so the same id is registered repeatedly with the
        // same buffer.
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
        // Varies two things at once: a null module, which here means the program's own resources,
        // and the case of the type name. Both must lead to the same handle.
        EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(f.id), "wave"), found) << "type names ignore case";
        HGLOBAL loaded = LoadResource(m_module, found);
        ASSERT_NE(loaded, nullptr);
        const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(SizeofResource(m_module, found), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
        // Compares addresses, not contents: loading again must give the same memory.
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
        // 14 bytes of file header plus 40 of info header; the reads at fixed offsets below depend
        // on them being there.
        ASSERT_GE(file.size(), 54u);
        int32_t width = 0, height = 0;
        uint16_t bpp = 0;
        // Width, height and bits per pixel are taken straight from the file, so the expected
        // values don't come from the code under test. memcpy avoids misaligned reads, and the
        // values come out right on a little-endian host.
        std::memcpy(&width, &file[18], 4);
        std::memcpy(&height, &file[22], 4);
        std::memcpy(&bpp, &file[28], 2);

        HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(f.id));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.bmWidth, width);
        // A negative height in the file only marks top-down rows; the loaded bitmap must report
        // the positive number.
        EXPECT_EQ(info.bmHeight, height < 0 ? -height : height);
        EXPECT_EQ(info.bmBitsPixel, bpp);

        // Qt's own BMP reader decodes the same file to the same pixels.
        const QImage reference = QImage(QString::fromStdString(f.path.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull());
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = testfiles::ReadPixels(bitmap, &w, &h);
        ASSERT_EQ(reference.size(), QSize(w, h));
        // Mismatches are counted and checked once, so a badly decoded bitmap gives one failure
        // with a number instead of one per pixel. The mask drops Qt's alpha byte, which ReadPixels
        // does not set.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((reference.pixel(x, y) & 0xFFFFFF) != pixels[static_cast<size_t>(y * w + x)]) ++differing;
        EXPECT_EQ(differing, 0);

        // The bitmap resource itself is the DIB, without the file header.
        HRSRC found = FindResourceA(m_module, MAKEINTRESOURCEA(f.id), RT_BITMAP);
        ASSERT_NE(found, nullptr);
        // The file header takes 14 bytes, so the resource must be that much shorter and start at
        // byte 14 of the file.
        EXPECT_EQ(SizeofResource(m_module, found), file.size() - 14);
        EXPECT_EQ(std::memcmp(LockResource(LoadResource(m_module, found)), file.data() + 14, file.size() - 14), 0);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST_F(Resources, CursorAndIconFilesLoad)
{
    // Unlike the sound and bitmap tests, this one doesn't skip when a folder is empty: the loops
    // run zero times and the test passes.
    for (const ResFile& f : ResFiles("cursors", ".cur")) {
        SCOPED_TRACE(f.path.filename().string());
        HCURSOR cursor = LoadCursorA(m_module, MAKEINTRESOURCEA(f.id));
        ASSERT_NE(cursor, nullptr);
        const QCursor qcursor = platform::CursorOf(cursor);
        EXPECT_FALSE(qcursor.pixmap().isNull());
        // Cursor 163 is the one embedded file whose hot spot is pinned to a known value; the
        // others only have to yield a picture.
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
    // The address lies 14 bytes into the registered buffer, which shows both that the file header
    // is left out and that nothing is copied.
    EXPECT_EQ(LockResource(LoadResource(m_module, found)), SmallBitmapFile().data() + 14);

    // Static for the same reason as the bitmap: the pointer itself is what LockResource must
    // return below. Data of this type comes back whole, with no header removed.
    static const unsigned char dialog[] = {1, 2, 3, 4, 5};
    platform::RegisterResource(RT_DIALOG, 9001, dialog, sizeof(dialog));
    HRSRC d = FindResourceA(nullptr, MAKEINTRESOURCEA(9001), RT_DIALOG);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, d), sizeof(dialog));
    EXPECT_EQ(LockResource(LoadResource(nullptr, d)), dialog);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(9001), RT_BITMAP), nullptr) << "the type counts";
}

TEST_F(RegisteredBitmap, LookupsFailForWrongModulesNamesAndHandles)
{
    int foreign = 0;
    // The address of a local serves as a module handle that cannot equal the program's own.
    const HMODULE other = reinterpret_cast<HMODULE>(&foreign);
    EXPECT_EQ(FindResourceA(other, MAKEINTRESOURCEA(kSmallBitmap), RT_BITMAP), nullptr);
    EXPECT_EQ(LoadBitmapA(other, MAKEINTRESOURCEA(kSmallBitmap)), nullptr);
    // A null module means different things per call: FindResourceA searches the program's
    // resources, while LoadBitmapA looks for system bitmaps and so must not find 9000.
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(kSmallBitmap)), nullptr) << "no system bitmaps";
    // Among these, "board" is a plain name that was never registered, "#" has no digits after the
    // sign, and "#12a" has a letter after its number, so it must not be read as 12.
    for (const char* name : {"board", "#", "#12a", ""}) {
        // Cleared on each pass, so that an error code left by the previous name can't satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(FindResourceA(m_module, name, RT_BITMAP), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND)) << name;
    }
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(kSmallBitmap + 1), RT_BITMAP), nullptr);
    // A pointer the layer never gave out stands in for a handle; each call must answer with null
    // or 0.
    int bogus = 0;
    EXPECT_EQ(LoadResource(m_module, reinterpret_cast<HRSRC>(&bogus)), nullptr);
    EXPECT_EQ(LockResource(&bogus), nullptr);
    EXPECT_EQ(SizeofResource(m_module, reinterpret_cast<HRSRC>(&bogus)), 0u);
}

TEST_F(RegisteredBitmap, HiddenResourcesAreMissingUntilRestored)
{
    // A 16 x 16 cursor, hence 256 values in each plane, all black and opaque, with its hot spot at
    // (3, 4). It is static because registered data has to outlive the call.
    static const Bytes cursor = testfiles::IconFile({{16, std::vector<int>(256, 0), std::vector<int>(256, 0), 3, 4}}, true);
    platform::RegisterResource(RT_GROUP_CURSOR, 9002, cursor.data(), cursor.size());
    static const unsigned char wave[] = {'R', 'I', 'F', 'F'};
    platform::RegisterResource("WAVE", 9003, wave, sizeof(wave));
    static const platform::StringTableEntry strings[] = {{9004, "hidden text"}};
    platform::RegisterStringTable(strings, 1);

    platform::testing::HideResource(RT_BITMAP, kSmallBitmap);
    // The cursor was registered as RT_GROUP_CURSOR but is hidden as RT_CURSOR, and the wave below
    // is hidden under a lower-case name. Hiding has to match both to what LoadCursorA and
    // FindResourceA look up.
    platform::testing::HideResource(RT_CURSOR, 9002);
    platform::testing::HideResource("wave", 9003);
    platform::testing::HideResource(RT_STRING, 9004);
    // The starting text makes the later check meaningful: a failed LoadStringA must still write an
    // empty string into the buffer.
    char text[32] = "untouched";
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(kSmallBitmap), RT_BITMAP), nullptr);
    EXPECT_EQ(LoadBitmapA(m_module, MAKEINTRESOURCEA(kSmallBitmap)), nullptr);
    EXPECT_EQ(CreateMappedBitmap(m_module, kSmallBitmap, 0, nullptr, 0), nullptr);
    EXPECT_EQ(LoadCursorA(m_module, MAKEINTRESOURCEA(9002)), nullptr) << "RT_CURSOR hides the cursor group";
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(9003), "WAVE"), nullptr);
    EXPECT_EQ(LoadStringA(m_module, 9004, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");

    platform::testing::RestoreResources();
    // Loading after the restore shows that hiding only masked the registration. The new bitmap
    // belongs to the test, which deletes it.
    HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCEA(kSmallBitmap));
    EXPECT_NE(bitmap, nullptr);
    DeleteObject(bitmap);
    EXPECT_NE(LoadCursorA(m_module, MAKEINTRESOURCEA(9002)), nullptr);
    EXPECT_NE(FindResourceA(m_module, MAKEINTRESOURCEA(9003), "WAVE"), nullptr);
    // The result counts characters without the terminator: "hidden text" has 11.
    EXPECT_EQ(LoadStringA(m_module, 9004, text, sizeof(text)), 11);
}

TEST_F(Resources, EmbeddedFilesCanBeHidden)
{
    const std::vector<ResFile> sounds = ResFiles("sounds", ".wav");
    if (sounds.empty()) GTEST_SKIP() << "res/sounds holds no sound yet";
    // Covers data built into the program, where the previous test hid only data registered at run
    // time.
    platform::testing::HideResource("WAVE", sounds.front().id);
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(sounds.front().id), "WAVE"), nullptr);
    platform::testing::RestoreResources();
    EXPECT_NE(FindResourceA(m_module, MAKEINTRESOURCEA(sounds.front().id), "WAVE"), nullptr);
}

TEST_F(Resources, StringOneIsTheTitle)
{
    char title[64];
    // 15 is the length of the title without its terminator.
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
    // The size includes the terminator. Size 7 leaves 6 bytes, enough for G, r, ü and ß. Size 6
    // leaves 5, which would cut ß in half, so only 4 are written; size 4 likewise drops ü and
    // gives 2. The literals break off before "e" because \x9Fe would be read as a single escape.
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
        // Filled with 'x' so that a zero byte already in the buffer can't pass for the terminator
        // LoadStringA has to write.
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
    // String tables are stored in blocks of 16, and string n lies in block n / 16 + 1, so string 1
    // is in block 1.
    HRSRC block = FindResourceA(m_module, MAKEINTRESOURCEA(1), RT_STRING);
    ASSERT_NE(block, nullptr);
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(m_module, block)));
    // Strings 0 to 15: string 0 is empty, string 1 the title.
    EXPECT_EQ(data[0] | data[1] << 8, 0);
    // Each string is a 16-bit count followed by that many UTF-16 units, without a terminator. The
    // empty string 0 takes just its two-byte count, so the count of string 1 is at byte 2 and its
    // text at byte 4.
    const int length = data[2] | data[3] << 8;
    ASSERT_EQ(length, 15);
    std::string title;
    // Taking only the low byte of each unit is enough because the title is plain ASCII.
    for (int i = 0; i < length; ++i) title += static_cast<char>(data[4 + 2 * i]);
    EXPECT_EQ(title, "Quorvel 1.0.0.2");
    // Block 4000 would hold strings 63984 to 63999, none of which these tests register.
    EXPECT_EQ(FindResourceA(m_module, MAKEINTRESOURCEA(4000), RT_STRING), nullptr) << "an empty block";
}

TEST_F(Resources, CursorsHaveTheirHotSpotAndAreShared)
{
    // Every pixel starts out black and masked; the loop below then clears the mask along the
    // diagonal. That makes (5, 5) opaque black and leaves (5, 6) transparent.
    testfiles::MonoPicture big{32, std::vector<int>(32 * 32, 0), std::vector<int>(32 * 32, 1), 14, 8};
    testfiles::MonoPicture small{16, std::vector<int>(16 * 16, 1), std::vector<int>(16 * 16, 0), 6, 1};
    for (int i = 0; i < 32; ++i) big.mask[static_cast<size_t>(i * 32 + i)] = 0;  // a black diagonal
    // The small picture is placed first, so the hot spot (14, 8) checked below proves that the 32
    // x 32 one was chosen and not merely the first in the file.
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
    // Destroying a shared cursor reports success but must leave it alive, so the next load has to
    // return the same handle.
    EXPECT_TRUE(DestroyCursor(cursor)) << "a shared cursor";
    EXPECT_EQ(LoadCursorA(m_module, MAKEINTRESOURCEA(9200)), cursor) << "still valid";

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(platform::CursorOf(arrow).shape(), Qt::ArrowCursor);
    EXPECT_EQ(platform::CursorOf(LoadCursorA(nullptr, IDC_HAND)).shape(), Qt::PointingHandCursor);
    // A null module means system cursors here, so the cursor just registered under 9200 must stay
    // out of reach.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(9200)), nullptr) << "no such system cursor";
    int bogus = 0;
    EXPECT_FALSE(DestroyCursor(reinterpret_cast<HCURSOR>(&bogus)));
}

TEST_F(Resources, IconsGiveTheirPictures)
{
    // All bits are white and the mask is clear, so any pixel inside the picture will do for the
    // check below.
    testfiles::MonoPicture picture{32, std::vector<int>(32 * 32, 1), std::vector<int>(32 * 32, 0), 0, 0};
    static const Bytes file = testfiles::IconFile({picture}, false);
    platform::RegisterResource(RT_GROUP_ICON, 9300, file.data(), file.size());
    HICON icon = LoadIconA(m_module, MAKEINTRESOURCEA(9300));
    ASSERT_NE(icon, nullptr);
    const QIcon q = platform::IconOf(icon);
    ASSERT_FALSE(q.isNull());
    // The OR forces alpha to 255 on the left side, so this compares the colour only and says
    // nothing about opacity.
    EXPECT_EQ(q.pixmap(32, 32).toImage().pixel(10, 10) | 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(LoadIconA(m_module, MAKEINTRESOURCEA(9301)), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    // An address that was never an icon handle must give a null QIcon.
    int bogus = 0;
    EXPECT_TRUE(platform::IconOf(reinterpret_cast<HICON>(&bogus)).isNull());
}

}  // namespace
