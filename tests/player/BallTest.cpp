/*
 * Plays the ball's run headlessly: a test starts play, feeds drags in world units, steps frames
 * and checks the ball's position, speed and flags and the manager's game state. BallRun ties these
 * together, and the drags themselves step the game, so frames pass during a SideDrag or JumpDrag.
 * Waiting is done with StepUntil, which takes a condition and a frame limit, so a condition that
 * is never met ends in a failed check and not in a hang. A StateLog is made before Play, so its
 * list starts at Prepare. Ball and manager do not change in the same frame: the ball dies first
 * and the game state follows a step later.
 */
#include <gtest/gtest.h>

#include "ui/UIManager.hpp"

#include <algorithm>
#include <vector>

#include "platform/core/Time.hpp"
#include "support/Ball.hpp"

namespace {

using platform::Vector3;
using States = std::vector<GameState>;

// Turns true in the frame of the death itself, before the manager's state moves on, so tests that
// check where the ball died wait on this.
bool Dead(BallRun& run) {
    return run.ball().PlayerState() == PlayerState::Die;
}

// --- Lane changes ----------------------------------------------------------------------------

TEST(BallLaneChange, SidewaysMeasureChoosesBetweenALaneChangeAndAJump) {
    struct Case {
        const char* what;
        WorldXY from, to;
        float lane;    // where the ball ends up
        float launch;  // 0: no jump
    };
    // The sideways measure is the change in distance from the centre line, and 0.2 or more changes
    // lane toward the side of the drag. From -0.5 to -0.7001 it is 0.2001, so the ball goes to -2.
    // From -0.3 to 0.3 both ends are 0.3 away, so it is 0 and the 0.5 of height decides: a jump at
    // 5.
    const Case cases[] = {
        {"0.19 sideways", {0.5f, 1}, {0.69f, 1}, 0, 0},
        {"0.19 sideways is then read as a jump", {0.5f, 1}, {0.69f, 1.5f}, 0, 5},
        {"0.2 sideways (and a rounding hair)", {0.5f, 1}, {0.7001f, 1}, 2, 0},
        {"0.2 toward the centre line", {0.7001f, 1}, {0.5f, 1}, -2, 0},
        {"left of the centre line, outward", {-0.5f, 1}, {-0.7001f, 1}, -2, 0},
        {"left of the centre line, inward", {-0.7001f, 1}, {-0.5f, 1}, 2, 0},
        {"across the centre line measures 0", {-0.3f, 1}, {0.3f, 1.5f}, 0, 5},
        {"a vertical part does not stop a lane change", {0.5f, 1}, {1.5f, 2}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BallRun run(PlainLevel());
        run.Play();
        run.h().Step(5);
        run.Drag(c.from, c.to);
        EXPECT_EQ(run.ball().isMovingOnXAxis, c.lane != 0);
        // On the floor the speed can be the downward pull and need not be 0, so "no jump" means
        // not positive.
        if (c.launch == 0) {
            EXPECT_LE(run.ball().currentJumpVelocity, 0) << "no jump";
        } else {
            EXPECT_NEAR(run.Launch(), c.launch, 1e-3f);
        }
        run.h().StepSeconds(1);
        // Compared exactly: a finished turn has to leave the ball on the lane itself, not close to
        // it.
        EXPECT_EQ(run.pos().x, c.lane);
    }
}

TEST(BallLaneChange, ARequestDuringALaneChangeIsDroppedNotQueued) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(5);
    run.SideDrag(+1);
    ASSERT_TRUE(run.ball().isMovingOnXAxis);
    run.SideDrag(-1);
    EXPECT_TRUE(run.ball().isMovingOnXAxis);
    run.h().StepSeconds(1);
    // Had the second drag been queued, it would have started a turn back toward 0 after the first
    // one ended.
    EXPECT_EQ(run.pos().x, 2);
    EXPECT_FALSE(run.ball().isMovingOnXAxis);
}

// Toward the edge from the edge lane: the ball stays, yet the turn runs and blocks requests.
TEST(BallLaneChange, TheEdgeLaneHoldsTheBallForATurnAndDropsRequestsMeanwhile) {
    for (int outward : {-1, +1}) {
        SCOPED_TRACE(outward);
        // The lanes lie at -2, 0 and 2, so one change from the centre reaches the edge.
        const float edge = 2.0f * static_cast<float>(outward);
        BallRun run(PlainLevel(9, 0.5f));
        run.Play();
        run.h().Step(5);
        run.SideDrag(outward);
        run.h().StepSeconds(1);
        ASSERT_EQ(run.pos().x, edge);

        run.SideDrag(outward);
        int turning = 1;  // the release frame
        ASSERT_TRUE(run.ball().isMovingOnXAxis);
        run.SideDrag(-outward);  // dropped: the turn is still running
        // The drag steps two frames, and both belong to the turn being timed.
        turning += 2;
        EXPECT_EQ(run.pos().x, edge);
        // The limit ends the loop if the turn never does; the timing check below then fails.
        while (run.ball().isMovingOnXAxis && turning < 100) {
            run.h().Step();
            ++turning;
            EXPECT_EQ(run.pos().x, edge);
        }
        // Though x does not move, the turn must last as long as a real one, give or take a frame
        // and a half for rounding to whole frames.
        EXPECT_NEAR(static_cast<float>(turning) * run.dt(), run.ball().turnTime, run.dt() * 1.5f);

        run.SideDrag(-outward);  // now taken
        run.h().StepSeconds(1);
        EXPECT_EQ(run.pos().x, 0);
    }
}

// --- Jumps -----------------------------------------------------------------------------------

TEST(BallJump, VerticalMeasureSetsTheLaunchSpeedUpToTheCap) {
    struct Case {
        float height;
        float launch;  // 0: no jump
    };
    // The launch speed is ten times the height: 0.5 gives 5 and 2 gives 20. A height of 4 would
    // give 40 but is held to 35, and 0.09 is too small to count.
    const Case cases[] = {{0.09f, 0}, {0.5f, 5}, {2, 20}, {4, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        BallRun run(PlainLevel());
        run.Play();
        run.h().Step(5);
        run.JumpDrag(c.height);
        if (c.launch == 0) {
            EXPECT_LE(run.ball().currentJumpVelocity, 0);
            EXPECT_EQ(run.pos().y, 0);
        } else {
            EXPECT_NEAR(run.Launch(), c.launch, 1e-3f);
            EXPECT_GT(run.pos().y, 0);
        }
        // A vertical drag has no sideways measure, so no turn may start.
        EXPECT_FALSE(run.ball().isMovingOnXAxis);
    }
}

TEST(BallJump, InTheAirOnlyASwipeUpInTheReleaseFrameJumpsAgain) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(5);
    run.JumpDrag(2);
    run.h().Step(3);
    // The ball must still be in the air, or the next drag would be an ordinary jump from the
    // floor.
    ASSERT_GT(run.pos().y, 0);

    // A plain drag in the air: it would launch at 30 if taken.
    float before = run.ball().currentJumpVelocity;
    run.JumpDrag(3);
    // The speed went on falling throughout the drag, so the drag had no effect.
    EXPECT_LT(run.ball().currentJumpVelocity, before);
    ASSERT_GT(run.pos().y, 0);

    // The same drag, while a second finger lands 150 px above the lifting one: the swipe reader
    // sees a swipe up in the release frame.
    run.h().engine().input().simulateMouseWithTouches = false;
    Vector3 a = run.PixelAt({0.5f, 1}), b = run.PixelAt({0.5f, 4});
    platform::InputScript& script = run.h().input();
    const int press = script.cursor();
    // The press is at frame press and the release one frame later; At goes back to that release
    // frame to add the second finger. The two steps below play both frames.
    script.Press(a.x, a.y).Release(b.x, b.y).At(press + 1).TouchPress(1, b.x, b.y + 150);
    // Read again, since the speed has dropped further since the plain drag.
    before = run.ball().currentJumpVelocity;
    run.h().Step(2);
    EXPECT_TRUE(MobileInputSwipe::Instance()->SwipeUP());
    EXPECT_GT(run.ball().currentJumpVelocity, before);
    // The first jump launched at 20, so more than that has to come from this drag, whose height of
    // 3 is worth 30.
    EXPECT_GT(run.Launch(), 20) << "launched again from the drag's measure";
    script.TouchRelease(1, b.x, b.y + 150);

    bool landed = run.h().StepUntil([&] { return run.pos().y == 0; }, 300);
    EXPECT_TRUE(landed);
}

TEST(BallJump, HeightNeverGoesBelowTheFloor) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(5);
    // Launches at the cap, so the ball falls from the greatest height a jump can give.
    run.JumpDrag(4);
    float lowest = run.pos().y;
    int grounded = 0;
    run.h().StepUntil(
        [&] {
            lowest = std::min(lowest, run.pos().y);
            // Counts frames in a row at height 0. One frame off the floor starts the count again,
            // so ten means the ball has stayed down and did not just touch.
            grounded = run.pos().y == 0 ? grounded + 1 : 0;
            return grounded == 10;
        },
        300);
    EXPECT_EQ(grounded, 10) << "lands and stays down";
    EXPECT_EQ(lowest, 0);
}

