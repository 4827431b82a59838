#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"

namespace Quillmoor {

// A moment or a span of time in ticks of 100 ns; moments count from 0001-01-01 00:00:00.
struct LocalDateTime {
    std::int64_t ticks = 0;
};
struct TimeSpan {
    std::int64_t ticks = 0;
    // The components a clock shows: hours of the day part, minutes, seconds.
    int Hours() const;
    int Minutes() const;
    int Seconds() const;
};

// The stored 64-bit date value: the kind of time in the top two bits and ticks below.
namespace DateBinary {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = 864'000'000'000;
constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
// `offsetAt` gives the local zone's offset from UTC, in ticks, at a UTC moment in ticks.
template <class OffsetAt>
std::int64_t EncodeLocal(LocalDateTime local, OffsetAt offsetAt);
template <class OffsetAt>
std::optional<LocalDateTime> Decode(std::int64_t value, OffsetAt offsetAt);
}  // namespace DateBinary

// A coin reward at most once per interval; the due moment lives in the preference store.
class DailyRewardManager final : public platform::Behaviour,
                                 public platform::SingleInstance<DailyRewardManager> {
  public:
    static constexpr std::string_view NextRewardTimePPK = "QUILLMOOR_DAILY_REWARD_TIME";

    std::int32_t rewardHours = 6;
    std::int32_t rewardMinutes = 0;
    std::int32_t rewardSeconds = 0;
    std::int32_t minRewardValue = 50;
    std::int32_t maxRewardValue = 100;

    LocalDateTime NextRewardTime() const { return GetNextRewardTime(); }
    LocalDateTime GetNextRewardTime() const;
    TimeSpan TimeUntilNextReward() const;
    bool CanRewardNow() const;
    std::int32_t GetRandomReward();
    void ResetNextRewardTime();
    void SaveNextRewardTime(LocalDateTime time);

    LocalDateTime Now() const;

    void Awake() override;
    void OnDestroy() override;

  private:
    std::int64_t OffsetTicksAtUtc(std::int64_t utcTicks) const;
    std::int64_t IntervalTicks() const;
    void Store(LocalDateTime time) const;
    // Warns about a stored text once, not on every frame that reads it.
    void WarnOnce(const std::string& text, std::string_view why) const;

    // Asked every frame, so each bad stored text and each pulled-in due moment is told once.
    mutable std::string warnedText_;
    mutable std::string pulledInText_;
    mutable std::string storedText_;  // the last read, kept for its room
};

}  // namespace Quillmoor

#include "ui/DailyRewardDate.inl"
