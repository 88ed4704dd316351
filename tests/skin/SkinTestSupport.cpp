/*
 * Supplies the skin tests with inputs and with the results to expect from them. Indexed pictures
 * are encoded as BMP bytes and registered as bitmap resources, and the same pictures yield the
 * opaque runs a region should consist of. Sound is captured by pointing ALSA at a generated
 * configuration that writes to a file, so that configuration must be in place before the device is
 * opened and the takes are read afterwards. Drawing goes to a real window, whose live surface can
 * be filled and compared pixel by pixel. Registered bitmaps, the window class and the ALSA setting
 * outlast the objects that made them.
 */
#include "SkinTestSupport.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>

#include "platform/internal/GdiObjects.h"
#include "platform/internal/Resources.h"
#include "platform/internal/WindowSurface.h"

namespace fs = std::filesystem;

namespace skintest {

namespace {

void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

int BitsOf(BmpFormat format)
{
    switch (format) {
    case BmpFormat::Bits1: return 1;
    case BmpFormat::Bits4:
    case BmpFormat::Rle4: return 4;
    case BmpFormat::Bits8:
    case BmpFormat::Rle8: return 8;
    case BmpFormat::Bits24: return 24;
    }
    return 0;
}

uint8_t IndexAt(const IndexedPicture& p, int x, int y)
{
    return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

// Rows bottom-up, each padded to four bytes.
Bytes PlainBits(const IndexedPicture& p, int bits)
{
    // The width in bits is rounded up to whole 32-bit words: 9 pixels at 4 bits are 36 bits, (36 +
    // 31) / 32 = 2 words, so 8 bytes.
    const size_t rowBytes = static_cast<size_t>((p.width * bits + 31) / 32 * 4);
    Bytes out;
    for (int y = p.height - 1; y >= 0; --y) {
        // Written in place: a row vector of its own makes GCC 14 warn falsely
        // (-Wfree-nonheap-object) when it is freed.
        const size_t at = out.size();
        // The zero fill matters twice: the 1 and 4 bit cases OR their pixels into the row, and the
        // padding bytes stay zero.
        out.resize(at + rowBytes, 0);
        unsigned char* row = out.data() + at;
        for (int x = 0; x < p.width; ++x) {
            const uint8_t i = IndexAt(p, x, y);
            const size_t ux = static_cast<size_t>(x);
            switch (bits) {
            case 1: row[ux / 8] |= static_cast<unsigned char>((i & 1) << (7 - ux % 8)); break;
            // The left pixel of a pair takes the high half of the byte, so indices 3 and 10 give
            // 0x3A. The 1 bit case likewise starts at the top bit.
            case 4: row[ux / 2] |= static_cast<unsigned char>((i & 15) << (ux % 2 ? 0 : 4)); break;
            case 8: row[ux] = i; break;
            case 24: {
                const Rgb c = p.palette[i];
                row[3 * ux] = c.b;
                row[3 * ux + 1] = c.g;
                row[3 * ux + 2] = c.r;
                break;
            }
            }
        }
    }
    return out;
}

// Encoded runs only: a count and the index (twice, for RLE4), at most 255
// pixels a run; end of line between rows, end of bitmap at the end.
Bytes RleBits(const IndexedPicture& p, bool rle4)
{
    Bytes out;
    for (int y = p.height - 1; y >= 0; --y) {
        int x = 0;
        while (x < p.width) {
            const uint8_t i = IndexAt(p, x, y);
            // The run stops at the row's end, at another index or at 255, the most a count byte
            // holds. A row of 300 pixels of index 7 becomes 255 7, 45 7.
            int n = 1;
            while (x + n < p.width && n < 255 && IndexAt(p, x + n, y) == i) ++n;
            out.push_back(static_cast<unsigned char>(n));
            // RLE4 alternates between the two halves of the byte, so both must hold the index for
            // a run of one colour: 5 gives 0x55. Indices must be below 16 here.
            out.push_back(rle4 ? static_cast<unsigned char>((i << 4) | i) : i);
            x += n;
        }
        out.push_back(0);
        // Rows are written bottom-up, so y == 0 is the last one; it ends with 0 1 in place of the
        // end of line, not after it.
        out.push_back(y == 0 ? 1 : 0);
    }
    return out;
}

// A deque keeps its elements where they are when more are added at the end, so the pointers handed
// to RegisterResource stay valid until the process exits. A vector would move its elements as it
// grows.
std::deque<Bytes>& RegisteredBitmaps()
{
    static std::deque<Bytes> store;
    return store;
}

}  // namespace

const char* FormatName(BmpFormat format)
{
    switch (format) {
    case BmpFormat::Bits1: return "Bits1";
    case BmpFormat::Bits4: return "Bits4";
    case BmpFormat::Bits8: return "Bits8";
    case BmpFormat::Rle4: return "Rle4";
    case BmpFormat::Rle8: return "Rle8";
    case BmpFormat::Bits24: return "Bits24";
    }
    return "?";
}

Bytes EncodeBmp(const IndexedPicture& p, BmpFormat format)
{
    const int bits = BitsOf(format);
    const bool rle = format == BmpFormat::Rle4 || format == BmpFormat::Rle8;
    const Bytes data = rle ? RleBits(p, format == BmpFormat::Rle4) : PlainBits(p, bits);
    // Only formats with indices carry a colour table, with four bytes an entry. With 16 colours
    // the pixels start at 14 + 40 + 64 = 118; with 24 bits they start at 54.
    const uint32_t colours = bits <= 8 ? static_cast<uint32_t>(p.palette.size()) : 0;
    const uint32_t offset = 14 + 40 + 4 * colours;

    Bytes out{'B', 'M'};
    Put32(out, offset + static_cast<uint32_t>(data.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(p.width));
    Put32(out, static_cast<uint32_t>(p.height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, format == BmpFormat::Rle8 ? 1 : format == BmpFormat::Rle4 ? 2 : 0);
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colours);
    Put32(out, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        out.push_back(p.palette[i].b);
        out.push_back(p.palette[i].g);
        out.push_back(p.palette[i].r);
        out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

UINT RegisterBitmapResource(UINT id, Bytes bytes)
{
    RegisteredBitmaps().push_back(std::move(bytes));
    const Bytes& kept = RegisteredBitmaps().back();
    platform::RegisterResource(RT_BITMAP, static_cast<int>(id), kept.data(), kept.size());
    return id;
}

// Gives one rectangle, one pixel high, for each unbroken stretch of opaque pixels in a row, from
// top to bottom and left to right. Stretches in neighbouring rows are not merged. The other
// overloads reduce their pictures to row-major colours and end up here.
std::vector<RECT> ExpectedRuns(int width, int height, const std::vector<Rgb>& pixels)
{
    std::vector<RECT> runs;
    for (int y = 0; y < height; ++y) {
        int start = -1;
        // Goes one step past the row, where opaque stays false, so that a run touching the right
        // edge is closed too: with pixels 1 to 3 opaque in a width of 4, the run ends at x = 4.
        for (int x = 0; x <= width; ++x) {
            bool opaque = false;
            if (x < width) {
                const Rgb c = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                // One channel above 16 is enough to be opaque; near-black such as (16, 16, 16)
                // still counts as transparent.
                opaque = c.r > 16 || c.g > 16 || c.b > 16;
            }
            if (opaque && start < 0) start = x;
            if (!opaque && start >= 0) {
                runs.push_back(RECT{start, y, x, y + 1});
                start = -1;
            }
        }
    }
    return runs;
}

std::vector<RECT> ExpectedRuns(const IndexedPicture& picture)
{
    std::vector<Rgb> pixels;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) pixels.push_back(picture.At(x, y));
    return ExpectedRuns(picture.width, picture.height, pixels);
}

std::vector<RECT> ExpectedRuns(const QImage& image)
{
    std::vector<Rgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            pixels.push_back(Rgb{static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c))});
        }
    return ExpectedRuns(image.width(), image.height(), pixels);
}

HBITMAP MakeDib(int width, int height, const std::vector<Rgb>& pixels, bool bottomUp)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so its first row in memory is the top one.
    info.bmiHeader.biHeight = bottomUp ? height : -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) return dib;
    auto* base = static_cast<unsigned char*>(bits);
    for (int y = 0; y < height; ++y) {
        // The pixels passed in are always top-down, so in a bottom-up section of height 3 row 0 is
        // written to memory row 2. At 32 bits a pixel the rows need no padding.
        unsigned char* row = base + static_cast<size_t>(bottomUp ? height - 1 - y : y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            row[4 * x] = c.b;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.r;
            row[4 * x + 3] = 0;
        }
    }
    return dib;
}

