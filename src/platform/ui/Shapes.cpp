/*
 * Draws the UI's basic art in code, as white textures whose alpha holds the shape. Most shapes are
 * signed distance functions, built from a few primitives joined by Union and Subtract;
 * RasterizeShape turns the distance into coverage and Rasterize averages it over each pixel. The
 * glow and the sunburst fade, so they hand Rasterize an alpha function directly. Distances must
 * reach the rasterizer in pixels with y up, which is why MakeIcon scales its unit-sized icons on
 * the way in and out.
 */
#include "platform/ui/Shapes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <span>
#include <string>

#include "platform/math/Math.hpp"

namespace platform {

namespace {

// Samples sit at 1/6, 1/2 and 5/6 of a pixel. Coverage follows this number by itself, but the
// reasoning behind kSolidBeyond assumes 3 and must be checked again if it changes.
constexpr int kSamples = 3;  // per axis, per pixel

float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float Dot(Vector2 a, Vector2 b) {
    return a.x * b.x + a.y * b.y;
}
// Counter-clockwise for positive angles, as y points up.
Vector2 Rotate(Vector2 p, float degrees) {
    float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}
Vector2 Direction(float degrees) {
    return {std::cos(degrees * kDegToRad), std::sin(degrees * kDegToRad)};
}

// Signed distances: negative inside.
float Circle(Vector2 p, Vector2 c, float r) {
    return Length(p - c) - r;
}
float Box(Vector2 p, Vector2 c, Vector2 half, float radius = 0) {
    // Folds the point into one quadrant. `half` includes the rounding: the box is shrunk by
    // `radius` here and grown back at the end, so the radius should not exceed the smaller half
    // extent. With half 10 and radius 3, a point 12 to the right gives q.x = 5 and a distance of 5
    // - 3 = 2.
    Vector2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    Vector2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    // The first term measures points outside the shrunk box, the second those inside it; one of
    // them is zero at any point.
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
float Capsule(Vector2 p, Vector2 a, Vector2 b, float r) {
    Vector2 pa = p - a, ba = b - a;
    // The nearest point on the segment, held between its ends, which makes the ends round. The two
    // ends must differ, or this divides zero by zero.
    float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Length(pa - ba * h) - r;
}
// Any simple polygon, either winding.
float Polygon(std::span<const Vector2> v, Vector2 p) {
    // Squared distance until the return, so one square root serves all edges. Needs at least one
    // vertex.
    float d = Dot(p - v[0], p - v[0]);
    float sign = 1;
    // j trails i by one vertex, so the first pass handles the edge that closes the outline.
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vector2 e = v[j] - v[i], w = p - v[i];
        Vector2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        d = std::min(d, Dot(b, b));
        // Counts the edges crossed by a ray going right from p, flipping the sign at each, so an
        // odd count means inside. The first test includes its end and the second does not, so a
        // vertex shared by two edges isn't counted twice.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}
float Polygon(std::initializer_list<Vector2> v, Vector2 p) {
    return Polygon(std::span<const Vector2>(v.begin(), v.size()), p);
}
// A band of half-width `half` along the circle of radius `r`, counter-clockwise from `from` to
// `to` degrees, with round ends.
float Arc(Vector2 p, Vector2 c, float r, float half, float from, float to) {
    Vector2 q = p - c;
    float angle = std::atan2(q.y, q.x) * kRadToDeg;
    // The angle past `from`, in [0, 360); the 720 keeps fmod's argument positive for the angles
    // used here. `to` may pass 360: for 120 to 420, a point at 30 degrees gives 270, within the
    // 300 degree sweep, while one at 90 gives 330 and falls in the gap.
    float rel = std::fmod(angle - from + 720.0f, 360.0f);
    if (rel <= to - from) return std::fabs(Length(q) - r) - half;
    // Outside the sweep the nearer end counts, as a circle of radius `half`.
    return std::min(Length(q - Direction(from) * r), Length(q - Direction(to) * r)) - half;
}
// The nearest shape wins. Deep inside overlapping shapes this is a bound, not the exact distance.
float Union(std::initializer_list<float> d) {
    return std::min(d);
}
// Negating b swaps its inside and outside, so the result is what lies in a and not in b: a = -2
// and b = -1 give 1, outside.
float Subtract(float a, float b) {
    return std::max(a, -b);
}

// Makes Rasterize sample every pixel, for pictures without large even areas.
struct NoShortcut {
    float operator()(float, float) const { return -1; }
};

// Rows from the top; `alpha(x, y)` at a point in pixels, y up from the bottom edge, averaged
// over kSamples x kSamples points a pixel. `whole(cx, cy)` may give a pixel's alpha from its
// centre at once, or -1 to have it sampled.
template <class AlphaAt, class WholePixel = NoShortcut>
Texture Rasterize(std::string name, int width, int height, AlphaAt alpha, WholePixel whole = {}) {
    Texture t;
    t.name = std::move(name);
    t.width = std::max(width, 1);
    t.height = std::max(height, 1);
    // All channels start at 255 and the loops write alpha alone, so the colour stays white even
    // where the picture is clear.
    t.rgba.assign(static_cast<std::size_t>(t.width * t.height * 4), 255);
    const float step = 1.0f / kSamples;
    for (int row = 0; row < t.height; ++row) {
        // Rows run down while y runs up: in a picture 4 high, row 0 covers y from 3 to 4.
        const float y0 = static_cast<float>(t.height - 1 - row);
        for (int col = 0; col < t.width; ++col) {
            const float x0 = static_cast<float>(col);
            const auto at = static_cast<std::size_t>((row * t.width + col) * 4 + 3);
            // Unlike the samples below, this value isn't clamped, so `whole` must keep to 0..1
            // when it answers.
            if (const float a = whole(x0 + 0.5f, y0 + 0.5f); a >= 0) {
                t.rgba[at] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
                continue;
            }
            float sum = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    sum += std::clamp(alpha(x0 + (static_cast<float>(sx) + 0.5f) * step,
                                            y0 + (static_cast<float>(sy) + 0.5f) * step),
                                      0.0f, 1.0f);
                }
            }
            // Five full samples of nine give 0.556, stored as 142.
            const float a = sum / (kSamples * kSamples);
            t.rgba[at] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
        }
    }
    return t;
}

// Coverage of a sample at signed distance `d` pixels: a ramp one sample wide.
float Coverage(float d) {
    // The edge itself gives 0.5; a sixth of a pixel inside gives 1 and a sixth outside gives 0.
    return std::clamp(0.5f - d * kSamples, 0.0f, 1.0f);
}

// A pixel whose centre lies farther than this many pixels from a shape's edge is wholly inside
// or outside: its samples are within 0.48 px of the centre and the coverage ramp is a sixth of
// a pixel either side, so they all read 0 or all 1. The margin keeps that true for distances
// that are only bounds (unions, cut-outs). Such pixels, most of any shape, take one look
// instead of nine, which is most of the start-up time of the art.
constexpr float kSolidBeyond = 1.5f;

// Like Rasterize, for a shape given by its signed distance in pixels (negative inside).
template <class DistanceAt>
Texture RasterizeShape(std::string name, int width, int height, DistanceAt distance) {
    return Rasterize(
        std::move(name), width, height, [&](float x, float y) { return Coverage(distance(x, y)); },
        [&](float cx, float cy) {
            const float d = distance(cx, cy);
            // Two pixels out gives 0, two pixels in gives 1, and a pixel near the edge is left to
            // the nine samples.
            return d > kSolidBeyond ? 0.0f : d < -kSolidBeyond ? 1.0f : -1.0f;
        });
}

// Icon distance in units of the icon's size, the icon spanning [-0.5, 0.5] on both axes.
float IconDistance(IconKind kind, Vector2 p) {
    // Cases may use y up and any mix of the primitives. Subtracting a constant from a polygon's
    // distance grows it by that much and rounds its corners: the Play tip at 0.32 reaches 0.35.
    switch (kind) {
        case IconKind::Play:
            return Polygon({{-0.2f, -0.3f}, {0.32f, 0}, {-0.2f, 0.3f}}, p) - 0.03f;
        case IconKind::Pause:
            return Union({Box(p, {-0.13f, 0}, {0.075f, 0.3f}, 0.03f),
                          Box(p, {0.13f, 0}, {0.075f, 0.3f}, 0.03f)});
        case IconKind::Restart: {
            const float r = 0.25f;
            // The arc ends at 420 degrees, the same direction as 60, so the head is placed there
            // and points along the sweep, into the 60 degree gap.
            Vector2 end = Direction(60) * r;
            Vector2 along = Direction(150);  // counter-clockwise tangent at the end
            Vector2 side = Direction(60);
            float head = Polygon({end + along * 0.17f, end + side * 0.14f - along * 0.03f,
                                  end - side * 0.14f - along * 0.03f},
                                 p) -
                         0.015f;
            return Union({Arc(p, {0, 0}, r, 0.06f, 120, 420), head});
        }
        case IconKind::Home: {
            float roof = Polygon({{-0.4f, 0.02f}, {0.4f, 0.02f}, {0, 0.38f}}, p) - 0.02f;
            float body = Box(p, {0, -0.16f}, {0.26f, 0.2f}, 0.02f);
            // Reaches down to -0.38, below the body's bottom at -0.36, so the doorway is open at
            // the foot.
            float door = Box(p, {0, -0.25f}, {0.07f, 0.13f});
            return Subtract(Union({roof, body}), door);
        }
        case IconKind::Close:
            return Union({Capsule(p, {-0.26f, -0.26f}, {0.26f, 0.26f}, 0.075f),
                          Capsule(p, {-0.26f, 0.26f}, {0.26f, -0.26f}, 0.075f)});
        case IconKind::Check:
            return Union({Capsule(p, {-0.3f, 0.02f}, {-0.09f, -0.2f}, 0.075f),
                          Capsule(p, {-0.09f, -0.2f}, {0.3f, 0.22f}, 0.075f)});
        case IconKind::Plus:
            return Union({Capsule(p, {-0.3f, 0}, {0.3f, 0}, 0.075f),
                          Capsule(p, {0, -0.3f}, {0, 0.3f}, 0.075f)});
        case IconKind::Menu:
            return Union({Capsule(p, {-0.28f, 0.22f}, {0.28f, 0.22f}, 0.055f),
                          Capsule(p, {-0.28f, 0}, {0.28f, 0}, 0.055f),
                          Capsule(p, {-0.28f, -0.22f}, {0.28f, -0.22f}, 0.055f)});
        case IconKind::Gear: {
            float d = Circle(p, {0, 0}, 0.29f);
            for (int k = 0; k < 8; ++k) {
                // Turning the point back by 45 degrees a step is the same as turning the tooth
                // forward, so one box serves all eight. It starts at 0.24, inside the 0.29 disc,
                // and so joins it.
                Vector2 q = Rotate(p, -45.0f * static_cast<float>(k));
                d = std::min(d, Box(q, {0.33f, 0}, {0.09f, 0.065f}, 0.02f));
            }
            return Subtract(d, Circle(p, {0, 0}, 0.12f));
        }
        case IconKind::Speaker:
        case IconKind::SpeakerOff: {
            float body = Union(
                {Box(p, {-0.24f, 0}, {0.08f, 0.1f}, 0.02f),
                 Polygon({{-0.2f, -0.1f}, {-0.02f, -0.28f}, {-0.02f, 0.28f}, {-0.2f, 0.1f}}, p) -
                     0.02f});
            if (kind == IconKind::Speaker) {
                return Union({body, Arc(p, {-0.02f, 0}, 0.15f, 0.04f, -50, 50),
                              Arc(p, {-0.02f, 0}, 0.29f, 0.04f, -50, 50)});
            }
            return Union({body, Capsule(p, {0.1f, -0.12f}, {0.32f, 0.1f}, 0.045f),
                          Capsule(p, {0.1f, 0.1f}, {0.32f, -0.12f}, 0.045f)});
        }
        case IconKind::Music:
        case IconKind::MusicOff: {
            float note = Union(
                {Circle(p, {-0.17f, -0.2f}, 0.095f), Circle(p, {0.17f, -0.14f}, 0.095f),
                 Box(p, {-0.105f, 0.03f}, {0.03f, 0.23f}), Box(p, {0.235f, 0.09f}, {0.03f, 0.23f}),
                 Polygon({{-0.135f, 0.17f}, {0.265f, 0.23f}, {0.265f, 0.34f}, {-0.135f, 0.28f}},
                         p)});
            if (kind == IconKind::Music) return note;
            float slash = Capsule(p, {-0.33f, 0.33f}, {0.33f, -0.33f}, 0.045f);
            // Wider than the slash by 0.055 on each side; cutting it from the note first leaves a
            // clear margin around the slash.
            float gap = Capsule(p, {-0.33f, 0.33f}, {0.33f, -0.33f}, 0.1f);
            return Union({Subtract(note, gap), slash});
        }
        case IconKind::Share: {
            Vector2 a{0.2f, 0.25f}, b{-0.2f, 0}, c{0.2f, -0.25f};
            return Union({Circle(p, a, 0.1f), Circle(p, b, 0.1f), Circle(p, c, 0.1f),
                          Capsule(p, a, b, 0.035f), Capsule(p, b, c, 0.035f)});
        }
        case IconKind::Coin: {
            float disc = Circle(p, {0, 0}, 0.42f);
            // A ring from 0.28 to 0.34, cut out of the disc.
            float groove = std::fabs(Length(p) - 0.31f) - 0.03f;
            float slot = Capsule(p, {0, -0.13f}, {0, 0.13f}, 0.055f);
            return Subtract(Subtract(disc, groove), slot);
        }
        case IconKind::Gift: {
            float body = Box(p, {0, -0.12f}, {0.3f, 0.22f}, 0.02f);
            float lid = Box(p, {0, 0.15f}, {0.37f, 0.08f}, 0.02f);
            // The slit is wider than the lid, so it parts lid and body right across.
            float box = Subtract(Union({body, lid}), Box(p, {0, 0.055f}, {0.4f, 0.018f}));
            // Two upright slits leave a ribbon 0.11 wide between them. The bow is joined after the
            // cuts, so they don't touch it.
            box = Subtract(box, Box(p, {-0.075f, -0.05f}, {0.02f, 0.3f}));
            box = Subtract(box, Box(p, {0.075f, -0.05f}, {0.02f, 0.3f}));
            float bow = Union({Arc(p, {-0.1f, 0.3f}, 0.08f, 0.03f, -60, 240),
                               Arc(p, {0.1f, 0.3f}, 0.08f, 0.03f, -60, 240)});
            return Union({box, bow});
        }
        case IconKind::Star: {
            std::array<Vector2, 10> v{};
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Even points are tips and odd ones notches, 36 degrees apart, the first pointing
                // straight up.
                float radius = i % 2 == 0 ? 0.42f : 0.18f;
                v[i] = Direction(90.0f + 36.0f * static_cast<float>(i)) * radius;
                // Two lower tips reach down less far than the top one reaches up; the shift evens
                // this out, to about -0.37 and 0.39 before rounding.
                v[i].y -= 0.03f;
            }
            return Polygon(v, p) - 0.015f;
        }
        case IconKind::Trophy: {
            // The larger of two distances keeps what lies in both: the part of the circle below y
            // = 0.36, which gives the bowl its flat rim.
            float bowl = std::max(Circle(p, {0, 0.3f}, 0.27f), p.y - 0.36f);
            float handles = Union({Arc(p, {-0.25f, 0.24f}, 0.09f, 0.035f, 90, 270),
                                   Arc(p, {0.25f, 0.24f}, 0.09f, 0.035f, -90, 90)});
            float stem = Box(p, {0, -0.08f}, {0.045f, 0.12f});
            float base = Union({Box(p, {0, -0.27f}, {0.19f, 0.06f}, 0.02f),
                                Box(p, {0, -0.18f}, {0.11f, 0.035f}, 0.01f)});
            return Union({bowl, handles, stem, base});
        }
        case IconKind::Heart: {
            float lobes =
                Union({Circle(p, {-0.14f, 0.1f}, 0.18f), Circle(p, {0.14f, 0.1f}, 0.18f)});
            float tip = Polygon({{-0.3f, 0.03f}, {0, -0.34f}, {0.3f, 0.03f}}, p);
            return Union({lobes, tip});
        }
        case IconKind::Lock: {
            float body = Box(p, {0, -0.12f}, {0.27f, 0.2f}, 0.04f);
            // The legs run down to 0.05, past the body's top at 0.08, so no seam shows.
            float shackle = Union({Arc(p, {0, 0.13f}, 0.16f, 0.045f, 0, 180),
                                   Capsule(p, {-0.16f, 0.13f}, {-0.16f, 0.05f}, 0.045f),
                                   Capsule(p, {0.16f, 0.13f}, {0.16f, 0.05f}, 0.045f)});
            float keyhole =
                Union({Circle(p, {0, -0.08f}, 0.055f), Box(p, {0, -0.16f}, {0.022f, 0.07f})});
            return Subtract(Union({body, shackle}), keyhole);
        }
        case IconKind::Video:
            return Union(
                {Box(p, {-0.08f, 0}, {0.24f, 0.18f}, 0.05f),
                 Polygon({{0.13f, -0.05f}, {0.38f, -0.18f}, {0.38f, 0.18f}, {0.13f, 0.05f}}, p) -
                     0.015f});
        case IconKind::Count:
            break;
    }
    // A whole icon's size outside at every point, so the picture comes out clear.
    return 1;
}

}  // namespace

