/*
 * Checks how queued input events become the state a game reads in a frame, first on Input alone
 * and then through a scripted harness. Events wait in a queue until BeginFrame, which applies them
 * and sets the down and up edges for that frame. Touches have one phase per frame, so a quick
 * begin and end is spread over two frames, and the first finger also drives mouse button 0. In the
 * script tests a component records what it sees in each Update, and the expectations index that
 * record by frame.
 */
#include "platform/core/Input.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/backends/headless/InputScript.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"

namespace platform {
namespace {

// --- Input on its own ------------------------------------------------------------------------

TEST(InputTest, PressHoldRelease) {
    Input in;
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButton(0));

    in.QueuePointerDown(10, 20);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    EXPECT_FALSE(in.GetMouseButtonUp(0));

    // A new frame without events clears the edge and keeps the button held.
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));

    in.QueuePointerUp(12, 25);
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    // The release carries its own position, so the pointer moves to it even without a move event.
    EXPECT_EQ(in.mousePosition(), (Vector3{12, 25, 0}));

    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
}

TEST(InputTest, FastTapInOneFrameIsNotLost) {
    Input in;
    in.QueuePointerDown(5, 5);
    in.QueuePointerUp(5, 5);
    // Both events fall into one BeginFrame. Down, up and held are all true in that frame, so code
    // that polls any of them notices the tap.
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_TRUE(in.GetMouseButton(0));  // the press frame counts as held
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButtonDown(0));
    EXPECT_FALSE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
}

TEST(InputTest, MousePositionFollowsTheLastEvent) {
    Input in;
    in.QueuePointerMove(1, 2);
    in.QueuePointerMove(30, 40);
    // Queueing alone changes nothing that can be read, so the state stays the same throughout a
    // frame.
    EXPECT_EQ(in.mousePosition(), Vector3{});  // nothing until the frame begins
    in.BeginFrame();
    EXPECT_EQ(in.mousePosition(), (Vector3{30, 40, 0}));
    in.BeginFrame();
    EXPECT_EQ(in.mousePosition(), (Vector3{30, 40, 0}));
    EXPECT_EQ(in.queuedEvents(), 0u);
}

TEST(InputTest, OtherButtonsAndOutOfRange) {
    Input in;
    // The third argument is the button; the calls without it mean button 0.
    in.QueuePointerDown(0, 0, 1);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonDown(1));
    EXPECT_FALSE(in.GetMouseButtonDown(0));
    // An index outside the buttons answers false, so callers need no range check of their own.
    EXPECT_FALSE(in.GetMouseButton(-1));
    EXPECT_FALSE(in.GetMouseButton(7));
    EXPECT_FALSE(in.GetMouseButton(99));
    // No key was queued: a mouse button counts here as well.
    EXPECT_TRUE(in.anyKeyDown());
}

TEST(InputTest, KeysDownHeldUp) {
    Input in;
    in.QueueKey(Key::Space, true);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::Space));
    EXPECT_TRUE(in.GetKey(Key::Space));
    EXPECT_FALSE(in.GetKey(Key::Escape));

    // The key is already down, so a second down event must not make another down edge; a held key
    // would otherwise fire again on each repeat.
    in.QueueKey(Key::Space, true);  // auto-repeat
    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyDown(Key::Space));
    EXPECT_TRUE(in.GetKey(Key::Space));

    in.QueueKey(Key::Space, false);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyUp(Key::Space));
    EXPECT_FALSE(in.GetKey(Key::Space));

    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyUp(Key::Space));
    EXPECT_FALSE(in.anyKeyDown());
}

TEST(InputTest, KeyTappedWithinOneFrame) {
    Input in;
    in.QueueKey(Key::Escape, true);
    in.QueueKey(Key::Escape, false);
    in.QueueKey(Key::Left, false);  // an up without a down is ignored
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::Escape));
    EXPECT_TRUE(in.GetKeyUp(Key::Escape));
    EXPECT_FALSE(in.GetKeyUp(Key::Left));
    in.BeginFrame();
    EXPECT_FALSE(in.GetKey(Key::Escape));
}