// Above the pull the speed falls by g·dt a frame; at or below it, it is the pull itself. So it
// can overshoot by one frame's worth at most, then settles on the pull.
TEST(BallJump, VerticalSpeedSettlesOnTheFallingSpeed) {
    BallRun run(PlainLevel());
    std::vector<float> speeds;
    run.Play();
    // Returns false every time, so StepUntil runs its full number of frames and serves to record
    // the speed in each.
    auto watch = [&] {
        speeds.push_back(run.ball().currentJumpVelocity);
        return false;
    };
    run.h().StepUntil(watch, 90);  // from rest at the start of play
    run.JumpDrag(1.5f);
    run.h().StepUntil(watch, 120);  // up, down and a second on the floor
    float slowest = *std::min_element(speeds.begin(), speeds.end());
    const float g = run.ball().fallingSpeed;
    // The pull is negative, so this is a lower bound. A speed just above g can still lose g * step
    // in one frame: with g at -60 and a step of 0.02, the lowest allowed is -61.2.
    EXPECT_GE(slowest, g + g * run.h().step() - 1e-3f);
    EXPECT_EQ(speeds.back(), g);
}

// --- Pause -----------------------------------------------------------------------------------

TEST(BallPause, APausedBallHoldsStillIgnoresDragsAndThenFinishesItsLaneChange) {
    BallRun run(PlainLevel(9, 0.5f));
    run.Play();
    run.h().Step(5);
    run.SideDrag(+1);
    run.h().Step(3);
    // Starts a jump during the turn, so the pause has to freeze both motions and let both go on
    // afterwards.
    run.JumpDrag(1);
    ASSERT_TRUE(run.ball().isMovingOnXAxis);
    ASSERT_GT(run.pos().y, 0);

    const Vector3 held = run.pos();
    const Vector3 camera = run.camera().transform().position();
    const float speed = run.ball().currentJumpVelocity;
    run.manager().PauseGame();
    // If either drag were kept, it would show after the pause: the first would turn the ball back,
    // the second would launch it again.
    run.SideDrag(-1);
    run.JumpDrag(3);
    for (int i = 0; i < 30; ++i) {
        run.h().Step();
        ASSERT_EQ(run.pos(), held) << "frame " << i;
        ASSERT_EQ(run.camera().transform().position(), camera) << "frame " << i;
    }
    EXPECT_TRUE(run.ball().isMovingOnXAxis);
    EXPECT_EQ(run.ball().currentJumpVelocity, speed);

    run.manager().UnPauseGame();
    // x goes evenly from 0 to 2 during the turn, so 1 - x / 2 is the share still to come. Held at
    // x = 0.5, three quarters of turnTime would be left, here turned into frames.
    const float remaining = (1 - held.x / 2) * run.ball().turnTime / run.dt();
    int frames = 0;
    while (run.ball().isMovingOnXAxis && frames < 100) {
        run.h().Step();
        ++frames;
        EXPECT_GT(run.pos().z, held.z);
    }
    // A turn that began anew after the pause would take the full time, and one that kept running
    // during it would end too soon.
    EXPECT_NEAR(static_cast<float>(frames), remaining, 1.5f) << "the rest of the turn";
    EXPECT_EQ(run.pos().x, 2) << "the paused drag left no request behind";
    EXPECT_LT(run.ball().currentJumpVelocity, speed) << "nor a jump";
}

