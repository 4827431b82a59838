/*
 * Drives buttons on a headless canvas with scripted mouse and touch input and checks clicks,
 * states and what the canvas draws. A test builds its scene through the harness, queues presses,
 * waits and releases on the input, then steps enough frames for the script to play out before it
 * looks at the results. Click counts come from a handler that the shared button builder
 * subscribes. The later tests cover which target gets a press when several overlap, how canvas
 * groups change that, and handlers that hide or destroy what was pressed.
 */
#include "platform/ui/Button.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "support/UiScene.hpp"

namespace platform {
namespace {

// The default 1080x1920 screen matches the reference resolution: pixels are canvas units.
constexpr float kCx = 540, kCy = 960;

// A 200x100 button with an image, centred at `at` (canvas units from the centre).
Button& AddButton(GameObject& parent, std::string name, int& clicks, Vector2 at = {}) {
    GameObject& o = parent.CreateChild(std::move(name));
    Image& image = o.AddComponent<Image>();
    RectTransform& rt = image.rectTransform();
    rt.anchoredPosition = at;
    rt.sizeDelta = {200, 100};
    Button& b = o.AddComponent<Button>();
    // The image that takes the tint of the button's state; the tests read that tint from its
    // vertices.
    b.targetGraphic = &image;
    // The handler keeps the counter's address, so the counter must outlive the button. Tests
    // declare it before the harness for that reason.
    b.onClick.Subscribe([counter = &clicks] { ++*counter; });
    return b;
}

struct PointerCase {
    const char* name;
    // Screen pixels, unlike the button's position, which counts from the canvas centre.
    Vector2 press, release;
    int clicks;
};

class ButtonPointer : public ::testing::TestWithParam<PointerCase> {};

TEST_P(ButtonPointer, ClickNeedsPressAndReleaseInside) {
    const PointerCase c = GetParam();
    int clicks = 0;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        AddButton(root, "play", clicks);
    });
    // Queues the script; nothing is handled until the frames are stepped. Six frames leave room
    // for the press, the wait and the release.
    h.input().Press(c.press.x, c.press.y).Wait(2).Release(c.release.x, c.release.y);
    h.Step(6);
    EXPECT_EQ(clicks, c.clicks) << c.name;
}

// The button covers x 440 to 640 and y 910 to 1010. So (630, 920) is inside, while (660, 960) is
// past the right edge and (540, 1040) above the top.
INSTANTIATE_TEST_SUITE_P(
    Button, ButtonPointer,
    ::testing::Values(PointerCase{"inside/inside", {kCx, kCy}, {kCx + 90, kCy - 40}, 1},
                      PointerCase{"inside/outside", {kCx, kCy}, {kCx + 120, kCy}, 0},
                      PointerCase{"outside/inside", {kCx, kCy + 80}, {kCx, kCy}, 0},
                      PointerCase{"outside/outside", {10, 10}, {20, 20}, 0}),
    [](const ::testing::TestParamInfo<PointerCase>& p) {
        // GoogleTest allows letters, digits and underscores in these names, so "inside/outside"
        // becomes "inside_outside".
        std::string n = p.param.name;
        for (char& ch : n) {
            if (ch == '/') ch = '_';
        }
        return n;
    });

TEST(Button, TapMouseAndTouchBothClick) {
    int clicks = 0;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        AddButton(root, "play", clicks);
    });
    // One click from the mouse and one from each of two touches. The second touch has id 1, so a
    // button must not listen to finger 0 alone.
    h.input().Tap(kCx, kCy).Wait(3).TouchTap(0, kCx + 50, kCy + 20).Wait(3);
    h.input().TouchPress(1, kCx, kCy).Wait(2).TouchRelease(1, kCx, kCy);
    h.Step(20);
    EXPECT_EQ(clicks, 3);
}

TEST(Button, ReleaseOutsideThenBackInsideStillClicks) {
    int clicks = 0;
    Button* button = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        button = &AddButton(root, "play", clicks);
    });
    h.input().Press(kCx, kCy).Move(kCx + 300, kCy);
    h.Step(2);
    // The press stays with the button while the pointer is away at x 840, and the state shows
    // whether the pointer is over it. That is why the two differ here, and why coming back can
    // still click.
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button->state(), Button::State::Normal);  // not over it
    h.input().Move(kCx + 10, kCy).Release(kCx + 10, kCy);
    h.Step(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPressed());
}

