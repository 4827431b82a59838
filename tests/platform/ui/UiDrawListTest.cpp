/*
 * Builds small canvases in a headless scene, steps a frame and checks the vertices, indices and
 * batches the canvas then holds. The objects are made in the callback given to UiHarness, and the
 * result is read through Canvas::drawList(). Step refreshes that list, so a changed colour, flag
 * or screen size shows after the next step, not at once. A plain image adds four vertices, so the
 * tests read vertex counts as image counts and look at every fourth vertex to see the drawing
 * order. The last test repeats frames of a busier menu and checks that the buffers stay where they
 * are.
 */
#include "platform/ui/UiDrawList.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Screen.hpp"
#include "platform/ui/Animator.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Shapes.hpp"
#include "platform/ui/Text.hpp"
#include "support/UiScene.hpp"

namespace platform {
namespace {

// Adds a 50 by 50 image under the parent; a null sprite gives an untextured one. The image gets
// the texture's address, so the texture has to outlive the scene.
Image& AddImage(GameObject& parent, const Texture* sprite, Vector2 at = {}) {
    Image& image = parent.CreateChild("image").AddComponent<Image>();
    image.sprite = sprite;
    image.rectTransform().anchoredPosition = at;
    image.rectTransform().sizeDelta = {50, 50};
    return image;
}

struct BatchCase {
    const char* name;
    std::vector<int> sprites;  // per image: 0 none, 1 or 2 a texture, 3 a white one
    std::size_t batches;
};

class UiDrawListBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(UiDrawListBatches, ConsecutiveItemsSharingATextureMerge) {
    const BatchCase c = GetParam();
    // Declared before the harness, so they are destroyed after the scene whose images point at
    // them.
    Texture a = MakeCircle(16), b = MakeRing(16, 3), white = MakeSolid();
    const Texture* textures[] = {nullptr, &a, &b, &white};
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        // The images are 50 wide and 60 apart, so they never overlap. The alternating case still
        // expects six batches: items merge with their neighbours in drawing order and are not
        // regrouped by texture.
        float x = -400;
        for (int sprite : c.sprites) {
            AddImage(root, textures[sprite], {x, 0});
            x += 60;
        }
    });
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    EXPECT_EQ(list.batches.size(), c.batches) << c.name;
    // Merging affects the batches alone; each image keeps its own four vertices.
    EXPECT_EQ(list.vertices.size(), c.sprites.size() * 4);
    // The batches must cover the index buffer end to end. A gap would leave triangles undrawn and
    // an overlap would draw some twice.
    std::uint32_t next = 0;
    for (const UiBatch& batch : list.batches) {
        EXPECT_EQ(batch.firstIndex, next);
        next += batch.indexCount;
    }
    EXPECT_EQ(next, list.indices.size());
}