// --- Deaths ----------------------------------------------------------------------------------

TEST(BallDeath, RollingIntoAGapFallsAndOffersTheReviveAFrameLater) {
    BallRun run(GappedLevel(10));
    StateLog states;
    run.Play();
    ASSERT_TRUE(run.h().StepUntil([&] { return Dead(run); }, 600));
    const Vector3 at = run.pos();
    // The fall is timed from this frame, so it is read before any further step.
    const std::uint64_t died = run.h().time().frameCount();
    EXPECT_EQ(at.y, 0);
    EXPECT_GT(at.z, 36) << "the first gap";
    EXPECT_LT(at.z, 38);
    // The manager still says Playing in the frame of the death and offers the revive one step
    // later.
    EXPECT_EQ(run.manager().GameState(), GameState::Playing);
    run.h().Step();
    EXPECT_EQ(run.manager().GameState(), GameState::Revive);

    // Straight down to y = -10 at the forward speed.
    const bool bottom = run.h().StepUntil(
        [&] {
            // Forward and sideways motion stop at the death, so x and z keep their values
            // throughout the fall.
            EXPECT_EQ(run.pos().x, at.x);
            EXPECT_EQ(run.pos().z, at.z);
            return run.pos().y <= -10 + 1e-3f;
        },
        120);
    ASSERT_TRUE(bottom);
    const float fell = static_cast<float>(run.h().time().frameCount() - died) * run.dt();
    // Ten units in about a second, so the ball falls at 10 units a second.
    EXPECT_NEAR(fell, 1.0f, run.dt() * 1.5f);
    run.h().StepSeconds(0.5f);
    EXPECT_FALSE(run.ball().meshRender->enabled);
    // With no rewarded video to offer, the screens end the run a second after the death.
    EXPECT_EQ(states.states, (States{GameState::Prepare, GameState::Playing, GameState::Revive,
                                     GameState::GameOver}));
}

