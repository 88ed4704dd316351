// Draws every picture and synthesises every sound of Quorvel and writes them, byte
// by byte, in the formats the game loads: quorvel-generate-art RES_DIR
//
// Nothing is written unless the layout checks pass: the window shape, the pads,
// the centre and the skin buttons must fit each other exactly as the game's
// hit-testing and clipping assume.

#include "art/Board.h"
#include "art/Canvas.h"
#include "art/Formats.h"
#include "art/Pictures.h"
#include "art/Sounds.h"
#include "art/Stars.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace art;
namespace fs = std::filesystem;

// The region builder's rule: a pixel is outside when red, green and blue are each
// at most 16.
bool Opaque(Pixel p) { return p.r > 16 || p.g > 16 || p.b > 16; }

// One rectangle per maximal horizontal run of opaque pixels, as the region builder makes.
int CountRuns(int width, int height, const std::function<bool(int, int)>& opaque) {
    int runs = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (opaque(x, y) && (x == 0 || !opaque(x - 1, y))) ++runs;
    return runs;
}
int CountRuns(const Bitmask& m) {
    return CountRuns(m.width, m.height, [&m](int x, int y) { return m.At(x, y); });
}
int CountRuns(const Picture& p) {
    return CountRuns(p.width, p.height, [&p](int x, int y) { return Opaque(p.At(x, y)); });
}

struct Checker {
    std::vector<std::string> failures;
    void Expect(bool ok, const std::string& what) {
        if (!ok) failures.push_back(what);
    }
    void ExpectRange(int value, int low, int high, const std::string& what) {
        Expect(value >= low && value <= high,
               what + " is " + std::to_string(value) + ", wanted " + std::to_string(low) + ".." + std::to_string(high));
    }
};

double MeanLuminance(const Picture& p, const Bitmask& m, int dx, int dy) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (m.At(x + dx, y + dy)) {
                const Pixel& c = p.At(x, y);
                sum += 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
                ++n;
            }
    return n > 0 ? sum / n : 0.0;
}

void CheckBoard(const BoardArt& art, Checker& check) {
    const int n = layout::kBoard;
    int minX = n, minY = n, maxX = -1, maxY = -1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (art.shape.At(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    check.Expect(maxX < layout::kWindowWidth && maxY < layout::kWindowHeight,
                 "the sun reaches beyond the 495 x 488 window");
    check.Expect(minX <= 30 && minY <= 30 && maxX >= 469 && maxY >= 469, "the sun does not fill the board");
    check.ExpectRange(CountRuns(art.shape), 500, 800, "rectangles of the window shape");
    check.ExpectRange(CountRuns(art.centre), 160, 180, "rectangles of the centre area");

    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (art.centre.At(x, y) && !art.shape.At(x, y)) {
                check.Expect(false, "the centre area leaves the sun");
                y = x = n;
            }

    for (int k = 0; k < 4; ++k) {
        const Bitmask& pad = art.pads[static_cast<std::size_t>(k)];
        const Rect tile = layout::kTiles[static_cast<std::size_t>(k)];
        const std::string name = "pad " + std::to_string(k);
        bool outsideTile = false, outsideSun = false, onCentre = false, onButton = false, onLabel = false;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (!pad.At(x, y)) continue;
                outsideTile |= !tile.Contains(x, y);
                outsideSun |= !art.shape.At(x, y);
                onCentre |= art.centre.At(x, y);
                for (const Rect& b : layout::kButtons) onButton |= b.Contains(x, y);
                for (const Rect& l : art.labels) onLabel |= l.Contains(x, y);
            }
        check.Expect(!outsideTile, name + " leaves its tile");
        check.Expect(!outsideSun, name + " leaves the sun");
        check.Expect(!onCentre, name + " touches the centre area");
        check.Expect(!onButton, name + " touches a skin button");
        check.Expect(!onLabel, name + " covers a label");
        check.ExpectRange(CountRuns(pad), 150, 250, "rectangles of " + name);

        const Picture& lit = art.lit[static_cast<std::size_t>(k)];
        bool strayChange = false;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                strayChange |= !pad.At(x, y) && !(lit.At(x, y) == art.idle.At(x, y));
        check.Expect(!strayChange, name + " lit differs from idle outside its mask");
        const double litLuma = MeanLuminance(lit, pad, 0, 0);
        const double idleLuma = MeanLuminance(art.idle, pad, 0, 0);
        check.Expect(litLuma > idleLuma * 1.3, name + " lit is not clearly brighter than idle");
    }

    for (const Rect& b : layout::kButtons) {
        bool inside = true, onCentre = false;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) {
                inside &= art.shape.At(x, y);
                onCentre |= art.centre.At(x, y);
            }
        check.Expect(inside, "a skin button leaves the sun");
        check.Expect(!onCentre, "a skin button lies on the centre area");
    }

    const Rect s = layout::kSlider;
    bool sliderInside = true;
    for (int y = s.y; y < s.y + s.h; ++y)
        for (int x = s.x; x < s.x + s.w; ++x) sliderInside &= art.centre.At(x, y);
    check.Expect(sliderInside, "the level slider leaves the centre area");

    for (const Rect& l : art.labels) {
        bool inSun = true, onButton = false;
        for (int y = l.y; y < l.y + l.h; ++y)
            for (int x = l.x; x < l.x + l.w; ++x) {
                inSun &= art.shape.At(x, y);
                for (const Rect& b : layout::kButtons) onButton |= b.Contains(x, y);
            }
        check.Expect(inSun, "a label leaves the sun");
        check.Expect(!onButton, "a label runs under a skin button");
        check.Expect(!(l.x < s.x + s.w && s.x < l.x + l.w && l.y < s.y + s.h && s.y < l.y + l.h),
                     "a label runs under the level slider");
    }
}

