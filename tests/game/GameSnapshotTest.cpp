/*
 * Takes snapshots of a running engine and compares them with the live objects they were read from.
 * Each test puts the scene into a known condition first, since a snapshot shows the moment it is
 * taken and a later change needs a new one.
 */
#include <gtest/gtest.h>

#include "game/GameSnapshot.hpp"
#include "platform/core/Time.hpp"
#include "support/Gameplay.hpp"

namespace {

TEST(GameSnapshot, ReadsTheLevelEnteredAndTheRunningScene) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    g.StartLevel(4);
    const GameSnapshot s = GameSnapshot::Take(g.h().engine());
    EXPECT_EQ(s.scene, "Gameplay");
    EXPECT_TRUE(s.hasManager);
    EXPECT_EQ(s.state, GameState::Playing);
    EXPECT_STREQ(s.stateName(), "Playing");
    EXPECT_EQ(s.level, 4);
    ASSERT_TRUE(s.hasBall);
    EXPECT_EQ(s.ball.z, PlayerController::Instance()->transform().position().z);
    EXPECT_EQ(s.coins, Quillmoor::CoinManager::Instance()->Coins());
    EXPECT_EQ(s.frame, static_cast<long>(g.h().time().frameCount()));
    EXPECT_EQ(s.timeScale, 1.0f);
}

// The Character scene has no game manager, so the state's name falls back to "none" and the lane
// to 0.
TEST(GameSnapshot, WithoutTheGameplaySceneNamesNoState) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    ASSERT_TRUE(g.h().Load("Character"));
    g.h().Step();
    const GameSnapshot s = GameSnapshot::Take(g.h().engine());
    EXPECT_EQ(s.scene, "Character");
    EXPECT_FALSE(s.hasManager);
    EXPECT_STREQ(s.stateName(), "none");
    EXPECT_EQ(s.lane, 0);
}

TEST(GameSnapshot, TheLaneIsTheNearestLaneCentre) {
    struct Case {
        float x;
        int lane;
    };
    // Lane centres lie at -2, 0 and 2, so the change comes halfway, at 1: 0.9 is still lane 0, 1.1
    // is lane 1.
    const Case cases[] = {
        {-2, -1}, {-1.1f, -1}, {-0.9f, 0}, {0, 0}, {0.9f, 0}, {1.1f, 1}, {2, 1}, {2.4f, 1},
    };
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    g.StartLevel(1);
    platform::Transform& ball = PlayerController::Instance()->transform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        platform::Vector3 p = ball.position();
        p.x = c.x;
        ball.SetPosition(p);
        EXPECT_EQ(GameSnapshot::Take(g.h().engine()).lane, c.lane);
    }
}

}  // namespace
