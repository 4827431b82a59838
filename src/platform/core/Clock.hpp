#pragma once

#include <cstdint>

namespace platform {

// Wall-clock time and the local zone. The zone comes from the C library (TZ, /etc/localtime),
// so daylight saving is included.
class Clock {
  public:
    virtual ~Clock() = default;
    // Microseconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t UtcNowMicros() const = 0;
    // The local zone's offset from UTC, in seconds, at that UTC instant.
    virtual std::int64_t OffsetSecondsAt(std::int64_t utcUnixSeconds) const;
};

class SystemClock final : public Clock {
  public:
    std::int64_t UtcNowMicros() const override;
};

// A clock that stands still until told otherwise; tests and replays use it.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(std::int64_t utcMicros = 1'700'000'000'000'000) : now_(utcMicros) {}
    std::int64_t UtcNowMicros() const override { return now_; }
    void Set(std::int64_t utcMicros) { now_ = utcMicros; }
    void Advance(std::int64_t micros) { now_ += micros; }

  private:
    std::int64_t now_;
};

}  // namespace platform