TEST(Button, NonInteractableIgnoresPressesAndShowsTheDisabledTint) {
    int clicks = 0;
    Button* button = nullptr;
    Image* image = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        button = &AddButton(root, "locked", clicks);
        button->interactable = false;
        image = button->gameObject().GetComponent<Image>();
        image->color = {1, 0.5f, 1, 1};
    });
    // A quick tap and a longer press, so that neither way gets through.
    h.input().Tap(kCx, kCy).Wait(2).Press(kCx, kCy).Wait(2).Release(kCx, kCy);
    h.Step(8);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->state(), Button::State::Disabled);
    // A click made from code is refused as well, and the return value tells the caller.
    EXPECT_FALSE(button->Click());
    const Color d = button->disabledColor;
    const UiVertex& v = h.Find<Canvas>()->drawList().vertices.at(0);
    // The drawn colour is the image's own colour times the tint: green is 0.5 times the tint's
    // green, and alpha is 1 times its alpha. The image's `color` stays as set.
    EXPECT_FLOAT_EQ(v.color.g, 0.5f * d.g);
    EXPECT_FLOAT_EQ(v.color.a, d.a);

    button->interactable = true;
    // The flag is a plain field, so the state and tint are read after a frame has taken it up.
    h.Step();
    EXPECT_EQ(button->state(), Button::State::Normal);
    EXPECT_EQ(image->tint(), button->normalColor);
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(clicks, 1);
}

TEST(Button, PressedTintAndScaleWhileHeldOver) {
    int clicks = 0;
    Button* button = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        button = &AddButton(root, "play", clicks);
        button->pressedScale = 0.9f;
    });
    h.input().Press(kCx, kCy);
    h.Step(2);
    EXPECT_EQ(button->state(), Button::State::Pressed);
    // Held by reference and read again after later steps: the canvas refills the same list.
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    ASSERT_EQ(list.vertices.size(), 4u);
    // The width between the first two corners, 200 * 0.9 = 180.
    EXPECT_NEAR(list.vertices[1].x - list.vertices[0].x, 180, 1e-3);
    EXPECT_FLOAT_EQ(list.vertices[0].color.r, button->pressedColor.r);
    // The hit area keeps its size: a release near the unscaled edge still clicks.
    h.input().Release(kCx + 95, kCy);
    h.Step(2);
    // The release was at x 635, between the shrunken edge at 630 and the full one at 640, so it
    // counts because the hit test ignores the pressed scale.
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(list.vertices[1].x - list.vertices[0].x, 200, 1e-3);
}

TEST(Button, TopmostOfOverlappingTargetsGetsThePress) {
    int under = 0, over = 0, other = 0;
    Image* blocker = nullptr;
    Text* label = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        AddButton(root, "under", under);
        AddButton(root, "over", over);  // later sibling: drawn on top
        // A label over both does not take presses; an image does.
        GameObject& l = root.CreateChild("label");
        // Covers both buttons and comes after them, so it would swallow the tap if text took
        // raycasts by default. The last check of the test confirms that it does not.
        label = &l.AddComponent<Text>();
        label->rectTransform().sizeDelta = {1000, 1000};
        GameObject& b = root.CreateChild("blocker");
        blocker = &b.AddComponent<Image>();
        blocker->rectTransform().anchoredPosition = {0, 600};
        blocker->rectTransform().sizeDelta = {200, 100};
        AddButton(root, "other", other, {0, 600});  // on top of the blocker
    });
    h.input().Tap(kCx, kCy).Wait(2);
    h.Step(4);
    EXPECT_EQ(under, 0);
    EXPECT_EQ(over, 1);

    // A raycast-target image over a button hides it.
    blocker->transform().SetParent(nullptr);                                // out of the canvas...
    // Among siblings the last one is on top, and a child that is added again goes to the end. The
    // blocker started below "other" and now covers it exactly.
    blocker->transform().SetParent(&h.Find<Canvas>()->transform(), false);  // ...now last
    h.input().Tap(kCx, kCy + 600).Wait(2);
    h.Step(4);
    EXPECT_EQ(other, 0);
    // Still drawn over the button, but it lets the tap through to what lies beneath.
    blocker->raycastTarget = false;
    h.input().Tap(kCx, kCy + 600).Wait(2);
    h.Step(4);
    EXPECT_EQ(other, 1);
    EXPECT_FALSE(label->raycastTarget);
}