QRegion RegionOfRects(const std::vector<RECT>& rects)
{
    QRegion region;
    for (const RECT& r : rects) region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return region;
}

QRegion RegionOfHandle(HRGN rgn)
{
    QRegion region;
    platform::RegionOf(rgn, &region);
    return region;
}

QImage ResourcePicture(UINT id)
{
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!bitmap) return QImage();
    // The picture is converted to RGB32 before the bitmap it came from is deleted.
    QImage picture = platform::BitmapImage(bitmap).convertToFormat(QImage::Format_RGB32);
    DeleteObject(bitmap);
    return picture;
}

fs::path ResourceFile(const char* folder, int id)
{
    const fs::path dir = fs::path(QUORVEL_RES_DIR) / folder;
    // The dash keeps id 1 from matching a name that starts with "12-".
    const std::string prefix = std::to_string(id) + "-";
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range, and so an empty
    // path, instead of an exception.
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path();
    return fs::path();
}

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Walks the RIFF chunks and returns the body of the first data chunk that is not empty. The result
// is empty if the header does not match or there is no such chunk. The format may be null, and is
// left untouched if no fmt chunk of at least 16 bytes is met.
Bytes WaveDataChunk(const Bytes& wav, WaveFormat* format)
{
    const auto get16 = [&](size_t p) { return static_cast<uint16_t>(wav[p] | (wav[p + 1] << 8)); };
    const auto get32 = [&](size_t p) { return static_cast<uint32_t>(get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16)); };
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0) return {};
    Bytes data;
    for (size_t pos = 12; pos + 8 <= wav.size();) {
        const uint32_t size = get32(pos + 4);
        // A chunk that claims more bytes than remain ends the walk, so the reads below stay inside
        // the buffer; data found earlier is still returned.
        if (pos + 8 + size > wav.size()) break;
        if (std::memcmp(&wav[pos], "fmt ", 4) == 0 && size >= 16 && format) {
            format->tag = get16(pos + 8);
            format->channels = get16(pos + 10);
            format->rate = get32(pos + 12);
            format->bits = get16(pos + 22);
        }
        if (std::memcmp(&wav[pos], "data", 4) == 0 && data.empty())
            data.assign(wav.begin() + static_cast<long>(pos + 8), wav.begin() + static_cast<long>(pos + 8 + size));
        // Chunks start at even offsets, and the padding byte is not part of the size: a 5 byte
        // chunk at 12 is followed by one at 12 + 8 + 5 + 1 = 26.
        pos += 8 + size + (size & 1);
    }
    return data;
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "quorvel-skin-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern then holds the real name. If it fails,
    // m_path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!m_path.empty()) fs::remove_all(m_path, ec);
}