TEST(BallDeath, ASecondDeathAfterTheReviveEndsTheGameWithoutAnotherOffer) {
    BallRun run(GappedLevel(9));
    StateLog states;
    run.Play();
    ASSERT_TRUE(
        run.h().StepUntil([&] { return run.manager().GameState() == GameState::Revive; }, 600));
    // Take the screens away: without a video they would end the run at once; here the revive
    // is paid for.
    run.h().scene().Destroy(UIManager::Instance()->gameObject());
    // Leaves time for the death to play out before the revive is taken.
    run.h().StepSeconds(1.5f);
    run.manager().SetContinueGame();
    ASSERT_TRUE(run.manager().IsRevived());
    ASSERT_TRUE(
        run.h().StepUntil([&] { return run.manager().GameState() != GameState::Playing; }, 900));
    // The first gap was near z = 36, so this death is a new one further on.
    EXPECT_GT(run.pos().z, 74) << "the second gap";
    // The second death goes from Playing straight to GameOver, with no second Revive between them.
    EXPECT_EQ(states.states, (States{GameState::Prepare, GameState::Playing, GameState::Revive,
                                     GameState::Playing, GameState::GameOver}));
}

TEST(BallDeath, ABlockAheadInTheBallsLaneKillsItBeforeItsFace) {
    for (float lane : {0.0f, 2.0f, -2.0f}) {
        SCOPED_TRACE(lane);
        BallRun run(PlainLevel());
        run.Play();
        run.Block(lane, 20);
        // The block reaches half a unit either side of its centre, so its near face is at 19.5.
        // The ball must die between 18.5 and 19.5, before it touches.
        const float face = 20 - 0.5f;
        const bool dead = run.h().StepUntil([&] { return Dead(run); }, 240);
        if (lane == 0) {
            ASSERT_TRUE(dead);
            EXPECT_LT(run.pos().z, face);
            EXPECT_GT(run.pos().z, face - 1);
            EXPECT_EQ(run.pos().y, 0);
        } else {
            EXPECT_FALSE(dead) << "a block in another lane";
            // The far face is at 20.5, so past 21 the ball has left the block behind.
            EXPECT_GT(run.pos().z, 21);
        }
    }
}

// A block appears under the ball in the air, placed once the ball is past its near face.
struct AirCase {
    const char* what;
    float jump;       // drag height
    bool descending;  // when the block is placed
    float placeAtY;   // ... at the first frame past this height
};

