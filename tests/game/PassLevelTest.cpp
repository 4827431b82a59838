#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/core/Input.hpp"
#include "support/Ball.hpp"

namespace {

// One authored record at one of its speeds, on a bare track so the ball reaches the end wall.
LevelData BareAt(LevelData record, float speed, int pieces = 8) {
    record.MinBallSpeed = record.MaxBallSpeed = speed;
    // The next level is covered too, so the pass leads into it whatever the record's range.
    record.MaxLevelNumber = std::max(record.MaxLevelNumber, record.MinLevelNumber + 2);
    record.MinPlatformNumber = record.MaxPlatformNumber = pieces;
    record.CoinFrequency = record.MagnetFrequency = 0;
    record.ObstacleData.ObstacleFrequency = 0;
    record.PlatformSpaceData.SpacingPlatformFrequency = 0;
    return record;
}

// Every speed the level table uses, each with a record that uses it.
std::map<float, LevelData> AuthoredSpeeds() {
    std::map<float, LevelData> speeds;
    std::string error;
    std::optional<GameContent> authored = LoadGameContent(DefaultContentDirectory(), error);
    EXPECT_TRUE(authored) << error;
    if (!authored) return speeds;
    for (const LevelData& record : authored->levels.levelsData) {
        speeds.emplace(record.MinBallSpeed, record);
        speeds.emplace(record.MaxBallSpeed, record);
    }
    return speeds;
}

// Passing a level stays a pass at every authored speed: the end platform stays under the ball
// until the reload, and nothing after the end wall ends the run.
TEST(PassLevel, StaysAPassUntilTheReloadAtEveryAuthoredSpeed) {
    // A record of each speed; records of the same speed differ in nothing that matters here.
    for (const auto& [speed, record] : AuthoredSpeeds()) {
        const int level = record.MinLevelNumber;
        SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(speed));
        GameplayHarness g(ContentWith({BareAt(record, speed)}));
        g.h().prefs().SetInt("MaxPassedLevel", level);
        g.Start();
        g.manager().PlayingGame();
        g.h().scene().CreateObject("TestSceneMarker");
        PlayerLog deaths(g.h().time());
        StateLog states;
        ASSERT_TRUE(g.h().StepUntil([&] { return g.manager().GameState() == GameState::PassLevel; },
                                    60 * 60));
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

// The jump key pressed d units before the gate, for every d over the approach and at every
// authored speed: the ball crosses the gate's plane at whatever height the jump has it, and that
// is a pass that lasts until the next level, never a run off the finish floor.
TEST(PassLevel, AJumpAcrossTheApproachPassesAtEveryAuthoredSpeed) {
    for (const auto& [speed, record] : AuthoredSpeeds()) {
        for (int d = 1; d <= 30; ++d) {
            SCOPED_TRACE(::testing::Message() << speed << " u/s, jump " << d << " before the gate");
            // The start's bare pieces count too: one laid-out piece, then the finish.
            GameplayHarness g(ContentWith({BareAt(record, speed, 4)}));
            g.h().prefs().SetInt("MaxPassedLevel", record.MinLevelNumber);
            g.Start();
            g.manager().PlayingGame();
            g.h().scene().CreateObject("TestSceneMarker");
            const EndPlatformController* end = g.manager().endPlatformControl;
            ASSERT_TRUE(end && end->gameObject().activeInHierarchy() && end->endWall);
            const float gate = end->endWall->bounds().min().z;
            PlayerController& ball = *PlayerController::Instance();
            // Straight to the approach, rolling on the floor.
            ball.transform().SetPosition({0, 0, gate - static_cast<float>(d) - 2});
            g.h().Step();
            ASSERT_TRUE(g.h().StepUntil(
                [&] { return ball.transform().position().z >= gate - static_cast<float>(d); },
                60 * 2));
            PlayerLog deaths(g.h().time());
            g.h().input().Key(platform::Key::Space);
            float highest = 0;
            ASSERT_TRUE(g.h().StepUntil(
                [&] {
                    highest = std::max(highest, ball.transform().position().y);
                    return g.manager().GameState() != GameState::Playing;
                },
                60 * 6));
            EXPECT_EQ(g.manager().GameState(), GameState::PassLevel);
            if (d >= 3) {
                EXPECT_GT(highest, 0) << "the key jumped";
            }
            const bool reloaded = g.h().StepUntil(
                [&] { return g.h().scene().Find("TestSceneMarker") == nullptr; }, 3 * 60);
            ASSERT_TRUE(reloaded);
            EXPECT_EQ(deaths.Count(PlayerState::Die), 0);
            EXPECT_EQ(GameManager::CurrentLevel, record.MinLevelNumber + 1);
        }
    }
}

}  // namespace
