/*
 * Follows a rewarded video from the call or tap that opens it to what it leaves behind. The effect
 * of a reward depends on the game's state: during the revive offer it resumes the run without
 * paying, at the game over screen it pays coins. The tests therefore read the wallet before the
 * ad, let it close, and check state and wallet a little later, since the coins panel comes with a
 * delay. The last tests cover the ad shown in place of a missing video, the coin marker and the
 * pace of retries.
 */
#include <gtest/gtest.h>

#include "ads/AdmobManagervideo2.hpp"
#include "ads/CoinEarnAds.hpp"
#include "platform/core/Time.hpp"
#include "support/Ads.hpp"

namespace {

using Kind = platform::TestAdNetwork::Kind;
using Viewer = platform::AdScript::Viewer;

// A death that leads to the revive offer, with a video loaded.
class RewardedRevive : public ::testing::Test {
  protected:
    RewardedRevive() {
        run.StartLoadedAndPlay();
        // Read after the start, so the comparisons measure only what happens from the ad onwards.
        coinsBefore = run.wallet().Coins();
    }
    AdsRun run;
    int coinsBefore = 0;
};

const platform::GameObject* ReviveButton() {
    // Looks the button up through the live UIManager, so it may be called only once the scene has
    // started.
    return UIManager::Instance()->reviveUI->scene().Find("ReviveBtn");
}

TEST_F(RewardedRevive, AVideoWatchedToItsEndResumesTheRunRevivedAndPaysNothing) {
    run.manager().Revive();
    run.h().StepSeconds(1.05f);
    ASSERT_TRUE(Shown(run.ui().reviveUI));
    run.Tap(ReviveButton());
    run.h().Step();
    ASSERT_TRUE(run.Showing(Kind::RewardedVideo));
    // The state stays at Revive while the ad is open; its outcome decides between Playing and
    // GameOver.
    EXPECT_EQ(run.state(), GameState::Revive);
    ASSERT_TRUE(run.StepUntilAdClosed());
    run.h().Step();
    EXPECT_EQ(run.state(), GameState::Playing);
    EXPECT_TRUE(run.manager().IsRevived());
    // The coins panel would come 0.2 s after a reward, so two seconds show that it is absent and
    // not merely late.
    run.h().StepSeconds(2);
    EXPECT_EQ(run.wallet().Coins(), coinsBefore);
    EXPECT_FALSE(Shown(run.ui().rewardedCoinsControl));
    // The next video is on its way.
    run.h().StepSeconds(AdsRun::kLatency);
    EXPECT_TRUE(run.videoLoaded());
}

TEST_F(RewardedRevive, AVideoClosedEarlyEndsTheRun) {
    run.ads().script().viewer = Viewer::CloseAfter;
    // One second is too short to earn the reward, so the close arrives without one.
    run.ads().script().closeAfter = 1;
    run.manager().Revive();
    run.h().StepSeconds(1.05f);
    run.Tap(ReviveButton());
    ASSERT_TRUE(run.StepUntilAdClosed());
    run.h().Step();
    EXPECT_EQ(run.state(), GameState::GameOver);
    EXPECT_FALSE(run.manager().IsRevived());
    run.h().StepSeconds(2);
    EXPECT_EQ(run.wallet().Coins(), coinsBefore);
}

// A network that reports the reward after the close: the close has ended the run already, so
// the late reward pays coins instead of a revive.
TEST_F(RewardedRevive, ARewardReportedAfterTheCloseFindsTheRunOverAndPaysCoins) {
    run.ads().script().viewer = Viewer::CloseAfter;
    run.ads().script().closeAfter = 1;
    run.manager().Revive();
    run.h().StepSeconds(1.05f);
    run.Tap(ReviveButton());
    ASSERT_TRUE(run.StepUntilAdClosed());
    run.h().Step();
    ASSERT_EQ(run.state(), GameState::GameOver);
    // Called by hand because the ad is already closed; this plays the late event from the network.
    run.video().HandleRewardBasedVideoRewarded();
    EXPECT_EQ(run.state(), GameState::GameOver) << "no revive after the run ended";
    EXPECT_FALSE(run.manager().IsRevived());
    run.h().StepSeconds(0.3f);
    ASSERT_TRUE(Shown(run.ui().rewardedCoinsControl));
    // The wallet is read only after the panel has gone, so that the payment is complete.
    run.h().StepUntil([&] { return !Shown(run.ui().rewardedCoinsControl); }, 60 * 20);
    const int paid = run.wallet().Coins() - coinsBefore;
    // Together the three checks allow ten amounts: 50, 55, 60 and so on up to 95.
    EXPECT_EQ(paid % 5, 0);
    EXPECT_GE(paid, 50);
    EXPECT_LE(paid, 95);
}

TEST_F(RewardedRevive, TheGameHoldsStillBehindTheAd) {
    run.manager().Revive();
    run.h().StepSeconds(1.05f);
    run.Tap(ReviveButton());
    run.h().Step();
    ASSERT_TRUE(run.Showing(Kind::RewardedVideo));
    const double before = run.h().time().timeAsDouble();
    run.h().StepSeconds(3);
    // Exact equality is intended: a single frame of advancing game time behind the ad would fail
    // it.
    EXPECT_EQ(run.h().time().timeAsDouble(), before);
}

TEST(RewardedCoins, AVideoWatchedAtTheGameOverScreenPaysFiftyToNinetyFiveInStepsOfFive) {
    // The amount is random, so several fixed seeds are tried; each is set before the start to make
    // the run repeatable.
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        AdsRun run;
        run.h().random().Seed(seed);
        run.StartLoadedAndPlay();
        run.manager().GameOver();
        run.h().StepSeconds(1.1f);
        const int before = run.wallet().Coins();
        run.ui().FreeCoinsBtn();
        run.h().Step();
        ASSERT_TRUE(run.Showing(Kind::RewardedVideo));
        ASSERT_TRUE(run.StepUntilAdClosed());
        // 0.15 s and then 0.1 s more bracket the 0.2 s delay, with the panel absent at 0.15 s and
        // present at 0.25 s.
        run.h().StepSeconds(0.15f);
        EXPECT_FALSE(Shown(run.ui().rewardedCoinsControl));
        run.h().StepSeconds(0.1f);
        EXPECT_TRUE(Shown(run.ui().rewardedCoinsControl)) << "the panel comes 0.2 s later";
        run.h().StepUntil([&] { return !Shown(run.ui().rewardedCoinsControl); }, 60 * 20);
        const int paid = run.wallet().Coins() - before;
        EXPECT_EQ(paid % 5, 0);
        EXPECT_GE(paid, 50);
        EXPECT_LE(paid, 95);
    }
}