// True when the ball died on the block; `lowest` gets the ball's lowest height over it.
bool DiesOnABlockBelow(const AirCase& c, float& lowest) {
    SCOPED_TRACE(c.what);
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(5);
    run.JumpDrag(c.jump);
    const bool placed = run.h().StepUntil(
        [&] {
            float v = run.ball().currentJumpVelocity, y = run.pos().y;
            // Height alone is not enough, since the ball passes the same height twice in a jump;
            // the sign of the speed tells the way up from the way down.
            return c.descending ? v < 0 && y <= c.placeAtY : v > 0 && y >= c.placeAtY;
        },
        60);
    EXPECT_TRUE(placed);
    // With half a unit of block on each side of its centre, the near face lies 0.05 ahead of the
    // ball's centre, so the ball is over the block almost at once.
    const float z = run.pos().z + 0.55f;
    run.Block(0, z);
    lowest = run.pos().y;
    run.h().StepUntil(
        [&] {
            // Counts heights up to the far face. Beyond it the ball may drop lower, which says
            // nothing about its clearance over the block.
            if (run.pos().z <= z + 0.5f) lowest = std::min(lowest, run.pos().y);
            return Dead(run) || run.pos().z > z + 1;
        },
        60);
    // A ball that lived has gone past the block, so the checks on where it died do not apply.
    if (!Dead(run)) return false;
    EXPECT_GT(run.pos().y, 0.7f) << "on its top, not into its face";
    EXPECT_GE(run.pos().z, z - 0.5f);
    EXPECT_LE(run.pos().z, z + 0.5f);
    return true;
}

TEST(BallDeath, ABlockBelowTheBallInTheAirKillsOnceTheDownwardRayReachesIt) {
    float lowest = 0;
    // The first ball comes down to 1.6 and sinks onto the block. The second is still rising past 5
    // when its block appears, so it is far out of reach.
    EXPECT_TRUE(DiesOnABlockBelow({"coming down onto it", 1.5f, true, 1.6f}, lowest));
    EXPECT_FALSE(DiesOnABlockBelow({"far above it", 4, false, 5}, lowest));
}

// The ball is a sphere 1 high, so its ray reaches 0.6 below its centre: a ball passing more
// than that above the block's top (0.7) lives, however its model happens to be turned.
TEST(BallDeath, TheDownwardRayIsHalfTheBallsHeightAndATenthWhateverItsSpin) {
    float lowest = 0;
    const bool dead = DiesOnABlockBelow({"clear by about 0.8", 1.35f, false, 1.4f}, lowest);
    // Checks the set-up first: the ball stayed above 1.4, which is more than 0.7 over the block's
    // top at 0.7. Without this, surviving would not show how far the ray reaches.
    EXPECT_GT(lowest - 0.7f, 0.7f) << "well out of a 0.6 reach";
    EXPECT_FALSE(dead) << "killed by a ray stretched with the spinning model's box";
}

TEST(BallDeath, ALaneChangeIntoAnOccupiedLaneKillsFromTheSide) {
    for (float blocked : {2.0f, -2.0f}) {
        SCOPED_TRACE(blocked);
        BallRun run(PlainLevel());
        run.Play();
        run.h().Step(5);
        run.Block(blocked, run.pos().z + 1.5f);  // beside the ball during the turn
        run.SideDrag(+1);
        const bool dead = run.h().StepUntil([&] { return Dead(run); }, 30);
        // The drag goes right both times. The block on the left is the control: it stands as near,
        // but in a lane the ball does not enter.
        if (blocked > 0) {
            ASSERT_TRUE(dead);
            EXPECT_GT(run.pos().x, 0);
            EXPECT_LT(run.pos().x, 2) << "mid-change";
            // Death also ends the turn, so the ball stops between the lanes.
            EXPECT_FALSE(run.ball().isMovingOnXAxis);
        } else {
            EXPECT_FALSE(dead);
            EXPECT_EQ(run.pos().x, 2);
        }
    }
}

// --- Revive ----------------------------------------------------------------------------------

// Dies on a block in lane 2 short of z = 29.5, waits out the burst, takes the revive. Another
// block stands in lane 0 at z = 32.
void DieInLaneTwoAndContinue(BallRun& run) {
    run.Play();
    run.h().Step(5);
    run.SideDrag(+1);
    run.h().StepSeconds(0.5f);
    ASSERT_EQ(run.pos().x, 2);
    run.Block(2, 30);
    // The revive puts the ball back in lane 0, so this block stands in its way while it flashes.
    run.Block(0, 32);
    // A failed ASSERT returns from this helper alone, not from the test, so callers check
    // HasFatalFailure before they go on.
    ASSERT_TRUE(
        run.h().StepUntil([&] { return run.manager().GameState() == GameState::Revive; }, 600));
    run.h().StepSeconds(1.5f);
    ASSERT_FALSE(run.ball().meshRender->enabled) << "hidden by the burst";
    run.manager().SetContinueGame();
}

