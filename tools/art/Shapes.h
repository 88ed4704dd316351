// Signed distance fields (negative inside) and the lighting shared by the pictures.
#pragma once

#include "Canvas.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace art {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

inline double Length(double x, double y) { return std::sqrt(x * x + y * y); }

// Polynomial smooth minimum: rounds the inner corner where two shapes meet.
inline double SmoothMin(double a, double b, double k) {
    const double h = Clamp01(0.5 + 0.5 * (b - a) / k);
    return b + (a - b) * h - k * h * (1.0 - h);
}
inline double SmoothMax(double a, double b, double k) { return -SmoothMin(-a, -b, k); }

// Exact distance to a closed polygon, negative inside (even-odd rule).
inline double PolygonDistance(const std::vector<Vec2>& poly, double px, double py) {
    double best = 1e30;
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[j];
        const Vec2 b = poly[i];
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        const double wx = px - a.x;
        const double wy = py - a.y;
        const double t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        best = std::min(best, Length(wx - ex * t, wy - ey * t));
        if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -best : best;
}

// The ten corners of a five-pointed star with its top point up.
inline std::vector<Vec2> StarPolygon(double cx, double cy, double outer, double inner) {
    std::vector<Vec2> points;
    for (int i = 0; i < 10; ++i) {
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double r = i % 2 == 0 ? outer : inner;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

// Light from the upper left, slightly in front of the picture.
struct Light {
    double x = -0.48;
    double y = -0.62;
    double z = 0.62;
};

// Surface normal of a "pillow": a plateau whose rim rounds down to the outline
// over `width` pixels. d is the signed distance, (gx, gy) its unit gradient.
struct Normal {
    double x = 0.0;
    double y = 0.0;
    double z = 1.0;
};

inline Normal PillowNormal(double d, double gx, double gy, double width, double height) {
    const double s = -d;
    if (s <= 0.0 || s >= width) return {};
    const double slope = 2.0 * height / width * (1.0 - s / width);
    const double len = std::sqrt(slope * slope + 1.0);
    return {slope * gx / len, slope * gy / len, 1.0 / len};
}

// Diffuse term relative to a flat face (flat = 1) and a specular highlight.
struct Lighting {
    double diffuse = 1.0;
    double specular = 0.0;
};

inline Lighting Illuminate(Normal n, double shininess, Light light = {}) {
    const double ll = Length(Length(light.x, light.y), light.z);
    const double lx = light.x / ll;
    const double ly = light.y / ll;
    const double lz = light.z / ll;
    const double nl = std::max(0.0, n.x * lx + n.y * ly + n.z * lz);
    double hx = lx;
    double hy = ly;
    double hz = lz + 1.0;
    const double hl = Length(Length(hx, hy), hz);
    hx /= hl;
    hy /= hl;
    hz /= hl;
    const double nh = std::max(0.0, n.x * hx + n.y * hy + n.z * hz);
    return {nl / lz, std::pow(nh, shininess)};
}

// A colour ramp through stops at rising tones: tone 0 darkest, 1 brightest.
struct Ramp {
    struct Stop {
        double at;
        Colour colour;
    };
    std::vector<Stop> stops;

    Colour operator()(double tone) const {
        if (tone <= stops.front().at) return stops.front().colour;
        for (std::size_t i = 1; i < stops.size(); ++i) {
            if (tone <= stops[i].at) {
                const double t = (tone - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
                return Mix(stops[i - 1].colour, stops[i].colour, t);
            }
        }
        return stops.back().colour;
    }
};

}  // namespace art
