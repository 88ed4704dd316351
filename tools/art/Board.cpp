#include "Board.h"

#include "PixelFont.h"
#include "Shapes.h"
#include "Stars.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRimOuter = 92.0;    // gold ring around the centre disc
constexpr double kBodyRadius = 118.0; // the gold plate the rays grow from
constexpr double kPadStart = 97.0;    // pads begin just outside the ring

// One wavy ray in its own frame: u along the ray from the centre, v across it.
struct RayShape {
    double taper;       // u where the ray starts to narrow
    double tip;         // u of its point
    double halfWidth;   // half width before the narrowing
    double bulge;       // how much the width holds on before it runs to the point
    double sway;        // amplitude of the wave of its middle line
    double wavelength;  // length of one wave of the middle line
    double swayFrom;    // share of the narrowing part after which the wave sets in
};

// The axis rays are broad enough at their base to carry the skin buttons and their
// labels; the pads run longer, into the board's corners.
constexpr RayShape kAxisRay{104.0, 232.0, 67.0, 0.55, -12.0, 110.0, 0.30};
constexpr RayShape kPadRay{86.0, 266.0, 49.0, 0.0, -12.0, 118.0, 0.12};

struct RayPoint {
    double u;
    double offset;  // distance from the middle line, signed
    double half;    // half width at u
};

RayPoint RayAt(const RayShape& s, double u, double v) {
    const double t = Clamp01((u - s.taper) / (s.tip - s.taper));
    const double centre = s.sway * std::sin(2.0 * kPi * (u - s.taper) / s.wavelength) *
                          SmoothStep(s.swayFrom, s.swayFrom + 0.3, t);
    const double half = s.halfWidth * std::pow(1.0 - t, 0.9) * (1.0 + s.bulge * t);
    return {u, v - centre, half};
}

double RayField(const RayShape& s, double u, double v) {
    const RayPoint p = RayAt(s, u, v);
    return std::max({std::abs(p.offset) - p.half, u - s.tip, -u});
}

