/*
 * Makes textures with the shape functions and checks their pixels directly, with no scene or
 * canvas. Stats sums up a whole texture in one pass, and AlphaAt reads single pixels at chosen
 * places. Icons get loose limits that any clear shape can meet, while discs and rings are held to
 * the area worked out from their radius.
 */
#include "platform/ui/Shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace platform {
namespace {

// Pixels are four bytes with alpha last. The position is not checked, so callers must stay inside
// the texture.
std::uint8_t AlphaAt(const Texture& t, int x, int row) {
    return t.rgba[static_cast<std::size_t>((row * t.width + x) * 4 + 3)];
}

struct AlphaStats {
    double coverage = 0;  // mean alpha, 0..1
    int opaque = 0, clear = 0, partial = 0;
    bool rgbWhite = true;
    int edgeMax = 0;  // brightest pixel on the outer border
};

AlphaStats Stats(const Texture& t) {
    AlphaStats s;
    for (int row = 0; row < t.height; ++row) {
        for (int x = 0; x < t.width; ++x) {
            const std::size_t i = static_cast<std::size_t>((row * t.width + x) * 4);
            const int a = t.rgba[i + 3];
            s.coverage += a / 255.0;
            // From 250 up counts as opaque, so the three counts never overlap and add up to the
            // number of pixels.
            s.opaque += a >= 250 ? 1 : 0;
            s.clear += a == 0 ? 1 : 0;
            s.partial += a > 0 && a < 250 ? 1 : 0;
            s.rgbWhite =
                s.rgbWhite && t.rgba[i] == 255 && t.rgba[i + 1] == 255 && t.rgba[i + 2] == 255;
            if (x == 0 || row == 0 || x == t.width - 1 || row == t.height - 1) {
                s.edgeMax = std::max(s.edgeMax, a);
            }
        }
    }
    s.coverage /= t.width * t.height;
    return s;
}

class ShapesIcon : public ::testing::TestWithParam<IconKind> {};

TEST_P(ShapesIcon, ReadsAsAnAntialiasedShapeInsideItsSquare) {
    const IconKind kind = GetParam();
    const Texture t = MakeIcon(kind, 64);
    ASSERT_EQ(t.width, 64);
    ASSERT_EQ(t.height, 64);
    ASSERT_EQ(t.rgba.size(), 64u * 64u * 4u);
    EXPECT_NE(t.name.find(ToString(kind)), std::string::npos);
    const AlphaStats s = Stats(t);
    EXPECT_TRUE(s.rgbWhite);
    EXPECT_GT(s.coverage, 0.06) << ToString(kind);
    EXPECT_LT(s.coverage, 0.7) << ToString(kind);
    EXPECT_GT(s.opaque, 100) << ToString(kind);
    // At least a quarter of the square, 1024 of 4096 pixels, must be fully clear.
    EXPECT_GT(s.clear, 64 * 64 / 4) << ToString(kind);
    EXPECT_GT(s.partial, 20) << ToString(kind);  // antialiased edges
    EXPECT_LT(s.edgeMax, 40) << ToString(kind);  // stays off the border
}

// Relies on the kinds being numbered from 0 without gaps and on Count coming last; a kind added
// before Count is then tested too.
std::vector<IconKind> AllIcons() {
    std::vector<IconKind> kinds;
    for (int i = 0; i < static_cast<int>(IconKind::Count); ++i) {
        kinds.push_back(static_cast<IconKind>(i));
    }
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapesIcon, ::testing::ValuesIn(AllIcons()),
                         [](const ::testing::TestParamInfo<IconKind>& p) {
                             return std::string(ToString(p.param));
                         });

// The set keeps one copy of equal pictures, so two icons with the same pixels would make it
// smaller than the list.
TEST(Shapes, IconsAreAllDifferent) {
    std::set<std::vector<std::uint8_t>> pictures;
    for (IconKind kind : AllIcons()) pictures.insert(MakeIcon(kind, 32).rgba);
    EXPECT_EQ(pictures.size(), AllIcons().size());
}

TEST(Shapes, RoundedRectHasRoundCornersAndSolidMiddle) {
    const Texture t = MakeRoundedRect(64, 48, 16);
    EXPECT_EQ(t.width, 64);
    EXPECT_EQ(t.height, 48);
    EXPECT_EQ(AlphaAt(t, 0, 0), 0);
    EXPECT_EQ(AlphaAt(t, 63, 47), 0);
    EXPECT_EQ(AlphaAt(t, 32, 24), 255);
    EXPECT_GT(AlphaAt(t, 32, 0), 100);  // straight edges reach the border
    EXPECT_GT(AlphaAt(t, 0, 24), 100);
    EXPECT_EQ(AlphaAt(t, 16, 16), 255);  // inside the corner circle
    EXPECT_EQ(RoundedRectBorder(16), (UiBorder{16, 16, 16, 16}));
    // A radius of 100 cannot fit in 8 by 8 pixels; some partly clear pixels show that corners are
    // still drawn.
    EXPECT_TRUE(Stats(MakeRoundedRect(8, 8, 100)).partial > 0);  // radius clamped
}

TEST(Shapes, CircleRingGlowAndSunburst) {
    const Texture disc = MakeCircle(128);
    // Half a pixel less than half the width. The disc should then cover pi * 63.5 * 63.5 / 16384,
    // about 0.773 of the square.
    const double r = 63.5;
    EXPECT_NEAR(Stats(disc).coverage, std::numbers::pi * r * r / (128.0 * 128.0), 0.005);

    const Texture ring = MakeRing(128, 10);
    EXPECT_EQ(AlphaAt(ring, 64, 64), 0);
    // Row 5 is about 59 pixels from the centre, inside the band from 53.5 to 63.5.
    EXPECT_EQ(AlphaAt(ring, 64, 5), 255);
    const double ringArea = std::numbers::pi * (r * r - (r - 10) * (r - 10)) / (128.0 * 128.0);
    EXPECT_NEAR(Stats(ring).coverage, ringArea, 0.01);

    const Texture glow = MakeGlow(64);
    EXPECT_GT(AlphaAt(glow, 32, 32), 230);
    EXPECT_LT(AlphaAt(glow, 32, 4), AlphaAt(glow, 32, 20));
    EXPECT_EQ(AlphaAt(glow, 0, 0), 0);

    // Around a circle the rays alternate lit and dark, twice per ray.
    const int rays = 12;
    const Texture sun = MakeSunburst(256, rays);
    int changes = 0;
    bool lit = false;
    // Half-degree steps make one full turn, and step 720 returns to the first angle, so the last
    // change is counted too. Rows grow downwards, so the sine is subtracted.
    for (int i = 0; i <= 720; ++i) {
        double a = i * std::numbers::pi / 360.0 + 0.01;
        int x = static_cast<int>(128 + 80 * std::cos(a));
        int row = static_cast<int>(128 - 80 * std::sin(a));
        bool now = AlphaAt(sun, x, row) > 40;
        // The first sample has nothing before it to differ from.
        if (i > 0 && now != lit) ++changes;
        lit = now;
    }
    EXPECT_EQ(changes, 2 * rays);
    EXPECT_EQ(Stats(sun).edgeMax < 40, true);
}

TEST(Shapes, SolidIsOpaque) {
    const AlphaStats s = Stats(MakeSolid(4));
    EXPECT_EQ(s.opaque, 16);
    EXPECT_EQ(ToString(IconKind::Count), "?");
}

}  // namespace
}  // namespace platform