// Frames of each stretch the ball is hidden and shown, until the flashing ends.
struct Blinks {
    std::vector<int> hidden, shown;
};

Blinks WatchFlashing(BallRun& run, float& lowest, float& highest) {
    Blinks b;
    bool visible = run.ball().meshRender->enabled;
    // The current frame already belongs to the first stretch, so counting starts at 1.
    int length = 1;
    lowest = highest = run.pos().y;
    run.h().StepUntil(
        [&] {
            lowest = std::min(lowest, run.pos().y);
            highest = std::max(highest, run.pos().y);
            bool now = run.ball().meshRender->enabled;
            // A change of visibility closes the running stretch and opens the next, which already
            // includes this frame. Visibility over six frames of off, off, on, on, on, off gives
            // hidden 2, shown 3 and a new hidden stretch of 1.
            if (now == visible) {
                ++length;
            } else {
                (visible ? b.shown : b.hidden).push_back(length);
                visible = now;
                length = 1;
            }
            // Tested after counting, so the frame in which the flashing is found to be over is
            // part of the last stretch.
            return !run.ball().isFlashing;
        },
        600);
    (visible ? b.shown : b.hidden).push_back(length);
    return b;
}

TEST(BallRevive, TheRevivedBallFlashesOnTheCentreLaneAndCannotDieMeanwhile) {
    BallRun run(GappedLevel(9));
    PlayerLog players(run.h().time());
    DieInLaneTwoAndContinue(run);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(run.ball().PlayerState(), PlayerState::Living);
    EXPECT_TRUE(run.ball().isFlashing);
    EXPECT_EQ(run.pos().x, 0);
    const float from = run.pos().z;
    // The death that led to the revive is already in the log, so later counts are compared with
    // this one.
    const int deathsBefore = players.Count(PlayerState::Die);

    float lowest = 0, highest = 0;
    Blinks b = WatchFlashing(run, lowest, highest);
    EXPECT_TRUE(run.ball().meshRender->enabled) << "ends visible";
    // Equal numbers of both, so the flashing starts hidden and ends shown.
    ASSERT_EQ(b.hidden.size(), 17u);
    ASSERT_EQ(b.shown.size(), 17u);
    // The last shown stretch holds one extra frame, the one in which the flashing had ended, so
    // one is taken off it.
    for (std::size_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        // 0.03 s each, as whole frames.
        for (int frames : {b.hidden[i], i + 1 < 17 ? b.shown[i] : b.shown[i] - 1}) {
            // A stretch ends at the first frame that reaches 0.03 s, so it can run over by less
            // than one frame. At 60 frames a second that is two frames, or 0.033 s.
            EXPECT_GE(static_cast<float>(frames) * run.dt(), 0.03f);
            EXPECT_LT(static_cast<float>(frames) * run.dt(), 0.03f + run.dt());
        }
    }
    EXPECT_EQ(players.Count(PlayerState::Die), deathsBefore);
    EXPECT_EQ(run.ball().PlayerState(), PlayerState::Living);
    // The block's near face is at 31.5, so the ball starts before it and can reach 38 only by
    // going through.
    EXPECT_LT(from, 31.5f);
    EXPECT_GT(run.pos().z, 38) << "through the block and over the gap";
    EXPECT_EQ(lowest, 0) << "over the gap at floor height";
    EXPECT_EQ(highest, 0);
}

TEST(BallRevive, PauseAndUnpauseStartTheFlashingAgainOnlyAfterARevive) {
    for (bool revived : {true, false}) {
        SCOPED_TRACE(revived);
        BallRun run(PlainLevel());
        if (revived) {
            DieInLaneTwoAndContinue(run);
            ASSERT_FALSE(HasFatalFailure());
            // Waits for the revive's own flashing to end, so that flashing seen after the pause
            // was started by the unpause.
            ASSERT_TRUE(run.h().StepUntil([&] { return !run.ball().isFlashing; }, 120));
        } else {
            run.Play();
            run.h().Step(60);
        }
        run.manager().PauseGame();
        run.h().Step(5);
        run.manager().UnPauseGame();
        EXPECT_EQ(run.ball().isFlashing, revived);
        // Flashing begins with the ball hidden, so the mesh is off exactly when the ball is
        // flashing.
        EXPECT_EQ(run.ball().meshRender->enabled, !revived);
        // Close enough to be reached within the 30 frames below: the flashing ball passes through
        // it, the other one dies on it.
        run.Block(0, run.pos().z + 3);
        const bool dead = run.h().StepUntil([&] { return Dead(run); }, 30);
        EXPECT_EQ(dead, !revived);
    }
}