// Frames of the rays: axis rays right, down, left, up; pads top-left, top-right,
// bottom-left, bottom-right. All turn the same way, so the sun seems to spin.
constexpr double kDiag = 0.70710678118654752;
constexpr Vec2 kAxisDirections[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
constexpr Vec2 kPadDirections[4] = {{-kDiag, -kDiag}, {kDiag, -kDiag}, {-kDiag, kDiag}, {kDiag, kDiag}};

void ToFrame(Vec2 dir, double dx, double dy, double& u, double& v) {
    u = dx * dir.x + dy * dir.y;
    v = -dx * dir.y + dy * dir.x;
}

double PadField(int k, double x, double y) {
    const double dx = x - layout::kCentre;
    const double dy = y - layout::kCentre;
    double u = 0;
    double v = 0;
    ToFrame(kPadDirections[k], dx, dy, u, v);
    return SmoothMax(RayField(kPadRay, u, v), kPadStart - Length(dx, dy), 5.0);
}

RayPoint PadPoint(int k, double x, double y) {
    double u = 0;
    double v = 0;
    ToFrame(kPadDirections[k], x - layout::kCentre, y - layout::kCentre, u, v);
    return RayAt(kPadRay, u, v);
}

double GoldField(double x, double y) {
    const double dx = x - layout::kCentre;
    const double dy = y - layout::kCentre;
    double rays = 1e9;
    for (const Vec2& dir : kAxisDirections) {
        double u = 0;
        double v = 0;
        ToFrame(dir, dx, dy, u, v);
        rays = std::min(rays, RayField(kAxisRay, u, v));
    }
    return SmoothMin(Length(dx, dy) - kBodyRadius, rays, 14.0);
}

double SunField(double x, double y) {
    double f = GoldField(x, y);
    for (int k = 0; k < 4; ++k) f = std::min(f, PadField(k, x, y));
    return f;
}

struct Distance {
    double d;   // estimated distance to the outline, negative inside
    double gx;  // unit gradient, pointing outwards
    double gy;
};

template <typename Field>
Distance Measure(Field field, double x, double y, double value) {
    constexpr double h = 0.35;
    const double gx = (field(x + h, y) - field(x - h, y)) / (2 * h);
    const double gy = (field(x, y + h) - field(x, y - h)) / (2 * h);
    const double len = std::max(1e-6, Length(gx, gy));
    return {value / len, gx / len, gy / len};
}

const Ramp& GoldRamp() {
    static const Ramp ramp{{{0.00, Rgb(52, 26, 0)},
                            {0.28, Rgb(139, 82, 8)},
                            {0.55, Rgb(219, 156, 34)},
                            {0.76, Rgb(247, 203, 78)},
                            {0.95, Rgb(255, 242, 178)}}};
    return ramp;
}

constexpr Colour kSunOutline{0.20, 0.10, 0.0};

struct PadStyle {
    Ramp idle;
    Ramp lit;
    Colour core;  // the glow in the middle of a lit pad
};

const PadStyle& Style(int k) {
    static const PadStyle styles[4] = {
        // yellow
        {{{{0.0, Rgb(84, 56, 0)}, {0.5, Rgb(200, 166, 22)}, {0.8, Rgb(228, 204, 74)}, {1.0, Rgb(244, 232, 150)}}},
         {{{0.0, Rgb(150, 110, 0)}, {0.5, Rgb(255, 226, 30)}, {0.8, Rgb(255, 246, 120)}, {1.0, Rgb(255, 255, 220)}}},
         Rgb(255, 255, 215)},
        // orange
        {{{{0.0, Rgb(70, 24, 0)}, {0.5, Rgb(178, 78, 14)}, {0.8, Rgb(214, 122, 54)}, {1.0, Rgb(236, 178, 120)}}},
         {{{0.0, Rgb(160, 50, 0)}, {0.5, Rgb(255, 128, 16)}, {0.8, Rgb(255, 182, 80)}, {1.0, Rgb(255, 236, 190)}}},
         Rgb(255, 228, 160)},
        // blue
        {{{{0.0, Rgb(4, 14, 50)}, {0.5, Rgb(28, 64, 150)}, {0.8, Rgb(74, 110, 188)}, {1.0, Rgb(150, 176, 226)}}},
         {{{0.0, Rgb(10, 60, 150)}, {0.5, Rgb(40, 140, 255)}, {0.8, Rgb(120, 196, 255)}, {1.0, Rgb(220, 242, 255)}}},
         Rgb(205, 238, 255)},
        // green
        {{{{0.0, Rgb(4, 40, 10)}, {0.5, Rgb(30, 116, 42)}, {0.8, Rgb(80, 160, 88)}, {1.0, Rgb(160, 210, 160)}}},
         {{{0.0, Rgb(20, 110, 20)}, {0.5, Rgb(60, 225, 60)}, {0.8, Rgb(150, 255, 140)}, {1.0, Rgb(225, 255, 215)}}},
         Rgb(215, 255, 205)},
    };
    return styles[k];
}

// Brushed gold, periodic over 101 x 24 pixels so that bitmap 183 tiles without
// seams; the centre disc wears the same metal, in phase with a tile laid from the
// slider's top-left corner.
Colour GoldTextureAt(double x, double y) {
    constexpr double kW = 101.0;
    constexpr double kH = 24.0;
    struct Streak {
        double amplitude;
        int rows;    // waves across the tile's height
        int bends;   // waves of the streak's bending along the width
        double phase;
        double bend;
    };
    static constexpr Streak streaks[] = {
        {0.012, 1, 1, 0.7, 0.8}, {0.010, 3, 2, 2.1, 0.6}, {0.009, 7, 1, 4.0, 1.0},
        {0.008, 11, 3, 1.1, 1.3}, {0.007, 16, 2, 0.3, 2.0}, {0.006, 23, 4, 5.2, 1.7},
    };
    double tone = 0.62;
    for (const Streak& s : streaks)
        tone += s.amplitude * std::sin(2 * kPi * s.rows * y / kH + s.phase +
                                       s.bend * std::sin(2 * kPi * s.bends * x / kW + 3.0 * s.phase));
    return GoldRamp()(tone);
}

// Shadows that the pads and the skin buttons' stars cast on the gold.
double CastShadow(double x, double y) {
    double shadow = 0.0;
    for (int k = 0; k < 4; ++k) shadow = std::max(shadow, 1.0 - SmoothStep(-2.5, 3.5, PadField(k, x - 3.0, y - 3.5)));
    for (const Rect& b : layout::kButtons) {
        if (x < b.x - 4 || y < b.y - 4 || x > b.x + b.w + 6 || y > b.y + b.h + 6) continue;
        const double d = StarButtonField(x - b.x - 1.6, y - b.y - 2.0);
        shadow = std::max(shadow, 0.8 * (1.0 - SmoothStep(-1.5, 2.5, d)));
    }
    return shadow;
}

Colour ShadeGold(double x, double y, double dx, double dy, double r, double goldValue) {
    double tone = 0.55;
    double shine = 0.0;
    if (r < kRimOuter + 1.0) {
        // a round ring: a half cylinder standing around the centre disc
        const double centre = 0.5 * (layout::kDiscRadius + kRimOuter);
        const double halfWidth = 0.5 * (kRimOuter - layout::kDiscRadius);
        const double t = std::clamp((r - centre) / halfWidth, -0.95, 0.95);
        const double slope = 1.4 * t / std::sqrt(1.0 - t * t);
        const double len = std::sqrt(1.0 + slope * slope);
        const Normal n{slope * dx / r / len, slope * dy / r / len, 1.0 / len};
        const Lighting l = Illuminate(n, 28.0);
        tone = 0.55 * l.diffuse;
        shine = l.specular;
        const double edge = std::max(SmoothStep(0.75, 1.0, t), SmoothStep(-0.75, -1.0, t));
        tone *= 1.0 - 0.55 * edge;
    } else if (goldValue > -14.0) {
        const Distance dist = Measure(GoldField, x, y, goldValue);
        const Lighting l = Illuminate(PillowNormal(dist.d, dist.gx, dist.gy, 10.0, 5.5), 24.0);
        tone = 0.55 * l.diffuse;
        shine = l.specular;
    }
    // radial brushing of the metal
    const double angle = std::atan2(dy, dx);
    tone *= 1.0 + 0.03 * (ValueNoise(angle * 95.0, r / 14.0, 7) - 0.5) +
            0.012 * std::sin(angle * 240.0 + 4.0 * ValueNoise(angle * 12.0, r / 30.0, 9));
    tone *= 1.07 - 0.14 * SmoothStep(kRimOuter, 230.0, r);  // the light gathers in the middle
    tone *= 1.0 - 0.42 * CastShadow(x, y);
    Colour c = GoldRamp()(tone) + Colour{1.0, 0.94, 0.75} * (0.5 * shine);
    return c;
}

Colour ShadePad(int k, double x, double y, double value, bool lit) {
    const Distance dist = Measure([k](double px, double py) { return PadField(k, px, py); }, x, y, value);
    const Normal n = PillowNormal(dist.d, dist.gx, dist.gy, 10.0, 5.0);
    const Lighting l = Illuminate(n, lit ? 22.0 : 30.0);
    const PadStyle& style = Style(k);
    Colour c;
    if (!lit) {
        c = style.idle(0.5 * l.diffuse) + Colour{1, 1, 1} * (0.18 * l.specular);
    } else {
        const RayPoint p = PadPoint(k, x, y);
        const double across = p.half > 0.5 ? p.offset / p.half : 1.0;
        const double along = SmoothStep(kPadStart, kPadStart + 30.0, p.u) * (1.0 - SmoothStep(kPadRay.tip - 70.0, kPadRay.tip, p.u));
        const double glow = std::exp(-2.8 * across * across) * (0.35 + 0.65 * along);
        c = style.lit(0.52 * l.diffuse + 0.06 * glow) + Colour{1, 1, 1} * (0.6 * l.specular);
        c = Mix(c, style.core, 0.5 * glow * glow);
    }
    // dark inlay line along the pad's outline
    const double line = 1.0 - SmoothStep(-1.9, -0.9, dist.d);
    const Colour outline = lit ? style.lit(0.18) : style.idle(0.06);
    return Mix(outline, c, line);
}

Colour ShadeDisc(double x, double y, double dx, double dy, double r) {
    Colour c = GoldTextureAt(x - layout::kSlider.x, y - layout::kSlider.y);
    // the face lies a little deeper than the ring: the ring shades its upper left
    const double shifted = Length(dx + 3.0, dy + 3.8);
    c = c * (1.0 - 0.38 * SmoothStep(layout::kDiscRadius - 4.0, layout::kDiscRadius + 1.0, shifted));
    const double facing = std::max(0.0, (dx * 0.6 + dy * 0.8) / std::max(r, 1.0));
    c = Mix(c, Rgb(255, 236, 160), 0.35 * facing * SmoothStep(layout::kDiscRadius - 5.0, layout::kDiscRadius, r));
    return c;
}

struct Shaded {
    Colour idle;
    int pad = -1;  // the pad the point lies on, or -1
    Colour lit;    // that pad lit
    bool sun = false;
    bool disc = false;
};

Shaded ShadeBoard(double x, double y, bool withLit) {
    Shaded s;
    const double dx = x - layout::kCentre;
    const double dy = y - layout::kCentre;
    const double r = Length(dx, dy);
    if (r <= layout::kDiscRadius) {
        s.sun = true;
        s.disc = true;
        s.idle = ShadeDisc(x, y, dx, dy, r);
        return s;
    }
    double pads[4];
    double sun = GoldField(x, y);
    const double gold = sun;
    for (int k = 0; k < 4; ++k) {
        pads[k] = PadField(k, x, y);
        sun = std::min(sun, pads[k]);
    }
    if (sun >= 0.0) return s;
    s.sun = true;
    for (int k = 0; k < 4; ++k) {
        if (pads[k] < 0.0) {
            s.pad = k;
            s.idle = ShadePad(k, x, y, pads[k], false);
            if (withLit) s.lit = ShadePad(k, x, y, pads[k], true);
            break;
        }
    }
    if (s.pad < 0) s.idle = ShadeGold(x, y, dx, dy, r, gold);
    if (sun > -4.0) {
        // the dark outline of the whole sun against the black
        const Distance dist = Measure(SunField, x, y, sun);
        const double line = 1.0 - SmoothStep(-2.1, -1.1, dist.d);
        s.idle = Mix(kSunOutline, s.idle, line);
        if (s.pad >= 0 && withLit) s.lit = Mix(Style(s.pad).lit(0.2), s.lit, line);
    }
    return s;
}

// Engraved text: dark strokes with a bright edge below and to the right.
void Engrave(Picture& picture, std::string_view text, int x, int y, int scale, bool bold, std::vector<Rect>& boxes) {
    const std::vector<GlyphCell> cells = TextCells(text, bold);
    Bitmask ink(picture.width, picture.height);
    for (const GlyphCell& cell : cells)
        for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) ink.Set(x + cell.x * scale + sx, y + cell.y * scale + sy, true);
    const Colour dark = Rgb(74, 36, 0);
    const Colour bright = Rgb(255, 240, 170);
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            if (ink.At(px, py)) {
                picture.At(px, py) = ToPixel(Mix(ToColour(picture.At(px, py)), dark, 0.92));
            } else if (ink.At(px - 1, py - 1)) {
                picture.At(px, py) = ToPixel(Mix(ToColour(picture.At(px, py)), bright, 0.55));
            }
        }
    // the box of the ink and its bright edge
    int right = 0, bottom = 0;
    for (const GlyphCell& cell : cells) {
        right = std::max(right, (cell.x + 1) * scale);
        bottom = std::max(bottom, (cell.y + 1) * scale);
    }
    boxes.push_back({x, y, right + 1, bottom + 1});
}

}  // namespace

