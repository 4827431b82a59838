// The stored date value's encoding; included by DailyRewardManager.hpp.

namespace Quillmoor::DateBinary {

constexpr std::uint64_t kLocalBit = 0x8000'0000'0000'0000ull;
constexpr std::uint64_t kUtcBit = 0x4000'0000'0000'0000ull;
constexpr std::uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
constexpr std::int64_t kTicksCeiling = 0x4000'0000'0000'0000ll;  // 2^62

template <class OffsetAt>
std::int64_t EncodeLocal(LocalDateTime local, OffsetAt offsetAt) {
    // The local moment converted to UTC, found by the offset in force at that moment.
    std::int64_t guess = local.ticks - offsetAt(local.ticks);
    std::int64_t utc = local.ticks - offsetAt(guess);
    if (utc < 0) utc += kTicksCeiling;
    std::uint64_t bits = (static_cast<std::uint64_t>(utc) & kTicksMask) | kLocalBit;
    return static_cast<std::int64_t>(bits);
}

template <class OffsetAt>
std::optional<LocalDateTime> Decode(std::int64_t value, OffsetAt offsetAt) {
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    std::int64_t ticks = static_cast<std::int64_t>(bits & kTicksMask);
    if ((bits & kLocalBit) == 0) {
        if (ticks > kMaxTicks) return std::nullopt;
        return LocalDateTime{ticks};
    }
    std::int64_t offset;
    if (ticks > kTicksCeiling - kTicksPerDay) {
        ticks -= kTicksCeiling;
        offset = offsetAt(0);
    } else if (ticks > kMaxTicks) {
        offset = offsetAt(kMaxTicks);
    } else {
        offset = offsetAt(ticks);
    }
    ticks += offset;
    if (ticks < 0) ticks += kTicksPerDay;
    if (ticks < 0 || ticks > kMaxTicks) return std::nullopt;
    return LocalDateTime{ticks};
}

}  // namespace Quillmoor::DateBinary