// In "runs", 1 1 | 2 2 2 | 0 0 | 1 makes four batches: the last image does not rejoin the first
// two, because others are drawn between them. In "white_is_plain", 3 0 3 | 1 | 3 makes three.
INSTANTIATE_TEST_SUITE_P(
    UiDrawList, UiDrawListBatches,
    ::testing::Values(BatchCase{"ten_same", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1},
                      BatchCase{"ten_plain", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
                      BatchCase{"alternating", {1, 2, 1, 2, 1, 2}, 6},
                      BatchCase{"runs", {1, 1, 2, 2, 2, 0, 0, 1}, 4},
                      // White shows just the colour, so it goes with the untextured.
                      BatchCase{"white_is_plain", {3, 0, 3, 1, 3}, 3}),
    [](const ::testing::TestParamInfo<BatchCase>& p) { return std::string(p.param.name); });

// One translucent image makes its whole batch blend, as in alphas 1, 0.5, 1. A textured batch
// blends even when its colour is fully opaque.
TEST(UiDrawList, OnlyUntexturedOpaqueBatchesSkipBlending) {
    struct Case {
        const char* name;
        bool textured;
        std::vector<float> alphas;  // per image
        bool opaque;
    };
    Texture circle = MakeCircle(16);
    for (const Case& c :
         {Case{"plain", false, {1, 1}, true}, Case{"one_translucent", false, {1, 0.5f, 1}, false},
          Case{"textured", true, {1}, false}}) {
        SceneHarness h = UiHarness([&](Scene& s) {
            GameObject& root = s.CreateObject("canvas");
            root.AddComponent<Canvas>();
            for (float alpha : c.alphas) {
                AddImage(root, c.textured ? &circle : nullptr).color = {1, 0.5f, 0, alpha};
            }
        });
        h.Step();
        const UiDrawList& list = h.Find<Canvas>()->drawList();
        // With a single batch, the flag at index 0 speaks for all the images of the case.
        ASSERT_EQ(list.batches.size(), 1u) << c.name;
        EXPECT_EQ(list.batches[0].opaque, c.opaque) << c.name;
    }
}

TEST(UiDrawList, TreeOrderAndVisibility) {
    Image* parent = nullptr;
    Image* child = nullptr;
    Image* sibling = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        parent = &AddImage(root, nullptr);
        parent->color = {1, 0, 0, 1};
        child = &AddImage(parent->gameObject(), nullptr);
        child->color = {0, 1, 0, 1};
        sibling = &AddImage(root, nullptr);
        sibling->color = {0, 0, 1, 1};
    });
    h.Step();
    // A reference to the canvas's own list, so the later steps show through it without fetching it
    // again.
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    // Three images of four vertices, depth first: the parent starts at 0, its child at 4 and the
    // sibling at 8.
    ASSERT_EQ(list.vertices.size(), 12u);
    EXPECT_EQ(list.vertices[0].color, parent->color);
    EXPECT_EQ(list.vertices[4].color, child->color);
    EXPECT_EQ(list.vertices[8].color, sibling->color);

    child->enabled = false;
    h.Step();
    EXPECT_EQ(list.vertices.size(), 8u);
    parent->gameObject().SetActive(false);  // hides its child too
    // The child is enabled again so that the inactive parent alone can be what hides it.
    child->enabled = true;
    h.Step();
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(list.vertices[0].color, sibling->color);
}

// Blended over the screen, a clear graphic changes no pixel, so it is left out; what lies on it
// is still drawn.
TEST(UiDrawList, ClearGraphicsAreLeftOut) {
    Image* veil = nullptr;
    Image* badge = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        veil = &AddImage(root, nullptr);
        veil->color = {0.1f, 0.1f, 0.2f, 0};
        // A child of the veil: leaving out a clear graphic must not cut off the tree below it.
        badge = &AddImage(veil->gameObject(), nullptr);
        badge->color = {1, 1, 1, 1};
    });
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(list.vertices[0].color, badge->color);

    // Barely visible still counts as visible. The veil comes back in front of the badge in the
    // list, giving 2 * 4 = 8 vertices.
    veil->color.a = 0.01f;
    h.Step();
    ASSERT_EQ(list.vertices.size(), 8u);
    EXPECT_EQ(list.vertices[0].color, veil->color);
}

TEST(UiDrawList, NestedCanvasDrawsItsOwnTree) {
    Canvas* outer = nullptr;
    Canvas* inner = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        outer = &root.AddComponent<Canvas>();
        AddImage(root, nullptr);
        GameObject& popup = root.CreateChild("popup");
        inner = &popup.AddComponent<Canvas>();
        inner->sortOrder = 5;
        AddImage(popup, nullptr);
        AddImage(popup, nullptr);
    });
    h.Step();
    // One image belongs to the outer canvas and two to the popup. If the outer walk went on into
    // the nested canvas, the popup's images would be drawn twice.
    EXPECT_EQ(outer->drawList().vertices.size(), 4u);
    EXPECT_EQ(inner->drawList().vertices.size(), 8u);
    std::vector<Canvas*> canvases;
    Canvas::CollectCanvases(h.engine(), canvases);
    EXPECT_EQ(canvases, (std::vector<Canvas*>{outer, inner}));
}

TEST(UiDrawList, VerticesAreScreenPixels) {
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        Image& corner = AddImage(root, nullptr);
        corner.rectTransform().SetAnchor({0, 0});
        corner.rectTransform().pivot = {0, 0};
        corner.rectTransform().sizeDelta = {100, 200};
    });
    // Set before the first step, so the frame is laid out for this size.
    h.engine().screen().width = 540;
    h.engine().screen().height = 960;
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(list.vertices[0].x, 0);
    EXPECT_FLOAT_EQ(list.vertices[0].y, 0);
    // The 100 by 200 image covers 50 by 100 pixels, a scale of one half. Vertex 0 is the
    // bottom-left corner, 2 the top-right and 3 the top-left: y grows upward, while v is 0 at the
    // top.
    EXPECT_FLOAT_EQ(list.vertices[2].x, 50);
    EXPECT_FLOAT_EQ(list.vertices[2].y, 100);
    // Top-left of the texture at the top-left corner.
    EXPECT_FLOAT_EQ(list.vertices[3].u, 0);
    EXPECT_FLOAT_EQ(list.vertices[3].v, 0);
}

