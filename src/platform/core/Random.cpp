#include "platform/core/Random.hpp"

#include <algorithm>
#include <bit>

namespace platform {

namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
    x += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint32_t Low(std::uint64_t v) {
    return static_cast<std::uint32_t>(v);
}
std::uint32_t High(std::uint64_t v) {
    return static_cast<std::uint32_t>(v >> 32);
}

// Lemire's multiply-shift: uniform in [0, span) for span >= 1, rejecting the biased low slice.
std::uint32_t Below(Random& random, std::uint32_t span) {
    std::uint64_t product = std::uint64_t{random.NextU32()} * span;
    if (Low(product) < span) {
        const std::uint32_t threshold = (0u - span) % span;
        while (Low(product) < threshold) product = std::uint64_t{random.NextU32()} * span;
    }
    return High(product);
}

}  // namespace

Random::Random(std::uint64_t seed) {
    Seed(seed);
}

void Random::Seed(std::uint64_t seed) {
    // Two distinct splitmix64 outputs can't both be zero, so the state is never all zero.
    const std::uint64_t a = SplitMix64(seed);
    const std::uint64_t b = SplitMix64(seed);
    state_.words = {Low(a), High(a), Low(b), High(b)};
}

void Random::SetState(const State& state) {
    if (state == State{}) {
        Seed(0);
        return;
    }
    state_ = state;
}

std::uint32_t Random::NextU32() {
    std::array<std::uint32_t, 4>& s = state_.words;
    const std::uint32_t result = std::rotl(s[1] * 5u, 7) * 9u;
    const std::uint32_t shifted = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= shifted;
    s[3] = std::rotl(s[3], 11);
    return result;
}

std::int32_t Random::Range(std::int32_t minInclusive, std::int32_t maxExclusive) {
    // 64-bit so the full int32 span (2^32 - 1) neither overflows nor wraps.
    const std::int64_t min = minInclusive;
    const std::int64_t max = maxExclusive;
    if (min == max) return minInclusive;
    if (min < max) return static_cast<std::int32_t>(min + Below(*this, Low(max - min)));
    return static_cast<std::int32_t>(min - Below(*this, Low(min - max)));
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float unit = Value();
    // The top end is returned as given: min + (max - min) can round away from max.
    if (unit == 1.0f) return maxInclusive;
    // Double keeps max - min finite for any pair of floats; the clamp absorbs the last rounding.
    const double min = minInclusive;
    const double max = maxInclusive;
    const double value = min + (max - min) * static_cast<double>(unit);
    return static_cast<float>(std::clamp(value, std::min(min, max), std::max(min, max)));
}

float Random::Value() {
    return UnitFromBits(NextU32() >> 8);
}

float Random::UnitFromBits(std::uint32_t bits24) {
    return static_cast<float>(bits24 & 0xFFFFFFu) / 16777215.0f;
}

}  // namespace platform
