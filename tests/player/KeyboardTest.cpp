/*
 * Scripts key presses and drags, steps the game and checks the jump or lane change that follows.
 * Every run starts play and takes five steps before its input. Jump tests look at the launch speed
 * or count deaths; lane tests look at the x where the ball ends, with lanes at -2, 0 and 2. Timing
 * matters throughout, because a second key may arrive while the first change is still under way.
 */
#include <gtest/gtest.h>

#include "platform/core/Screen.hpp"
#include "support/Ball.hpp"

namespace {

using platform::Key;

// Uses up one frame per call, so two calls can never put keys on the same frame; a test that needs
// this schedules them with At.
void PressKey(BallRun& run, Key key) {
    run.h().input().Key(key);
    run.h().Step();
}

// --- Jumps -----------------------------------------------------------------------------------

TEST(KeyboardJump, AKeyJumpIsTheStrongestJumpADragGives) {
    for (Key key : {Key::Space, Key::Up, Key::W}) {
        BallRun run(PlainLevel());
        run.Play();
        run.h().Step(5);
        PressKey(run, key);
        ASSERT_TRUE(run.h().StepUntil([&] { return run.pos().y > 0; }, 5));
        EXPECT_NEAR(run.Launch(), run.ball().maxJumpVelocity, 1e-3f);
    }
}

// A player presses jump with a block a few units ahead, at every speed the levels use.
TEST(KeyboardJump, AKeyJumpClearsABlockAhead) {
    for (float speed : {8.0f, 12.5f, 16.5f}) {
        for (float ahead : {2.5f, 4.0f, 8.0f}) {
            SCOPED_TRACE(::testing::Message() << speed << " u/s, block " << ahead << " ahead");
            BallRun run(PlainLevel(speed));
            run.Play();
            run.h().Step(5);
            // Measured after the warm-up steps, as the ball has already moved by then.
            const float blockZ = run.pos().z + ahead;
            run.Block(0, blockZ);
            PlayerLog log(run.h().time());
            PressKey(run, Key::Space);
            // Two units past the block counts as over it. The longest case, 10 units at 8 a
            // second, takes 1.25 s, or 75 steps of 1/60 s.
            ASSERT_TRUE(run.h().StepUntil([&] { return run.pos().z > blockZ + 2; }, 120));
            EXPECT_EQ(log.Count(PlayerState::Die), 0);
        }
    }
}

// The launch follows the drag's length in world units wherever on the screen it starts.
TEST(KeyboardJump, ADragsJumpDependsOnItsLengthNotOnWhereItStarts) {
    float first = 0;
    for (float start : {0.05f, 0.2f, 0.4f, 0.6f, 0.85f}) {
        SCOPED_TRACE(start);
        BallRun run(PlainLevel());
        run.Play();
        run.h().Step(5);
        const float w = static_cast<float>(run.h().engine().screen().width);
        const float h = static_cast<float>(run.h().engine().screen().height);
        // The drag is straight up and a tenth of the height long; even the highest start, 0.85,
        // ends on the screen at 0.95.
        run.h().input().Press(0.5f * w, start * h).Release(0.5f * w, (start + 0.1f) * h);
        run.h().Step(2);
        const float launch = run.Launch();
        EXPECT_GT(launch, 5);
        if (first == 0) first = launch;
        EXPECT_NEAR(launch, first, 1e-2f);
    }
}

// --- Lanes -----------------------------------------------------------------------------------

TEST(KeyboardLanes, AQuickSecondLaneKeyWaitsForTheFirstChange) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(5);
    PressKey(run, Key::Right);
    run.h().StepSeconds(0.5f);
    // Starting from the right lane leaves room for two changes to the left, 2 to 0 to -2.
    ASSERT_EQ(run.pos().x, 2);

    PressKey(run, Key::Left);
    run.h().Step(3);  // 60 ms apart
    PressKey(run, Key::A);
    run.h().StepSeconds(1);
    EXPECT_EQ(run.pos().x, -2) << "two lanes over";
}

// Two lane keys pressed 0, 1 or 2 frames apart both count, whatever the ball is doing with the
// first when the second comes. The second press is the other key of its side (A, D), so the
// two never share a key.
TEST(KeyboardLanes, TwoLaneKeysAFewFramesApartBothCount) {
    struct Case {
        const char* name;
        float startX;
        int first, second;  // -1 left, +1 right
        float endX;
    };
    const Case cases[] = {
        {"left, left from the right lane", 2, -1, -1, -2},
        {"left, right from the middle", 0, -1, +1, 0},
        {"right, left from the middle", 0, +1, -1, 0},
        {"right, right from the left lane", -2, +1, +1, 2},
    };
    for (const Case& c : cases) {
        for (int apart : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << apart << " frames apart");
            BallRun run(PlainLevel());
            run.Play();
            run.h().Step(5);
            if (c.startX != 0) {
                PressKey(run, c.startX < 0 ? Key::Left : Key::Right);
                run.h().StepSeconds(0.5f);
            }
            ASSERT_EQ(run.pos().x, c.startX);
            // Read once, so both presses are placed from the same frame and an apart of 0 puts
            // them on it together.
            const int at = run.h().input().cursor();
            run.h().input().At(at).Key(c.first < 0 ? Key::Left : Key::Right);
            run.h().input().At(at + apart).Key(c.second < 0 ? Key::A : Key::D);
            run.h().StepSeconds(1.5f);
            // A lost second key would show: left, left from 2 would end at 0, and left, right from
            // 0 would end at -2.
            EXPECT_EQ(run.pos().x, c.endX);
        }
    }
}

TEST(KeyboardLanes, ALaneKeyAndAJumpKeyAFrameApartDoBoth) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(5);
    run.h().input().KeyDown(Key::Left).KeyDown(Key::Space);
    bool jumped = false;
    for (int i = 0; i < 30; ++i) {
        run.h().Step();
        // Remembers any frame in the air, since the ball may be down again by the time of the
        // check.
        jumped = jumped || run.pos().y > 0;
    }
    EXPECT_TRUE(jumped);
    run.h().StepSeconds(1.5f);
    EXPECT_EQ(run.pos().x, -2);
}

TEST(KeyboardLanes, AWaitingKeyIsForgottenWhenPlayStops) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(5);
    PressKey(run, Key::Left);
    run.h().Step(3);
    // Makes sure the left change is still running; otherwise the right key would start a change of
    // its own instead of waiting.
    ASSERT_TRUE(run.ball().isMovingOnXAxis);
    PressKey(run, Key::Right);  // waits for the left change
    run.manager().PauseGame();
    run.h().StepSeconds(1);
    run.manager().UnPauseGame();
    run.h().StepSeconds(1);
    // The left change finishes after the pause, but a remembered right key would have brought the
    // ball back to 0.
    EXPECT_EQ(run.pos().x, -2);
}

}  // namespace