TEST(InputTest, TouchPhasesOverFrames) {
    Input in;
    in.QueueTouch(3, TouchPhase::Began, 100, 200);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).fingerId, 3);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.GetTouch(0).position, (Vector3{100, 200, 0}));

    in.BeginFrame();
    // A finger without events in a frame is still listed, as Stationary and with a zero delta.
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(in.GetTouch(0).deltaPosition, Vector3{});

    in.QueueTouch(3, TouchPhase::Moved, 110, 190);
    in.QueueTouch(3, TouchPhase::Moved, 130, 180);
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(0).position, (Vector3{130, 180, 0}));
    // The delta runs from the position of the previous frame, not from the event before: 130 - 100
    // is 30 and 180 - 200 is -20, with the stop at (110, 190) left out.
    EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vector3{30, -20, 0}));

    in.QueueTouch(3, TouchPhase::Ended, 140, 180);
    in.BeginFrame();
    // The ended touch stays in the list for this one frame, so that the game can see the phase,
    // and is gone in the next.
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vector3{10, 0, 0}));

    in.BeginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(in.GetTouch(0).fingerId, 0);  // out of range: a default touch
}

TEST(InputTest, TouchTappedWithinOneFrameShowsBothPhases) {
    Input in;
    in.QueueTouch(1, TouchPhase::Began, 50, 60);
    in.QueueTouch(1, TouchPhase::Ended, 52, 60);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    // A touch shows one phase at a time, so the end waits for the next frame. The mouse button
    // differs: it can report both edges together.
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.GetTouch(0).position, (Vector3{52, 60, 0}));
    in.BeginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputTest, SameFingerDownAgainBeforeItsEndWasShown) {
    Input in;
    in.QueueTouch(1, TouchPhase::Began, 0, 0);
    in.BeginFrame();
    in.QueueTouch(1, TouchPhase::Ended, 0, 0);
    // The finger id is used again while its first touch has yet to show Ended. The new touch has
    // to wait a frame, or the game would miss the end of the old one.
    in.QueueTouch(1, TouchPhase::Began, 9, 9);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.GetTouch(0).position, (Vector3{9, 9, 0}));
}

TEST(InputTest, CanceledTouchShowsForOneFrame) {
    Input in;
    in.QueueTouch(2, TouchPhase::Began, 0, 0);
    in.BeginFrame();
    in.QueueTouch(2, TouchPhase::Canceled, 0, 0);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    // Canceled is kept apart from Ended, so a game can drop a gesture instead of completing it.
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Canceled);
    in.BeginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputTest, SeveralFingersKeepTheirOrderUpToTheCapacity) {
    Input in;
    // Two fingers more than there is room for. The first ones keep their slots and the last two
    // are dropped, not put in place of others.
    for (int f = 0; f < Input::kMaxTouches + 2; ++f) {
        in.QueueTouch(100 + f, TouchPhase::Began, static_cast<float>(f), 0);
    }
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), Input::kMaxTouches);
    for (int i = 0; i < Input::kMaxTouches; ++i) EXPECT_EQ(in.GetTouch(i).fingerId, 100 + i);

    in.QueueTouch(101, TouchPhase::Ended, 1, 0);
    in.QueueTouch(100 + Input::kMaxTouches, TouchPhase::Moved, 5, 5);  // never got a slot
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Ended);
    // The move of the finger without a slot must not end up on another touch.
    EXPECT_EQ(in.GetTouch(2).phase, TouchPhase::Stationary);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), Input::kMaxTouches - 1);
    // Finger 101 has left index 1 and finger 102 has moved down from index 2. An index is
    // therefore good for one frame; fingerId is what follows a finger.
    EXPECT_EQ(in.GetTouch(1).fingerId, 102);
}

TEST(InputTest, FirstFingerDrivesThePointer) {
    Input in;
    in.QueueTouch(7, TouchPhase::Began, 10, 10);
    // The second finger is listed as a touch but leaves the pointer at (10, 10).
    in.QueueTouch(8, TouchPhase::Began, 500, 500);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_EQ(in.mousePosition(), (Vector3{10, 10, 0}));

    in.QueueTouch(8, TouchPhase::Moved, 600, 600);  // not the primary finger
    in.QueueTouch(7, TouchPhase::Moved, 20, 10);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButton(0));
    EXPECT_EQ(in.mousePosition(), (Vector3{20, 10, 0}));

    in.QueueTouch(7, TouchPhase::Ended, 25, 10);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));

    // The pointer does not pass to the remaining finger when the first one lifts, so this end
    // makes no second mouse up.
    in.QueueTouch(8, TouchPhase::Ended, 600, 600);
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButtonUp(0));
}

