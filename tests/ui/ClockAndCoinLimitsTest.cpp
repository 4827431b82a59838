// The wallet and the daily reward at the edges a player's device can push them to: a balance at
// the 32-bit limit, a clock set back, a damaged stored due time.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/Screens.hpp"
#include "ui/DailyRewardManager.hpp"

namespace {

// The harness clock counts microseconds while TimeSpan counts ticks of 100 ns, so the same hour is
// 3.6 billion in one and 36 billion in the other. A value passed between them without the factor
// of ten would be wrong.
constexpr std::int64_t kMicrosPerHour = 3'600'000'000;
constexpr std::int64_t kTicksPerHour = 36'000'000'000;
constexpr std::int32_t kMaxCoins = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinCoins = std::numeric_limits<std::int32_t>::min();

// Counts lines, not occurrences: a line holding the fragment twice still adds one. The tests use
// it to tell a message logged once from one logged every frame.
std::size_t LinesContaining(const platform::Log& log, std::string_view fragment) {
    std::size_t n = 0;
    for (const platform::LogLine& line : log.Lines()) {
        if (line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

// --- Coins -----------------------------------------------------------------------------------

TEST(CoinLimits, TheBalanceStopsAtThe32BitLimitsAndIsStoredSo) {
    struct Case {
        const char* name;
        std::int32_t stored;
        // A plain function pointer, so the lambdas in the table can't capture anything. They reach
        // kMinCoins because it is a compile-time constant.
        void (*change)(Quillmoor::CoinManager&);
        std::int32_t expected;
    };
    // The top is 2147483647. A reward of 100 on 2147483617 would reach 2147483717, so the top is
    // expected. Removing the lowest amount from 0 would give 2147483648, one above the top,
    // because the range has one more negative number than positive ones. The last row stays inside
    // the range, so a clamp that bites too early fails there.
    const Case cases[] = {
        {"a coin at the top", kMaxCoins, [](Quillmoor::CoinManager& w) { w.AddCoins(1); },
         kMaxCoins},
        {"a reward past the top", kMaxCoins - 30,
         [](Quillmoor::CoinManager& w) { w.AddCoins(100); }, kMaxCoins},
        {"a video's coins past the top", kMaxCoins - 1,
         [](Quillmoor::CoinManager& w) { w.AdsCoins(); }, kMaxCoins},
        {"spending past the bottom", kMinCoins + 5,
         [](Quillmoor::CoinManager& w) { w.RemoveCoins(400); }, kMinCoins},
        {"a negative amount past the bottom", kMinCoins,
         [](Quillmoor::CoinManager& w) { w.AddCoins(-1); }, kMinCoins},
        {"removing the lowest amount", 0,
         [](Quillmoor::CoinManager& w) { w.RemoveCoins(kMinCoins); }, kMaxCoins},
        {"below the limit adds as usual", kMaxCoins - 2,
         [](Quillmoor::CoinManager& w) { w.AddCoins(1); }, kMaxCoins - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreensRun run;
        // The balance goes into the prefs before Start, so the wallet comes up with it.
        run.h().prefs().SetInt("QUILLMOOR_COINS", c.stored);
        run.Start();
        run.Play();
        c.change(run.wallet());
        // One frame gives the coin text the chance to follow the wallet. The balance is then
        // checked in three places: in memory, in the prefs and on screen.
        run.h().Step();
        EXPECT_EQ(run.wallet().Coins(), c.expected);
        EXPECT_EQ(run.h().prefs().GetInt("QUILLMOOR_COINS"), c.expected);
        EXPECT_EQ(run.ui().coinsTxt->text, std::to_string(c.expected));
    }
}

TEST(CoinLimits, ARewardCountedInAtTheTopKeepsTheBalanceThere) {
    ScreensRun run;
    // Only three more coins fit, so the reward runs into the limit while it is being counted in.
    run.h().prefs().SetInt("QUILLMOOR_COINS", kMaxCoins - 3);
    run.Start();
    run.ui().StartReward(0, 10);
    // The bound is 300 frames, five seconds at 60 frames a second. If the panel were still up, the
    // balance could still be changing, so the test stops here.
    ASSERT_TRUE(run.h().StepUntil([&] { return !Shown(run.ui().rewardedCoinsControl); }, 60 * 5));
    EXPECT_EQ(run.wallet().Coins(), kMaxCoins);
    EXPECT_EQ(run.h().prefs().GetInt("QUILLMOOR_COINS"), kMaxCoins);
}

// --- The daily reward's wait -----------------------------------------------------------------

// The game-over screen right after the gift was taken: the button counts down six hours.
class DailyRewardClock : public ::testing::Test {
  protected:
    DailyRewardClock() {
        run.Start();
        run.Play();
        run.EndRunToGameOverScreen();
        run.Tap(run.ui().dailyRewardBtn);
        run.h().Step();
        takenAt = run.h().clock().UtcNowMicros();
    }
    std::string shown() { return run.ui().dailyRewardText->text; }
    Quillmoor::DailyRewardManager& daily() { return *Quillmoor::DailyRewardManager::Instance(); }

    ScreensRun run;
    std::int64_t takenAt = 0;
};

TEST_F(DailyRewardClock, AClockSetBackNeverMakesTheWaitLongerThanTheInterval) {
    struct Case {
        const char* name;
        std::int64_t setTo;
    };
    // The last row is one hour after the start of year 1, near the point where the calendar's tick
    // count is zero.
    const Case cases[] = {
        {"a day and two hours back", takenAt - 26 * kMicrosPerHour},
        {"a week back", takenAt - 7 * 24 * kMicrosPerHour},
        {"to 1970", 0},
        {"to just after year 1", -62'135'596'800'000'000 + kMicrosPerHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state: the clock back at the press, a newly stored due
        // time and an empty log, so that the count of one below belongs to this case alone.
        run.h().clock().Set(takenAt);
        daily().ResetNextRewardTime();
        run.h().log().Clear();

        run.h().clock().Set(c.setTo);
        run.h().Step();
        // In the first case the stored due time is 26 + 6 = 32 hours ahead of the set-back clock,
        // and the wait is cut to 6.
        EXPECT_EQ(daily().TimeUntilNextReward().ticks, 6 * kTicksPerHour);
        EXPECT_EQ(shown(), "6:0:0");
        EXPECT_FALSE(run.ui().dailyRewardBtn->interactable);

        // The wait then runs down as usual, and is said once, not every frame.
        run.h().clock().Advance(90 * 60 * 1'000'000LL);
        run.h().Step(30);
        EXPECT_EQ(shown(), "4:30:0");
        EXPECT_EQ(LinesContaining(run.h().log(), "more than the interval"), 1u);
        // 90 and 270 minutes make exactly six hours, so the reward is due when nothing is left,
        // not a moment later.
        run.h().clock().Advance(270 * 60 * 1'000'000LL);
        run.h().Step();
        EXPECT_EQ(shown(), "Grap");
        EXPECT_TRUE(run.ui().dailyRewardBtn->interactable);
    }
}

TEST_F(DailyRewardClock, ThePulledInDueTimeIsStoredForTheNextRun) {
    const std::string taken =
        run.h().prefs().GetString(Quillmoor::DailyRewardManager::NextRewardTimePPK);
    // Two days back would make the wait 54 hours, which forces the due time to be pulled in and
    // written again.
    run.h().clock().Set(takenAt - 48 * kMicrosPerHour);
    run.h().Step();
    const std::string stored =
        run.h().prefs().GetString(Quillmoor::DailyRewardManager::NextRewardTimePPK);
    EXPECT_NE(stored, taken) << "the next run starts from the pulled-in time";
    run.h().clock().Advance(kMicrosPerHour);
    run.h().Step();
    // An hour later the stored text is the same: the countdown runs against a fixed due time and
    // doesn't rewrite it.
    EXPECT_EQ(run.h().prefs().GetString(Quillmoor::DailyRewardManager::NextRewardTimePPK), stored);
    EXPECT_EQ(shown(), "5:0:0");
}

TEST_F(DailyRewardClock, OnlyAWaitBeyondTheIntervalIsPulledIn) {
    run.h().clock().Advance(2 * kMicrosPerHour);
    run.h().Step();
    EXPECT_EQ(shown(), "4:0:0");
    EXPECT_EQ(LinesContaining(run.h().log(), "more than the interval"), 0u);
    run.h().clock().Set(takenAt - 60 * 1'000'000LL);  // a minute back: a minute longer
    run.h().Step();
    EXPECT_EQ(shown(), "6:0:0");
    EXPECT_EQ(LinesContaining(run.h().log(), "more than the interval"), 1u)
        << "6 h 1 min is over the interval";
    // The hour is taken off the pulled-in six hours, so the text is 5:0:0 and not 5:1:0.
    run.h().clock().Advance(kMicrosPerHour);
    run.h().Step();
    EXPECT_EQ(shown(), "5:0:0");
}

TEST_F(DailyRewardClock, EachDamagedStoredTimeIsWarnedAboutOnceNotEveryFrame) {
    const char* key = Quillmoor::DailyRewardManager::NextRewardTimePPK.data();
    run.h().log().Clear();
    // No number at all, a number with text after it, and a number that fits 64 bits but lies
    // beyond the calendar.
    const char* bad[] = {"soon", "12x", "9223372036854775807"};
    std::size_t warned = 0;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        run.h().prefs().SetString(key, text);
        run.h().Step(120);
        // The log is not cleared between the texts, so the expected count grows 1, 2, 3: one line
        // for each text despite its 120 frames.
        ++warned;
        EXPECT_EQ(LinesContaining(run.h().log(), "daily reward: stored time"), warned);
        EXPECT_EQ(shown(), "Grap") << "a damaged time makes the reward due";
    }
}

}  // namespace
