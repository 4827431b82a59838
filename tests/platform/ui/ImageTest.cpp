/*
 * Builds small canvases on the headless harness, steps a frame and checks the vertices, indices
 * and batches in the canvas's draw list. The fill tests use triangle areas and vertex bounds, so
 * they do not depend on how the rect is cut into triangles. The sliced and simple tests go
 * further: they sample points one unit apart and compare the texture mapping with a second
 * calculation made in the test. Fields are set first and take effect at the next Step, so the list
 * must be read after it. A reference to the list stays bound across steps and shows the newest
 * frame.
 */
#include "platform/ui/Image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/RawImage.hpp"
#include "platform/ui/Shapes.hpp"
#include "support/UiScene.hpp"

namespace platform {
namespace {

// An image of `size` centred on a 1080x1920 canvas (pixels = canvas units).
SceneHarness ImageScene(Image*& image, Vector2 size) {
    // `size` is copied because the callback can run again on a reload, long after this function
    // has returned. `image` is a reference to the caller's pointer, so capturing it by reference
    // writes straight into the caller's variable while the scene is built.
    return UiHarness([&image, size](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        image = &root.CreateChild("image").AddComponent<Image>();
        image->rectTransform().sizeDelta = size;
    });
}

// Adds half the absolute cross product of each triangle, so winding does not matter and degenerate
// triangles add nothing. Overlapping triangles count twice, which makes the total too large when
// slices overlap.
float TriangleArea(const UiDrawList& list) {
    float area = 0;
    for (std::size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        const UiVertex& a = list.vertices[list.indices[i]];
        const UiVertex& b = list.vertices[list.indices[i + 1]];
        const UiVertex& c = list.vertices[list.indices[i + 2]];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

// Starts inside out, so the first vertex sets all four sides. With no vertices it stays that way,
// with x0 greater than x1.
struct Bounds2 {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Bounds2 VertexBounds(const UiDrawList& list) {
    Bounds2 b;
    for (const UiVertex& v : list.vertices) {
        b.x0 = std::min(b.x0, v.x);
        b.y0 = std::min(b.y0, v.y);
        b.x1 = std::max(b.x1, v.x);
        b.y1 = std::max(b.y1, v.y);
    }
    return b;
}

// One fill setup with the area share it should cover. What `origin` means depends on `method`: the
// radial cases pass kRadial values, the linear ones kOrigin values.
struct FillCase {
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
};

// Test names must be unique and free of dots, so the amount is written in thousandths: a clockwise
// 0.125 ends in "cw125". Rounding instead of cutting keeps a float just under a whole number from
// losing one.
std::string FillName(const ::testing::TestParamInfo<FillCase>& info) {
    const FillCase& c = info.param;
    const char* method = c.method == Image::Horizontal ? "H"
                         : c.method == Image::Vertical ? "V"
                                                       : "R";
    return std::string(method) + "o" + std::to_string(c.origin) + (c.clockwise ? "cw" : "ccw") +
           std::to_string(static_cast<int>(std::lround(c.amount * 1000)));
}

class ImageFillArea : public ::testing::TestWithParam<FillCase> {};

TEST_P(ImageFillArea, CoversTheFilledFractionOfTheRect) {
    const FillCase c = GetParam();
    Image* image = nullptr;
    // Not square, so the fan is checked against the rect's aspect too.
    SceneHarness h = ImageScene(image, {400, 240});
    image->type = Image::Filled;
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->fillAmount = c.amount;
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    // The whole rect is 96000 square units, so an eighth must cover 12000, within 9.6. A ray at a
    // true 45 degrees from the centre would cut off only 120 * 120 / 2 = 7200; the expected 200 *
    // 120 / 2 = 12000 needs the sweep to reach the corner at an eighth.
    EXPECT_NEAR(TriangleArea(list), c.amount * 400 * 240, 400 * 240 * 1e-4f);
    // At amount 0 only the empty area matters, so the batch count is left open. Above 0 everything
    // must go out in one batch that owns all the indices.
    if (c.amount > 0) {
        ASSERT_EQ(list.batches.size(), 1u);
        EXPECT_EQ(list.batches[0].indexCount, list.indices.size());
    }
}

// The radial amounts are all multiples of an eighth, where the sweep ends at a corner or the
// middle of a side. In between, an evenly turning sweep does not cover an even share: on a square,
// a sixteenth of a turn covers tan(22.5 degrees) / 8, about 0.052 of the area and not 0.0625.
INSTANTIATE_TEST_SUITE_P(
    ImageRadial, ImageFillArea,
    ::testing::Values(FillCase{Image::Radial360, Image::kRadialTop, true, 0},
                      FillCase{Image::Radial360, Image::kRadialTop, true, 0.125f},
                      FillCase{Image::Radial360, Image::kRadialTop, true, 0.25f},
                      FillCase{Image::Radial360, Image::kRadialTop, false, 0.375f},
                      FillCase{Image::Radial360, Image::kRadialBottom, true, 0.5f},
                      FillCase{Image::Radial360, Image::kRadialRight, false, 0.625f},
                      FillCase{Image::Radial360, Image::kRadialLeft, true, 0.75f},
                      FillCase{Image::Radial360, Image::kRadialTop, true, 0.875f},
                      FillCase{Image::Radial360, Image::kRadialTop, false, 1}),
    FillName);

// Linear fills cover an area proportional to the amount at any value: 0.3 of the width is 120 by
// 240, or 28800. Direction has no part in these cases, so they all pass true.
INSTANTIATE_TEST_SUITE_P(
    ImageLinear, ImageFillArea,
    ::testing::Values(FillCase{Image::Horizontal, Image::kOriginLeft, true, 0.3f},
                      FillCase{Image::Horizontal, Image::kOriginRight, true, 0.7f},
                      FillCase{Image::Vertical, Image::kOriginBottom, true, 0.45f},
                      FillCase{Image::Vertical, Image::kOriginTop, true, 1},
                      FillCase{Image::Horizontal, Image::kOriginLeft, true, 0}),
    FillName);

// Area alone cannot tell which part is filled, so this test compares bounds. The 400 unit square
// around (540, 960) spans 340 to 740 across and 760 to 1160 upwards, so its top edge is at y =
// 1160.
TEST(ImageFill, RadialSweepsFromItsOriginInItsDirection) {
    Image* image = nullptr;
    SceneHarness h = ImageScene(image, {400, 400});
    image->type = Image::Filled;
    image->fillMethod = Image::Radial360;
    image->fillOrigin = Image::kRadialTop;
    image->fillAmount = 0.25f;
    // Bound before the first Step and read only after one; each Step brings this same list up to
    // date.
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    struct Case {
        bool clockwise;
        Bounds2 quadrant;
    };
    // From twelve o'clock: clockwise fills the top-right quarter, anticlockwise the top-left.
    for (const Case& c : {Case{true, {540, 960, 740, 1160}}, Case{false, {340, 960, 540, 1160}}}) {
        image->fillClockwise = c.clockwise;
        h.Step();
        Bounds2 b = VertexBounds(list);
        EXPECT_NEAR(b.x0, c.quadrant.x0, 1e-3);
        EXPECT_NEAR(b.y0, c.quadrant.y0, 1e-3);
        EXPECT_NEAR(b.x1, c.quadrant.x1, 1e-3);
        EXPECT_NEAR(b.y1, c.quadrant.y1, 1e-3);
    }
    // A small sweep stays near the start direction and is a thin wedge.
    image->fillClockwise = true;
    image->fillAmount = 0.02f;
    h.Step();
    Bounds2 b = VertexBounds(list);
    // The wedge must still reach the top edge. 0.02 of a turn is 7.2 degrees, which at 200 units
    // above the centre is about 25 units to the right, well under the limit of 60.
    EXPECT_NEAR(b.y1, 1160, 1e-3);
    EXPECT_GE(b.x0, 540 - 1e-3);
    EXPECT_LT(b.x1, 540 + 60);
}

// The rect runs from x = 340 to 740, so a quarter from the left ends at 440. The sprite must be
// cropped with it: u stops at 0.25, while a sprite squeezed into the filled part would reach 1.
TEST(ImageFill, HorizontalFillMapsTheSpriteToo) {
    Image* image = nullptr;
    Texture sprite = MakeCircle(16);
    SceneHarness h = ImageScene(image, {400, 100});
    image->sprite = &sprite;
    image->type = Image::Filled;
    image->fillMethod = Image::Horizontal;
    image->fillOrigin = Image::kOriginLeft;
    image->fillAmount = 0.25f;
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    Bounds2 b = VertexBounds(list);
    EXPECT_NEAR(b.x0, 340, 1e-3);
    EXPECT_NEAR(b.x1, 440, 1e-3);
    float maxU = 0;
    for (const UiVertex& v : list.vertices) maxU = std::max(maxU, v.u);
    EXPECT_NEAR(maxU, 0.25f, 1e-6);
    EXPECT_EQ(list.batches.at(0).texture, &sprite);

    // A white sprite shows just the colour: the same quad without the texture.
    Texture white = MakeSolid();
    image->sprite = &white;
    h.Step();
    b = VertexBounds(list);
    EXPECT_NEAR(b.x0, 340, 1e-3);
    EXPECT_NEAR(b.x1, 440, 1e-3);
    EXPECT_EQ(list.batches.at(0).texture, nullptr);
}

// An image remade in a spare's place after a reload keeps what the spare found in its sprite
// only for the same picture: another picture, or the same one changed, is looked at again.
TEST(ImageReload, KeepsWhatItFoundOnlyForTheSamePicture) {
    Texture white = MakeSolid();
    Texture circle = MakeCircle(64);
    // The scene callback reads this pointer each time it runs, so pointing it elsewhere before a
    // Load decides which sprite the rebuilt image gets.
    const Texture* shown = &white;
    Image* image = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        image = &root.CreateChild("image").AddComponent<Image>();
        image->rectTransform().sizeDelta = {100, 100};
        image->sprite = shown;
    });
    // Finds the canvas anew on every call, since a reload rebuilds the scene and an old reference
    // would not survive it. at(0) throws if nothing was drawn.
    auto drawnTexture = [&] {
        h.Step();
        return h.Find<Canvas>()->drawList().batches.at(0).texture;
    };
    EXPECT_EQ(drawnTexture(), nullptr);  // white: the colour alone
    shown = &circle;
    ASSERT_TRUE(h.Load("Ui"));
    EXPECT_EQ(drawnTexture(), &circle);
    // The same picture again, now changed to white throughout.
    for (std::size_t i = 3; i < circle.rgba.size(); i += 4) {
        circle.rgba[i - 3] = circle.rgba[i - 2] = circle.rgba[i - 1] = circle.rgba[i] = 255;
    }
    // The texture keeps its address and size, so the raised version is what marks the bytes as
    // rewritten in place. The result must now be drawn without a texture, like the first white
    // one.
    ++circle.version;
    ASSERT_TRUE(h.Load("Ui"));
    EXPECT_EQ(drawnTexture(), nullptr);
}

// The rect spans x = 390 to 690. With a 16 texel border on a 64 texel sprite, the inner lines fall
// at x = 406 with u = 16 / 64 = 0.25 and at x = 674 with u = 48 / 64 = 0.75.
TEST(ImageSliced, KeepsBordersAndStretchesTheMiddle) {
    Image* image = nullptr;
    Texture sprite = MakeRoundedRect(64, 64, 16);
    SceneHarness h = ImageScene(image, {300, 100});
    image->sprite = &sprite;
    image->type = Image::Sliced;
    image->border = RoundedRectBorder(16);
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    EXPECT_NEAR(TriangleArea(list), 300 * 100, 1e-2);
    bool leftBorder = false, rightBorder = false;
    for (const UiVertex& v : list.vertices) {
        // Position and u have to match in the same vertex, as either alone could come from another
        // slice. Searching all vertices leaves the order of the slices free.
        leftBorder =
            leftBorder || (std::fabs(v.x - (390 + 16)) < 1e-3 && std::fabs(v.u - 0.25f) < 1e-6);
        rightBorder =
            rightBorder || (std::fabs(v.x - (690 - 16)) < 1e-3 && std::fabs(v.u - 0.75f) < 1e-6);
    }
    EXPECT_TRUE(leftBorder);
    EXPECT_TRUE(rightBorder);

    // Borders at half size; without the centre.
    image->pixelsPerUnit = 2;
    image->fillCenter = false;
    h.Step();
    // Nine slices less the centre leave eight quads of six indices each.
    EXPECT_EQ(list.indices.size(), 8u * 6u);
    bool halfBorder = false;
    for (const UiVertex& v : list.vertices) halfBorder = halfBorder || std::fabs(v.x - 398) < 1e-3;
    EXPECT_TRUE(halfBorder);

    // A rect smaller than the borders shrinks them evenly.
    image->pixelsPerUnit = 1;
    image->fillCenter = true;
    // Two 16 unit borders need 32 units but the rect is 20 wide, so each shrinks to 10 and the
    // middle column has no width. Unshrunk borders would overlap and push the area above 2000.
    image->rectTransform().sizeDelta = {20, 100};
    h.Step();
    EXPECT_NEAR(TriangleArea(list), 20 * 100, 1e-2);
}

// A sliced image drawn partly without its texture must show the same picture: every point of
// its rectangle covered once, by a textured triangle mapping the sprite as the nine slices do, or
// by an untextured one where filtering the sprite there reads only white texels.
struct SolidCase {
    // Used as the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // The corner radius in texels is also used as the sprite's border on all four sides.
    int spriteWidth, spriteHeight, radius;
    Vector2 size;
    float pixelsPerUnit;
    bool untexturedParts;  // whether any part goes without the texture
};

class ImageSlicedSolid : public ::testing::TestWithParam<SolidCase> {};

// Takes sample points all over the rect, finds the triangle that covers each by its barycentric
// weights, and checks what that triangle shows there. The test does not fix how the image is split
// up, only that the split leaves the picture unchanged.
TEST_P(ImageSlicedSolid, ShowsTheSamePictureAsTheNineSlices) {
    const SolidCase c = GetParam();
    Image* image = nullptr;
    Texture sprite = MakeRoundedRect(c.spriteWidth, c.spriteHeight, c.radius);
    SceneHarness h = ImageScene(image, c.size);
    image->sprite = &sprite;
    image->type = Image::Sliced;
    image->border = RoundedRectBorder(c.radius);
    image->pixelsPerUnit = c.pixelsPerUnit;
    // Four different channel values, so a swapped channel fails the colour comparison. With alpha
    // at a half, a doubly covered spot would also blend twice.
    image->color = {0.2f, 0.4f, 0.6f, 0.5f};
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();

    // The nine slices' mapping from a point to texture coordinates, worked out here again.
    const float w = static_cast<float>(sprite.width), hgt = static_cast<float>(sprite.height);
    // Texels become canvas units here: a radius of 48 at two pixels per unit gives a border of 24.
    const float border = static_cast<float>(c.radius) / c.pixelsPerUnit;
    // Borders that do not fit are scaled per axis until they meet. For "borders_shrunk", 24 / (2 *
    // 16) = 0.75 gives 12 units each side across, while the height of 200 leaves ky at 1.
    const float kx = std::min(1.0f, c.size.x / (2 * border));
    const float ky = std::min(1.0f, c.size.y / (2 * border));
    const float x0 = 540 - c.size.x / 2, y0 = 960 - c.size.y / 2;
    // Maps the two borders at a fixed scale and stretches the middle between them. For "wide", p =
    // 150 lies 134 into a middle of 268, giving 16 + 134 / 268 * 32 = 32, the centre of the 64
    // texels.
    auto axis = [](float p, float size, float b, float texels, float radius) {
        // Texel coordinate along one axis for p in [0, size].
        if (p < b) return p / b * radius;
        if (p > size - b) return texels - (size - p) / b * radius;
        const float middle = size - 2 * b;
        // Borders that were shrunk to fit leave a middle of zero width, which must not be divided
        // by.
        return middle > 0 ? radius + (p - b) / middle * (texels - 2 * radius) : radius;
    };
    // Canvas y grows upwards and v downwards, hence the 1 - for the second coordinate.
    auto expectedUv = [&](float x, float y) {
        const float r = static_cast<float>(c.radius);
        return Vector2{axis(x - x0, c.size.x, border * kx, w, r) / w,
                       1 - axis(y - y0, c.size.y, border * ky, hgt, r) / hgt};
    };
    // Needs 255 in all four channels, since an untextured triangle shows the plain colour at full
    // strength. Positions beyond the sprite are clamped to its edge texels.
    auto white = [&](int tx, int ty) {
        tx = std::clamp(tx, 0, sprite.width - 1);
        ty = std::clamp(ty, 0, sprite.height - 1);
        for (int k = 0; k < 4; ++k) {
            if (sprite.rgba[static_cast<std::size_t>((ty * sprite.width + tx) * 4 + k)] != 255)
                return false;
        }
        return true;
    };

    bool sawUntextured = false;
    // Off the half units, so no point lies on an edge the slices share.
    for (float y = y0 + 0.37f; y < y0 + c.size.y; y += 1) {
        for (float x = x0 + 0.41f; x < x0 + c.size.x; x += 1) {
            int covering = 0;
            // Goes batch by batch and not over the whole index list, because the texture to
            // compare with belongs to the batch.
            for (const UiBatch& batch : list.batches) {
                for (std::uint32_t i = batch.firstIndex; i < batch.firstIndex + batch.indexCount;
                     i += 3) {
                    const UiVertex& a = list.vertices[list.indices[i]];
                    const UiVertex& b = list.vertices[list.indices[i + 1]];
                    const UiVertex& d = list.vertices[list.indices[i + 2]];
                    // Twice the signed area. Triangles without area cover nothing and are skipped
                    // before the division below.
                    const float det = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
                    if (std::fabs(det) < 1e-9f) continue;
                    // Dividing by the signed area makes the weights come out positive inside the
                    // triangle for either winding; a negative one means the point is outside.
                    const float l1 = ((x - a.x) * (d.y - a.y) - (d.x - a.x) * (y - a.y)) / det;
                    const float l2 = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
                    const float l0 = 1 - l1 - l2;
                    if (l0 < 0 || l1 < 0 || l2 < 0) continue;
                    ++covering;
                    EXPECT_EQ(a.color, image->color);
                    const Vector2 want = expectedUv(x, y);
                    if (batch.texture) {
                        EXPECT_EQ(batch.texture, &sprite);
                        EXPECT_NEAR(l0 * a.u + l1 * b.u + l2 * d.u, want.x, 1e-4f)
                            << c.name << " at " << x << ", " << y;
                        EXPECT_NEAR(l0 * a.v + l1 * b.v + l2 * d.v, want.y, 1e-4f)
                            << c.name << " at " << x << ", " << y;
                    } else {
                        sawUntextured = true;
                        // The four texels a filtered look-up there blends.
                        const auto tx = static_cast<int>(std::floor(want.x * w - 0.5f));
                        const auto ty = static_cast<int>(std::floor(want.y * hgt - 0.5f));
                        EXPECT_TRUE(white(tx, ty) && white(tx + 1, ty) && white(tx, ty + 1) &&
                                    white(tx + 1, ty + 1))
                            << c.name << " at " << x << ", " << y;
                    }
                }
            }
            // Zero means a gap and two an overlap. This is an ASSERT so that a broken split stops
            // at its first bad point and does not report thousands.
            ASSERT_EQ(covering, 1) << c.name << " at " << x << ", " << y;
        }
    }
    // Without this, an image that textured everything would pass all the checks above.
    EXPECT_EQ(sawUntextured, c.untexturedParts) << c.name;
}

// The cases vary how much middle is left. "thin_middle" keeps 110 - 96 = 14 units of height
// between its borders, "borders_shrunk" has no middle column, and "too_small_for_plain" has an 8
// by 8 middle and must stay fully textured.
INSTANTIATE_TEST_SUITE_P(
    ImageSliced, ImageSlicedSolid,
    ::testing::Values(SolidCase{"wide", 64, 64, 16, {300, 100}, 1, true},
                      SolidCase{"tall", 64, 64, 16, {90, 320}, 1, true},
                      SolidCase{"half_borders", 128, 128, 48, {340, 110}, 2, true},
                      SolidCase{"thin_middle", 128, 128, 48, {340, 110}, 1, true},
                      SolidCase{"borders_shrunk", 64, 64, 16, {24, 200}, 1, true},
                      SolidCase{"too_small_for_plain", 64, 64, 16, {40, 40}, 1, false}),
    [](const ::testing::TestParamInfo<SolidCase>& p) { return std::string(p.param.name); });

// A simple image hugs what its sprite draws: where it no longer reaches, filtering the sprite
// reads only clear texels; where it does, it maps the sprite as the whole rectangle did.
TEST(ImageSimple, LeavesOutOnlyWhatIsClear) {
    struct Case {
        const char* name;
        Texture sprite;
        Vector2 size;
        bool smaller;  // whether the quad shrinks
    };
    const Case cases[] = {{"pause", MakeIcon(IconKind::Pause, 96), {150, 110}, true},
                          {"coin", MakeIcon(IconKind::Coin, 64), {90, 90}, true},
                          {"circle", MakeCircle(64), {120, 120}, false}};
    for (const Case& c : cases) {
        Image* image = nullptr;
        SceneHarness h = ImageScene(image, c.size);
        image->sprite = &c.sprite;
        h.Step();
        const UiDrawList& list = h.Find<Canvas>()->drawList();
        // A simple image is one quad, so the bounds taken below are exactly the area it draws.
        ASSERT_EQ(list.vertices.size(), 4u) << c.name;
        const float w = static_cast<float>(c.sprite.width);
        const float hgt = static_cast<float>(c.sprite.height);
        const float x0 = 540 - c.size.x / 2, y0 = 960 - c.size.y / 2;
        const Bounds2 b = VertexBounds(list);
        // Shrinking along one axis is enough to count as smaller.
        EXPECT_EQ(b.x1 - b.x0 < c.size.x - 1e-3f || b.y1 - b.y0 < c.size.y - 1e-3f, c.smaller)
            << c.name;
        for (float y = y0 + 0.37f; y < y0 + c.size.y; y += 1) {
            for (float x = x0 + 0.41f; x < x0 + c.size.x; x += 1) {
                // The coordinates the full rectangle would give this point, whether or not the
                // quad still reaches it.
                const float u = (x - x0) / c.size.x, v = 1 - (y - y0) / c.size.y;
                if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) {
                    // Axis-aligned, so the mapping is linear between the corners.
                    const UiVertex& lo = list.vertices[0];
                    // Vertices 0 and 2 are opposite corners, so the two together span both axes.
                    const UiVertex& hi = list.vertices[2];
                    EXPECT_NEAR(lo.u + (x - lo.x) / (hi.x - lo.x) * (hi.u - lo.u), u, 1e-4f);
                    EXPECT_NEAR(lo.v + (y - lo.y) / (hi.y - lo.y) * (hi.v - lo.v), v, 1e-4f);
                    continue;
                }
                // Outside the quad, the four texels a filtered look-up would blend must all have
                // alpha 0. One with a little alpha would mean that a visible edge was cut off.
                const auto tx = static_cast<int>(std::floor(u * w - 0.5f));
                const auto ty = static_cast<int>(std::floor(v * hgt - 0.5f));
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        const int px = std::clamp(tx + dx, 0, c.sprite.width - 1);
                        const int py = std::clamp(ty + dy, 0, c.sprite.height - 1);
                        ASSERT_EQ(
                            c.sprite
                                .rgba[static_cast<std::size_t>((py * c.sprite.width + px) * 4 + 3)],
                            0)
                            << c.name << " at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(ImageSimple, PreserveAspectFitsTheSprite) {
    Image* image = nullptr;
    Texture sprite = MakeRoundedRect(100, 50, 8);
    SceneHarness h = ImageScene(image, {400, 400});
    image->sprite = &sprite;
    image->preserveAspect = true;
    h.Step();
    Bounds2 b = VertexBounds(h.Find<Canvas>()->drawList());
    EXPECT_NEAR(b.x1 - b.x0, 400, 1e-3);
    // The sprite is twice as wide as high, so in a 400 unit square the width limits it and the
    // height becomes 200. Centred on 960, it starts at 860.
    EXPECT_NEAR(b.y1 - b.y0, 200, 1e-3);
    EXPECT_NEAR(b.y0, 860, 1e-3);
}

TEST(ImageRaw, UvRectPicksPartOfTheTexture) {
    RawImage* raw = nullptr;
    Texture picture = MakeSolid(8);
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        raw = &root.CreateChild("shot").AddComponent<RawImage>();
        raw->texture = &picture;
        // Left, top, width and height as shares of the texture: u runs from 0.25 to 0.75 and v
        // from 0.5 to 1.
        raw->uvRect = {0.25f, 0.5f, 0.5f, 0.5f};
        raw->color = {1, 0, 0, 1};
    });
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    ASSERT_EQ(list.vertices.size(), 4u);
    // Bottom-left vertex shows the bottom-left of the uv rect (v grows downwards).
    EXPECT_FLOAT_EQ(list.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(list.vertices[0].v, 1.0f);
    EXPECT_FLOAT_EQ(list.vertices[2].u, 0.75f);
    EXPECT_FLOAT_EQ(list.vertices[2].v, 0.5f);
    EXPECT_EQ(list.vertices[0].color, (Color{1, 0, 0, 1}));
    // A texture from MakeSolid stays in the batch here, whereas Image drops such a sprite.
    EXPECT_EQ(list.batches.at(0).texture, &picture);
}

}  // namespace
}  // namespace platform
