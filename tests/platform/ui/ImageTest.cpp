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
    return UiHarness([&image, size](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        image = &root.CreateChild("image").AddComponent<Image>();
        image->rectTransform().sizeDelta = size;
    });
}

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

struct FillCase {
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
};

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
    EXPECT_NEAR(TriangleArea(list), c.amount * 400 * 240, 400 * 240 * 1e-4f);
    if (c.amount > 0) {
        ASSERT_EQ(list.batches.size(), 1u);
        EXPECT_EQ(list.batches[0].indexCount, list.indices.size());
    }
}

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

INSTANTIATE_TEST_SUITE_P(
    ImageLinear, ImageFillArea,
    ::testing::Values(FillCase{Image::Horizontal, Image::kOriginLeft, true, 0.3f},
                      FillCase{Image::Horizontal, Image::kOriginRight, true, 0.7f},
                      FillCase{Image::Vertical, Image::kOriginBottom, true, 0.45f},
                      FillCase{Image::Vertical, Image::kOriginTop, true, 1},
                      FillCase{Image::Horizontal, Image::kOriginLeft, true, 0}),
    FillName);

TEST(ImageFill, RadialSweepsFromItsOriginInItsDirection) {
    Image* image = nullptr;
    SceneHarness h = ImageScene(image, {400, 400});
    image->type = Image::Filled;
    image->fillMethod = Image::Radial360;
    image->fillOrigin = Image::kRadialTop;
    image->fillAmount = 0.25f;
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
    EXPECT_NEAR(b.y1, 1160, 1e-3);
    EXPECT_GE(b.x0, 540 - 1e-3);
    EXPECT_LT(b.x1, 540 + 60);
}

TEST(ImageFill, HorizontalFillMapsTheSpriteToo) {
    Image* image = nullptr;
    Texture sprite = MakeSolid();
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
}

TEST(ImageSliced, KeepsBordersAndStretchesTheMiddle) {
    Image* image = nullptr;
    Texture sprite = MakeRoundedRect(64, 64, 16);
    SceneHarness h = ImageScene(image, {300, 100});
    image->sprite = &sprite;
    image->type = Image::Sliced;
    image->border = RoundedRectBorder(16);
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    EXPECT_EQ(list.indices.size(), 9u * 6u);
    EXPECT_NEAR(TriangleArea(list), 300 * 100, 1e-2);
    bool leftBorder = false, rightBorder = false;
    for (const UiVertex& v : list.vertices) {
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
    EXPECT_EQ(list.indices.size(), 8u * 6u);
    bool halfBorder = false;
    for (const UiVertex& v : list.vertices) halfBorder = halfBorder || std::fabs(v.x - 398) < 1e-3;
    EXPECT_TRUE(halfBorder);

    // A rect smaller than the borders shrinks them evenly.
    image->pixelsPerUnit = 1;
    image->fillCenter = true;
    image->rectTransform().sizeDelta = {20, 100};
    h.Step();
    EXPECT_NEAR(TriangleArea(list), 20 * 100, 1e-2);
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
    EXPECT_EQ(list.batches.at(0).texture, &picture);
}

}  // namespace
}  // namespace platform
