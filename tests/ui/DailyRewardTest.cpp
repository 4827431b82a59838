/*
 * Checks how a local time is packed into a signed 64-bit number, and how the daily reward's
 * manager uses such a stored number to hold a six-hour wait. The encoding tests pass in their own
 * zone function and need no scene. The manager tests load a scene with one manager, then steer it
 * through the harness's clock and prefs and the process's time zone. The clock and zone have to be
 * set before ResetNextRewardTime, since the due time is measured from them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "platform/backends/headless/SceneHarness.hpp"
#include "ui/DailyRewardManager.hpp"

namespace {

using Quillmoor::DailyRewardManager;
using Quillmoor::LocalDateTime;
using namespace Quillmoor::DateBinary;

// Runs a test in a given zone and puts the process's zone back afterwards.
class ZoneScope {
  public:
    // TZ belongs to the whole process, so the zone holds for all code that runs until the
    // destructor, not just for the test's own calls.
    explicit ZoneScope(const char* tz) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        if (old) old_ = old;
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again; the destructor does the same after putting the old
        // value back.
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    // Tells a TZ that was not set from one set to an empty text: the first has to be removed
    // again, not set.
    bool hadOld_ = false;
    std::string old_;
};

constexpr std::int64_t kTicksPerHour = 36'000'000'000;

// timegm reads the fields as UTC whatever ZoneScope has set, where mktime would use the local
// zone. The struct counts years from 1900 and months from 0, so March 2025 becomes 125 and 2.
std::int64_t UnixMicros(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&t)) * 1'000'000;
}

class DailyRewardTest : public ::testing::Test {
  protected:
    DailyRewardTest() : h(Registry()) {
        h.Load("Test");
        h.Step();
    }
    // Static because the constructor calls it to build `h`, before the fixture has any member to
    // work with.
    static platform::SceneRegistry Registry() {
        platform::SceneRegistry r;
        r.Add("Test", 0, [](platform::Scene& s) {
            s.CreateObject("daily").AddComponent<DailyRewardManager>();
        });
        return r;
    }
    DailyRewardManager& daily() { return *DailyRewardManager::Instance(); }
    platform::SceneHarness h;
};

TEST(DateBinaryTest, LocalMidnightOfNewYear2024AtUtcIsTheDocumentedValue) {
    // A zone is a function that returns the offset from UTC in ticks; a constant zero stands for
    // UTC.
    auto utc = [](std::int64_t) { return std::int64_t{0}; };
    // Microseconds times ten are ticks, and kUnixEpochTicks moves the start from 1970 to year 1.
    LocalDateTime newYear{kUnixEpochTicks + UnixMicros(2024, 1, 1, 0, 0, 0) * 10};
    std::int64_t value = EncodeLocal(newYear, utc);
    // This is 638396640000000000, the ticks of that midnight, with the top bit set: the sum of the
    // ticks and -9223372036854775808.
    EXPECT_EQ(value, -8584975396854775808LL);
    ASSERT_TRUE(Decode(value, utc));
    EXPECT_EQ(Decode(value, utc)->ticks, newYear.ticks);
}

TEST(DateBinaryTest, RoundTripsAcrossZonesAndKinds) {
    const std::int64_t offsets[] = {0, 2 * kTicksPerHour, -5 * kTicksPerHour, 13 * kTicksPerHour};
    for (std::int64_t off : offsets) {
        auto zone = [off](std::int64_t) { return off; };
        // The outer values push the UTC time off the calendar. Tick 0 in a zone two hours ahead is
        // two hours before its start, and an hour before its end in a zone five hours behind is
        // four hours past it. Both must still come back unchanged.
        for (std::int64_t ticks : {std::int64_t{0}, std::int64_t{kTicksPerHour}, kUnixEpochTicks,
                                   kMaxTicks - kTicksPerHour}) {
            SCOPED_TRACE(::testing::Message() << off << " " << ticks);
            std::int64_t value = EncodeLocal({ticks}, zone);
            EXPECT_LT(value, 0) << "local times always have the top bit set";
            auto back = Decode(value, zone);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->ticks, ticks);
        }
    }
    // Unzoned and UTC values read their ticks directly.
    auto none = [](std::int64_t) { return std::int64_t{0}; };
    EXPECT_EQ(Decode(12345, none)->ticks, 12345);
    // Bit 62 marks a UTC value and is masked off, which leaves 777.
    EXPECT_EQ(Decode(static_cast<std::int64_t>(0x4000'0000'0000'0000ull | 777), none)->ticks, 777);
    EXPECT_FALSE(Decode(kMaxTicks + 1, none)) << "beyond the calendar";
}

TEST_F(DailyRewardTest, FirstRunIsDueAtOnce) {
    EXPECT_TRUE(daily().CanRewardNow());
    EXPECT_EQ(daily().TimeUntilNextReward().ticks, 0);
}

TEST_F(DailyRewardTest, AfterAPressTheWaitIsTheFullIntervalMeasuredFromThePress) {
    ZoneScope zone("Europe/Berlin");
    h.clock().Set(UnixMicros(2025, 3, 10, 12, 0, 0));
    daily().ResetNextRewardTime();
    EXPECT_FALSE(daily().CanRewardNow());
    std::string stored = h.prefs().GetString(DailyRewardManager::NextRewardTimePPK);
    EXPECT_EQ(stored.front(), '-') << "a local time";

    h.clock().Advance(400'000);  // 0.4 s into the first second
    // 5 h 59 min 59.6 s are left. The parts are cut to whole numbers, not rounded up.
    Quillmoor::TimeSpan left = daily().TimeUntilNextReward();
    EXPECT_EQ(left.Hours(), 5);
    EXPECT_EQ(left.Minutes(), 59);
    EXPECT_EQ(left.Seconds(), 59);

    h.clock().Advance(6LL * 3600 * 1'000'000);
    EXPECT_TRUE(daily().CanRewardNow());
}

TEST_F(DailyRewardTest, ADaylightSavingChangeShiftsTheRemainingTime) {
    ZoneScope zone("Europe/Berlin");
    // 2025-03-30 01:00 UTC: the clocks go from 02:00 to 03:00 local.
    h.clock().Set(UnixMicros(2025, 3, 29, 23, 0, 0));
    daily().ResetNextRewardTime();
    EXPECT_EQ(daily().TimeUntilNextReward().ticks, 6 * kTicksPerHour);
    // Across the change the local clock jumps an hour: an hour and a half of real time later
    // two and a half hours are gone, and the reward is due after five real hours.
    h.clock().Advance(5'400'000'000);
    // The press was at 00:00 local, so the reward is due at 06:00. It is now 00:30 UTC, 01:30
    // local and still before the change: 4.5 hours are left.
    EXPECT_EQ(daily().TimeUntilNextReward().ticks, 4 * kTicksPerHour + kTicksPerHour / 2);
    h.clock().Advance(3'600'000'000);
    // 01:30 UTC is 03:30 local, so this one real hour took two off the wait.
    EXPECT_EQ(daily().TimeUntilNextReward().ticks, 2 * kTicksPerHour + kTicksPerHour / 2);
    h.clock().Advance(9'000'000'000);
    // 04:00 UTC is 06:00 local, five real hours after the press.
    EXPECT_TRUE(daily().CanRewardNow());
}

TEST_F(DailyRewardTest, MovingToAnotherZoneKeepsTheRemainingTime) {
    h.clock().Set(UnixMicros(2025, 6, 1, 8, 0, 0));
    {
        ZoneScope zone("Asia/Tokyo");
        daily().ResetNextRewardTime();
    }
    ZoneScope zone("America/New_York");
    // The press at 17:00 in Tokyo is due at 23:00 there, which is 10:00 in New York, where it is
    // now 04:00. Both clocks give six hours.
    EXPECT_EQ(daily().TimeUntilNextReward().ticks, 6 * kTicksPerHour);
}

TEST_F(DailyRewardTest, BadStoredTextIsDueNowWithAWarning) {
    for (const char* bad : {"soon", "12x", "99999999999999999999", "", "9223372036854775807"}) {
        SCOPED_TRACE(bad);
        h.prefs().SetString(DailyRewardManager::NextRewardTimePPK, bad);
        EXPECT_TRUE(daily().CanRewardNow());
    }
    EXPECT_TRUE(h.log().Contains("is not a 64-bit number", platform::LogLevel::Warning));
    // The last text does fit 64 bits, but its tick part is 4611686018427387903, past kMaxTicks, so
    // it gets a warning of its own.
    EXPECT_TRUE(h.log().Contains("outside the calendar", platform::LogLevel::Warning));
}

TEST_F(DailyRewardTest, RewardsAreMultiplesOfFiveWithinTheBounds) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int r = daily().GetRandomReward();
        EXPECT_EQ(r % 5, 0);
        EXPECT_GE(r, 50);
        EXPECT_LE(r, 100);
        seen.insert(r);
    }
    // (100 - 50) / 5 + 1 = 11 values; 2000 draws make it very unlikely that an evenly drawn one is
    // missed.
    EXPECT_EQ(seen.size(), 11u) << "50, 55, ... 100 all come out";
    // With both bounds at 72 the result is still a multiple of five, so it can come out below the
    // minimum.
    daily().minRewardValue = daily().maxRewardValue = 72;
    EXPECT_EQ(daily().GetRandomReward(), 70);
}

TEST_F(DailyRewardTest, ASecondManagerRemovesItselfAtTheFrameEnd) {
    DailyRewardManager* first = DailyRewardManager::Instance();
    h.engine().scenes().LoadScene("Test");
    h.Step(2);
    EXPECT_EQ(DailyRewardManager::Instance(), first);
    // The first manager outlives the scene load but is not found in the loaded scene, and the
    // second one is gone, so no object of that name is left there.
    EXPECT_EQ(h.scene().Find("daily"), nullptr);
}

}  // namespace
