/*
 * Plays animator states on a small canvas and checks the poses they leave on the rects, the group
 * alpha and the drawn vertices. Each test gets a panel from the harness builder, adds states made
 * of tracks, plays one and steps time by a set number of seconds. Start and end poses are compared
 * exactly, while poses on the way are checked by range or tolerance, since they depend on the
 * frame steps.
 */
#include "platform/ui/Animator.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Time.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/UiScene.hpp"

namespace platform {
namespace {

// Filled in by the scene build, which has run by the time MakeHarness returns. The build holds a
// reference to it, so tests declare it before the harness.
struct AnimatedPanel {
    Animator* animator = nullptr;
    RectTransform* rect = nullptr;
    RectTransform* second = nullptr;
};

// A panel with an animator and a second button-like child, on a canvas.
SceneHarness MakeHarness(AnimatedPanel& p) {
    return UiHarness([&p](Scene& s) {
        GameObject& root = s.CreateObject("canvas");
        root.AddComponent<Canvas>();
        GameObject& panel = root.CreateChild("panel");
        p.rect = &panel.AddComponent<Image>().rectTransform();
        p.animator = &panel.AddComponent<Animator>();
        p.second = &panel.CreateChild("second").AddComponent<Image>().rectTransform();
    });
}

TEST(Animator, MovesOverTimeAndEndsOnTheFinalValues) {
    AnimatedPanel p;
    SceneHarness h = MakeHarness(p);
    p.animator->AddState("Show", 0.5f)
        .AnchoredPosition({0, -600}, {0, 0}, Ease::OutCubic)
        .Scale({0.5f, 0.5f, 1}, {1, 1, 1}, Ease::OutBack)
        .Alpha(0, 1, Ease::Linear)
        .RotationZ(0, 90);
    std::vector<std::string> finished;
    p.animator->onFinished.Subscribe([&](std::string_view s) { finished.emplace_back(s); });

    // Play applies the start of the tracks itself; no frame has been stepped before the checks
    // below.
    ASSERT_TRUE(p.animator->Play("Show"));
    // The first pose shows at once.
    EXPECT_EQ(p.rect->anchoredPosition, (Vector2{0, -600}));
    EXPECT_TRUE(p.animator->isPlaying());
    EXPECT_EQ(p.animator->currentState(), "Show");

    h.StepSeconds(0.25f);
    const float y = p.rect->anchoredPosition.y;
    // A cubic ease-out has covered 1 - 0.5^3 = 0.875 of the way at half time, so y is near -75,
    // well past -300.
    EXPECT_GT(y, -600 * 0.5f);  // ease-out: past halfway at half time
    EXPECT_LT(y, 0);
    // The scene build adds no CanvasGroup of its own; the test relies on the panel having one once
    // the Alpha track has run.
    const float alpha = p.rect->gameObject().GetComponent<CanvasGroup>()->alpha;
    EXPECT_NEAR(alpha, 0.5f, 0.05f);

    // 0.65 seconds in all, past the 0.5 of the clip: the last step overshoots, and the values must
    // still land exactly on the end.
    h.StepSeconds(0.4f);
    EXPECT_EQ(p.rect->anchoredPosition, (Vector2{0, 0}));
    EXPECT_EQ(p.rect->transform().localScale(), (Vector3{1, 1, 1}));
    EXPECT_FLOAT_EQ(p.rect->gameObject().GetComponent<CanvasGroup>()->alpha, 1);
    EXPECT_NEAR(p.rect->transform().localEulerAngles().z, 90, 1e-3);
    EXPECT_FALSE(p.animator->isPlaying());
    EXPECT_EQ(finished, (std::vector<std::string>{"Show"}));
    // The canvas draws where the animation ended: a 100x100 rect at the centre, turned.
    const UiDrawList& list = h.Find<Canvas>()->drawList();
    ASSERT_GE(list.vertices.size(), 4u);
    // The panel's centre is (540, 960). Its corner offset (-50, -50), turned by 90 degrees,
    // becomes (50, -50), which gives (590, 910).
    EXPECT_NEAR(list.vertices[0].x, 590, 1e-2);  // bottom-left corner, turned to bottom-right
    EXPECT_NEAR(list.vertices[0].y, 910, 1e-2);
}

TEST(Animator, DelaysStaggerTracksAndOtherTargets) {
    AnimatedPanel p;
    SceneHarness h = MakeHarness(p);
    p.animator->AddState("Show", 0.2f)
        .AnchoredPosition({-500, 0}, {0, 0}, Ease::Linear)
        .AnchoredPosition({-500, 100}, {0, 100}, Ease::Linear, &p.second->gameObject())
        .Timed(0.2f, 0.2f);
    // The timing applies to the second track, which waits 0.2 seconds and then runs for 0.2. The
    // first runs from 0 to 0.2, so the clip ends at 0.4.
    p.animator->Play("Show");
    h.StepSeconds(0.1f);
    EXPECT_GT(p.rect->anchoredPosition.x, -500);
    EXPECT_EQ(p.second->anchoredPosition, (Vector2{-500, 100}));  // still waiting
    // At 0.3 seconds the first track is done and the second is about halfway, near x -250.
    h.StepSeconds(0.2f);
    EXPECT_EQ(p.rect->anchoredPosition, (Vector2{0, 0}));
    EXPECT_GT(p.second->anchoredPosition.x, -500);
    EXPECT_LT(p.second->anchoredPosition.x, 0);
    EXPECT_TRUE(p.animator->isPlaying());  // the clip lasts until its last track ends
    h.StepSeconds(0.2f);
    EXPECT_EQ(p.second->anchoredPosition, (Vector2{0, 100}));
    EXPECT_FALSE(p.animator->isPlaying());
}

TEST(Animator, HideFromWhereverItIs) {
    AnimatedPanel p;
    SceneHarness h = MakeHarness(p);
    p.animator->AddState("Show", 0.4f).AnchoredPosition({0, -800}, {0, 0});
    // The empty start value is not used: FromCurrent takes the position found when Play is called.
    // Starting from {} would make the panel jump to the centre.
    p.animator->AddState("Hide", 0.4f).AnchoredPosition({}, {0, -800}, Ease::InCubic).FromCurrent();
    p.animator->Play("Show");
    h.StepSeconds(0.1f);
    const Vector2 midway = p.rect->anchoredPosition;
    p.animator->Play("Hide");
    EXPECT_EQ(p.rect->anchoredPosition, midway);  // no jump
    EXPECT_EQ(p.animator->currentState(), "Hide");
    h.StepSeconds(0.5f);
    EXPECT_EQ(p.rect->anchoredPosition, (Vector2{0, -800}));
}

TEST(Animator, RunsOnUnscaledTimeUnlessAsked) {
    for (bool unscaled : {true, false}) {
        AnimatedPanel p;
        SceneHarness h = MakeHarness(p);
        h.time().SetTimeScale(0);  // paused game
        p.animator->useUnscaledTime = unscaled;
        p.animator->AddState("Pop", 0.2f).Scale({0, 0, 0}, {1, 1, 1}, Ease::Linear);
        p.animator->Play("Pop");
        h.StepSeconds(0.5f);
        EXPECT_EQ(p.animator->isPlaying(), !unscaled);
        // With time stopped, the scaled run stays on its first pose, scale 0, and never finishes;
        // the unscaled one is done after 0.2 of the 0.5 seconds.
        EXPECT_EQ(p.rect->transform().localScale().x, unscaled ? 1.0f : 0.0f);
    }
}

TEST(Animator, LoopsCompletesAndRejectsUnknownStates) {
    AnimatedPanel p;
    SceneHarness h = MakeHarness(p);
    p.animator->AddState("Spin", 1.0f, true).RotationZ(0, 360);
    p.animator->Play("Spin");
    // Two and a half rounds of a one-second loop: the time wraps and so stays below the length.
    h.StepSeconds(2.5f);
    EXPECT_TRUE(p.animator->isPlaying());
    EXPECT_LT(p.animator->time(), 1.0f);
    // Stop leaves the time where it was, whereas Complete, below, jumps to the end pose.
    p.animator->Stop();
    const float frozen = p.animator->time();
    h.Step(10);
    EXPECT_EQ(p.animator->time(), frozen);

    p.animator->AddState("Out", 1.0f).AnchoredPosition({0, 0}, {300, 0});
    p.animator->Play("Out");
    p.animator->Complete();
    EXPECT_EQ(p.rect->anchoredPosition, (Vector2{300, 0}));
    EXPECT_FALSE(p.animator->isPlaying());

    // An unknown name is refused with a warning that carries it, and the state played last stays
    // current.
    EXPECT_FALSE(p.animator->Play("Nope"));
    EXPECT_TRUE(h.log().Contains("Nope", LogLevel::Warning));
    EXPECT_EQ(p.animator->currentState(), "Out");
    EXPECT_EQ(p.animator->FindState("Spin")->name, "Spin");
}

TEST(Animator, EasesStartAtZeroAndEndAtOne) {
    for (Ease e :
         {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
          Ease::InOutCubic, Ease::InBack, Ease::OutBack, Ease::OutElastic, Ease::OutBounce}) {
        // Only the ends are common to all eases; between them some leave the range from 0 to 1, as
        // OutBack does below. The streamed number tells which ease failed.
        EXPECT_NEAR(ApplyEase(e, 0), 0, 1e-5) << static_cast<int>(e);
        EXPECT_NEAR(ApplyEase(e, 1), 1, 1e-5) << static_cast<int>(e);
        EXPECT_NEAR(ApplyEase(e, 2), 1, 1e-5) << static_cast<int>(e);  // clamped
    }
    EXPECT_GT(ApplyEase(Ease::OutBack, 0.8f), 1);  // overshoots
    EXPECT_NEAR(ApplyEase(Ease::InOutQuad, 0.5f), 0.5f, 1e-6);
}

}  // namespace
}  // namespace platform