namespace {

// ALSA reads its configuration again when the name of the file changes, so
// every configuration gets a file of its own.
void UseAlsaConfig(const fs::path& dir, const std::string& text)
{
    static int serial = 0;
    const fs::path conf = dir / ("asound-" + std::to_string(++serial) + ".conf");
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the variable names it.
    std::ofstream(conf) << text;
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
}

}  // namespace

AlsaCapture::AlsaCapture(const fs::path& dir, const char* format, unsigned rate, unsigned channels, Files files)
    : m_file(dir / "capture.raw")
{
    // The plug layer converts whatever is played to the given format, rate and channels, the file
    // layer writes the raw samples, and the null device below discards them, so no sound card is
    // needed.
    UseAlsaConfig(dir, "pcm.!default {\n  type plug\n  slave {\n    pcm { type file; slave.pcm { type null }; file \"" +
                           m_file.string() + "\"; format \"raw\"; truncate " +
                           (files == Files::Overwrite ? "true" : "false") + " }\n    format " + format +
                           "\n    rate " + std::to_string(rate) + "\n    channels " + std::to_string(channels) +
                           "\n  }\n}\n");
}

std::vector<Bytes> AlsaCapture::Takes() const
{
    std::vector<Bytes> takes;
    if (!fs::exists(m_file)) return takes;
    takes.push_back(ReadFile(m_file));
    // Without truncation, ALSA's file plugin leaves an existing file alone and writes to the next
    // free numbered name, capture.raw.0001 and so on. Counting up to the first gap therefore gives
    // the takes in the order they were opened.
    for (int i = 1;; ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), ".%04d", i);
        const fs::path next = m_file.string() + suffix;
        if (!fs::exists(next)) break;
        takes.push_back(ReadFile(next));
    }
    return takes;
}