// Names are looked up by the enum's value, so they must stay in its order, and a new icon needs
// its name at the same place. Count and values beyond it give "?".
std::string_view ToString(IconKind kind) {
    static constexpr std::array<std::string_view, static_cast<std::size_t>(IconKind::Count)> kNames{
        "Play", "Pause", "Restart", "Home",       "Close", "Check",    "Plus",
        "Menu", "Gear",  "Speaker", "SpeakerOff", "Music", "MusicOff", "Share",
        "Coin", "Gift",  "Star",    "Trophy",     "Heart", "Lock",     "Video"};
    auto i = static_cast<std::size_t>(kind);
    return i < kNames.size() ? kNames[i] : "?";
}

Texture MakeSolid(int size) {
    return Rasterize("solid", size, size, [](float, float) { return 1.0f; });
}

Texture MakeRoundedRect(int width, int height, int radius) {
    const Vector2 c{static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
    // Half a pixel in from the texture's border, so the soft edge fits inside: the outermost
    // pixels of a straight side come out about half covered.
    const Vector2 half{c.x - 0.5f, c.y - 0.5f};
    // A 32 by 16 rectangle has half extents 15.5 and 7.5, so a radius of 20 becomes 7.5. The name
    // keeps the radius asked for.
    const float r = std::clamp(static_cast<float>(radius), 0.0f, std::min(half.x, half.y));
    return RasterizeShape("roundedRect:" + std::to_string(width) + "x" + std::to_string(height) +
                              "r" + std::to_string(radius),
                          width, height, [&](float x, float y) {
                              return Box({x, y}, c, half, r);
                          });
}

Texture MakeCircle(int size) {
    const float h = static_cast<float>(size) * 0.5f;
    return RasterizeShape("circle:" + std::to_string(size), size, size, [&](float x, float y) {
        // The same half-pixel inset as the rounded rectangle: size 64 gives radius 31.5 about (32,
        // 32).
        return Circle({x, y}, {h, h}, h - 0.5f);
    });
}

Texture MakeRing(int size, int thickness) {
    const float h = static_cast<float>(size) * 0.5f;
    // Half the thickness, which is at least one pixel. Size 64 and thickness 8 give a centre line
    // at 27.5 and a band from 23.5 to 31.5; a band thicker than the radius closes the hole.
    const float t = std::max(static_cast<float>(thickness), 1.0f) * 0.5f;
    return RasterizeShape("ring:" + std::to_string(size) + "t" + std::to_string(thickness), size,
                          size, [&](float x, float y) {
                              return std::fabs(Length(Vector2{x - h, y - h}) - (h - 0.5f - t)) - t;
                          });
}

Texture MakeGlow(int size) {
    const float h = static_cast<float>(size) * 0.5f;
    return Rasterize("glow:" + std::to_string(size), size, size, [&](float x, float y) {
        // Squared for a soft falloff: halfway to the rim the alpha is 0.25. The clamp keeps the
        // corners, which lie beyond the rim, at 0.
        float t = std::clamp(1.0f - Length(Vector2{x - h, y - h}) / h, 0.0f, 1.0f);
        return t * t;
    });
}

Texture MakeSunburst(int size, int rays, float rayFraction) {
    const float h = static_cast<float>(size) * 0.5f;
    const int n = std::max(rays, 1);
    const float wedge = 360.0f / static_cast<float>(n);
    // Each wedge starts with its lit part: 12 rays at a fraction of 0.5 give wedges of 30 degrees,
    // lit for the first 15.
    const float lit = std::clamp(rayFraction, 0.0f, 1.0f) * wedge;
    // Distance to the nearer edge of a lit part, in pixels along the arc.
    auto edge = [&](Vector2 q, float r) {
        // Folds every direction into one wedge; the 720 is there because atan2 can be negative.
        float angle = std::fmod(std::atan2(q.y, q.x) * kRadToDeg + 720.0f, wedge);
        float degrees =
            angle <= lit ? -std::min(angle, lit - angle) : std::min(angle - lit, wedge - angle);
        // Degrees become arc length, which Coverage needs: 5 degrees at radius 100 is about 8.7
        // pixels.
        return degrees * kDegToRad * std::max(r, 1.0f);
    };
    return Rasterize(
        "sunburst:" + std::to_string(size) + "n" + std::to_string(n), size, size,
        [&](float x, float y) {
            Vector2 q{x - h, y - h};
            float r = Length(q);
            float fade = std::clamp(1.0f - r / h, 0.0f, 1.0f);
            // Fades slowly at first and faster towards the rim: halfway out it is still 0.75.
            return Coverage(edge(q, r)) * fade * (2.0f - fade);
        },
        [&](float cx, float cy) {
            // Dark between the rays and beyond the rim; away from the centre, where the arc
            // distance changes about as fast as the position, the usual margin holds.
            Vector2 q{cx - h, cy - h};
            float r = Length(q);
            // Just dark pixels are settled early. Lit ones are sampled even far from an edge,
            // because their alpha changes with the radius.
            if (r > h + 1.0f) return 0.0f;
            if (r > 4.0f && edge(q, r) > kSolidBeyond) return 0.0f;
            return -1.0f;
        });
}

Texture MakeIcon(IconKind kind, int size) {
    const float s = static_cast<float>(std::max(size, 1));
    return RasterizeShape("icon:" + std::string(ToString(kind)) + ":" + std::to_string(size), size,
                          size, [&](float x, float y) {
                              // Into icon units and back: at size 64, x = 48 becomes 0.25, and a
                              // distance of 0.05 becomes 3.2 pixels. Without the last factor, the
                              // coverage ramp and kSolidBeyond would be measured in icon sizes.
                              return IconDistance(kind, {x / s - 0.5f, y / s - 0.5f}) * s;
                          });
}

}  // namespace platform