void CheckButton(const Picture& normal, const std::string& name, Checker& check) {
    check.ExpectRange(CountRuns(normal), 25, 60, "rectangles of " + name);
    int rim = 0;
    for (const Pixel& p : normal.pixels) rim += !Opaque(p) && !(p == Pixel{}) ? 1 : 0;
    check.Expect(rim > 0, name + " has no near-black rim pixels");
    check.Expect(normal.At(0, 0) == Pixel{} && normal.At(27, 27) == Pixel{}, name + " does not stand on black");
}

Picture ToPicture(const IndexedPicture& indexed) {
    Picture out(indexed.width, indexed.height);
    for (std::size_t i = 0; i < indexed.indices.size(); ++i) out.pixels[i] = indexed.palette[indexed.indices[i]];
    return out;
}

struct Entry {
    std::string file;
    int id;
    std::string size;
    std::string format;
    std::string role;
};

std::string Readme(const std::vector<Entry>& entries) {
    std::ostringstream out;
    out << "# Quorvel's pictures, sounds, cursor and icon\n\n"
        << "Made by `tools/generate_art.cpp`; do not edit them by hand. To make them again:\n\n"
        << "    cmake -S tools -B build/tools && cmake --build build/tools && build/tools/quorvel-generate-art res\n\n"
        << "Every file name starts with the resource id the game loads it by. Bitmaps are Windows\n"
        << "BMP files (bottom-up rows); masks are pure black (outside) and pure white (inside); a\n"
        << "pixel whose red, green and blue are each at most 16 counts as outside of a shape.\n"
        << "Sounds are RIFF WAVE files with the 44-byte PCM header. The board is 500 x 500 pixels,\n"
        << "the sun centred at (250, 250) and lying inside the 495 x 488 window; the four tiles sit at\n"
        << "(0, 0), (250, 0), (0, 250) and (250, 250).\n\n"
        << "| File | Id | Size | Format | Role |\n|---|---|---|---|---|\n";
    for (const Entry& e : entries)
        out << "| " << e.file << " | " << e.id << " | " << e.size << " | " << e.format << " | " << e.role << " |\n";
    out << "\nBitmap 110 is not made: the game refers to it nowhere.\n";
    return out.str();
}

