#include "ui/DailyRewardManager.hpp"

#include <charconv>
#include <string>

#include "platform/core/Clock.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/store/Preferences.hpp"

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
    // Read into a kept buffer: the screens ask every frame.
    std::string& text = storedText_;
    engine().prefs().ReadString(NextRewardTimePPK, text);
    const LocalDateTime now = Now();
    if (text.empty()) return now;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        WarnOnce(text, "is not a 64-bit number; the reward is due now");
        return now;
    }
    std::optional<LocalDateTime> due =
        Decode(value, [this](std::int64_t utc) { return OffsetTicksAtUtc(utc); });
    if (!due) {
        WarnOnce(text, "is outside the calendar; the reward is due now");
        return now;
    }
    // A clock set back (or a value from elsewhere) must not make the player wait for years:
    // the reward is then due one interval from now, and stays so across runs.
    const LocalDateTime latest{now.ticks + IntervalTicks()};
    if (due->ticks > latest.ticks) {
        if (text != pulledInText_) {
            engine().log().Warning("daily reward: stored time ", text, " is ",
                                   (due->ticks - now.ticks) / kTicksPerHour,
                                   " h ahead, more than the interval; the reward is due in one "
                                   "interval");
            Store(latest);
            // What was just written may decode an hour off in a daylight-saving change; it is
            // capped below without being written again.
            engine().prefs().ReadString(NextRewardTimePPK, pulledInText_);
        }
        return latest;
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

std::int64_t DailyRewardManager::IntervalTicks() const {
    const std::int64_t interval = rewardHours * kTicksPerHour + rewardMinutes * kTicksPerMinute +
                                  static_cast<std::int64_t>(rewardSeconds) * kTicksPerSecond;
    return std::max<std::int64_t>(interval, 0);
}

void DailyRewardManager::WarnOnce(const std::string& text, std::string_view why) const {
    if (text == warnedText_) return;
    warnedText_ = text;
    engine().log().Warning("daily reward: stored time '", text, "' ", why);
}

void DailyRewardManager::ResetNextRewardTime() {
    SaveNextRewardTime({Now().ticks + IntervalTicks()});
}

void DailyRewardManager::SaveNextRewardTime(LocalDateTime time) {
    Store(time);
}

void DailyRewardManager::Store(LocalDateTime time) const {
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