TEST(RewardedCoins, ClosedEarlyAtTheGameOverScreenItRevivesAndSkipsAsWritten) {
    AdsRun run;
    run.StartLoadedAndPlay();
    run.manager().GameOver();
    run.h().StepSeconds(1.1f);
    run.ads().script().viewer = Viewer::CloseAfter;
    run.ads().script().closeAfter = 0.5f;
    // Created after GameOver was reached, so its list holds only the changes caused by the ad.
    StateLog log;
    run.ui().FreeCoinsBtn();
    ASSERT_TRUE(run.StepUntilAdClosed());
    run.h().Step();
    EXPECT_EQ(log.states, (std::vector<GameState>{GameState::Revive, GameState::GameOver}));
}

TEST(RewardedBoth, EveryEventReachesBothComponents) {
    AdsRun run;
    // Load leaves time to add the second component before the frames in which the video loads.
    run.g().Load();
    auto& second = run.h().scene().Find("Ads")->AddComponent<AdmobManagervideo2>();
    run.h().StepSeconds(AdsRun::kLatency + 0.1f);
    run.manager().PlayingGame();
    run.h().Step();
    ASSERT_TRUE(run.videoLoaded());
    EXPECT_EQ(second.rewardId, "test-rewarded");
    run.ads().script().viewer = platform::AdScript::Viewer::Person;
    second.ShowRewardAdd();
    run.h().Step();
    ASSERT_TRUE(run.Showing(Kind::RewardedVideo));
    // The reward arrives while the ad is still open, as a person does not close it by themselves.
    // Both flags are then set, and the close clears both.
    run.h().StepUntil([&] { return second.reward; }, 60 * 6);
    EXPECT_TRUE(second.reward);
    EXPECT_TRUE(run.video().reward);
    ASSERT_TRUE(run.ads().Close());
    run.h().Step();
    EXPECT_FALSE(second.reward);
    EXPECT_FALSE(run.video().reward);
    EXPECT_EQ(run.state(), GameState::Playing);
}