TEST(InputTest, PointerSimulationCanBeTurnedOff) {
    Input in;
    in.simulateMouseWithTouches = false;
    in.QueueTouch(1, TouchPhase::Began, 10, 10);
    in.BeginFrame();
    // The switch affects the mouse alone; the touch itself is still reported.
    EXPECT_EQ(in.touchCount(), 1);
    EXPECT_FALSE(in.GetMouseButtonDown(0));
}

TEST(InputTest, QueueKeepsItsStorageAcrossFrames) {
    Input in;
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 100; ++i) in.QueuePointerMove(static_cast<float>(i), 0);
        in.BeginFrame();
        EXPECT_EQ(in.queuedEvents(), 0u);
    }
    // The moves of a frame are applied in order, so the last one, i = 99, decides.
    EXPECT_EQ(in.mousePosition(), (Vector3{99, 0, 0}));
}

// --- InputScript through the harness ---------------------------------------------------------

struct Seen {
    bool down, held, up;
    Vector3 mouse;
    int touches;
    TouchPhase phase;
    Vector3 touch;
    bool keyDown, key, keyUp;
};

// Notes what the game sees each frame.
struct InputWatcher : Behaviour {
    std::vector<Seen> frames;
    Key key = Key::Space;
    // Adds one entry per Update. Load runs none, so frames[k] belongs to the step numbered k,
    // counted from 0.
    void Update() override {
        const Input& in = engine().input();
        Touch t = in.GetTouch(0);
        frames.push_back(Seen{in.GetMouseButtonDown(0), in.GetMouseButton(0),
                              in.GetMouseButtonUp(0), in.mousePosition(), in.touchCount(), t.phase,
                              t.position, in.GetKeyDown(key), in.GetKey(key), in.GetKeyUp(key)});
    }
};

// The scene's builder runs inside Load and writes the caller's pointer through the captured
// reference. The builder stays with the harness, so that pointer has to outlive it; the tests
// declare it first for that reason.
SceneHarness MakeHarness(InputWatcher*& watcher) {
    SceneRegistry scenes;
    scenes.Add("Input", 0, [&watcher](Scene& s) {
        watcher = &s.CreateObject("watcher").AddComponent<InputWatcher>();
    });
    SceneHarness h(std::move(scenes));
    h.Load("Input");
    return h;
}

TEST(InputScriptTest, TapIsSeenOnItsFrame) {
    InputWatcher* w = nullptr;
    SceneHarness h = MakeHarness(w);
    // Wait(2) leaves frames 0 and 1 without input, so the tap lands on frame 2, where press and
    // release arrive together.
    h.input().Wait(2).Tap(300, 400);
    h.Step(4);
    ASSERT_EQ(w->frames.size(), 4u);
    EXPECT_FALSE(w->frames[1].down);
    EXPECT_TRUE(w->frames[2].down);
    EXPECT_TRUE(w->frames[2].up);
    EXPECT_EQ(w->frames[2].mouse, (Vector3{300, 400, 0}));
    EXPECT_FALSE(w->frames[3].held);
    EXPECT_TRUE(h.input().done());
}

TEST(InputScriptTest, DragSpreadsMovesAndReleasesAtTheEnd) {
    InputWatcher* w = nullptr;
    SceneHarness h = MakeHarness(w);
    // Four steps take five frames: the press on 0, moves on 1 to 3 and the release on 4. Each step
    // covers 100 units, so x is 200, 300 and 400 in between.
    h.input().Drag({100, 500, 0}, {500, 500, 0}, 4);
    h.Step(6);
    ASSERT_EQ(w->frames.size(), 6u);
    EXPECT_TRUE(w->frames[0].down);
    EXPECT_EQ(w->frames[0].mouse, (Vector3{100, 500, 0}));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(w->frames[k].held);
        EXPECT_FALSE(w->frames[k].up);
        EXPECT_FLOAT_EQ(w->frames[k].mouse.x, 100.0f + 100.0f * static_cast<float>(k));
    }
    EXPECT_TRUE(w->frames[4].up);
    EXPECT_EQ(w->frames[4].mouse, (Vector3{500, 500, 0}));
    EXPECT_FALSE(w->frames[5].held);
    // The drag ended on frame 4, but six frames have run, so the next action would go to frame 6.
    EXPECT_EQ(h.input().cursor(), 6);
}