TEST(Button, ChildTargetsPressTheirButton) {
    int clicks = 0;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        Button& b = AddButton(root, "play", clicks);
        // An icon sticking out of the button's right side still presses it.
        Image& icon = b.gameObject().CreateChild("icon").AddComponent<Image>();
        // The icon spans 80 to 160 right of the centre and the button ends at 100. A press at 150
        // is therefore on the icon alone and must be passed up to its parent button, where the
        // release at the centre then counts.
        icon.rectTransform().anchoredPosition = {120, 0};
        icon.rectTransform().sizeDelta = {80, 80};
    });
    // Pressed on the icon, released inside the button.
    h.input().Press(kCx + 150, kCy).Wait(1).Release(kCx, kCy);
    h.Step(4);
    EXPECT_EQ(clicks, 1);
}

TEST(Button, HigherSortOrderCanvasIsOnTop) {
    int low = 0, high = 0;
    Canvas* top = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& a = s.CreateObject("hud");
        top = &a.AddComponent<Canvas>();
        // The other canvas keeps the default order. Both buttons sit at the screen centre, so the
        // order decides which gets the tap.
        top->sortOrder = 10;
        AddButton(a, "high", high);
        GameObject& b = s.CreateObject("menu");
        b.AddComponent<Canvas>();
        AddButton(b, "low", low);
    });
    std::vector<Canvas*> canvases;
    Canvas::CollectCanvases(h.engine(), canvases);
    ASSERT_EQ(canvases.size(), 2u);
    // The list runs from bottom to top, so the last canvas is the topmost.
    EXPECT_EQ(canvases.back(), top);
    h.input().Tap(kCx, kCy).Wait(2);
    h.Step(4);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);

    top->SetEnabled(false);
    Canvas::CollectCanvases(h.engine(), canvases);
    // The disabled canvas is left out, and the vector is refilled, not added to: it held 2 before.
    EXPECT_EQ(canvases.size(), 1u);
    h.input().Tap(kCx, kCy).Wait(2);
    h.Step(4);
    EXPECT_EQ(low, 1);
}

TEST(Button, CanvasGroupGatesRaycastsAndInteraction) {
    int under = 0, over = 0;
    CanvasGroup* group = nullptr;
    Button* overButton = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        AddButton(root, "under", under);
        GameObject& panel = root.CreateChild("panel");
        group = &panel.AddComponent<CanvasGroup>();
        // Both buttons must share the same screen point, or the tap would not tell which one is in
        // front.
        panel.GetComponent<RectTransform>()->Stretch();
        overButton = &AddButton(panel, "over", over);
    });
    // The group now blocks raycasts without being interactable: the tap is taken by the covered
    // button and then comes to nothing.
    group->interactable = false;
    h.input().Tap(kCx, kCy).Wait(2);
    h.Step(4);
    EXPECT_EQ(over + under, 0);  // the disabled button still covers the one beneath
    EXPECT_EQ(overButton->state(), Button::State::Disabled);
    EXPECT_FALSE(overButton->IsInteractable());

    // With raycasts let through, the whole group is passed over and the tap lands on the button
    // below.
    group->blocksRaycasts = false;
    h.input().Tap(kCx, kCy).Wait(2);
    h.Step(4);
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 0);

    group->interactable = true;
    group->blocksRaycasts = true;
    h.input().Tap(kCx, kCy).Wait(2);
    h.Step(4);
    EXPECT_EQ(over, 1);
}