TEST(RewardedFallback, WithNoVideoLoadedTheUnityAdShowsAndPaysNothing) {
    AdsRun run;
    // Far more failures than the test has time to retry, so no video can load.
    run.ads().FailNextLoads(1000, "No fill");
    run.StartLoadedAndPlay();
    ASSERT_FALSE(run.videoLoaded());
    run.manager().GameOver();
    run.h().StepSeconds(1.1f);
    const int before = run.wallet().Coins();
    run.ui().FreeCoinsBtn();
    run.h().Step();
    ASSERT_TRUE(run.Showing(Kind::Placement));
    ASSERT_TRUE(run.StepUntilAdClosed());
    // Long enough for a delayed coins panel to have paid, had there been a reward.
    run.h().StepSeconds(2);
    EXPECT_EQ(run.wallet().Coins(), before);
    EXPECT_EQ(run.state(), GameState::GameOver);
    EXPECT_TRUE(run.h().log().Contains("Video completed - Offer a reward to the player"));
}

TEST(RewardedFallback, AFallBackAdDuringTheReviveOfferEndsTheRunWhenItIsOver) {
    struct Case {
        const char* name;
        bool online;
    };
    for (Case c : {Case{"online", true}, Case{"offline", false}}) {
        SCOPED_TRACE(c.name);
        AdsRun run;
        run.ads().FailNextLoads(1000, "No fill");
        run.StartLoadedAndPlay();
        run.manager().Revive();
        run.h().reachability().Set(c.online);
        run.video().ShowRewardAdd();
        // Not asserted, because offline there may be no ad to close; the run must end either way.
        run.StepUntilAdClosed();
        run.h().Step();
        EXPECT_EQ(run.state(), GameState::GameOver);
    }
}

TEST(RewardedCoinMarker, ACoinVideoShowsTheMarkerAndPaysTheAdCoinsThreeSecondsLater) {
    AdsRun run;
    run.StartLoadedAndPlay();
    CoinEarnAds& coins = *CoinEarnAds::Instance();
    ASSERT_NE(coins.AdsCoindobject, nullptr);
    // Set before the video is shown to mark it as one for coins; it is false again once the coins
    // are paid.
    coins.adscod = true;
    run.video().ShowRewardAdd2();
    const int before = run.wallet().Coins();
    ASSERT_TRUE(run.StepUntilAdClosed());
    run.h().Step();
    EXPECT_TRUE(Shown(coins.AdsCoindobject));
    // Just past the three seconds, when the marker goes and the coins arrive.
    run.h().StepSeconds(3.1f);
    EXPECT_FALSE(Shown(coins.AdsCoindobject));
    EXPECT_FALSE(coins.adscod);
    EXPECT_GT(run.wallet().Coins(), before);
    EXPECT_TRUE(run.h().log().Contains("coin Add"));
}

TEST(RewardedRetry, FailedLoadsAreRetriedAfterABackOffNotEveryFrame) {
    AdsRun run;
    // With no latency only the back-off counts, so the loads fall at about 0, 1, 3 and 7 s and the
    // fifth at 15 s.
    run.ads().script().minLatency = run.ads().script().maxLatency = 0;
    run.ads().FailNextLoads(1000, "No fill");
    run.Start();
    run.h().StepSeconds(10);
    // 1 + 2 + 4 s of waiting between the first four loads; the next comes after 8 more.
    EXPECT_EQ(run.ads().counts().videoLoads, 4);
    EXPECT_EQ(run.ads().counts().interstitialLoads, 4);
    // Ends the failures at 10 s; the further 8 s reach 18 s, past the fifth load, which now
    // succeeds.
    run.ads().FailNextLoads(0, "");
    run.h().StepSeconds(8);
    EXPECT_TRUE(run.videoLoaded()) << "a success after the back-off";
}

}  // namespace
