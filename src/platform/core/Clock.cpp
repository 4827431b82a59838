/*
 * Answers clock queries straight from the system and the C library, caching nothing.
 */
#include "platform/core/Clock.hpp"

#include <chrono>
#include <ctime>

namespace platform {

std::int64_t Clock::OffsetSecondsAt(std::int64_t utcUnixSeconds) const {
    std::time_t t = static_cast<std::time_t>(utcUnixSeconds);
    std::tm local{};
    // A time that cannot be converted counts as UTC.
    if (!localtime_r(&t, &local)) return 0;
    // Positive east of Greenwich: UTC+2 gives 7200, to be added to UTC.
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

std::int64_t SystemClock::UtcNowMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace platform
