// Pixel containers and colour arithmetic shared by every drawing of the generator.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace art {

// A colour with components in 0..1 (values above 1 are clamped when stored).
struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// Componentwise sums are left unclamped, so intermediate results may leave 0..1; the limit is
// applied only when ToByte stores them.
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Colour& operator+=(Colour& a, Colour b) { return a = a + b; }

// t is not clamped: 0 gives a and 1 gives b, while values outside 0..1 run past the end colours.
inline Colour Mix(Colour a, Colour b, double t) { return a + (b - a) * t; }
inline Colour Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Eases from 0 to 1 with zero slope at both ends: edges 0 and 1 with x = 0.25 give 0.0625 * 2.5 =
// 0.15625. Passing e0 > e1 gives a falling ramp, but the edges must differ because their
// difference is the divisor.
inline double SmoothStep(double e0, double e1, double x) {
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

struct Pixel {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

inline std::uint8_t ToByte(double v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0));
}
inline Pixel ToPixel(Colour c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b)}; }
inline Colour ToColour(Pixel p) { return Rgb(p.r, p.g, p.b); }

// A true-colour picture, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    // No bounds check: the caller must keep x and y inside the picture. Widening y first makes the
    // offset a size_t product.
    Pixel& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A two-level picture: true is white (inside the shape), false black.
struct Bitmask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;

    Bitmask() = default;
    Bitmask(int w, int h) : width(w), height(h), bits(static_cast<std::size_t>(w) * h, 0) {}
    // Outside coordinates read as false, so neighbour scans and crops may step over the edge. Set
    // has no such check.
    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               bits[static_cast<std::size_t>(y) * width + x] != 0;
    }
    void Set(int x, int y, bool on) { bits[static_cast<std::size_t>(y) * width + x] = on ? 1 : 0; }
};

// A palette picture: indices into at most 256 colours, rows top to bottom.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<Pixel> palette;
    std::vector<std::uint8_t> indices;

    std::uint8_t At(int x, int y) const { return indices[static_cast<std::size_t>(y) * width + x]; }
};

// The rectangle must lie inside the source, because Picture::At does not check; the mask version
// below fills outside parts with false.
inline Picture Crop(const Picture& source, int x0, int y0, int w, int h) {
    Picture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.At(x, y) = source.At(x0 + x, y0 + y);
    return out;
}

inline Bitmask Crop(const Bitmask& source, int x0, int y0, int w, int h) {
    Bitmask out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.Set(x, y, source.At(x0 + x, y0 + y));
    return out;
}

// Deterministic lattice noise, so that every run writes the same bytes.
inline double HashNoise(int x, int y, int seed) {
    // Unsigned arithmetic makes overflow wrap in a defined way, also for negative coordinates.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^
                      static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      static_cast<std::uint32_t>(seed) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 24 bits are divided by their own maximum, so exactly 1.0 can occur; a caller scaling
    // this to an index must allow for the upper end.
    return (h & 0xffffffu) / static_cast<double>(0xffffff);
}

// Smooth value noise in 0..1.
inline double ValueNoise(double x, double y, int seed) {
    // floor, not truncation, keeps cells continuous below zero: x = -0.25 lies in cell -1 at
    // fraction 0.75.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double tx = SmoothStep(0.0, 1.0, x - fx);
    const double ty = SmoothStep(0.0, 1.0, y - fy);
    const double a = HashNoise(ix, iy, seed);
    const double b = HashNoise(ix + 1, iy, seed);
    const double c = HashNoise(ix, iy + 1, seed);
    const double d = HashNoise(ix + 1, iy + 1, seed);
    // Blends the upper and lower lattice rows along x, then those two results along y. At whole
    // coordinates this returns the lattice value itself.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

}  // namespace art
