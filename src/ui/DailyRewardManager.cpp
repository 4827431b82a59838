#include "ui/DailyRewardManager.hpp"

#include <charconv>
#include <string>

#include "platform/Engine.hpp"

namespace Quillmoor {

using namespace DateBinary;

namespace {
constexpr std::int64_t kTicksPerHour = 36'000'000'000;
constexpr std::int64_t kTicksPerMinute = 600'000'000;
// The C library handles these years' zones; outside them the nearest one's offset is used.
constexpr std::int64_t kEarliestUnix = -62'135'596'800;  // 0001-01-01
constexpr std::int64_t kLatestUnix = 253'402'300'799;    // 9999-12-31 23:59:59
}  // namespace

int TimeSpan::Hours() const {
    return static_cast<int>((ticks / kTicksPerHour) % 24);
}
int TimeSpan::Minutes() const {
    return static_cast<int>((ticks / kTicksPerMinute) % 60);
}
int TimeSpan::Seconds() const {
    return static_cast<int>((ticks / kTicksPerSecond) % 60);
}

void DailyRewardManager::Awake() {
    if (Instance() && Instance() != this) {
        engine().DestroyAtEndOfFrame(gameObject());
        return;
    }
    platform::ClaimFirst(*this);
}

void DailyRewardManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

std::int64_t DailyRewardManager::OffsetTicksAtUtc(std::int64_t utcTicks) const {
    std::int64_t unixSeconds = utcTicks / kTicksPerSecond - kUnixEpochTicks / kTicksPerSecond;
    unixSeconds = std::clamp(unixSeconds, kEarliestUnix, kLatestUnix);
    return engine().clock().OffsetSecondsAt(unixSeconds) * kTicksPerSecond;
}

LocalDateTime DailyRewardManager::Now() const {
    std::int64_t micros = engine().clock().UtcNowMicros();
    std::int64_t utcTicks = kUnixEpochTicks + micros * 10;
    return {utcTicks + OffsetTicksAtUtc(utcTicks)};
}

LocalDateTime DailyRewardManager::GetNextRewardTime() const {
    std::string text = engine().prefs().GetString(NextRewardTimePPK, "");
    if (text.empty()) return Now();
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        engine().log().Warning("daily reward: stored time '", text,
                               "' is not a 64-bit number; the reward is due now");
        return Now();
    }
    std::optional<LocalDateTime> due =
        Decode(value, [this](std::int64_t utc) { return OffsetTicksAtUtc(utc); });
    if (!due) {
        engine().log().Warning("daily reward: stored time ", value,
                               " is outside the calendar; the reward is due now");
        return Now();
    }
    return *due;
}

TimeSpan DailyRewardManager::TimeUntilNextReward() const {
    return {GetNextRewardTime().ticks - Now().ticks};
}

bool DailyRewardManager::CanRewardNow() const {
    return TimeUntilNextReward().ticks <= 0;
}

std::int32_t DailyRewardManager::GetRandomReward() {
    // Both ends can come out; then down to a multiple of five.
    std::int32_t draw = engine().random().Range(minRewardValue, maxRewardValue + 1);
    return draw / 5 * 5;
}

void DailyRewardManager::ResetNextRewardTime() {
    std::int64_t interval = rewardHours * kTicksPerHour + rewardMinutes * kTicksPerMinute +
                            static_cast<std::int64_t>(rewardSeconds) * kTicksPerSecond;
    SaveNextRewardTime({Now().ticks + interval});
}

void DailyRewardManager::SaveNextRewardTime(LocalDateTime time) {
    std::int64_t value =
        EncodeLocal(time, [this](std::int64_t utc) { return OffsetTicksAtUtc(utc); });
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    engine().prefs().SetString(NextRewardTimePPK,
                               std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    engine().prefs().Save();
}

}  // namespace Quillmoor
