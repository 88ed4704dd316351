/*
 * Renders faceted five-pointed stars by supersampling a signed distance field. DrawStar asks
 * Star::Field whether a sample is inside, gets the flat normal of its facet from FacetNormal,
 * lights it and turns the brightness into a colour through the style's ramp. The skin button's
 * picture and its public distance field share one static star, so both follow the same outline.
 */
#include "Stars.h"

#include "Shapes.h"

#include <cmath>
#include <numbers>

namespace art {

namespace {

struct StarGeometry {
    double cx;
    double cy;
    double outer;
    double inner;
    double round;  // corner rounding, added around the polygon
};

// The centre lies below the picture's middle because a star reaches further up than down: this one
// spans about y = 1.8 to 26.1, leaving room for the pressed shift.
constexpr StarGeometry kButtonStar{14.0, 15.1, 12.3, 5.3, 1.0};
constexpr StarGeometry kOkStar{16.0, 17.3, 13.8, 5.9, 1.0};

struct Star {
    StarGeometry g;
    std::vector<Vec2> polygon;
    explicit Star(const StarGeometry& geometry)
        : g(geometry), polygon(StarPolygon(geometry.cx, geometry.cy, geometry.outer, geometry.inner)) {}
    // Subtracting the radius moves the outline outwards by that much and rounds the tips, so the
    // star is larger than its polygon.
    double Field(double x, double y) const { return PolygonDistance(polygon, x, y) - g.round; }
};

const Star& ButtonStar() {
    static const Star star(kButtonStar);
    return star;
}

// Normal of the facet under (x, y): the star is a low pyramid over each of its ten
// triangles between the centre, a point and the notch beside it.
Normal FacetNormal(const StarGeometry& g, double x, double y, double height) {
    // The quarter turn puts angle 0 at the top point, where StarPolygon also starts.
    const double angle = std::atan2(y - g.cy, x - g.cx) + std::numbers::pi / 2;
    const double sector = std::numbers::pi / 5;
    int i = static_cast<int>(std::floor(angle / sector));
    // The angle can be negative to the upper left: sector -3 becomes 7.
    i = ((i % 10) + 10) % 10;
    auto vertex = [&](int k) {
        const double a = -std::numbers::pi / 2 + k * sector;
        const double r = k % 2 == 0 ? g.outer : g.inner;
        return Vec2{g.cx + r * std::cos(a), g.cy + r * std::sin(a)};
    };
    const Vec2 p = vertex(i);
    // For i = 9 this asks for vertex 10, a full turn round and even, so it is the top point again.
    const Vec2 q = vertex(i + 1);
    // vectors from the raised centre (height) to the two rim vertices (height 0)
    const double ax = p.x - g.cx, ay = p.y - g.cy, az = -height;
    const double bx = q.x - g.cx, by = q.y - g.cy, bz = -height;
    // The cross product of the two edges is perpendicular to the facet, so the whole facet shares
    // one normal.
    double nx = ay * bz - az * by;
    double ny = az * bx - ax * bz;
    double nz = ax * by - ay * bx;
    // Keeps the normal facing the viewer, whichever way round the edges were taken.
    if (nz < 0) {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    const double len = Length(Length(nx, ny), nz);
    return {nx / len, ny / len, nz / len};
}

struct StarStyle {
    Ramp ramp;
    Colour outline;
    double height;
};

Picture DrawStar(const Star& star, int width, int height, const StarStyle& style, double shift, bool sunk) {
    constexpr int kSamples = 8;
    Picture out(width, height);
    // Pressed stars are lit from the lower right, which swaps bright and dark facets and makes the
    // pyramid look hollow.
    const Light light = sunk ? Light{0.48, 0.62, 0.62} : Light{};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour sum;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Subtracting the shift from the sample position moves the star right and down
                    // by that amount.
                    const double px = x + (sx + 0.5) / kSamples - shift;
                    const double py = y + (sy + 0.5) / kSamples - shift;
                    const double d = star.Field(px, py);
                    if (d >= 0.0) continue;  // the black background
                    const Lighting l = Illuminate(FacetNormal(star.g, px, py, style.height), 20.0, light);
                    // A flat face has diffuse 1 and so tone 0.55, the middle stop of both ramps;
                    // sunk stars are darkened to 0.82 of that.
                    double tone = 0.55 * l.diffuse * (sunk ? 0.82 : 1.0);
                    Colour c = style.ramp(tone) + Colour{1.0, 0.95, 0.9} * (0.45 * l.specular);
                    // The outline colour takes over between 1.5 and 0.6 pixels inside the edge and
                    // holds from there outwards.
                    c = Mix(c, style.outline, SmoothStep(-1.5, -0.6, d));
                    sum += c;
                }
            // Divides by the full 64 samples, including skipped ones, so edge pixels fade into
            // black by coverage.
            out.At(x, y) = ToPixel(sum * (1.0 / (kSamples * kSamples)));
        }
    return out;
}

const StarStyle& ButtonStyle() {
    static const StarStyle style{{{{0.00, Rgb(46, 0, 4)},
                                   {0.30, Rgb(128, 8, 18)},
                                   {0.55, Rgb(206, 30, 38)},
                                   {0.80, Rgb(240, 74, 64)},
                                   {1.00, Rgb(255, 186, 170)}}},
                                 Rgb(70, 4, 8),
                                 4.2};
    return style;
}

}  // namespace

double StarButtonField(double x, double y) { return ButtonStar().Field(x, y); }

Picture DrawStarButton(bool pressed) {
    return DrawStar(ButtonStar(), 28, 28, ButtonStyle(), pressed ? 1.0 : 0.0, pressed);
}

Picture DrawOkStar() {
    static const StarStyle style{{{{0.00, Rgb(60, 30, 0)},
                                   {0.30, Rgb(150, 92, 8)},
                                   {0.55, Rgb(228, 168, 30)},
                                   {0.80, Rgb(255, 222, 90)},
                                   {1.00, Rgb(255, 250, 210)}}},
                                 Rgb(96, 52, 0),
                                 4.6};
    static const Star star(kOkStar);
    return DrawStar(star, 32, 33, style, 0.0, false);
}

}  // namespace art
