#include <gtest/gtest.h>

#include <string>

#include "report/LevelRuns.hpp"
#include "report/TrackSolver.hpp"
#include "support/Gameplay.hpp"

// The autopilot in the real gameplay scene, headless, on tracks the solver finds passable with
// human reactions: it plans with the same ball and must get through nearly all of them.

namespace {

struct Tally {
    int fair = 0, passed = 0, slidingDeaths = 0;
    std::string failures;
};

// One attempt on every level and seed whose recorded track a player with human reactions can
// get through.
Tally PlayFair(const GameContent& content, std::initializer_list<std::pair<int, int>> runs) {
    Tally t;
    for (auto [level, seed] : runs) {
        const TrackRecord track = RecordTrack(content, level, static_cast<std::uint64_t>(seed));
        SolverOptions human;
        human.human = true;
        human.nodeBudget = 300'000;
        if (SolveTrack(track, human).verdict != Verdict::Passable) continue;
        ++t.fair;
        const AttemptResult a =
            PlayAutopilotAttempt(content, level, static_cast<std::uint64_t>(seed));
        if (a.passed) {
            ++t.passed;
            continue;
        }
        t.slidingDeaths += a.cause == DeathCause::Sliding ? 1 : 0;
        t.failures += " level " + std::to_string(level) + " seed " + std::to_string(seed) + " (" +
                      std::string(ToString(a.cause)) + " at " + std::to_string(a.deathZ) + ")";
    }
    return t;
}

TEST(AutopilotOnPassableTracks, GetsThroughNearlyAllAcrossTheLevelTable) {
    const GameContent content = AuthoredGameContent();
    // From every record of the authored table.
    const Tally t = PlayFair(content, {{2, 2001},
                                       {5, 5002},
                                       {8, 8003},
                                       {12, 12001},
                                       {17, 17002},
                                       {20, 20003},
                                       {27, 27001},
                                       {34, 34002},
                                       {41, 41003},
                                       {48, 48001},
                                       {55, 55002},
                                       {62, 62003},
                                       {76, 76001},
                                       {89, 89002},
                                       {96, 96003},
                                       {100, 100001}});
    ASSERT_GE(t.fair, 10);
    EXPECT_GE(t.passed * 10, t.fair * 8) << t.passed << " of " << t.fair << "; died:" << t.failures;
}

TEST(AutopilotOnPassableTracks, KeepsClearOfSlidingBlocks) {
    // A level of blocks that all slide, no gaps: what kills the ball here is a block moving
    // into its lane.
    GameContent content = AuthoredGameContent();
    ASSERT_FALSE(content.levels.levelsData.empty());
    LevelData record = content.levels.levelsData.front();
    record.MinLevelNumber = 1;
    record.MaxLevelNumber = 1000;
    record.MinBallSpeed = record.MaxBallSpeed = 10;
    record.MinPlatformNumber = record.MaxPlatformNumber = 14;
    record.CoinFrequency = record.MagnetFrequency = 0;
    record.ObstacleData.ObstacleFrequency = 0.15f;
    record.ObstacleData.MovingObstacleFrequency = 1;
    record.ObstacleData.MinObstacleMovingSpeed = 2;
    record.ObstacleData.MaxObstacleMovingSpeed = 4;
    record.PlatformSpaceData.SpacingPlatformFrequency = 0;
    record.ObstacleMovingTypes = {LerpType::Liner, LerpType::EaseInOutCubic,
                                  LerpType::EaseOutElastic};
    content.levels.levelsData = {record};
    const Tally t = PlayFair(content, {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}});
    ASSERT_GE(t.fair, 4);
    EXPECT_EQ(t.slidingDeaths, 0) << "died:" << t.failures;
    EXPECT_GE(t.passed + 1, t.fair) << t.passed << " of " << t.fair << "; died:" << t.failures;
}

}  // namespace
