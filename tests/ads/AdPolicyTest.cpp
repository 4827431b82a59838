/*
 * Tests the ad policy through whole game runs: state changes are driven on the game manager and
 * the effects read from the policy's counters, the log, the state and the wallet. The first tests
 * cover the rules that count state changes towards an interstitial and the networks they name. The
 * next ones report a video outcome and step frames, since the policy acts on a report in a later
 * frame and not inside the call. The last two check the limits of a rule's count and of the coin
 * range.
 */
#include <gtest/gtest.h>

#include "ads/AdContent.hpp"
#include "ads/AdmobController.hpp"
#include "support/Ads.hpp"

namespace {

using Quillmoor::InterstitialAdType;
using Quillmoor::ShowAdConfig;

// Replaces the whole rule list of the test content, so only the given rules count.
AdContent WithRules(std::vector<ShowAdConfig> rules) {
    AdContent ads = TestAdContent();
    ads.listShowInterstitialAdConfig = std::move(rules);
    return ads;
}

ShowAdConfig Rule(GameState state, int count, std::vector<InterstitialAdType> networks = {}) {
    ShowAdConfig rule;
    rule.GameStateForShowingAd = state;
    rule.GameStateCountForShowingAd = count;
    rule.ListInterstitialAdType = std::move(networks);
    return rule;
}

// Another state and back, so the next change into `state` is a real change.
void Arrive(GameManager& gm, GameState state) {
    // Playing is the detour for the other states and Pause the one for Playing itself. Without it,
    // a repeated GameOver would be no change to count.
    gm.SetGameState(state == GameState::Playing ? GameState::Pause : GameState::Playing);
    gm.SetGameState(state);
}

TEST(AdPolicy, TheDefaultRuleCountsDownTwoOneAndResetsToThreeOnTheThirdGameOver) {
    AdsRun run(PlainLevel(), WithRules({ShowAdConfig{}}));
    run.Start();
    // The counter starts at the rule's full count, one entry for each rule.
    ASSERT_EQ(run.policy().listShowAdCount, std::vector<int>{3});
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        Arrive(run.manager(), GameState::GameOver);
        seen.push_back(run.policy().listShowAdCount[0]);
    }
    // From 3 the changes give 2 and 1; the third would reach zero and so sets it back to 3, and
    // the fourth starts down again.
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 3, 2}));
    // Other states leave it alone.
    run.manager().SetGameState(GameState::Playing);
    run.manager().SetGameState(GameState::Revive);
    EXPECT_EQ(run.policy().listShowAdCount[0], 2);
}

TEST(AdPolicy, RulesWithCountsOfOneZeroOrBelowOfferAtEveryChangeAndEachRuleCountsAlone) {
    AdsRun run(PlainLevel(), WithRules({Rule(GameState::GameOver, 1, {InterstitialAdType::ADMOB}),
                                        Rule(GameState::GameOver, 0),
                                        Rule(GameState::GameOver, -2, {InterstitialAdType::UNITY}),
                                        Rule(GameState::GameOver, 3)}));
    run.Start();
    // What the rule with count 3 should show after each of the three rounds, while the others
    // stand at their own counts.
    const int fourth[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Arrive(run.manager(), GameState::GameOver);
        // Reset to the rule's own count each time; the fourth rule counts on by itself.
        EXPECT_EQ(run.policy().listShowAdCount, (std::vector<int>{1, 0, -2, fourth[i]}));
    }
    EXPECT_FALSE(run.h().log().Contains("AdmobController", platform::LogLevel::Error));
}

TEST(AdPolicy, AnAdmobEntryWithoutTheFacadeInTheSceneIsLoggedOnceAndSkipped) {
    AdsRun run(PlainLevel(),
               WithRules({Rule(GameState::GameOver, 1, {InterstitialAdType::ADMOB})}));
    run.content().listRewardedAdType = {Quillmoor::RewardedAdType::ADMOB};
    run.content().bannerAdType = Quillmoor::BannerAdType::ADMOB;
    // Loaded but not yet stepped, so the ads object can be removed before the first frame runs.
    run.g().Load();
    run.h().scene().Destroy(*run.h().scene().Find("Ads"));
    ASSERT_EQ(Quillmoor::AdmobController::Instance(), nullptr);
    run.h().Step();
    // Three game overs meet the same missing facade, and the rewarded and banner settings name
    // that network too, yet one error line is expected in all.
    for (int i = 0; i < 3; ++i) Arrive(run.manager(), GameState::GameOver);
    EXPECT_FALSE(run.policy().IsRewardedVideoAdReady());
    int errors = 0;
    for (const platform::LogLine& line : run.h().log().Lines()) {
        errors += line.level == platform::LogLevel::Error &&
                  line.text.find("no AdmobController") != std::string::npos;
    }
    EXPECT_EQ(errors, 1);
}

TEST(AdPolicy, NoRewardedVideoIsEverReadyWhateverTheNetworks) {
    using Quillmoor::RewardedAdType;
    const std::vector<RewardedAdType> lists[] = {
        {}, {RewardedAdType::UNITY}, {RewardedAdType::ADMOB, RewardedAdType::UNITY}};
    for (const auto& list : lists) {
        AdsRun run;
        run.content().listRewardedAdType = list;
        run.Start();
        EXPECT_FALSE(run.policy().IsRewardedVideoAdReady());
        // The reported type is the same for the empty list and for the one that puts ADMOB first,
        // so it says nothing about readiness.
        EXPECT_EQ(run.policy().readyAdType, RewardedAdType::UNITY);
    }
}

