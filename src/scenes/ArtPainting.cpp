/*
 * Paints the screens' shapes and the patterned balls' pictures in code. For a ball, PainterFor
 * turns a look into a function from a point on the sphere to a colour, and Paint calls it once for
 * each pixel of a picture that wraps around the ball. Most patterns work with signed distances,
 * negative inside a shape: Inside turns a distance into a soft 0 to 1 weight, and Mix lays the
 * colour on with it. PaintScreenPictures and PaintLookPictures return the results with the region
 * names and keys an atlas needs.
 */
#include "scenes/ArtPainting.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/math/Math.hpp"
#include "platform/ui/Shapes.hpp"
#include "scenes/ArtAtlas.hpp"
#include "scenes/CharacterLooks.hpp"

using platform::Color;
using platform::Vector3;

namespace {

constexpr int kPictureWidth = kLookPictureWidth;
constexpr int kPictureHeight = kLookPictureHeight;
constexpr float kPi = 3.14159265f;

// The result is opaque whatever the alphas of `a` and `b` are; `t` outside 0 to 1 gives one of the
// two ends.
Color Mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Darkens for k below 1 and brightens above it, with each channel stopped at 1; alpha is dropped
// and set to 1.
Color Shade(Color c, float k) {
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f),
            std::clamp(c.b * k, 0.0f, 1.0f), 1};
}

// 0 outside, 1 inside, with a soft edge `edge` wide: `distance` is negative inside.
float Inside(float distance, float edge = 0.012f) {
    // The edge is centred on the outline: with the default 0.012, distance -0.006 gives 1, 0 gives
    // 0.5 and 0.006 gives 0.
    return std::clamp(0.5f - distance / edge, 0.0f, 1.0f);
}

// A small integer hash, for tiles and speckles that look random but are the same every run.
float Hash(int a, int b) {
    // The sums are unsigned so that they wrap, where signed overflow would be undefined. Negative
    // tile numbers, which negative longitudes give, convert cleanly too.
    auto h =
        static_cast<std::uint32_t>(a) * 374761393u + static_cast<std::uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits become a value from 0 to 1, both ends included.
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// The front of a ball (towards -z, where the screens' cameras look from), flattened: x and y of
// the direction, for faces and numbers painted facing the viewer.
struct Front {
    float x, y;
    bool visible;
};
Front FrontOf(Vector3 d) {
    return {d.x, d.y, d.z < 0};
}

// An approximate signed distance, exact only for a circle: the relative distance is scaled by the
// smaller radius. At the centre of a 0.12 by 0.17 ellipse it gives -0.12. Neither radius may be
// zero.
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx;
    const float dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}

// A seven-segment digit in a unit box centred on the origin (x in [-0.5, 0.5], y in [-1, 1]):
// negative inside a lit segment.
float Digit(int digit, float x, float y) {
    // Segments a..g: top, top right, bottom right, bottom, bottom left, top left, middle.
    static constexpr std::array<std::uint8_t, 10> kSegments{0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                            0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // The clamp keeps the table index in range, so a number outside 0 to 9 is drawn as the nearest
    // digit.
    const std::uint8_t lit = kSegments[static_cast<std::size_t>(std::clamp(digit, 0, 9))];
    constexpr float kHalf = 0.11f;  // half the stroke
    auto bar = [&](float x0, float y0, float x1, float y1) {
        // Distance to a segment with round ends.
        const float px = x - x0, py = y - y0, bx = x1 - x0, by = y1 - y0;
        // Clamping t picks the nearest point on the bar itself, which rounds the ends. The two
        // ends of a bar must differ, or this divides by zero.
        const float t = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
        const float dx = px - bx * t, dy = py - by * t;
        return std::sqrt(dx * dx + dy * dy) - kHalf;
    };
    // The order has to follow the segment list above, because bit i of a table entry lights bar i.
    const std::array<float, 7> d{
        bar(-0.4f, 0.85f, 0.4f, 0.85f),  bar(0.4f, 0.85f, 0.4f, 0.0f),
        bar(0.4f, 0.0f, 0.4f, -0.85f),   bar(-0.4f, -0.85f, 0.4f, -0.85f),
        bar(-0.4f, -0.85f, -0.4f, 0.0f), bar(-0.4f, 0.0f, -0.4f, 0.85f),
        bar(-0.4f, 0.0f, 0.4f, 0.0f),
    };
    // The smallest distance joins the lit bars into one shape; the large start value counts as far
    // outside.
    float best = 1e9f;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (lit & (1u << i)) best = std::min(best, d[i]);
    }
    return best;
}

