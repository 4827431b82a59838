#include <gtest/gtest.h>

#include "support/Ads.hpp"
#include "support/HeapCount.hpp"

namespace {

// The gameplay scene on a network that fills nothing: every load fails and is retried.
class LoadRetry : public ::testing::Test {
  protected:
    LoadRetry() { run.ads().script().fill = false; }
    int interstitialLoads() { return run.ads().counts().interstitialLoads; }
    int videoLoads() { return run.ads().counts().videoLoads; }
    AdsRun run;
};

TEST_F(LoadRetry, AFailedInterstitialLoadsAgainOnTheSameObject) {
    run.Start();
    const platform::InterstitialAd* first = AdmobManagerInt::Instance()->interstitialAd();
    ASSERT_NE(first, nullptr);
    // Three failures and their waits of 1, 2 and 4 s: the fourth load is on its way.
    run.h().StepSeconds(1 + 2 + 4 + 3 * AdsRun::kLatency + 0.2f);
    EXPECT_EQ(interstitialLoads(), 4);
    ASSERT_EQ(AdmobManagerInt::Instance()->interstitialAd(), first);

    run.ads().script().fill = true;
    run.h().StepSeconds(AdsRun::kLatency);
    EXPECT_EQ(interstitialLoads(), 4);
    ASSERT_EQ(AdmobManagerInt::Instance()->interstitialAd(), first);
    EXPECT_TRUE(first->IsLoaded()) << "its handlers stayed attached through the failures";
    EXPECT_TRUE(run.h().log().Contains("HandleAdLoaded event received"));
}

TEST_F(LoadRetry, RetriesOnceTheBackOffHasSettledAllocateNothing) {
    if (!HeapAllocations()) GTEST_SKIP() << "allocations are counted in sanitizer builds only";
    run.Start();
    // 1 + 2 + ... + 32 s, then a minute apart: by three minutes both have retried at that pace.
    run.h().StepSeconds(3 * 60);
    const int interstitialsBefore = interstitialLoads(), videosBefore = videoLoads();
    const std::size_t before = *HeapAllocations();
    run.h().StepSeconds(4 * 60);
    const std::size_t allocations = *HeapAllocations() - before;

    EXPECT_GE(interstitialLoads() - interstitialsBefore, 3);
    EXPECT_GE(videoLoads() - videosBefore, 3);
    EXPECT_TRUE(run.h().log().Contains("ads: rewarded video failed to load: No fill"));
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