// The hand-off of a video outcome to the next frame.
class AdPolicyOutcome : public ::testing::Test {
  protected:
    // Each test of the fixture begins with a run in play.
    AdPolicyOutcome() { run.StartLoadedAndPlay(); }
    AdsRun run;
};

TEST_F(AdPolicyOutcome, TwoReportsBeforeAFrameAreHandledOnceWithTheLaterOne) {
    run.manager().Revive();
    // Had this first report been acted on, the run would have ended in GameOver.
    run.policy().OnRewardedVideoClosed(false);
    run.policy().OnRewardedVideoClosed(true);
    EXPECT_EQ(run.state(), GameState::Revive) << "nothing happens inside the report";
    // Created after the revive offer, so it records only what the reports cause.
    StateLog log;
    run.h().Step();
    EXPECT_EQ(run.state(), GameState::Playing);
    EXPECT_TRUE(run.manager().IsRevived());
    // The extra second gives a second handling, or a coin panel opened after a delay, time to show
    // itself.
    run.h().StepSeconds(1);
    EXPECT_EQ(log.states, std::vector<GameState>{GameState::Playing});
    EXPECT_FALSE(Shown(run.ui().rewardedCoinsControl)) << "a revive pays no coins";
}

TEST_F(AdPolicyOutcome, AnUnfinishedVideoEndsARunInReviveAndDoesNothingElsewhere) {
    run.policy().OnRewardedVideoClosed(false);
    run.h().Step();
    // In play the same report changes nothing; it ends the run only once the state is Revive.
    EXPECT_EQ(run.state(), GameState::Playing);
    run.manager().Revive();
    run.policy().OnRewardedVideoClosed(false);
    run.h().Step();
    EXPECT_EQ(run.state(), GameState::GameOver);
}

TEST_F(AdPolicyOutcome, AFinishedVideoOutsideReviveShowsCoinsInStepsOfFiveAfterTheDelay) {
    run.manager().GameOver();
    // Lets the game-over screen, which opens after one second, settle before the wallet is read.
    run.h().StepSeconds(1.5f);
    const int before = run.wallet().Coins();
    run.policy().OnRewardedVideoClosed(true);
    run.h().Step();
    // The two waits bracket the delay: the panel is still hidden after about 0.1 seconds and is
    // showing after about 0.25.
    run.h().StepSeconds(0.1f);
    EXPECT_FALSE(Shown(run.ui().rewardedCoinsControl));
    run.h().StepSeconds(0.15f);
    EXPECT_TRUE(Shown(run.ui().rewardedCoinsControl));
    // Coins are counted after the panel has closed, with a limit of 1200 steps so a stuck panel
    // cannot hang the test.
    run.h().StepUntil([&] { return !Shown(run.ui().rewardedCoinsControl); }, 60 * 20);
    const int paid = run.wallet().Coins() - before;
    EXPECT_EQ(paid % 5, 0);
    EXPECT_GE(paid, 40);
    EXPECT_LE(paid, 75);
}

// A rule's count is bounded when the ad settings load, so its countdown never runs past the
// integer's end; the bound is named with the rule.
TEST(AdPolicyRules, CountsAreBoundedWhenTheSettingsLoad) {
    struct Case {
        const char* count;
        bool loads;
    };
    // Both limits load and the next integer beyond either does not. The rest are the ends of the
    // 32-bit range, a number too large for a signed 64-bit integer, and a fraction.
    const Case cases[] = {
        {"3", true},
        {"-1000000", true},
        {"1000000", true},
        {"0", true},
        {"-1000001", false},
        {"1000001", false},
        {"-2147483648", false},
        {"2147483647", false},
        {"18446744073709551615", false},
        {"2.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The first rule leaves its count out, which is accepted, and puts the tested one at index
        // 1, where the error must point.
        const std::string text = std::string(R"({"interstitialRules": [{"gameState": "Pause"},
            {"gameState": "GameOver", "count": )") +
                                 c.count + "}]}";
        std::string error;
        std::optional<AdContent> ads = ParseAdContent(text, error);
        EXPECT_EQ(ads.has_value(), c.loads) << error;
        if (!c.loads) {
            EXPECT_NE(error.find("ads.interstitialRules[1].count: must be an integer from "
                                 "-1000000 to 1000000"),
                      std::string::npos)
                << error;
        }
    }
}

}  // namespace

// The coin range's top is excluded: a range of one number pays that number stepped down to five.
TEST(AdPolicyCoins, TheRangesTopIsNeverDrawn) {
    struct Case {
        int min, max, paid;
    };
    // If the top could be drawn, 79-80 could pay 80 and 44-45 could pay 45, while 79 and 44 step
    // down to 75 and 40. The other two ranges start on a multiple of five, which is paid
    // unchanged.
    for (Case c : {Case{79, 80, 75}, Case{40, 41, 40}, Case{44, 45, 40}, Case{45, 46, 45}}) {
        SCOPED_TRACE(std::to_string(c.min) + "-" + std::to_string(c.max));
        AdsRun run;
        // The range is set before the run starts, on a fresh run for each case.
        run.content().minRewardedCoins = c.min;
        run.content().maxRewardedCoins = c.max;
        run.StartLoadedAndPlay();
        run.manager().GameOver();
        run.h().StepSeconds(1.5f);
        const int before = run.wallet().Coins();
        run.policy().OnRewardedVideoClosed(true);
        run.h().Step();
        run.h().StepSeconds(0.5f);
        ASSERT_TRUE(Shown(run.ui().rewardedCoinsControl));
        run.h().StepUntil([&] { return !Shown(run.ui().rewardedCoinsControl); }, 60 * 20);
        EXPECT_EQ(run.wallet().Coins() - before, c.paid);
    }
}