TEST(Button, CanvasGroupAlphaMultipliesDownTheTree) {
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        GameObject& outer = root.CreateChild("outer");
        outer.AddComponent<CanvasGroup>().alpha = 0.5f;
        GameObject& inner = outer.CreateChild("inner");
        inner.AddComponent<CanvasGroup>().alpha = 0.5f;
        inner.AddComponent<Image>().color = {1, 1, 1, 0.8f};
    });
    h.Step();
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    ASSERT_EQ(list.vertices.size(), 4u);
    // Both groups and the image multiply: 0.5 * 0.5 * 0.8 = 0.2.
    EXPECT_FLOAT_EQ(list.vertices[0].color.a, 0.2f);
    // Whichever of the two groups is found, the product becomes 0. A fully transparent image adds
    // no vertices at all, where it could have added invisible ones.
    h.Find<CanvasGroup>()->alpha = 0;
    h.Step();
    EXPECT_TRUE(list.vertices.empty());
}

// Records what game code sees, before and after the canvases run.
struct PointerProbe : Behaviour {
    // One entry for each frame in which the button went down: whether the UI took that press.
    std::vector<bool> onPress;
    void Update() override {
        if (engine().input().GetMouseButtonDown(0)) onPress.push_back(UiConsumedPointer(engine()));
    }
};
struct LatePointerProbe : PointerProbe {
    // A higher order updates later, after the canvases have handled the input; the Update itself
    // is inherited unchanged.
    static constexpr int kExecutionOrder = 2000;
};

TEST(Button, GameCodeKnowsWhenUiTookThePress) {
    int clicks = 0;
    PointerProbe* early = nullptr;
    LatePointerProbe* late = nullptr;
    Button* button = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        button = &AddButton(root, "play", clicks);
        early = &s.CreateObject("early").AddComponent<PointerProbe>();
        late = &s.CreateObject("late").AddComponent<LatePointerProbe>();
    });
    // Clicking hides the button, which must not change the answer for that press.
    button->onClick.Subscribe([&] { button->gameObject().SetActive(false); });
    h.input().Tap(kCx, kCy).Wait(2).Press(20, 20).Wait(2).Release(20, 20);
    h.Step(8);
    // The first press is on the button, the second at (20, 20) on bare screen. The early probe
    // asks before the canvases have run that frame and must get the same answer as the late one.
    EXPECT_EQ(early->onPress, (std::vector<bool>{true, false}));
    EXPECT_EQ(late->onPress, (std::vector<bool>{true, false}));
    EXPECT_EQ(clicks, 1);

    // Held: still known to have started on the UI; released: no press at all.
    button->gameObject().SetActive(true);
    h.input().Press(kCx, kCy);
    h.Step(3);
    EXPECT_TRUE(UiConsumedPointer(h.engine()));
    EXPECT_TRUE(Canvas::PointerOverUi(h.engine()));
    // The hiding handler is still subscribed, so this release clicks and hides the button again,
    // and the answer for the frame must hold all the same.
    h.input().Release(kCx, kCy);
    h.Step();
    EXPECT_TRUE(UiConsumedPointer(h.engine()));  // the release frame
    h.Step();
    EXPECT_FALSE(UiConsumedPointer(h.engine()));
}

TEST(Button, DestroyingThePressedButtonCancelsThePress) {
    int clicks = 0;
    Button* button = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        button = &AddButton(root, "play", clicks);
    });
    h.input().Press(kCx, kCy);
    h.Step(2);
    // Stops the test if the press never landed, since zero clicks would then prove nothing.
    ASSERT_TRUE(button->isPressed());
    // From here on `button` must not be read; the check below uses the counter alone.
    h.scene().Destroy(button->gameObject());
    h.input().Release(kCx, kCy);
    h.Step(3);
    EXPECT_EQ(clicks, 0);
}

TEST(Button, ClickHandlerMaySwitchItsCanvasOff) {
    int clicks = 0;
    Canvas* canvas = nullptr;
    SceneHarness h = UiHarness([&](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        canvas = &root.AddComponent<Canvas>();
        Button& b = AddButton(root, "close", clicks);
        // Switches the canvas off from within the click it is handling. The counting handler was
        // subscribed first, so the click is still counted.
        b.onClick.Subscribe([object = &root] { object->SetActive(false); });
    });
    h.input().Tap(kCx, kCy);
    h.Step(3);
    EXPECT_EQ(clicks, 1);
    // A canvas that is off must not keep the quads of its last frame.
    EXPECT_TRUE(canvas->drawList().vertices.empty());
}

}  // namespace
}  // namespace platform