// Everything a frame touches, so a capacity or address change shows an allocation.
struct Footprint {
    const void* vertices;
    const void* indices;
    const void* batches;
    std::size_t vertexCapacity, indexCapacity, batchCapacity;
    const void* text;
    const void* quads;
    std::size_t quadCapacity;
    bool operator==(const Footprint&) const = default;
};

TEST(UiDrawList, BuildingWhenWarmAllocatesNothing) {
    Texture panel = MakeRoundedRect(64, 64, 16);
    Texture icon = MakeIcon(IconKind::Play, 32);
    Texture ring = MakeRing(64, 8);
    Font font;  // the box font: enough to exercise layout
    Text* score = nullptr;
    Image* countdown = nullptr;
    Canvas* canvas = nullptr;
    int clicks = 0;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        canvas = &root.AddComponent<Canvas>();
        GameObject& menu = root.CreateChild("menu");
        menu.AddComponent<CanvasGroup>();
        menu.GetComponent<RectTransform>()->Stretch();
        Animator& animator = menu.AddComponent<Animator>();
        animator.AddState("Pulse", 0.5f, true)
            .Scale({1, 1, 1}, {1.1f, 1.1f, 1}, Ease::InOutQuad)
            .Alpha(1, 0.5f, Ease::Linear);
        for (int i = 0; i < 6; ++i) {
            Image& back = AddImage(menu, &panel, {0, static_cast<float>(i) * 120 - 300});
            back.type = Image::Sliced;
            back.border = RoundedRectBorder(16);
            back.rectTransform().sizeDelta = {400, 100};
            Button& b = back.gameObject().AddComponent<Button>();
            b.pressedScale = 0.95f;
            // Captures a pointer to the counter, which is declared before the harness and so
            // outlives the button.
            b.onClick.Subscribe([counter = &clicks] { ++*counter; });
            AddImage(back.gameObject(), &icon);
        }
        countdown = &AddImage(root, &ring, {0, 600});
        countdown->type = Image::Filled;
        score = &root.CreateChild("score").AddComponent<Text>();
        score->font = &font;
        score->outlineWidth = 3;
        score->rectTransform().sizeDelta = {600, 100};
        score->rectTransform().anchoredPosition = {0, 800};
        animator.Play("Pulse");
    });
    auto frame = [&](int i) {
        // From 100000 to 100299 the number keeps six digits, so the text never needs more room.
        score->SetNumber(100000 + i);
        // Runs from 0 to 0.98 in steps of 0.02 and repeats every 50 frames, so the 60 warm-up
        // frames meet every value.
        countdown->fillAmount = static_cast<float>(i % 50) / 50.0f;
        // Every tenth frame taps the next button: the heights 660, 780, 900, 1020, 1140 and 1260
        // are 960 plus the buttons' offsets of -300 to 300. The round repeats after 60 frames.
        if (i % 10 == 0) h.input().Tap(540, 960 - 300 + static_cast<float>(i % 60) * 12);
        h.Step();
    };
    for (int i = 0; i < 60; ++i) frame(i);  // warm: every fill shape and press path seen
    auto footprint = [&] {
        const UiDrawList& l = canvas->drawList();
        return Footprint{l.vertices.data(),     l.indices.data(),      l.batches.data(),
                         l.vertices.capacity(), l.indices.capacity(),  l.batches.capacity(),
                         score->text.data(),    score->quads().data(), score->quads().capacity()};
    };
    const Footprint warm = footprint();
    // Each frame is compared with the same warm footprint, so a buffer that grows or moves fails
    // at the frame where it happens.
    for (int i = 60; i < 300; ++i) {
        frame(i);
        ASSERT_EQ(footprint(), warm) << "frame " << i;
    }
    // The 300 frames hold 30 taps. Without this check, taps that missed the buttons would leave
    // the press path untested and the test would still pass.
    EXPECT_GT(clicks, 10);
}

}  // namespace
}  // namespace platform