using Painter = std::function<Color(Vector3 direction, float longitude, float latitude)>;

// `painter` is given a unit direction, the longitude from -pi to pi, and the latitude counted from
// the top of the ball: 0 at +y, pi / 2 at the equator, pi at the bottom.
platform::Texture Paint(std::string name, const Painter& painter) {
    platform::Texture picture;
    picture.name = std::move(name);
    picture.width = kPictureWidth;
    picture.height = kPictureHeight;
    picture.rgba.resize(static_cast<std::size_t>(kPictureWidth) * kPictureHeight * 4);
    for (int row = 0; row < kPictureHeight; ++row) {
        // The half steps sample pixel centres, so no row falls exactly on a pole.
        const float latitude = (static_cast<float>(row) + 0.5f) / kPictureHeight * kPi;
        for (int col = 0; col < kPictureWidth; ++col) {
            // The inverse of the renderer's wrap: u = atan(x, -z) / 2pi + 0.5.
            const float longitude =
                ((static_cast<float>(col) + 0.5f) / kPictureWidth - 0.5f) * 2 * kPi;
            // Longitude 0, the middle of the picture, points to -z and so faces the viewer; the
            // picture's left and right edges meet at the back.
            const Vector3 d{std::sin(latitude) * std::sin(longitude), std::cos(latitude),
                            -std::sin(latitude) * std::cos(longitude)};
            const Color c = painter(d, longitude, latitude);
            std::uint8_t* px =
                &picture.rgba[(static_cast<std::size_t>(row) * kPictureWidth + col) * 4];
            // Clamping comes before the conversion, since a value above 1 would not fit a byte.
            // The painter's alpha is ignored: every pixel is written opaque.
            px[0] = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            px[1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            px[2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            px[3] = 255;
        }
    }
    return picture;
}

// The painters returned below capture their colours and numbers by value, so they stay usable
// after `look` is gone. Capturing `c` or `at` in one of them would leave it with a dangling
// reference.
Painter PainterFor(const CharacterLook& look) {
    const std::vector<Color>& c = look.colors;
    // A look with fewer colours than its pattern uses gets white for the rest.
    auto at = [&c](std::size_t i) { return i < c.size() ? c[i] : Color{1, 1, 1, 1}; };
    const Color a = at(0), b = at(1), third = at(2), fourth = at(3);
    switch (look.pattern) {
        case LookPattern::Plain:
            return [a](Vector3, float, float) { return a; };
        case LookPattern::Stripes:
            // Candy bands twisting once around the ball.
            return [a, b](Vector3 d, float longitude, float) {
                // A full turn of longitude adds exactly one period to the sine, so the bands join
                // without a break at the back. Another factor there would have to stay a whole
                // number.
                const float band = std::sin((d.y * 3.2f + longitude / (2 * kPi)) * 2 * kPi);
                // Bands above 0.125 are fully `b` and below -0.125 fully `a`, with a blend
                // between.
                return Mix(a, b, Inside(-band, 0.25f));
            };
        case LookPattern::Football: {
            // Dark patches at the twelve corners of an icosahedron.
            const float g = (1 + std::sqrt(5.0f)) / 2;
            std::array<Vector3, 12> corners{};
            int n = 0;
            // Four sign pairs with three corners each fill the twelve places exactly.
            for (float s1 : {-1.0f, 1.0f}) {
                for (float s2 : {-1.0f, 1.0f}) {
                    corners[n++] = platform::Normalized({0, s1, s2 * g});
                    corners[n++] = platform::Normalized({s1, s2 * g, 0});
                    corners[n++] = platform::Normalized({s2 * g, 0, s1});
                }
            }
            return [a, b, corners](Vector3 d, float, float) {
                // The largest dot product belongs to the closest corner, which saves taking acos
                // twelve times.
                float nearest = -1;
                for (const Vector3& v : corners) nearest = std::max(nearest, platform::Dot(d, v));
                // Rounding can push the dot product of two unit vectors just past 1, where acos
                // would return NaN.
                const float angle = std::acos(std::clamp(nearest, -1.0f, 1.0f));
                // Each patch reaches 0.36 radians from its corner. Neighbouring corners are about
                // 1.1 radians apart, so patches don't touch.
                return Mix(a, b, Inside(angle - 0.36f, 0.03f));
            };
        }
        case LookPattern::PoolBall: {
            const int number = look.number;
            return [a, b, number](Vector3 d, float, float) {
                const Front f = FrontOf(d);
                // The flattened x and y are the same for front and back, so without this test the
                // disc and number would show on the back as well.
                if (!f.visible) return a;
                const float disc = std::sqrt(f.x * f.x + f.y * f.y) - 0.42f;
                Color col = Mix(a, b, Inside(disc));
                // One or two digits inside the disc.
                const int tens = number / 10, ones = number % 10;
                const float h = 0.22f;  // half a digit's height
                float ink;
                if (tens > 0) {
                    // Dividing by h moves the point into the digit's unit box. A digit is about
                    // 0.112 wide to each side of its centre, stroke included, so the 0.12 shift
                    // keeps the two apart.
                    ink = std::min(Digit(tens, (f.x + 0.12f) / h, f.y / h),
                                   Digit(ones, (f.x - 0.12f) / h, f.y / h));
                } else {
                    ink = Digit(ones, f.x / h, f.y / h);
                }
                // Multiplying by h brings the distance back to the ball's scale, so the soft edge
                // has the width given.
                return Mix(col, a, Inside(ink * h, 0.015f));
            };
        }
        case LookPattern::BeachBall: {
            const std::array<Color, 4> segments{a, b, third, fourth};
            return [segments](Vector3 d, float longitude, float) {
                // White caps cover the poles, where the segments would narrow to points.
                if (std::fabs(d.y) > 0.93f) return Color{1, 1, 1, 1};
                // Eight segments go round the ball, so the four colours appear twice: longitude 0
                // gives u = 4, and 4 % 4 picks the first colour.
                const float u = (longitude / (2 * kPi) + 0.5f) * 8;
                const int i = static_cast<int>(std::floor(u)) % 4;
                return segments[static_cast<std::size_t>(i < 0 ? i + 4 : i)];
            };
        }
        case LookPattern::Tennis:
            return [a, b](Vector3 d, float longitude, float latitude) {
                // The seam: where y = x^2 - z^2 on the ball, a curve that dips and rises twice.
                const float seam = std::fabs(d.y - (d.x * d.x - d.z * d.z)) - 0.045f;
                // The fuzz only darkens, by 6 percent at most, and is constant within a cell of
                // 1/60 radian.
                const float fuzz = 0.94f + 0.06f * Hash(static_cast<int>(longitude * 60),
                                                        static_cast<int>(latitude * 60));
                return Mix(Shade(a, fuzz), b, Inside(seam, 0.02f));
            };
        case LookPattern::Fruit:
            return [a](Vector3, float longitude, float latitude) {
                // Dimpled peel: tiny darker pits.
                const int cx = static_cast<int>(longitude * 40),
                          cy = static_cast<int>(latitude * 40);
                // About two cells in five are pits, a tenth darker than the rest.
                const float pit = Hash(cx, cy) > 0.6f ? 0.9f : 1.0f;
                return Shade(a, pit * (0.97f + 0.03f * std::sin(latitude * 3)));
            };
        case LookPattern::Face:
            return [a, b, third](Vector3 d, float, float) {
                const Front f = FrontOf(d);
                if (!f.visible) return a;
                Color col = a;
                // Later shapes cover earlier ones: the cheeks go on first, then the eyes, then the
                // smile.
                col = Mix(col, third, Inside(Ellipse(f.x, f.y, -0.42f, -0.12f, 0.1f, 0.07f)));
                col = Mix(col, third, Inside(Ellipse(f.x, f.y, 0.42f, -0.12f, 0.1f, 0.07f)));
                col = Mix(col, b, Inside(Ellipse(f.x, f.y, -0.2f, 0.2f, 0.07f, 0.11f)));
                col = Mix(col, b, Inside(Ellipse(f.x, f.y, 0.2f, 0.2f, 0.07f, 0.11f)));
                // A smile: part of a ring under the eyes.
                const float r = std::sqrt(f.x * f.x + (f.y - 0.08f) * (f.y - 0.08f));
                // Only the part of the ring below y = -0.05 is kept; 1.0 stands for far outside,
                // so nothing is painted above. The ring's centre is at y = 0.08 with radius 0.32,
                // so the smile is lowest at y = -0.24.
                const float smile = f.y < -0.05f ? std::fabs(r - 0.32f) - 0.035f : 1.0f;
                return Mix(col, b, Inside(smile));
            };
        case LookPattern::Panda:
            return [a, b, third](Vector3 d, float, float) {
                const Front f = FrontOf(d);
                if (!f.visible) return a;
                Color col = a;
                // Eye patches leaning outwards, a white glint in each, a nose and pink cheeks.
                for (float side : {-1.0f, 1.0f}) {
                    // Mirroring x lets one set of numbers place both halves of the face.
                    const float x = f.x * side, y = f.y;
                    // Turns the point by about 20 degrees around the patch's centre, which tilts
                    // the upright ellipse; 0.94 and 0.34 are the cosine and sine.
                    const float rx = (x - 0.25f) * 0.94f - (y - 0.1f) * 0.34f;
                    const float ry = (x - 0.25f) * 0.34f + (y - 0.1f) * 0.94f;
                    col = Mix(col, b, Inside(Ellipse(rx, ry, 0, 0, 0.12f, 0.17f)));
                    // The glint has to follow the patch, which would otherwise cover it.
                    col = Mix(col, a, Inside(Ellipse(x, y, 0.24f, 0.13f, 0.035f, 0.035f)));
                    col = Mix(col, third, Inside(Ellipse(x, y, 0.42f, -0.16f, 0.08f, 0.05f)));
                }
                col = Mix(col, b, Inside(Ellipse(f.x, f.y, 0, -0.08f, 0.07f, 0.045f)));
                const float r = std::sqrt(f.x * f.x + (f.y + 0.05f) * (f.y + 0.05f));
                // The cut at -0.14 leaves a short arc, as this ring only reaches down to y =
                // -0.18.
                const float mouth = f.y < -0.14f ? std::fabs(r - 0.13f) - 0.018f : 1.0f;
                return Mix(col, b, Inside(mouth));
            };
        case LookPattern::Planet:
            return [a, b, third](Vector3 d, float longitude, float) {
                // Cloud bands that wave a little.
                const float wave = d.y * 9 + 0.35f * std::sin(longitude * 3 + d.y * 4);
                // The sines are moved from -1..1 to 0..1 to serve as weights. Longitude enters the
                // wave times a whole number, 3, so the bands meet at the back.
                const float band = 0.5f + 0.5f * std::sin(wave);
                const float fine = 0.5f + 0.5f * std::sin(wave * 2.7f + 1.3f);
                return Mix(Mix(a, b, band * 0.8f), third, fine * 0.35f);
            };
        case LookPattern::Disco:
            return [a, b](Vector3, float longitude, float latitude) {
                // Mirror tiles in rings, each catching the light its own way, with dark grout.
                const float rows = 22;
                const float v = latitude / kPi * rows;
                const int row = static_cast<int>(v);
                const float rowMiddle = (static_cast<float>(row) + 0.5f) / rows;
                // Rings hold fewer tiles towards the poles, which keeps the tiles about equal in
                // size: row 0 has 3 and row 11 has 43. Rounding down to a whole number makes each
                // ring close without a cut tile.
                const float ringLength = std::max(1.0f, std::floor(std::sin(rowMiddle * kPi) * 44));
                const float u = (longitude / (2 * kPi) + 0.5f) * ringLength;
                const int col = static_cast<int>(u);
                // gx and gy run from 0 in the middle of a tile to 0.5 at its border; grout begins
                // beyond 0.42 on either axis.
                const float gx = std::fabs(u - std::floor(u) - 0.5f);
                const float gy = std::fabs(v - std::floor(v) - 0.5f);
                const float grout = std::max(gx, gy) - 0.42f;
                // Hashing the tile's row and column gives one brightness to the whole tile, the
                // same on every run.
                const float shine = Hash(row, col);
                Color tile = Mix(b, a, shine);
                // Roughly one tile in ten flashes nearly white.
                if (shine > 0.9f) tile = Mix(tile, Color{1, 1, 1, 1}, 0.8f);
                return Mix(tile, Shade(b, 0.45f), Inside(-grout, 0.04f));
            };
    }
    // A pattern value with no case above falls back to the plain first colour.
    return [a](Vector3, float, float) { return a; };
}

}  // namespace

// The pointers set here lead into art.textures, so that container must not move its elements as it
// grows, and nothing may remove them while the pointers are in use. A second call on the same art
// would append every picture again.
void PaintGameArt(GameArt& art) {
    auto keep = [&art](platform::Texture t) -> const platform::Texture* {
        art.textures.push_back(std::move(t));
        return &art.textures.back();
    };
    art.rounded = keep(platform::MakeRoundedRect(128, 128, GameArt::kRadius));
    art.circle = keep(platform::MakeCircle(256));
    art.ring = keep(platform::MakeRing(256, 22));
    art.glow = keep(platform::MakeGlow(128));
    art.sunburst = keep(platform::MakeSunburst(256, 16));
    art.solid = keep(platform::MakeSolid());
    // The loop runs up to Count, so art.icons needs a slot for each kind before it.
    for (int i = 0; i < static_cast<int>(platform::IconKind::Count); ++i) {
        art.icons[i] = keep(platform::MakeIcon(static_cast<platform::IconKind>(i), 96));
    }
}

platform::Texture PaintLook(const CharacterLook& look, std::string name) {
    return Paint(std::move(name), PainterFor(look));
}

std::vector<AtlasPicture> PaintScreenPictures() {
    std::vector<AtlasPicture> pictures;
    GameArt art;
    PaintGameArt(art);
    for (platform::Texture& t : art.textures) {
        // The name is copied first because the texture, name included, is moved away on the next
        // line. That empties the textures art points to, which is harmless only because art is
        // local and not read again.
        std::string region = t.name;
        pictures.push_back({std::move(region), "", std::move(t)});
    }
    return pictures;
}

std::vector<AtlasPicture> PaintLookPictures(const CharacterRoster& roster) {
    std::vector<AtlasPicture> pictures;
    for (const CharacterEntry& entry : roster.characters) {
        // A plain look is a single colour and gets no picture. The result can therefore be shorter
        // than the roster, so match entries by region name, not by index.
        if (entry.look.pattern == LookPattern::Plain) continue;
        pictures.push_back(
            {LookRegionName(entry), LookKey(entry.look), PaintLook(entry.look, entry.name)});
    }
    return pictures;
}
