#include <gtest/gtest.h>

#include <algorithm>

#include "support/Ball.hpp"

namespace {

// One authored record at one of its speeds, on a bare track so the ball reaches the end wall.
LevelData BareAt(LevelData record, float speed) {
    record.MinBallSpeed = record.MaxBallSpeed = speed;
    // The next level is covered too, so the pass leads into it whatever the record's range.
    record.MaxLevelNumber = std::max(record.MaxLevelNumber, record.MinLevelNumber + 2);
    record.MinPlatformNumber = record.MaxPlatformNumber = 8;
    record.CoinFrequency = record.MagnetFrequency = 0;
    record.ObstacleData.ObstacleFrequency = 0;
    record.PlatformSpaceData.SpacingPlatformFrequency = 0;
    return record;
}

// Passing a level stays a pass at every authored speed: the end platform stays under the ball
// until the reload, and nothing after the end wall ends the run.
TEST(PassLevel, StaysAPassUntilTheReloadAtEveryAuthoredSpeed) {
    std::string error;
    std::optional<GameContent> authored = LoadGameContent(DefaultContentDirectory(), error);
    ASSERT_TRUE(authored) << error;
    for (const LevelData& record : authored->levels.levelsData) {
        for (float speed : {record.MinBallSpeed, record.MaxBallSpeed}) {
            const int level = record.MinLevelNumber;
            SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(speed));
            GameplayHarness g(ContentWith({BareAt(record, speed)}));
            g.h().prefs().SetInt("MaxPassedLevel", level);
            g.Start();
            g.manager().PlayingGame();
            g.h().scene().CreateObject("TestSceneMarker");
            PlayerLog deaths(g.h().time());
            StateLog states;
            ASSERT_TRUE(g.h().StepUntil(
                [&] { return g.manager().GameState() == GameState::PassLevel; }, 60 * 60));
            const bool reloaded = g.h().StepUntil(
                [&] {
                    if (g.h().scene().Find("TestSceneMarker") == nullptr) return true;
                    EXPECT_EQ(g.manager().GameState(), GameState::PassLevel);
                    return false;
                },
                3 * 60);
            ASSERT_TRUE(reloaded);
            EXPECT_EQ(deaths.Count(PlayerState::Die), 0);
            for (GameState s : states.states) {
                EXPECT_NE(s, GameState::Revive);
                EXPECT_NE(s, GameState::GameOver);
            }
            g.h().Step();
            EXPECT_EQ(GameManager::CurrentLevel, level + 1);
            EXPECT_EQ(g.manager().GameState(), GameState::Playing);
        }
    }
}

}  // namespace
