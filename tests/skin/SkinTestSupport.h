// Shared pieces of the skin tests: pictures written as .bmp files in every
// stored format and registered as bitmap resources, 32-bit DIB sections,
// region helpers, a board window with a readable surface, and an ALSA
// configuration that captures what is played.
#pragma once

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Windows.h"

namespace skintest {

using Bytes = std::vector<unsigned char>;

struct Rgb {
    uint8_t r, g, b;
};

// A picture as a colour table and one index per pixel, rows top-down.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;
    std::vector<uint8_t> pixels;

    Rgb At(int x, int y) const { return palette[pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]]; }
};

enum class BmpFormat { Bits1, Bits4, Bits8, Rle4, Rle8, Bits24 };
const char* FormatName(BmpFormat format);

// A complete .bmp file (file header, BITMAPINFOHEADER, colour table, bits;
// rows bottom-up) written by the test's own encoder.
Bytes EncodeBmp(const IndexedPicture& picture, BmpFormat format);

// Registers the bytes as bitmap resource id for the rest of the process and
// returns the id (the bytes are kept alive here).
UINT RegisterBitmapResource(UINT id, Bytes bytes);

// The one-pixel-high runs of pixels with a component above 16, worked out
// independently of the builder.
std::vector<RECT> ExpectedRuns(int width, int height, const std::vector<Rgb>& pixels);
std::vector<RECT> ExpectedRuns(const IndexedPicture& picture);
std::vector<RECT> ExpectedRuns(const QImage& image);

// A 32 bpp DIB section holding the pixels (rows top-down in the vector),
// stored bottom-up or top-down. The caller deletes it.
HBITMAP MakeDib(int width, int height, const std::vector<Rgb>& pixels, bool bottomUp = true);

QRegion RegionOfRects(const std::vector<RECT>& rects);
QRegion RegionOfHandle(HRGN rgn);

// The bitmap resource as the platform decodes it (top-down RGB32).
QImage ResourcePicture(UINT id);

// The first file of res/<folder> whose name starts with "<id>-".
std::filesystem::path ResourceFile(const char* folder, int id);
Bytes ReadFile(const std::filesystem::path& path);

// The bytes of the "data" chunk of a RIFF WAVE image, found by a walk of
// the test's own; its format tag, rate, channels and bits in *format.
struct WaveFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
};
Bytes WaveDataChunk(const Bytes& wav, WaveFormat* format = nullptr);

// A temporary directory removed again by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// ALSA's default output written into files of the directory: "capture.raw"
// for the first open, then (with one file per open) "capture.raw.0001" and
// so on, in the given sample format.
class AlsaCapture {
public:
    enum class Files { Overwrite, OnePerOpen };
    AlsaCapture(const std::filesystem::path& dir, const char* format, unsigned rate, unsigned channels,
                Files files = Files::Overwrite);
    // Every file written so far, in the order of the opens.
    std::vector<Bytes> Takes() const;
    // The last take, empty when nothing was written.
    Bytes Last() const;

private:
    std::filesystem::path m_file;
};

// A default output that cannot be opened: auxGetNumDevs gives 0.
void UseNoAlsaOutput(const std::filesystem::path& dir);

// A shown 500 x 500 top-level window of a class registered with
// DefWindowProcA; its surface is read back through the layer.
class BoardWindow {
public:
    BoardWindow();
    ~BoardWindow();
    BoardWindow(const BoardWindow&) = delete;
    BoardWindow& operator=(const BoardWindow&) = delete;

    HWND hwnd() const { return m_hwnd; }
    QImage& Surface() const;
    // Fills the whole surface with one colour, so that drawing shows.
    void Fill(QRgb color) const;
    QImage Snapshot() const { return Surface().copy(); }
    void Destroy();

private:
    HWND m_hwnd = nullptr;
};

// Pixels (x, y) of two images that differ, ignoring the unused byte.
std::vector<QPoint> ChangedPixels(const QImage& before, const QImage& after);
inline QRgb Rgb32(QRgb pixel) { return pixel | 0xFF000000u; }

}  // namespace skintest