TEST(InputScriptTest, KeyHeldForFrames) {
    InputWatcher* w = nullptr;
    SceneHarness h = MakeHarness(w);
    // Held for three frames, 0 to 2; the up edge comes on frame 3, when the key no longer reads as
    // held.
    h.input().Key(Key::Space, 3);
    h.Step(5);
    ASSERT_EQ(w->frames.size(), 5u);
    EXPECT_TRUE(w->frames[0].keyDown);
    EXPECT_TRUE(w->frames[1].key);
    EXPECT_TRUE(w->frames[2].key);
    EXPECT_FALSE(w->frames[2].keyUp);
    EXPECT_TRUE(w->frames[3].keyUp);
    EXPECT_FALSE(w->frames[3].key);
    EXPECT_FALSE(w->frames[4].keyUp);
}

TEST(InputScriptTest, ActionsAddedLaterStartAtTheNextFrame) {
    InputWatcher* w = nullptr;
    SceneHarness h = MakeHarness(w);
    h.Step(10);
    h.input().Tap(1, 2);
    // Ten frames, 0 to 9, have run, so the tap is placed on frame 10 and not at the script's
    // beginning, which is already past.
    EXPECT_EQ(h.input().frame(), 10);
    h.Step(1);
    EXPECT_TRUE(w->frames.back().down);
}

TEST(InputScriptTest, AtOverlaysAKeyOnADrag) {
    InputWatcher* w = nullptr;
    SceneHarness h = MakeHarness(w);
    // At(2) moves the cursor back into the drag, so the key goes down on frame 2 while the drag
    // goes on to its release on frame 6.
    h.input().Drag({0, 0, 0}, {60, 0, 0}, 6).At(2).Key(Key::Space);
    h.Step(8);
    EXPECT_TRUE(w->frames[2].keyDown);
    EXPECT_TRUE(w->frames[2].held);
    EXPECT_TRUE(w->frames[6].up);
}

TEST(InputScriptTest, TouchDragAndTap) {
    InputWatcher* w = nullptr;
    SceneHarness h = MakeHarness(w);
    // The drag takes frames 0 to 3, Wait(1) leaves frame 4 empty and the tap begins on 5. Its end
    // shows on 6, as one frame cannot show both phases.
    h.input().TouchDrag(4, {0, 100, 0}, {0, 400, 0}, 3).Wait(1).TouchTap(5, 7, 7);
    h.Step(8);
    ASSERT_EQ(w->frames.size(), 8u);
    EXPECT_EQ(w->frames[0].phase, TouchPhase::Began);
    EXPECT_EQ(w->frames[1].phase, TouchPhase::Moved);
    // A third of the way from 100 to 400; the tolerance allows for rounding in that division.
    EXPECT_NEAR(w->frames[1].touch.y, 200.0f, 1e-3f);
    EXPECT_EQ(w->frames[2].phase, TouchPhase::Moved);
    EXPECT_EQ(w->frames[3].phase, TouchPhase::Ended);
    EXPECT_EQ(w->frames[3].touch, (Vector3{0, 400, 0}));
    EXPECT_TRUE(w->frames[3].up);  // the finger drove the pointer
    EXPECT_EQ(w->frames[4].touches, 0);
    EXPECT_EQ(w->frames[5].phase, TouchPhase::Began);
    EXPECT_EQ(w->frames[6].phase, TouchPhase::Ended);
    EXPECT_EQ(w->frames[7].touches, 0);
}

TEST(InputScriptTest, PressMoveReleaseAndClear) {
    InputWatcher* w = nullptr;
    SceneHarness h = MakeHarness(w);
    // Press, move and release take frames 0, 1 and 2, and five frames of waiting put the tap on
    // frame 8, still to come when the script is cleared.
    h.input().Press(1, 1).Move(2, 2).Release(3, 3).Wait(5).Tap(9, 9);
    h.Step(3);
    EXPECT_TRUE(w->frames[0].down);
    EXPECT_EQ(w->frames[1].mouse, (Vector3{2, 2, 0}));
    EXPECT_TRUE(w->frames[2].up);
    h.input().Clear();
    EXPECT_TRUE(h.input().done());
    // Ten more steps run frames 3 to 12, well past frame 8, so a tap that survived Clear would be
    // recorded.
    h.Step(10);
    for (const Seen& s : w->frames) EXPECT_FALSE(s.down && s.mouse.x == 9);
}

}  // namespace
}  // namespace platform
