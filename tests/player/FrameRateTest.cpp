#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/FixedStepper.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Time.hpp"
#include "support/Ball.hpp"

namespace {

// The display rates players have: a slow phone, a busy laptop, the usual, and fast monitors.
constexpr int kRates[] = {15, 30, 60, 120, 144};

// --- The jump --------------------------------------------------------------------------------

struct Flight {
    float peak = 0;
    float airSeconds = 0;  // game time from take-off to landing
    float z = 0;           // where the ball is two seconds after the key
};

// The strongest jump (the jump key), run on a display of `fps` frames a second.
Flight JumpAt(int fps) {
    BallRun run(PlainLevel(12.5f));
    run.Play();
    run.h().Step(5);
    const float frame = 1.0f / static_cast<float>(fps);
    run.h().input().Key(platform::Key::Space);
    const double start = run.h().time().timeAsDouble();
    Flight f;
    double tookOff = -1, landed = -1;
    while (run.h().time().timeAsDouble() - start < 2.0) {
        run.h().StepDisplayFrame(frame);
        const float y = run.pos().y;
        const double now = run.h().time().timeAsDouble();
        f.peak = std::max(f.peak, y);
        if (y > 0 && tookOff < 0) tookOff = now;
        if (y == 0 && tookOff >= 0 && landed < 0) landed = now;
    }
    f.airSeconds = static_cast<float>(landed - tookOff);
    f.z = run.pos().z;
    return f;
}

TEST(FrameRate, TheJumpIsTheSameOnEveryDisplay) {
    const Flight usual = JumpAt(60);
    ASSERT_GT(usual.peak, 5);
    for (int fps : kRates) {
        SCOPED_TRACE(::testing::Message() << fps << " frames/s");
        const Flight f = JumpAt(fps);
        EXPECT_NEAR(f.peak, usual.peak, usual.peak * 0.02f);
        // Sampled once a drawn frame: a slow display sees the landing up to a frame late.
        EXPECT_NEAR(f.airSeconds, usual.airSeconds, 1.0f / static_cast<float>(fps) + 1e-3f);
        EXPECT_NEAR(f.z, usual.z, 12.5f / static_cast<float>(fps) + 1e-3f);
    }
}

// --- A seed's track --------------------------------------------------------------------------

// Where every piece, block, coin and magnet in play stands, and whether blocks slide.
std::vector<float> TrackInPlay() {
    std::vector<float> out;
    GameManager* gm = GameManager::Instance();
    if (!gm) return out;
    auto add = [&out](const platform::Behaviour& b, float tag) {
        if (!b.gameObject().activeInHierarchy()) return;
        const platform::Vector3 p = b.transform().position();
        out.insert(out.end(), {tag, p.x, p.y, p.z});
    };
    for (const PlatformController* p : gm->listPlatformControl) add(*p, 1);
    for (const ObstacleController* o : gm->listObstacleControl) add(*o, 2);
    for (const ItemController* c : gm->listCoinControl) add(*c, 3);
    for (const ItemController* m : gm->listMagnetControl) add(*m, 4);
    return out;
}

// A level with blocks, sliding blocks, gaps, coins and magnets, played for `steps` game steps
// on a display of `fps` frames a second by a ball that cannot die; the track is read every two
// seconds of game time.
std::vector<std::vector<float>> TrackAt(const LevelData& record, int fps, int steps) {
    GameplayHarness g(ContentWith({record}), 11);
    g.h().prefs().SetInt("MaxPassedLevel", record.MinLevelNumber);
    g.Start();
    g.manager().PlayingGame();
    PlayerController::Instance()->isFlashing = true;
    const float frame = 1.0f / static_cast<float>(fps);
    constexpr std::uint64_t kEvery = 120;
    const std::uint64_t first = g.h().time().frameCount();
    std::uint64_t next = first + kEvery;
    std::vector<std::vector<float>> reads;
    while (g.h().time().frameCount() < first + static_cast<std::uint64_t>(steps)) {
        g.h().StepDisplayFrame(frame);
        if (g.h().time().frameCount() == next) reads.push_back(TrackInPlay());
        if (g.h().time().frameCount() >= next) next += kEvery;
    }
    return reads;
}

TEST(FrameRate, ASeedLaysTheSameTrackOnEveryDisplay) {
    const std::vector<LevelData>& levels = AuthoredGameContent().levels.levelsData;
    ASSERT_FALSE(levels.empty());
    // A record from the second half of the table, where blocks slide and gaps open.
    const LevelData& record = levels[levels.size() * 2 / 3];
    ASSERT_GT(record.ObstacleData.ObstacleFrequency, 0);
    constexpr int kSteps = 60 * 16;
    const std::vector<std::vector<float>> usual = TrackAt(record, 60, kSteps);
    ASSERT_EQ(usual.size(), kSteps / 120u);
    ASSERT_FALSE(usual.back().empty());
    for (int fps : kRates) {
        SCOPED_TRACE(::testing::Message() << fps << " frames/s");
        const std::vector<std::vector<float>> track = TrackAt(record, fps, kSteps);
        ASSERT_EQ(track.size(), usual.size()) << "read at the same moments";
        for (std::size_t i = 0; i < usual.size(); ++i) {
            EXPECT_EQ(track[i], usual[i]) << "after " << (i + 1) * 2 << " s";
        }
    }
}

// --- The clock -------------------------------------------------------------------------------

// Steps per drawn frame: fast displays step on some frames only, slow ones several times, a
// jittery one still once a frame, and a stall is not made up.
TEST(FrameRate, StepsPerDrawnFrame) {
    struct Case {
        const char* name;
        std::vector<float> frames;
        std::vector<int> steps;
    };
    const float f60 = 1.0f / 60;
    const Case cases[] = {
        {"60 Hz", {f60, f60, f60}, {1, 1, 1}},
        {"60 Hz with jitter", {0.0150f, 0.0185f, 0.0140f, 0.0190f}, {1, 1, 1, 1}},
        {"30 Hz", {2 * f60, 2 * f60}, {2, 2}},
        {"15 Hz", {4 * f60, 4 * f60}, {4, 4}},
        {"120 Hz", {f60 / 2, f60 / 2, f60 / 2, f60 / 2}, {0, 1, 0, 1}},
        {"a stall", {1.0f, f60, f60}, {4, 1, 1}},
        {"no time", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FixedStepper stepper;
        std::vector<int> steps;
        for (float frame : c.frames) steps.push_back(stepper.StepsFor(frame));
        EXPECT_EQ(steps, c.steps);
    }
    // Over a second, every rate steps the game sixty times give or take one.
    for (int fps : kRates) {
        SCOPED_TRACE(fps);
        platform::FixedStepper stepper;
        int total = 0;
        for (int i = 0; i < fps; ++i) total += stepper.StepsFor(1.0f / static_cast<float>(fps));
        EXPECT_NEAR(total, 60, 1);
    }
}

}  // namespace