Bytes AlsaCapture::Last() const
{
    std::vector<Bytes> takes = Takes();
    return takes.empty() ? Bytes() : takes.back();
}

void UseNoAlsaOutput(const fs::path& dir)
{
    // Names a hardware card by a number that a machine is not expected to have, so that opening
    // the default device fails.
    UseAlsaConfig(dir, "pcm.!default { type hw; card 99 }\n");
}

namespace {

LRESULT BoardProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

const char* BoardClass()
{
    // The static initialiser registers the class once per process, and its result is kept: after a
    // failure every later call returns null too.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = BoardProc;
        wc.lpszClassName = "QuorvelSkinTestBoard";
        return RegisterClassA(&wc) != FALSE;
    }();
    return registered ? "QuorvelSkinTestBoard" : nullptr;
}

}  // namespace

BoardWindow::BoardWindow()
{
    const char* cls = BoardClass();
    if (!cls) return;
    m_hwnd = CreateWindowExA(0, cls, "Quorvel skin test", WS_POPUP, 0, 0, 500, 500, nullptr, nullptr,
                             AfxGetResourceHandle(), nullptr);
    if (!m_hwnd) return;
    ShowWindow(m_hwnd, SW_SHOW);
    // Lets Qt handle the events that showing the window has queued before the test goes on.
    QCoreApplication::processEvents();
}

BoardWindow::~BoardWindow()
{
    Destroy();
}

void BoardWindow::Destroy()
{
    // The handle is not cleared, so the IsWindow check is what lets the destructor run after an
    // explicit Destroy, or after the window has gone by other means.
    if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    QCoreApplication::processEvents();
}

// Returns the live surface, so a test that compares before and after must keep its own QImage
// copy. Without a surface it returns a shared null image, on which fill does nothing.
QImage& BoardWindow::Surface() const
{
    static QImage none;
    QImage* surface = platform::WindowSurface(m_hwnd);
    return surface ? *surface : none;
}

void BoardWindow::Fill(QRgb color) const
{
    Surface().fill(color);
}

// Walks the size of the first image, so the second must be at least as large; pixels beyond the
// first are not looked at.
std::vector<QPoint> ChangedPixels(const QImage& before, const QImage& after)
{
    std::vector<QPoint> changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (Rgb32(before.pixel(x, y)) != Rgb32(after.pixel(x, y))) changed.emplace_back(x, y);
    return changed;
}

}  // namespace skintest