int Run(const fs::path& res) {
    std::printf("drawing the board...\n");
    const BoardArt board = DrawBoard();
    const Picture buttonNormal = DrawStarButton(false);
    const Picture buttonPressed = DrawStarButton(true);
    const IndexedPicture buttonIndexed = Quantise(buttonNormal, true);
    const Picture okStar = DrawOkStar();
    const IndexedPicture okIndexed = Quantise(okStar, true);
    Bitmask iconMask;
    const Picture icon = DrawIcon(iconMask);
    const IndexedPicture iconIndexed = Quantise(icon, true);
    const IndexedPicture about = Quantise(DrawAboutPicture(), false);
    const Picture gold = DrawGoldTexture(101, 24);

    Checker check;
    CheckBoard(board, check);
    CheckButton(buttonNormal, "the skin button", check);
    CheckButton(ToPicture(buttonIndexed), "the 8-bit skin button", check);
    check.Expect(okIndexed.palette[0] == Pixel{} && okIndexed.At(0, 0) == 0, "the OK star's black is not entry 0");
    if (!check.failures.empty()) {
        for (const std::string& f : check.failures) std::fprintf(stderr, "layout check failed: %s\n", f.c_str());
        std::fprintf(stderr, "nothing written\n");
        return EXIT_FAILURE;
    }
    std::printf("regions: shape %d, centre %d, pads %d %d %d %d, button %d\n", CountRuns(board.shape),
                CountRuns(board.centre), CountRuns(board.pads[0]), CountRuns(board.pads[1]), CountRuns(board.pads[2]),
                CountRuns(board.pads[3]), CountRuns(buttonNormal));

    for (const char* dir : {"bitmaps", "sounds", "cursors", "icons"}) fs::create_directories(res / dir);
    std::vector<Entry> entries;
    auto put = [&](const std::string& dir, const std::string& name, int id, const std::string& size,
                   const std::string& format, const std::string& role, const Bytes& bytes) {
        const std::string file = dir + "/" + std::to_string(id) + "-" + name;
        WriteFile((res / file).string(), bytes);
        entries.push_back({file, id, size, format, role});
    };

    const char* tileNames[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};
    const char* padColours[4] = {"yellow", "orange", "blue", "green"};
    put("bitmaps", "board-shape.bmp", 129, "500 x 500", "4 bpp, RLE4", "window shape: white is the visible sun",
        EncodeBmpIndexed(MaskToIndexed(board.shape, 16), 4, Compression::Rle4));
    for (int k = 0; k < 4; ++k) {
        const Rect t = layout::kTiles[static_cast<std::size_t>(k)];
        put("bitmaps", std::string("pad-") + tileNames[k] + "-lit.bmp", 130 + k, "250 x 250", "24 bpp",
            std::string("tile at (") + std::to_string(t.x) + ", " + std::to_string(t.y) + ") with the " +
                padColours[k] + " pad " + std::to_string(k) + " lit",
            EncodeBmp24(Crop(board.lit[static_cast<std::size_t>(k)], t.x, t.y, t.w, t.h)));
    }
    for (int k = 0; k < 4; ++k) {
        const Rect t = layout::kTiles[static_cast<std::size_t>(k)];
        put("bitmaps", std::string("pad-") + tileNames[k] + "-idle.bmp", 134 + k, "250 x 250", "24 bpp",
            std::string("tile at (") + std::to_string(t.x) + ", " + std::to_string(t.y) +
                ") at rest, with labels and centre",
            EncodeBmp24(Crop(board.idle, t.x, t.y, t.w, t.h)));
    }
    const struct {
        int bits;
        Compression compression;
        const char* format;
    } maskFormats[4] = {{4, Compression::Rle4, "4 bpp, RLE4"},
                        {1, Compression::None, "1 bpp"},
                        {4, Compression::None, "4 bpp"},
                        {4, Compression::None, "4 bpp"}};
    for (int k = 0; k < 4; ++k) {
        const Rect t = layout::kTiles[static_cast<std::size_t>(k)];
        const auto& f = maskFormats[k];
        put("bitmaps", std::string("mask-") + tileNames[k] + ".bmp", 138 + k, "250 x 250", f.format,
            "mask of pad " + std::to_string(k) + " in its tile: white is hit and clip area",
            EncodeBmpIndexed(MaskToIndexed(Crop(board.pads[static_cast<std::size_t>(k)], t.x, t.y, t.w, t.h),
                                           f.bits == 1 ? 2 : 16),
                             f.bits, f.compression));
    }

    const char* buttonNames[4] = {"repeat", "start", "score", "exit"};
    const int normalIds[4] = {147, 176, 146, 148};
    const int pressedIds[4] = {179, 180, 182, 181};
    for (int b = 0; b < 4; ++b) {
        const Rect at = layout::kButtons[static_cast<std::size_t>(b)];
        const std::string where = " at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
        Bytes bytes;
        std::string format;
        if (b == 2) {
            bytes = EncodeBmpIndexed(buttonIndexed, 8, Compression::Rle8);
            format = "8 bpp, RLE8";
        } else if (b == 3) {
            bytes = EncodeBmp24(buttonNormal);
            format = "24 bpp";
        } else {
            bytes = EncodeBmpIndexed(buttonIndexed, 8, Compression::None);
            format = "8 bpp";
        }
        put("bitmaps", std::string("button-") + buttonNames[b] + ".bmp", normalIds[b], "28 x 28", format,
            std::string("skin button ") + buttonNames[b] + where + ", normal, on black; also its region", bytes);
    }
    for (int b = 0; b < 4; ++b)
        put("bitmaps", std::string("button-") + buttonNames[b] + "-pressed.bmp", pressedIds[b], "28 x 28", "24 bpp",
            std::string("skin button ") + buttonNames[b] + ", pressed", EncodeBmp24(buttonPressed));

    put("bitmaps", "centre-area.bmp", 177, "500 x 500", "4 bpp, RLE4",
        "centre disc (white) that carries the level slider", EncodeBmpIndexed(MaskToIndexed(board.centre, 16), 4, Compression::Rle4));
    put("bitmaps", "about-picture.bmp", 172, "196 x 160", "8 bpp", "credits picture of the about dialog",
        EncodeBmpIndexed(about, 8, Compression::None));
    put("bitmaps", "gold-texture.bmp", 183, "101 x 24", "24 bpp", "seamless gold tile behind the level slider",
        EncodeBmp24(gold));
    put("bitmaps", "ok-star.bmp", 187, "32 x 33", "8 bpp", "star of the OK buttons; palette entry 0 is the black key",
        EncodeBmpIndexed(okIndexed, 8, Compression::None));

    std::printf("synthesising the sounds...\n");
    auto putSound = [&](const std::string& name, int id, const Sound& s, const std::string& role) {
        const double seconds = static_cast<double>(s.samples.size()) / s.sampleRate;
        char size[32];
        std::snprintf(size, sizeof size, "%.2f s", seconds);
        put("sounds", name, id, size,
            "PCM mono " + std::to_string(s.sampleRate) + " Hz " + std::to_string(s.bitsPerSample) + "-bit", role,
            EncodeWav(s.sampleRate, s.bitsPerSample, s.samples));
    };
    putSound("tone-top-left.wav", 157, PadTone(265.0), "tone of pad 0, 265 Hz");
    putSound("tone-top-right.wav", 156, PadTone(440.0), "tone of pad 1, 440 Hz");
    putSound("tone-bottom-left.wav", 154, PadTone(220.0), "tone of pad 2, 220 Hz");
    putSound("tone-bottom-right.wav", 155, PadTone(330.0), "tone of pad 3, 330 Hz");
    putSound("fanfare.wav", 164, Fanfare(), "win fanfare: 220, 265, 330, 440 Hz rising, then a chord");
    putSound("failure.wav", 165, FailureSound(), "failure sound");

    put("cursors", "hand.cur", 163, "32 x 32, 16 x 16", "cursor, 1 bpp",
        "pointing hand over pads and skin buttons; hot spots (14, 8) and (6, 1)", EncodeCursor(DrawHandCursor()));
    put("icons", "quorvel.ico", 128, "32 x 32", "icon, 8 bpp with AND mask", "application icon: the sun",
        EncodeIcon8(iconIndexed, iconMask));

    const std::string readme = Readme(entries);
    WriteFile((res / "README.md").string(), Bytes(readme.begin(), readme.end()));
    std::printf("wrote %zu files to %s\n", entries.size() + 1, res.string().c_str());
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RES_DIR\n", argv[0]);
        return 2;
    }
    try {
        return Run(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel-generate-art: %s\n", e.what());
        return EXIT_FAILURE;
    }
}
