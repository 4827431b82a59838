/*
 * Runs a ball on a plain level and compares the camera's place with the ball's after a number of
 * game steps. One test checks the offsets the follow controller holds after its first step; the
 * others start play, let the motion settle, then change lane, jump, run straight on or pause. The
 * camera's place is read through CameraAt, while the controller's own fields supply the expected
 * height, distance and velocity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/Ball.hpp"

namespace {

using platform::Vector3;

Vector3 CameraAt(BallRun& run) {
    return run.camera().transform().position();
}

TEST(CameraFollow, MeasuresItsOffsetsFromTheBallAtStart) {
    struct Case {
        const char* what;
        Vector3 camera;  // placed before the first frame; zero keeps the authored place
        float z, y, height;
    };
    const Case cases[] = {
        {"as authored", {}, 6.5f, 4.2f, 4.2f},
        {"moved before start", {1, 5, -8}, 8, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BallRun run(PlainLevel());
        run.g().Load();
        // The move falls between Load and the first Step, so the offsets come from the new place:
        // z -8 behind a ball at z 0 gives a distance of 8.
        if (!(c.camera == Vector3{})) run.camera().transform().SetPosition(c.camera);
        run.h().Step();
        const CameraController& follow = run.follow();
        EXPECT_FLOAT_EQ(follow.originalZDistance, c.z);
        EXPECT_FLOAT_EQ(follow.originalY, c.y);
        EXPECT_FLOAT_EQ(follow.originalYDistance, c.height);
    }
}

TEST(CameraFollow, ALaneChangeMovesTheCameraSidewaysByTheSameAmountAfterAWhile) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(30);
    const Vector3 before = CameraAt(run);
    run.SideDrag(+1);
    ASSERT_TRUE(run.h().StepUntil([&] { return !run.ball().isMovingOnXAxis; }, 60));
    ASSERT_EQ(run.pos().x, 2);
    EXPECT_LT(CameraAt(run).x, 2 - 0.05f) << "smoothed, not at once";
    EXPECT_GT(CameraAt(run).x, before.x);
    float widest = CameraAt(run).x;
    // The condition returns false on purpose, so all 60 frames run and each one is sampled for the
    // widest x.
    run.h().StepUntil(
        [&] {
            widest = std::max(widest, CameraAt(run).x);
            return false;
        },
        60);
    EXPECT_NEAR(CameraAt(run).x, before.x + 2, 1e-4f);
    EXPECT_LE(widest, before.x + 2 + 1e-4f) << "no overshoot";
    EXPECT_EQ(CameraAt(run).y, before.y);
}

TEST(CameraFollow, RisesWithAJumpAndSettlesBackAfterTheLanding) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(30);
    const float rest = CameraAt(run).y;
    EXPECT_FLOAT_EQ(rest, run.follow().originalY);
    run.JumpDrag(2);
    float top = 0, cameraTop = rest;
    ASSERT_TRUE(run.h().StepUntil(
        [&] {
            top = std::max(top, run.pos().y);
            cameraTop = std::max(cameraTop, CameraAt(run).y);
            return run.pos().y == 0;
        },
        120));
    // Also proves the wait did not end before take-off: y is 0 on the ground too, and top would
    // then have stayed 0.
    EXPECT_GT(top, 3);
    EXPECT_GT(cameraTop - rest, top * 0.5f) << "follows the rise";
    EXPECT_LT(cameraTop - rest, top + 1e-3f);
    run.h().StepSeconds(1);
    EXPECT_NEAR(CameraAt(run).y, rest, 1e-3f);
}

TEST(CameraFollow, KeepsASteadyDistanceBehindTheBall) {
    BallRun run(PlainLevel());
    run.Play();
    auto distance = [&] { return run.pos().z - CameraAt(run).z; };
    run.h().StepSeconds(2);
    const float settled = distance();
    EXPECT_GE(settled, run.follow().originalZDistance);
    EXPECT_LT(settled, run.follow().originalZDistance + 1.5f) << "trails by its smoothing";
    for (int i = 0; i < 4; ++i) {
        run.h().StepSeconds(1);
        EXPECT_NEAR(distance(), settled, 1e-3f) << "second " << i;
    }
}

TEST(CameraFollow, HoldsExactlyStillWhilePausedAndKeepsItsSpeedAfter) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().StepSeconds(2);
    run.SideDrag(+1);
    run.h().Step(4);  // mid-change: the camera moves sideways as well
    const Vector3 held = CameraAt(run);
    const Vector3 velocity = run.follow().velocity;
    ASSERT_GT(velocity.z, 0);
    run.manager().PauseGame();
    for (int i = 0; i < 60; ++i) {
        run.h().Step();
        // Compared exactly, as even a tiny drift per paused frame would add up.
        ASSERT_EQ(CameraAt(run), held) << "frame " << i;
        ASSERT_EQ(run.follow().velocity, velocity) << "frame " << i;
    }
    run.manager().UnPauseGame();
    run.h().Step();
    // From rest the spring would move well under half of this in its first frame.
    const float speed = run.ball().movingSpeed;
    // At speed 12 and a dt of 1/60 the ball covers 0.2 a frame, so the camera must advance more
    // than 0.16.
    EXPECT_GT(CameraAt(run).z - held.z, 0.8f * speed * run.dt()) << "reuses the stored velocity";
}

}  // namespace
