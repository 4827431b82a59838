/*
 * Follows coin rewards from the UI call into the wallet, the panel and the saved value. The
 * fixture's Reward helper starts a payout, then steps simulated time and compares balance, text,
 * sound and sunburst coin by coin until the panel hides. Other tests cut that course short with a
 * scene reload and expect the full sum exactly once, or press keys while the panel is up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/Screens.hpp"

namespace {

// Degrees turned counter-clockwise from `from` to `to`, both read in [0, 360).
float Turned(float from, float to) {
    // Adding a full turn keeps the dividend positive across the wrap: from 350 to 90 gives 90 -
    // 350 + 360 = 100, while from 10 to 110 gives 460, which fmod brings back to 100.
    return std::fmod(to - from + 360.0f, 360.0f);
}

// The reward panel on the title screen of the gameplay scene, with some coins already saved.
class RewardPanelTest : public ::testing::Test {
  protected:
    RewardPanelTest() {
        run.Start();
        // Each play stays counted for 1.4 s, longer than any count followed here.
        run.sound().coin.clip = run.Clip("coin", 2);
        run.wallet().AddCoins(30);
    }

    bool panelShown() { return Shown(run.ui().rewardedCoinsControl); }
    int coins() { return run.wallet().Coins(); }
    // The default of -1 keeps a balance that was never saved distinct from a saved zero.
    int stored() { return run.h().prefs().GetInt("QUILLMOOR_COINS", -1); }
    const std::string& coinText() { return run.reward().coinTxt->text; }
    platform::GameObject& sunburst() { return *run.reward().sunbrust; }
    float sunburstAngle() { return sunburst().transform().localEulerAngles().z; }

    // Gives a reward through the screens and follows it until the panel hides.
    void Reward(float delay, int amount) {
        const int start = coins();
        const std::string textBefore = coinText();
        run.ui().StartReward(delay, amount);
        if (delay > 0) {
            run.h().StepSeconds(delay - 0.05f);
            EXPECT_FALSE(panelShown()) << "before the delay";
            EXPECT_EQ(coins(), start);
        }
        // A fatal assertion in here leaves only this helper, so the calling test goes on with its
        // next line.
        ASSERT_TRUE(run.h().StepUntil([&] { return panelShown(); }, 10));

        // The first coin must already be credited when the panel is first seen, since nothing is
        // stepped before k = 1 is checked. Each later coin gets 0.05 s.
        for (int k = 1; k <= amount; ++k) {
            SCOPED_TRACE(::testing::Message() << "coin " << k);
            EXPECT_EQ(coins(), start + k);
            EXPECT_EQ(coinText(), std::to_string(k));
            EXPECT_EQ(stored(), coins());
            // The number of overlapping plays levels off at 7: coin 3 expects 3, coin 12 expects
            // 7.
            EXPECT_EQ(run.sound().coin.simultaneousPlayCount, std::min(k, 7));
            EXPECT_FALSE(Shown(&sunburst()));
            run.h().StepSeconds(0.05f);
        }
        EXPECT_EQ(coins(), start + amount);
        if (amount == 0) {
            EXPECT_EQ(coinText(), textBefore);
        }

        // For a zero amount the loop above does not run, so the sunburst must be up as soon as the
        // panel is.
        ASSERT_TRUE(Shown(&sunburst()));
        const float angle = sunburstAngle();
        run.h().StepSeconds(1);
        EXPECT_NEAR(Turned(angle, sunburstAngle()), 100.0f, 1.0f);
        run.h().StepSeconds(1.8f);
        EXPECT_TRUE(panelShown()) << "2.8 s into the spin";
        run.h().StepSeconds(0.3f);
        EXPECT_FALSE(panelShown()) << "3.1 s into the spin";
        EXPECT_EQ(coins(), start + amount);
        EXPECT_EQ(stored(), coins());
    }

    ScreensRun run;
};

TEST_F(RewardPanelTest, CountsTheCoinsInOneByOneWithASoundEachThenSpinsThreeSeconds) {
    Reward(0.5f, 12);
}

TEST_F(RewardPanelTest, ANothingRewardCreditsNothingKeepsTheTextAndStillSpins) {
    Reward(0, 3);
    ASSERT_EQ(coinText(), "3");
    Reward(0, 0);
}

// A drawn reward is paid in full: its timer is already spent.
TEST_F(RewardPanelTest, LeavingTheSceneDuringTheCountPaysTheRestAtOnce) {
    const int start = coins();
    run.ui().StartReward(0, 50);
    ASSERT_TRUE(run.h().StepUntil([&] { return coins() - start >= 10; }, 60));
    ASSERT_LT(coins() - start, 50);
    run.h().engine().scenes().LoadScene("Gameplay");
    run.h().Step();
    ASSERT_TRUE(run.SceneReloaded());
    EXPECT_EQ(coins() - start, 50);
    EXPECT_EQ(stored(), coins());

    run.h().StepSeconds(3);
    EXPECT_EQ(coins() - start, 50) << "nothing paid twice";
    EXPECT_FALSE(panelShown());
}

TEST_F(RewardPanelTest, LeavingTheSceneBeforeThePanelOpensPaysTheRewardAtOnce) {
    const int start = coins();
    run.ui().StartReward(0.5f, 20);
    // Only 0.2 s of the 0.5 s delay has passed, so the whole 20 is still owed when the scene
    // reloads.
    run.h().StepSeconds(0.2f);
    run.h().engine().scenes().LoadScene("Gameplay");
    run.h().Step();
    ASSERT_TRUE(run.SceneReloaded());
    EXPECT_EQ(coins() - start, 20);
    run.h().StepSeconds(2);
    EXPECT_EQ(coins() - start, 20);
}

// Enter restarts from the game-over screen, but not through the reward panel over it.
TEST(RewardPanelKeys, KeysDoNotReachTheScreensBehindThePanel) {
    ScreensRun run;
    run.Start();
    run.Play();
    run.EndRunToGameOverScreen();
    ASSERT_TRUE(Shown(run.ui().restartBtn));
    const int start = run.wallet().Coins();
    run.Tap(run.ui().dailyRewardBtn);
    ASSERT_TRUE(run.h().StepUntil([&] { return Shown(run.ui().rewardedCoinsControl); }, 60));
    // The amount is not known beforehand, and counting may have begun by now. Coins still owed
    // plus coins already added give the total, which the wallet must have gained once the panel
    // hides.
    const int reward = run.reward().uncredited() + (run.wallet().Coins() - start);
    ASSERT_GT(reward, 0);

    run.h().input().Key(platform::Key::Enter);
    run.h().Step();
    run.h().input().Key(platform::Key::P);
    run.h().StepSeconds(1);
    EXPECT_FALSE(run.SceneReloaded());
    EXPECT_EQ(run.state(), GameState::GameOver);
    ASSERT_TRUE(run.h().StepUntil([&] { return !Shown(run.ui().rewardedCoinsControl); }, 60 * 10));
    EXPECT_EQ(run.wallet().Coins() - start, reward);

    // The same key now restarts the game, which shows that the earlier press was held back by the
    // panel and was not simply without effect.
    run.h().input().Key(platform::Key::Enter);
    run.h().StepSeconds(1);
    EXPECT_TRUE(run.SceneReloaded()) << "with the panel gone Enter restarts";
}

}  // namespace
