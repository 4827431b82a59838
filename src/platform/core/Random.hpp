#pragma once

#include <array>
#include <cstdint>

namespace platform {

// The engine's random generator: xoshiro128** seeded through splitmix64. Written out by hand so
// every target (native and web) yields the same sequence for the same seed.
class Random {
  public:
    struct State {
        std::array<std::uint32_t, 4> words{};

        friend bool operator==(const State&, const State&) = default;
    };

    explicit Random(std::uint64_t seed = 1);

    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();

    // Uniform in [minInclusive, maxExclusive), without modulo bias. Equal bounds return that
    // bound without advancing the generator. Reversed bounds (max < min) mirror the rule: the
    // result lies in (max, min], so the first argument is still the end that can come out.
    std::int32_t Range(std::int32_t minInclusive, std::int32_t maxExclusive);
    // min + (max - min) * Value(): both ends can come out. Reversed bounds give [max, min].
    float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1] with both ends reachable; consumes one NextU32.
    float Value();

    // Maps the low 24 bits onto [0, 1]: 0 -> 0.0f, 0xFFFFFF -> 1.0f.
    static float UnitFromBits(std::uint32_t bits24);

    State GetState() const { return state_; }
    // An all-zero state would repeat zero forever, so it is replaced by Seed(0)'s state.
    void SetState(const State& state);

  private:
    State state_;
};

}  // namespace platform
