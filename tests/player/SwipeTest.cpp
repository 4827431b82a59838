/*
 * Scripts pointer gestures into the running gameplay scene and checks what the swipe reader
 * reports frame by frame, with the same expectations for mouse and touch. A test queues a gesture
 * through Finger, then SwipeRun steps the scene and turns the reader's flags into a string to
 * compare. The order matters: the gesture is queued first, the first frame shows the press, and a
 * swipe is expected no earlier than the second.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Ball.hpp"

namespace {

// The primary pointer, as a mouse or as the first finger on a touch screen.
struct Finger {
    bool touch;
    // Refers to the script owned by the scene harness, so a Finger must not outlive the SwipeRun
    // that made it.
    platform::InputScript& s;

    Finger& Press(float x, float y) {
        touch ? s.TouchPress(0, x, y) : s.Press(x, y);
        return *this;
    }
    Finger& Move(float x, float y) {
        touch ? s.TouchMove(0, x, y) : s.Move(x, y);
        return *this;
    }
    Finger& Release(float x, float y) {
        touch ? s.TouchRelease(0, x, y) : s.Release(x, y);
        return *this;
    }
    Finger& Tap(float x, float y) {
        touch ? s.TouchTap(0, x, y) : s.Tap(x, y);
        return *this;
    }
};

// The gameplay scene, waiting on its title; only the swipe reader matters here.
class SwipeRun {
  public:
    explicit SwipeRun(bool touch) : finger{touch, g_.h().input()} { g_.Start(); }

    // Runs a frame and names the swipes it reported ("none", "left", "up", "left+up"...).
    std::string Frame() {
        // The step comes before the flags are read, so the result belongs to the frame just run.
        g_.h().Step();
        const MobileInputSwipe& s = *MobileInputSwipe::Instance();
        std::string seen;
        auto add = [&](bool on, const char* name) {
            if (!on) return;
            // Flags set together are joined, so a test that expects "up" also fails if "left" is
            // set in the same frame.
            if (!seen.empty()) seen += "+";
            seen += name;
        };
        add(s.SwipeLeft(), "left");
        add(s.SwipeRight(), "right");
        add(s.SwipeUP(), "up");
        add(s.SwipeDown(), "down");
        return seen.empty() ? "none" : seen;
    }
    // Steps nothing itself: it tells of the last frame run, so call Frame() first.
    bool Tap() const { return MobileInputSwipe::Instance()->Tap(); }

  private:
    // Must stay declared above `finger`: members are initialised in declaration order, and
    // `finger` takes its input script from this harness.
    GameplayHarness g_{ContentWith({PlainLevel()})};

  public:
    Finger finger;
};

const bool kFingers[] = {false, true};

const char* FingerName(bool touch) {
    return touch ? "touch" : "mouse";
}

TEST(SwipeReader, ADragMustExceedTheDeadZoneAndDiagonalsCountAsVertical) {
    struct Case {
        float dx, dy;  // screen pixels, y up
        const char* swipe;
    };
    // The dead zone is 100 pixels of straight-line distance, and exactly 100 is still inside: (60,
    // 80) is 100 long and gives none, (60.01, 80) is just over and gives up. Sideways wins only
    // when |dx| is greater than |dy|: (80.01, 80) is right, but the tie (80, 80) is up.
    const Case cases[] = {
        {100, 0, "none"},   {100.01f, 0, "right"}, {-100, 0, "none"},      {-100.01f, 0, "left"},
        {0, 100, "none"},   {0, 100.01f, "up"},    {0, -100.01f, "down"},  {60, 80, "none"},
        {60.01f, 80, "up"}, {80, 80, "up"},        {-80, 80, "up"},        {80, -80, "down"},
        {-80, -80, "down"}, {80.01f, 80, "right"}, {-80, -80.01f, "down"},
    };
    for (bool touch : kFingers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << FingerName(touch) << " " << c.dx << "," << c.dy);
            // A new scene for each case, so no press or swipe carries over from the one before.
            SwipeRun run(touch);
            run.finger.Press(500, 800).Move(500 + c.dx, 800 + c.dy);
            EXPECT_EQ(run.Frame(), "none") << "press frame";
            EXPECT_EQ(run.Frame(), c.swipe);
        }
    }
}

TEST(SwipeReader, APressAtTheScreenOriginStartsNoDrag) {
    struct Case {
        float x, y;
        const char* swipe;
    };
    // The drag is 300 pixels to the right in all three cases, well past the dead zone. It is
    // ignored only when both start coordinates are zero; one pixel along either axis is enough to
    // make it count.
    const Case cases[] = {{0, 0, "none"}, {1, 0, "right"}, {0, 1, "right"}};
    for (bool touch : kFingers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << FingerName(touch) << " " << c.x << "," << c.y);
            SwipeRun run(touch);
            run.finger.Press(c.x, c.y).Move(c.x + 300, c.y).Move(c.x + 600, c.y);
            EXPECT_EQ(run.Frame(), "none");
            EXPECT_EQ(run.Frame(), c.swipe);
            EXPECT_EQ(run.Frame(), "none");
        }
    }
}

TEST(SwipeReader, OneSwipePerPressLastingOneFrame) {
    for (bool touch : kFingers) {
        SCOPED_TRACE(FingerName(touch));
        SwipeRun run(touch);
        run.finger.Press(500, 800).Move(650, 800);
        run.Frame();
        EXPECT_EQ(run.Frame(), "right");
        EXPECT_EQ(run.Frame(), "none") << "held still";
        // These legs are 250 right, 500 up and 600 left. Any of them would pass the dead zone as a
        // new drag, yet the press has already spent its swipe.
        run.finger.Move(900, 800).Move(900, 1300).Move(300, 1300);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(run.Frame(), "none") << "moved on, frame " << i;
        run.finger.Release(300, 1300);
        EXPECT_EQ(run.Frame(), "none");

        run.finger.Press(500, 800).Move(500, 650);
        EXPECT_EQ(run.Frame(), "none");
        EXPECT_EQ(run.Frame(), "down") << "the next press swipes again";
    }
}

TEST(SwipeReader, NoSwipeInTheFrameThePointerIsReleased) {
    for (bool touch : kFingers) {
        SCOPED_TRACE(FingerName(touch));
        SwipeRun run(touch);
        run.finger.Press(500, 800).Release(800, 800);  // the pointer jumps as it lifts
        // The jump of 300 pixels would be a swipe if the pointer were still down. Three frames are
        // watched so that a late report is caught too.
        EXPECT_EQ(run.Frame(), "none");
        EXPECT_EQ(run.Frame(), "none");
        EXPECT_EQ(run.Frame(), "none");
    }
}

TEST(SwipeReader, TapIsSetInThePressFrameOnly) {
    for (bool touch : kFingers) {
        SCOPED_TRACE(FingerName(touch));
        SwipeRun run(touch);
        run.finger.Press(500, 800);
        run.Frame();
        EXPECT_TRUE(run.Tap());
        run.Frame();
        EXPECT_FALSE(run.Tap()) << "held";
        run.finger.Release(500, 800);
        run.Frame();
        EXPECT_FALSE(run.Tap()) << "released";

        run.finger.Tap(400, 700);
        run.Frame();
        EXPECT_TRUE(run.Tap()) << "pressed and released in one frame";
        run.Frame();
        EXPECT_FALSE(run.Tap());
    }
}

}  // namespace
