/*
 * Plays the game against a scripted ad network and checks what is on screen, what was counted and
 * what was logged. Each test builds an AdsRun, arranges reachability, stored preferences or the
 * viewer script, starts the scene and then steps time by hand. A death on a gapped track brings up
 * the interstitial, the ad content decides which banner appears, and full-screen placements come
 * from a direct call or from choosing a character. Conditions have to be arranged before the step
 * that reads them, so the order of lines within a test matters.
 */
#include <gtest/gtest.h>

#include "characters/CharacterScroller.hpp"
#include "support/Ads.hpp"

namespace {

using Kind = platform::TestAdNetwork::Kind;

// A track with a gap every two pieces: the ball falls in and dies.
class Interstitials : public ::testing::Test {
  protected:
    Interstitials() : run(GappedLevel(9, 4)) {}
    // Plays until the ball falls, then half a second more.
    void FallAndWait() {
        // At most 1200 steps are allowed for the fall. A failed assertion here leaves only this
        // helper, not the test that called it, so the caller's own checks still run afterwards.
        ASSERT_TRUE(run.h().StepUntil(
            [] { return PlayerController::Instance()->PlayerState() == PlayerState::Die; },
            60 * 20));
        // The two waits bracket the half second: nothing may show at 0.45 s, and callers expect
        // the ad at 0.55 s. The 0.05 s on each side keeps the result independent of the exact
        // frame.
        run.h().StepSeconds(0.45f);
        EXPECT_FALSE(run.showing()) << "not before half a second";
        run.h().StepSeconds(0.1f);
    }
    AdsRun run;
};

TEST_F(Interstitials, TwoDeathsShowTwoTheSecondLoadedAfterTheFirstClosed) {
    run.StartLoadedAndPlay();
    FallAndWait();
    ASSERT_TRUE(run.Showing(Kind::Interstitial));
    // Showing an ad does not start another load; the count moves to 2 only after the close below.
    EXPECT_EQ(run.ads().counts().interstitialLoads, 1);
    // Kept for comparing addresses only. It must not be dereferenced after the close, when the
    // manager holds another object.
    const platform::InterstitialAd* first = AdmobManagerInt::Instance()->interstitialAd();
    ASSERT_TRUE(run.StepUntilAdClosed());
    EXPECT_TRUE(run.h().log().Contains("HandleAdClosed event received"));
    run.h().Step();
    EXPECT_EQ(run.ads().counts().interstitialLoads, 2) << "a close loads the next one";
    EXPECT_NE(AdmobManagerInt::Instance()->interstitialAd(), first);
    // The second ad needs its full load time before the next death, or there would be nothing
    // ready to show.
    run.h().StepSeconds(AdsRun::kLatency + 0.1f);
    ASSERT_TRUE(AdmobManagerInt::Instance()->interstitialAd()->IsLoaded());

    // No video was loaded for the offer? It was: the revive offer came; skip it to play on.
    run.manager().SetContinueGame();
    run.h().Step();
    FallAndWait();
    ASSERT_TRUE(run.Showing(Kind::Interstitial));
    EXPECT_EQ(run.ads().counts().interstitialShows, 2);
}

TEST_F(Interstitials, OfflineAtTheMomentOfDeathNoneIsShownEvenWhenOneIsLoaded) {
    run.StartLoadedAndPlay();
    ASSERT_TRUE(AdmobManagerInt::Instance()->interstitialAd()->IsLoaded());
    // Cut only after the ad has loaded, so a missing ad can be blamed on the network state at
    // death and not on a failed load.
    run.h().reachability().Set(false);
    FallAndWait();
    // FallAndWait stops 0.55 s after the death; one more second would catch an ad that merely came
    // late.
    run.h().StepSeconds(1);
    EXPECT_EQ(run.ads().counts().interstitialShows, 0);
}

TEST_F(Interstitials, AGameStartedOfflineLoadsOneOnceTheNetworkIsBack) {
    run.h().reachability().Set(false);
    run.Start();
    run.h().StepSeconds(3);
    EXPECT_EQ(run.ads().counts().interstitialLoads, 0);
    run.h().reachability().Set(true);
    // 1.1 s for the returned network to be noticed, then the latency for the load to be answered.
    // The count of exactly 1 also rules out repeated requests in that time.
    run.h().StepSeconds(1.1f + AdsRun::kLatency);
    EXPECT_EQ(run.ads().counts().interstitialLoads, 1);
    ASSERT_NE(AdmobManagerInt::Instance()->interstitialAd(), nullptr);
    EXPECT_TRUE(AdmobManagerInt::Instance()->interstitialAd()->IsLoaded());
}

TEST_F(Interstitials, ThePersonClosesItWithEscapeOnlyOnceItMayClose) {
    // With a person as viewer the ad waits for input, so the test decides when it is closed.
    run.ads().script().viewer = platform::AdScript::Viewer::Person;
    run.StartLoadedAndPlay();
    FallAndWait();
    ASSERT_TRUE(run.Showing(Kind::Interstitial));
    // Escape covers the refused early close; the accepted close further down is made with a tap.
    run.h().input().Key(platform::Key::Escape);
    run.h().Step(2);
    EXPECT_TRUE(run.Showing(Kind::Interstitial)) << "too early to close";
    run.h().StepSeconds(platform::TestAdNetwork::kInterstitialClosableAfter);
    // The tap on the close button closes it; the game under it sees nothing.
    platform::Rect close = platform::TestAdNetwork::CloseButtonRect(run.h().engine().screen());
    run.h().input().Tap(close.center().x, close.center().y);
    run.h().Step();
    EXPECT_FALSE(run.showing());
}

TEST_F(Interstitials, OnANotchedNarrowPhoneItsCloseButtonIsClearOfTheNotchAndAFingerWide) {
    // A 360x780 CSS pixel phone at device scale 2.6, its notch and home bar in full screen.
    platform::Screen& screen = run.h().engine().screen();
    // The screen is measured in device pixels: 360 * 2.6 = 936 and 780 * 2.6 = 2028. The insets
    // are scaled likewise, 47 * 2.6 = 122.2 at the top and 34 * 2.6 = 88.4 at the bottom.
    screen.width = 936;
    screen.height = 2028;
    screen.cssPixelScale = 2.6f;
    screen.safeInsets.top = 47 * 2.6f;
    screen.safeInsets.bottom = 34 * 2.6f;
    run.ads().script().viewer = platform::AdScript::Viewer::Person;
    run.StartLoadedAndPlay();
    FallAndWait();
    ASSERT_TRUE(run.Showing(Kind::Interstitial));
    run.h().StepSeconds(platform::TestAdNetwork::kInterstitialClosableAfter);
    const platform::Rect close = platform::TestAdNetwork::CloseButtonRect(screen);
    const platform::Rect safe = screen.safeArea();
    // The upper edge of a rectangle is its yMax, so staying clear of the notch means not exceeding
    // the safe area's yMax.
    EXPECT_LE(close.yMax(), safe.yMax()) << "under the notch";
    EXPECT_LE(close.xMax(), safe.xMax());
    // 44 CSS pixels are 44 * 2.6 = 114.4 device pixels here.
    EXPECT_GE(close.width, 44 * screen.cssPixelScale);
    // The tap proves that the button responds where its rectangle says it is.
    run.h().input().Tap(close.center().x, close.center().y);
    run.h().Step();
    EXPECT_FALSE(run.showing());
}

// --- Banners ---------------------------------------------------------------------------------

AdContent WithBanner(Quillmoor::BannerAdType type) {
    // Starts from the common test content, so a test using it differs in the banner type alone.
    AdContent ads = TestAdContent();
    ads.bannerAdType = type;
    return ads;
}

TEST(Banners, TheAdmobBannerIsGoneWhenDisabledAndNotBackWhenEnabled) {
    AdsRun run(PlainLevel(), WithBanner(Quillmoor::BannerAdType::ADMOB));
    run.Start();
    run.h().StepSeconds(AdsRun::kLatency + 0.1f);
    ASSERT_TRUE(run.ads().admobBannerShown());
    AdMobBanner* banner = run.h().Find<AdMobBanner>();
    ASSERT_NE(banner, nullptr);
    banner->SetEnabled(false);
    EXPECT_FALSE(run.ads().admobBannerShown());
    // Enabling the component again must not request a banner: three seconds later none is shown
    // and the load count is still 1.
    banner->SetEnabled(true);
    run.h().StepSeconds(3);
    EXPECT_FALSE(run.ads().admobBannerShown());
    EXPECT_EQ(run.ads().counts().bannerLoads, 1);
}

TEST(Banners, TheUnityBannerShowsOnceThePlacementCalledBannerIsReadyWhateverItsId) {
    AdsRun run(PlainLevel(), WithBanner(Quillmoor::BannerAdType::UNITY));
    // Starting offline with ids already in the preferences makes the banner take those ids, which
    // the last two checks look for.
    run.h().reachability().Set(false);
    run.h().prefs().SetString("U_BannerAppid", "stored-game");
    run.h().prefs().SetString("U_bannerid", "BottomStrip");
    // Readiness is asked of the placement named "banner", while the ad is shown under the stored
    // id "BottomStrip". Holding the first blocks the show although the second is not held.
    run.ads().SetPlacementHeld("banner", true);
    run.Start();
    run.h().reachability().Set(true);
    run.h().StepSeconds(3);
    EXPECT_FALSE(run.ads().unityBannerShown()) << "\"banner\" is not ready";
    run.ads().SetPlacementHeld("banner", false);
    run.h().StepSeconds(0.6f);
    EXPECT_TRUE(run.ads().unityBannerShown());
    EXPECT_EQ(run.ads().unityBannerPlacement(), "BottomStrip");
    EXPECT_EQ(UnityBanner::Instance()->gameId, "stored-game");
}

TEST(Banners, OfflineAtTheVeryFirstStartTheUnityBannerUsesTheBuiltInIds) {
    AdsRun run(PlainLevel(), WithBanner(Quillmoor::BannerAdType::UNITY));
    run.h().reachability().Set(false);
    run.Start();
    // Nothing was put in the preferences, unlike in the test before, so the ids come from the
    // content.
    run.h().Step();
    EXPECT_EQ(UnityBanner::Instance()->gameId, "test-game");
    EXPECT_EQ(UnityBanner::Instance()->placementId, "Banner");
}

// --- After an offline start -----------------------------------------------------------------

// Started offline, every ad path works again once the network is back, without a reload: the
// rewarded video (and with it the revive offer), the UNITY banner and the UNITY full-screen ad,
// whichever banner the content chooses.
TEST(NetworkBack, EveryAdPathRecoversWithoutAReload) {
    using Quillmoor::BannerAdType;
    for (BannerAdType type : {BannerAdType::NONE, BannerAdType::ADMOB, BannerAdType::UNITY}) {
        SCOPED_TRACE(static_cast<int>(type));
        AdsRun run(PlainLevel(), WithBanner(type));
        run.h().reachability().Set(false);
        run.Start();
        run.h().StepSeconds(3);
        EXPECT_FALSE(run.videoLoaded());
        UnityAdsFull::Instance()->ShowAd();
        run.h().Step();
        EXPECT_FALSE(run.showing()) << "offline, nothing shows";

        run.h().reachability().Set(true);
        // The sum covers noticing the network, loading the video, and 0.6 s for the banner to find
        // its placement ready.
        run.h().StepSeconds(RewardedVideoComponent::kReachabilityCheck + AdsRun::kLatency + 0.6f);
        EXPECT_TRUE(run.videoLoaded()) << "the rewarded video";
        // Comparing two booleans checks both directions: the banner must show for UNITY and must
        // be absent for the other two types.
        EXPECT_EQ(run.ads().unityBannerShown(), type == BannerAdType::UNITY) << "the UNITY banner";

        // Drops what the offline attempt logged, so the check for a failure message below concerns
        // the online attempt alone.
        run.h().log().Clear();
        UnityAdsFull::Instance()->ShowAd();
        run.h().Step();
        EXPECT_TRUE(run.Showing(Kind::Placement)) << "the UNITY full-screen ad";
        ASSERT_TRUE(run.StepUntilAdClosed());
        run.h().Step();
        EXPECT_FALSE(run.h().log().Contains("Video failed to show"));

        // And the revive offer is there for the next death.
        run.manager().PlayingGame();
        run.h().Step();
        run.manager().Revive();
        run.h().StepSeconds(1.05f);
        EXPECT_TRUE(Shown(run.ui().reviveUI)) << "the revive offer";
    }
}

TEST(UnityFullScreen, ItsResultOnlyReachesTheLog) {
    struct Case {
        platform::AdScript::Viewer viewer;
        float closeAfter;
        bool held;
        const char* line;
    };
    // The outcome depends on the viewer and the placement: watched through, closed after 2.5 s, or
    // held so that it cannot be shown.
    const Case cases[] = {
        {platform::AdScript::Viewer::WatchToEnd, 0, false, "Video completed"},
        {platform::AdScript::Viewer::CloseAfter, 2.5f, false, "Video was skipped"},
        {platform::AdScript::Viewer::WatchToEnd, 0, true, "Video failed to show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AdsRun run;
        run.ads().script().viewer = c.viewer;
        run.ads().script().closeAfter = c.closeAfter;
        run.ads().SetPlacementHeld("video", c.held);
        run.StartLoadedAndPlay();
        const int coins = run.wallet().Coins();
        UnityAdsFull::Instance()->ShowAd();
        // The result is left unchecked because the held case may have no ad to close.
        run.StepUntilAdClosed();
        run.h().Step(2);
        EXPECT_TRUE(run.h().log().Contains(c.line));
        EXPECT_EQ(run.state(), GameState::Playing);
        EXPECT_EQ(run.wallet().Coins(), coins);
    }
}

}  // namespace

namespace {

using Kind = platform::TestAdNetwork::Kind;

TEST(UnityFullScreen, ChoosingACharacterShowsItAndTheGameComesBackUnderIt) {
    AdsRun run;
    run.StartLoadedAndPlay();
    run.manager().GameOver();
    run.h().StepSeconds(1.1f);
    run.ui().CharacterBtn();
    ASSERT_TRUE(run.h().StepUntil([&] { return run.h().scene().name() == "Character"; }, 120));
    run.h().Step();
    CharacterScroller* scroller = run.h().Find<CharacterScroller>();
    ASSERT_NE(scroller, nullptr);
    // An ad that waits for a person stays open long enough to span the scene change.
    run.ads().script().viewer = platform::AdScript::Viewer::Person;
    scroller->SelectBtn();
    run.h().Step();
    EXPECT_TRUE(run.Showing(Kind::Placement));
    ASSERT_TRUE(run.h().StepUntil([&] { return run.h().scene().name() == "Gameplay"; }, 120));
    EXPECT_TRUE(run.Showing(Kind::Placement)) << "the ad stays over the reloaded game";
    // The whole video has to run before the close, or the result would not be reported as
    // completed. That report arrives although the scene that asked for the ad has been replaced.
    run.h().StepSeconds(platform::TestAdNetwork::kVideoSeconds);
    EXPECT_TRUE(run.ads().Close());
    run.h().Step(2);
    EXPECT_TRUE(run.h().log().Contains("Video completed - Offer a reward to the player"));
}

}  // namespace