// --- End wall --------------------------------------------------------------------------------

TEST(BallEndWall, TheGatePassesTheLevelOnceAndTheNextLevelStartsInPlay) {
    // Four pieces: the end platform starts at z = 48, its gate stands at 56.
    BallRun run(PlainLevel(9, 0.25f, 4));
    StateLog states;
    run.Play();
    const int level = GameManager::CurrentLevel;
    // Changes when a scene is loaded, which is how the test notices that the next level has
    // replaced this one.
    const std::uint64_t first = run.h().scene().loadSerial();
    ASSERT_TRUE(run.h().StepUntil([&] { return run.manager().GameState() == GameState::PassLevel; },
                                  60 * 10));
    // The level must pass between z = 55.05 and 55.85, so before the ball's centre reaches the
    // gate at 56.
    EXPECT_GT(run.pos().z, 56 - 0.15f - 0.6f - 0.2f);
    EXPECT_LT(run.pos().z, 56 - 0.15f);
    EXPECT_EQ(GameManager::CurrentLevel, level + 1);

    const float z = run.pos().z;
    // The ball goes through the gate in these frames; the level number is checked again further
    // down to show that it went up once.
    run.h().Step(30);
    EXPECT_EQ(run.ball().PlayerState(), PlayerState::Living);
    EXPECT_GT(run.pos().z, z + 4) << "rolls on through the gate";

    ASSERT_TRUE(run.h().StepUntil([&] { return run.h().scene().loadSerial() != first; }, 120));
    // Gives the new scene a frame to start. No Play call follows, so it has to reach Playing by
    // itself.
    run.h().Step();
    EXPECT_EQ(GameManager::CurrentLevel, level + 1);
    EXPECT_EQ(run.manager().GameState(), GameState::Playing);
    EXPECT_EQ(run.ball().PlayerState(), PlayerState::Living);
    EXPECT_EQ(states.states, (States{GameState::Prepare, GameState::Playing, GameState::PassLevel,
                                     GameState::Prepare, GameState::Playing}));
}

// --- Magnet ----------------------------------------------------------------------------------

TEST(BallMagnet, MagnetModeLastsFiveSecondsFromTheFirstMagnet) {
    BallRun run(PlainLevel());
    run.Play();
    run.h().Step(5);
    const float y = BallRun::kFloorY + 0.2f;
    const float z = run.pos().z;
    // Both magnets lie in the centre lane, so the ball picks them up without a drag, 18 units
    // apart.
    ItemController& first = run.manager().CreateMagnet({0, y, z + 3});
    ItemController& second = run.manager().CreateMagnet({0, y, z + 21});  // 2 s further
    platform::GameObject& visual = *run.ball().magnet;
    EXPECT_FALSE(visual.activeSelf());

    ASSERT_TRUE(run.h().StepUntil([&] { return run.ball().IsOnMagnetMode(); }, 60));
    // The mode is timed from the first pickup; the second must not move this start.
    const float start = run.h().time().time();
    EXPECT_TRUE(visual.activeSelf());
    EXPECT_FALSE(first.gameObject().activeSelf()) << "picked up";

    // The second magnet is picked up while the mode is still on, which is the case that could
    // restart the timer.
    ASSERT_TRUE(run.h().StepUntil([&] { return !second.gameObject().activeSelf(); }, 180));
    EXPECT_TRUE(visual.activeSelf());
    ASSERT_TRUE(run.h().StepUntil([&] { return !run.ball().IsOnMagnetMode(); }, 600));
    // Had the second magnet restarted the timer, the mode would have lasted about two seconds
    // longer.
    EXPECT_NEAR(run.h().time().time() - start, run.ball().magnetModeTime, run.dt() * 1.5f);
    EXPECT_FALSE(visual.activeSelf());
}

}  // namespace
