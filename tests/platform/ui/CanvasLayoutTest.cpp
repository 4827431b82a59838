/*
 * Builds small canvas scenes in a headless harness and checks the rectangles that come out of
 * layout. A builder callback creates the Canvas and its RectTransforms and hands pointers to them
 * out through captured locals. The test may then change the screen, the canvas or a transform, and
 * reads the results with no frame stepped in between, so they must follow such changes when read.
 * rect() is in canvas units about the rect's own pivot; screenRect() is in pixels from the
 * screen's lower left corner, y upwards. The expected figures rest on a 1080x1920 reference, where
 * one unit is one pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/UiScene.hpp"

namespace platform {
namespace {

// Wider than the 1e-5 used for scale factors because it compares pixel positions: near 1920
// neighbouring floats already lie about 1.2e-4 apart, so a few rounding steps must fit.
constexpr float kEps = 1e-3f;

// The position is measured from the anchor to the pivot, and the size is added to the span between
// the anchors. With both anchors equal the span is zero and the size is the rect's whole size;
// with anchors at 0 and 1, a size of -10 leaves the parent's size less 10.
RectTransform& AddRect(GameObject& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                       Vector2 position, Vector2 size) {
    RectTransform& rt = parent.CreateChild("rect").AddComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return rt;
}

// Compares field by field, so a failure shows which edge or extent is off.
void ExpectRect(Rect actual, Rect expected) {
    EXPECT_NEAR(actual.x, expected.x, kEps);
    EXPECT_NEAR(actual.y, expected.y, kEps);
    EXPECT_NEAR(actual.width, expected.width, kEps);
    EXPECT_NEAR(actual.height, expected.height, kEps);
}

struct ScreenCase {
    int width, height;
    float scale;  // expected pixels per canvas unit
};

class CanvasScreens : public ::testing::TestWithParam<ScreenCase> {};

// The pivot sits 40 units left of and 60 below the screen's top right corner, and the rect reaches
// a further 200 left and 100 down; hence the 240 and 160. At 540x960 the scale is 0.5, so the left
// edge is 540 - 120 = 420 and the bottom is 960 - 80 = 880.
TEST_P(CanvasScreens, TopRightAnchoredRectLandsAtTheScaledCorner) {
    const ScreenCase c = GetParam();
    Canvas* canvas = nullptr;
    RectTransform* rt = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        canvas = &root.AddComponent<Canvas>();
        rt = &AddRect(root, {1, 1}, {1, 1}, {1, 1}, {-40, -60}, {200, 100});
    });
    // The scene already exists when the size changes, so the scale cannot be one fixed when the
    // canvas was added.
    h.engine().screen().width = c.width;
    h.engine().screen().height = c.height;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
    // The canvas covers the whole screen in its own units: 720 pixels at 2/3 are 1080 units, while
    // the landscape window at scale 1 is 1920 units wide.
    EXPECT_NEAR(canvas->size().x, static_cast<float>(c.width) / c.scale, kEps);
    const float w = static_cast<float>(c.width), hgt = static_cast<float>(c.height);
    ExpectRect(rt->screenRect(),
               {w - 240 * c.scale, hgt - 160 * c.scale, 200 * c.scale, 100 * c.scale});
    // In local units the screen's scale plays no part, so this holds for each case. The pivot is
    // the origin, and as it is the top right corner the rect lies wholly at negative coordinates.
    ExpectRect(rt->rect(), {-200, -100, 200, 100});
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasScreens,
                         ::testing::Values(ScreenCase{1080, 1920, 1.0f}, ScreenCase{540, 960, 0.5f},
                                           ScreenCase{720, 1280, 2.0f / 3.0f},
                                           // A landscape window: width and height pull
                                           // equally, in log space.
                                           ScreenCase{1920, 1080, 1.0f}));

// The ratios to the reference are 1080/1080 = 1 for width and 960/1920 = 0.5 for height. Match 0
// takes the first and 1 the second. Halfway the blend is of logarithms, giving sqrt(1 * 0.5),
// about 0.707, where a plain average would give 0.75.
TEST(CanvasLayout, MatchBlendsWidthAndHeight) {
    Canvas* canvas = nullptr;
    SceneHarness h =
        UiHarness([&](Scene& s) { canvas = &s.CreateObject("c").AddComponent<Canvas>(); });
    h.engine().screen().width = 1080;
    h.engine().screen().height = 960;  // half the height, full width
    canvas->matchWidthOrHeight = 0;
    EXPECT_NEAR(canvas->scaleFactor(), 1.0f, 1e-5f);
    canvas->matchWidthOrHeight = 1;
    EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-5f);
    canvas->matchWidthOrHeight = 0.5f;
    EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(0.5f), 1e-5f);
}

TEST(CanvasLayout, StretchedAnchorsFollowTheScreen) {
    RectTransform* rt = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        rt = &AddRect(root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        // The margin is in canvas units on all four sides, so it shrinks with the screen: at
        // 540x960 it is 10 pixels and leaves a rect of 520x940.
        rt->Stretch(20);
    });
    for (auto [w, hgt, k] : {std::tuple{1080, 1920, 1.0f}, std::tuple{540, 960, 0.5f}}) {
        h.engine().screen().width = w;
        h.engine().screen().height = hgt;
        ExpectRect(rt->screenRect(), {20 * k, 20 * k, static_cast<float>(w) - 40 * k,
                                      static_cast<float>(hgt) - 40 * k});
    }
    // Offsets: the corners' distances from their anchors.
    rt->SetOffsets({10, 30}, {-50, -70});
    // The loop ended on the half-size screen; going back to scale 1 makes units and pixels the
    // same for the check of the offsets.
    h.engine().screen().width = 1080;
    h.engine().screen().height = 1920;
    // The right edge is 1080 - 50 = 1030 and the top is 1920 - 70 = 1850, so starting from (10,
    // 30) the rect is 1020 wide and 1820 high.
    ExpectRect(rt->screenRect(), {10, 30, 1080 - 60, 1920 - 100});
    EXPECT_EQ(rt->offsetMin(), (Vector2{10, 30}));
    EXPECT_EQ(rt->offsetMax(), (Vector2{-50, -70}));
}

// The anchor is the screen's middle, (540, 960), and the position is zero, so the pivot lies
// exactly there. The left edge is 540 - pivot.x * 100 and the bottom 960 - pivot.y * 50: pivot (1,
// 1) gives 440 and 910.
TEST(CanvasLayout, PivotPlacesTheRectAroundTheAnchoredPosition) {
    struct Case {
        Vector2 pivot;
        Rect expected;
    };
    const Case cases[] = {{{0, 0}, {540, 960, 100, 50}},
                          {{0.5f, 0.5f}, {490, 935, 100, 50}},
                          {{1, 1}, {440, 910, 100, 50}},
                          {{1, 0}, {440, 960, 100, 50}}};
    for (const Case& c : cases) {
        // Each case builds its own scene, and the pointer lives no longer than the harness that
        // fills it.
        RectTransform* rt = nullptr;
        SceneHarness h = UiHarness([&](Scene& s) {
            GameObject& root = s.CreateObject("canvas");
            root.AddComponent<Canvas>();
            rt = &AddRect(root, {0.5f, 0.5f}, {0.5f, 0.5f}, c.pivot, {}, {100, 50});
        });
        ExpectRect(rt->screenRect(), c.expected);
    }
}

TEST(CanvasLayout, NestedRectsLayOutInTheirParent) {
    RectTransform* child = nullptr;
    RectTransform* grandchild = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        // The panel covers x 100 to 500 and y 200 to 500. The child hangs from the middle of its
        // top edge, (300, 500), with its own top centre 10 below, so it starts at x = 300 - 50 =
        // 250 and y = 490 - 50 = 440.
        RectTransform& panel = AddRect(root, {0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300});
        child = &AddRect(panel.gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {100, 50});
        // Stretched across the child, 5 units in.
        grandchild = &AddRect(child->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-10, -10});
    });
    ExpectRect(child->screenRect(), {250, 440, 100, 50});
    ExpectRect(grandchild->screenRect(), {255, 445, 90, 40});
    h.engine().screen().width = 540;
    h.engine().screen().height = 960;
    // The scale applies once to the whole chain, not once per level: at half size the nested
    // child's position and size are halved, not quartered.
    ExpectRect(child->screenRect(), {125, 220, 50, 25});
}

TEST(CanvasLayout, RotationAndScaleAreAppliedAboutThePivot) {
    RectTransform* rt = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        rt = &AddRect(root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {400, 100});
    });
    // Anchor, pivot and position all meet at this point, so turning or scaling the rect leaves it
    // in place and the probes can be given as offsets from it.
    const Vector3 centre{540, 960, 0};
    EXPECT_TRUE(rt->ContainsScreenPoint(centre + Vector3{150, 0, 0}));
    EXPECT_FALSE(rt->ContainsScreenPoint(centre + Vector3{0, 150, 0}));

    rt->transform().SetLocalEulerAngles({0, 0, 90});
    // For a turned rect screenRect() is the upright box around it. A quarter turn swaps 400x100 to
    // 100x400 about the centre, so it starts at 540 - 50 = 490 and 960 - 200 = 760.
    ExpectRect(rt->screenRect(), {490, 760, 100, 400});
    EXPECT_FALSE(rt->ContainsScreenPoint(centre + Vector3{150, 0, 0}));
    EXPECT_TRUE(rt->ContainsScreenPoint(centre + Vector3{0, 150, 0}));

    // 45 degrees: the corner region of the unrotated box is now outside.
    rt->transform().SetLocalEulerAngles({0, 0, 45});
    // Turned back by 45 degrees, the offset (190, 40) becomes about (163, -106), beyond the half
    // height of 50. The offset (100, 100) becomes about (141, 0), well inside the half width of
    // 200. Both lie inside the upright box around the rect, so the hit test must use the turned
    // shape.
    EXPECT_FALSE(rt->ContainsScreenPoint(centre + Vector3{190, 40, 0}));
    EXPECT_TRUE(rt->ContainsScreenPoint(centre + Vector3{100, 100, 0}));

    // The turn is undone first, so that the scaled box is upright and its figures are plain: 800
    // wide from 540 - 400, and 50 high from 960 - 25.
    rt->transform().SetLocalEulerAngles({0, 0, 0});
    rt->transform().SetLocalScale({2, 0.5f, 1});
    ExpectRect(rt->screenRect(), {140, 935, 800, 50});
    // Local rect() is before the transform's scale.
    ExpectRect(rt->rect(), {-200, -50, 400, 100});
    // A zero scale flattens the rect to a point and cannot be undone to bring a screen point into
    // local space. Even the pivot's own position must then count as a miss.
    rt->transform().SetLocalScale({0, 0, 1});
    EXPECT_FALSE(rt->ContainsScreenPoint(centre));
}

TEST(CanvasLayout, ParentRotationCarriesChildren) {
    RectTransform* child = nullptr;
    RectTransform* parent = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        parent = &AddRect(root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {400, 400});
        // At the parent's right edge.
        child = &AddRect(parent->gameObject(), {1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {}, {20, 20});
    });
    ExpectRect(child->screenRect(), {730, 950, 20, 20});
    // The child's centre is 200 to the right of the parent's pivot at (540, 960). After the turn
    // it is 200 above it, at (540, 1160), and a 20x20 square centred there starts at (530, 1150).
    parent->transform().SetLocalEulerAngles({0, 0, 90});  // counter-clockwise: right goes up
    ExpectRect(child->screenRect(), {530, 1150, 20, 20});
    EXPECT_EQ(child->canvas(), parent->canvas());
    // Without this check the equality above would also hold if neither rect had found a canvas.
    EXPECT_NE(child->canvas(), nullptr);
}

TEST(CanvasLayout, CanvasObjectRectIsTheWholeCanvas) {
    Canvas* canvas = nullptr;
    SceneHarness h =
        UiHarness([&](Scene& s) { canvas = &s.CreateObject("c").AddComponent<Canvas>(); });
    h.engine().screen().width = 540;
    h.engine().screen().height = 960;
    // The canvas's own rect is in canvas units, 540 / 0.5 = 1080 wide, while its screen rect is in
    // pixels; both start at the lower left corner.
    ExpectRect(canvas->rectTransform().rect(), {0, 0, 1080, 1920});
    ExpectRect(canvas->rectTransform().screenRect(), {0, 0, 540, 960});
    EXPECT_EQ(canvas->rectTransform().canvas(), canvas);
}

TEST(CanvasLayout, ObjectsWithoutRectTransformPassTheirParentRectThrough) {
    RectTransform* rt = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        GameObject& group = root.CreateChild("plain group");
        // The rect anchors to the canvas's lower right corner through the group, so its left edge
        // is 1080 - 100 = 980. Were the group treated as an empty rect, the anchor would have no
        // width to work with.
        rt = &AddRect(group, {1, 0}, {1, 0}, {1, 0}, {}, {100, 100});
    });
    ExpectRect(rt->screenRect(), {980, 0, 100, 100});
}

// A canvas with a landscape reference matches a wide screen to it and lays its objects out in
// their landscape layouts there; a tall screen keeps the portrait ones, and an object without a
// landscape layout sits the same in both.
TEST(CanvasLayout, AWideScreenTakesTheLandscapeReferenceAndLayouts) {
    Canvas* canvas = nullptr;
    RectTransform* moved = nullptr;
    RectTransform* kept = nullptr;
    RectTransform* child = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        canvas = &root.AddComponent<Canvas>();
        canvas->screenMatchMode = Canvas::ScreenMatchMode::Expand;
        canvas->landscapeReferenceResolution = {1920, 1080};
        moved = &AddRect(root, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -200}, {400, 200});
        // These values replace the anchor, position and size while the canvas is in landscape, and
        // the last one scales the object and its children. At 960x540 the pivot is at 960 - 300 *
        // 0.5 = 810 across and 270 up. The size is 300x100 times 2 times 0.5, or 300x100 pixels,
        // which puts the lower left corner at (660, 220).
        moved->SetLandscape({1, 0.5f}, {-300, 0}, {300, 100}, 2);
        // Its corner follows its parent's, and its size shows the landscape scale being inherited:
        // 10 units are 5 pixels in portrait and 10 in landscape.
        child = &AddRect(moved->gameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
        kept = &AddRect(root, {0, 0}, {0, 0}, {0, 0}, {50, 50}, {100, 100});
    });
    struct Case {
        int width, height;
        bool landscape;
        float scale;
        Rect moved, child, kept;
    };
    const Case cases[] = {
        {540, 960, false, 0.5f, {170, 810, 200, 100}, {170, 810, 5, 5}, {25, 25, 50, 50}},
        {960, 540, true, 0.5f, {660, 220, 300, 100}, {660, 220, 10, 10}, {25, 25, 50, 50}},
        // As wide as tall is not wide: the portrait layout, matched to the portrait reference.
        {960, 960, false, 0.5f, {380, 810, 200, 100}, {380, 810, 5, 5}, {25, 25, 50, 50}},
    };
    // One scene goes through all the cases, from portrait to landscape and back, so a switch must
    // leave nothing behind in the rects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        h.engine().screen().width = c.width;
        h.engine().screen().height = c.height;
        EXPECT_EQ(canvas->landscape(), c.landscape);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
        ExpectRect(moved->screenRect(), c.moved);
        ExpectRect(child->screenRect(), c.child);
        ExpectRect(kept->screenRect(), c.kept);
    }
    // Without a landscape reference a wide screen keeps the portrait layouts.
    canvas->landscapeReferenceResolution = {0, 0};
    h.engine().screen().width = 960;
    h.engine().screen().height = 540;
    EXPECT_FALSE(canvas->landscape());
    EXPECT_NEAR(moved->screenRect().height, 200 * canvas->scaleFactor(), kEps);
}

// A canvas kept in the safe area fits its reference into the screen the insets leave and anchors
// to that area's corners; a backdrop marked to reach the screen's edges still covers them all,
// its children laid out in it. A canvas that does not keep to the safe area ignores the insets.
TEST(CanvasLayout, ASafeAreaCanvasLaysOutInsideTheInsetsAndBackdropsReachTheEdges) {
    Canvas* canvas = nullptr;
    RectTransform* corner = nullptr;
    RectTransform* backdrop = nullptr;
    RectTransform* middle = nullptr;
    // The corner rect anchors to the safe area, the backdrop to the whole screen. The middle rect
    // is the backdrop's child, so it shows which of the two areas such a child is laid out in.
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        canvas = &root.AddComponent<Canvas>();
        canvas->screenMatchMode = Canvas::ScreenMatchMode::Expand;
        canvas->keepInSafeArea = true;
        corner = &AddRect(root, {1, 1}, {1, 1}, {1, 1}, {-40, -60}, {200, 100});
        backdrop = &AddRect(root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        backdrop->toScreenEdges = true;
        middle = &AddRect(backdrop->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                          {100, 100});
    });
    struct Case {
        const char* name;
        int width, height;
        Screen::Insets insets;
        bool keep;
        Rect area;  // what the canvas lays out in
    };
    // The second inset raises the area's bottom and the fourth lowers its top: 1920 - 100 - 200
    // leaves a height of 1620 from y = 100. The first and third narrow the width. Two of 600 ask
    // for more than the 1080 there is, and the width stops at 0 instead of going negative.
    const Case cases[] = {
        {"no insets", 1080, 1920, {}, true, {0, 0, 1080, 1920}},
        {"a notch and a home bar", 1080, 1920, {0, 100, 0, 200}, true, {0, 100, 1080, 1620}},
        {"turned, the notch at the side",
         1920,
         1080,
         {120, 60, 120, 0},
         true,
         {120, 60, 1680, 1020}},
        {"not kept in the safe area", 1080, 1920, {0, 100, 0, 200}, false, {0, 0, 1080, 1920}},
        {"insets that meet", 1080, 1920, {600, 0, 600, 0}, true, {600, 0, 0, 1920}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen& screen = h.engine().screen();
        screen.width = c.width;
        screen.height = c.height;
        screen.safeInsets = c.insets;
        canvas->keepInSafeArea = c.keep;
        ExpectRect(canvas->screenArea(), c.area);
        const float w = static_cast<float>(c.width), hgt = static_cast<float>(c.height);
        // Checked before the empty area is skipped, because the backdrop must cover the screen
        // even when the insets leave nothing.
        ExpectRect(backdrop->screenRect(), {0, 0, w, hgt});
        if (c.area.width <= 0) continue;  // nothing to lay out in
        // Expand takes the smaller ratio, so the whole reference fits. For the 1080x1620 area that
        // is 1620 / 1920 = 0.84375, and the corner rect starts at 1080 - 202.5 = 877.5 and 1720 -
        // 135 = 1585.
        const float k = std::min(c.area.width / 1080, c.area.height / 1920);
        EXPECT_NEAR(canvas->scaleFactor(), k, 1e-5f);
        ExpectRect(corner->screenRect(),
                   {c.area.xMax() - 240 * k, c.area.yMax() - 160 * k, 200 * k, 100 * k});
        // The centre is the screen's, since the parent is the backdrop, but the size still uses
        // the scale of the safe area.
        ExpectRect(middle->screenRect(), {w / 2 - 50 * k, hgt / 2 - 50 * k, 100 * k, 100 * k});
    }
}

}  // namespace
}  // namespace platform