Picture DrawGoldTexture(int width, int height) {
    Picture out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour sum;
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx) sum += GoldTextureAt(x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy);
            out.At(x, y) = ToPixel(sum * 0.25);
        }
    return out;
}

BoardArt DrawBoard() {
    constexpr int kSamples = 4;  // per axis, per pixel
    constexpr int kAll = kSamples * kSamples;
    const int n = layout::kBoard;
    BoardArt art;
    art.idle = Picture(n, n);
    art.shape = Bitmask(n, n);
    art.centre = Bitmask(n, n);
    std::array<std::vector<Colour>, 4> litPixels;
    for (int k = 0; k < 4; ++k) {
        art.pads[k] = Bitmask(n, n);
        litPixels[k].resize(static_cast<std::size_t>(n) * n);
    }

    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            Colour idle;
            Colour padIdle[4];
            Colour padLit[4];
            int padCount[4] = {0, 0, 0, 0};
            int sunCount = 0;
            int discCount = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Shaded s = ShadeBoard(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples, true);
                    idle += s.idle;
                    sunCount += s.sun ? 1 : 0;
                    discCount += s.disc ? 1 : 0;
                    if (s.pad >= 0) {
                        padIdle[s.pad] += s.idle;
                        padLit[s.pad] += s.lit;
                        ++padCount[s.pad];
                    }
                }
            }
            art.idle.At(x, y) = ToPixel(idle * (1.0 / kAll));
            art.shape.Set(x, y, 2 * sunCount >= kAll);
            art.centre.Set(x, y, 2 * discCount >= kAll);
            for (int k = 0; k < 4; ++k) {
                art.pads[k].Set(x, y, 2 * padCount[k] >= kAll);
                litPixels[k][static_cast<std::size_t>(y) * n + x] = (idle - padIdle[k] + padLit[k]) * (1.0 / kAll);
            }
        }
    }

    // Labels beside the skin buttons and the level marks above the slider.
    using layout::kButtons;
    Engrave(art.idle, "QUORVEL", 250 - TextWidth("QUORVEL", true), 196, 2, true, art.labels);
    Engrave(art.idle, "repeat", kButtons[0].x + 14 - TextWidth("repeat", true) / 2, kButtons[0].y - 13, 1, true, art.labels);
    Engrave(art.idle, "start", kButtons[1].x + kButtons[1].w + 4, kButtons[1].y + 9, 1, true, art.labels);
    Engrave(art.idle, "score", kButtons[2].x + kButtons[2].w + 4, kButtons[2].y + 9, 1, true, art.labels);
    Engrave(art.idle, "exit", kButtons[3].x + kButtons[3].w + 4, kButtons[3].y + 9, 1, true, art.labels);
    for (int i = 0; i < 4; ++i) {
        const std::string mark(1, static_cast<char>('1' + i));
        Engrave(art.idle, mark, layout::kTickX[static_cast<std::size_t>(i)] - TextWidth(mark, false), 252, 2, false, art.labels);
    }

    for (int k = 0; k < 4; ++k) {
        art.lit[k] = art.idle;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (art.pads[k].At(x, y)) art.lit[k].At(x, y) = ToPixel(litPixels[k][static_cast<std::size_t>(y) * n + x]);
    }
    return art;
}

Picture DrawSunPicture(int size, double x0, double y0, double span, std::vector<double>& coverage) {
    const int samples = std::max(3, static_cast<int>(std::ceil(span / size * 1.5)));
    Picture out(size, size);
    coverage.assign(static_cast<std::size_t>(size) * size, 0.0);
    const double step = span / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Colour sum;
            int inside = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const Shaded s = ShadeBoard(x0 + (x + (sx + 0.5) / samples) * step,
                                                y0 + (y + (sy + 0.5) / samples) * step, false);
                    sum += s.idle;
                    inside += s.sun ? 1 : 0;
                }
            out.At(x, y) = ToPixel(sum * (1.0 / (samples * samples)));
            coverage[static_cast<std::size_t>(y) * size + x] = static_cast<double>(inside) / (samples * samples);
        }
    return out;
}

}  // namespace art
