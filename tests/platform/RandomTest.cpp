/*
 * Checks a seedable xoshiro128** generator: its raw 32-bit stream, the saving and restoring of its
 * state, and the int, float and unit-interval values made from that stream. Draw collects raw
 * outputs so that whole runs can be compared, while StateWhoseNextIs works back from a wanted
 * output to a state, so that edge cases can be forced instead of waited for. The range tests walk
 * tables of bounds and draw many values per row. Seeds are fixed, so a rerun makes the same draws
 * and a statistical limit cannot pass once and fail the next time.
 */
#include "platform/core/Random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace platform {
namespace {

using Int = std::int32_t;
constexpr Int kIntMin = std::numeric_limits<Int>::min();
constexpr Int kIntMax = std::numeric_limits<Int>::max();

// Takes the generator by reference, so the caller's stream moves on by count outputs and a second
// call continues where the first stopped.
std::vector<std::uint32_t> Draw(Random& random, std::size_t count) {
    std::vector<std::uint32_t> out(count);
    for (std::uint32_t& v : out) v = random.NextU32();
    return out;
}

// A state whose next NextU32 is `output`: inverts xoshiro128**'s scrambler on the second word.
Random::State StateWhoseNextIs(std::uint32_t output) {
    // Odd factors can be undone modulo 2^32: 9 * 0x38E38E39 is 2^33 + 1, which wraps to 1. The
    // scrambler multiplies by 5, rotates left by 7 and multiplies by 9, so the steps are undone in
    // the opposite order.
    constexpr std::uint32_t kInverse9 = 0x38E38E39u;
    constexpr std::uint32_t kInverse5 = 0xCCCCCCCDu;
    static_assert(9u * kInverse9 == 1u && 5u * kInverse5 == 1u);
    // The first word keeps the state non-zero when `output` is 0.
    return Random::State{{1u, std::rotr(output * kInverse9, 7) * kInverse5, 0u, 0u}};
}

TEST(RandomTest, SameSeedGivesSameSequence) {
    Random a(1234);
    Random b(1234);
    EXPECT_EQ(Draw(a, 100), Draw(b, 100));

    a.Seed(99);
    // Reseeding must discard the 100 outputs already drawn, or the two runs from seed 99 would
    // differ.
    const std::vector<std::uint32_t> first = Draw(a, 100);
    a.Seed(99);
    EXPECT_EQ(Draw(a, 100), first);

    Random other(100);
    EXPECT_NE(Draw(other, 100), first);
}

// Pinned outputs: any change here means replays and saved seeds break across targets.
TEST(RandomTest, GoldenSequences) {
    Random seeded(42);
    EXPECT_EQ(Draw(seeded, 8),
              (std::vector<std::uint32_t>{0x69E85A2Au, 0xF843FAD0u, 0x0105185Fu, 0x8A1F1EA6u,
                                          0xA66BE2A9u, 0x9844904Eu, 0xAF4213E7u, 0x85C95CD7u}));

    // The published xoshiro128** outputs for the state {1, 2, 3, 4}.
    Random raw;
    // The first output can be checked by hand from the second word: 2 * 5 = 10, rotated left by 7
    // is 1280, times 9 is 11520. The state update then turns that word into 2 ^ (3 ^ 1) = 0, hence
    // the 0 that follows.
    raw.SetState(Random::State{{1u, 2u, 3u, 4u}});
    EXPECT_EQ(Draw(raw, 4), (std::vector<std::uint32_t>{11520u, 0u, 5927040u, 70819200u}));

    // A default-constructed generator is not random: it must match seed 1.
    Random defaulted;
    Random seededWithOne(1);
    EXPECT_EQ(Draw(defaulted, 4), Draw(seededWithOne, 4));
}

TEST(RandomTest, StateRestoresTheSequence) {
    Random random(7);
    // Moves off the seed's starting point, so the saved state is one from the middle of a stream.
    Draw(random, 13);
    const Random::State saved = random.GetState();
    const std::vector<std::uint32_t> ahead = Draw(random, 50);
    random.SetState(saved);
    EXPECT_EQ(random.GetState(), saved);
    EXPECT_EQ(Draw(random, 50), ahead);

    // An all-zero state is a fixed point of xoshiro and would yield zeros for good, so SetState
    // has to put something else in its place.
    random.SetState(Random::State{});
    EXPECT_NE(random.GetState(), Random::State{});
    EXPECT_NE(Draw(random, 4), (std::vector<std::uint32_t>(4, 0u)));
}

// Integer ranges include the first bound and exclude the second, in either direction: Range(0, 10)
// gives 0 to 9, and Range(10, 0) gives 1 to 10. The rows with kIntMin and kIntMax span 2^32 - 1
// values, a width that does not fit in Int.
TEST(RandomTest, IntRangeStaysInItsBounds) {
    struct Row {
        Int min;
        Int max;
        Int lowest;  // smallest value allowed out
        Int highest;
    };
    constexpr std::array<Row, 9> kRows = {{
        {0, 10, 0, 9},
        {0, 1, 0, 0},
        {-10, -5, -10, -6},
        {-3, 3, -3, 2},
        {10, 0, 1, 10},  // reversed: (max, min]
        {-5, -10, -9, -5},
        {kIntMin, kIntMax, kIntMin, kIntMax - 1},
        {kIntMax, kIntMin, kIntMin + 1, kIntMax},
        {kIntMax - 1, kIntMax, kIntMax - 1, kIntMax - 1},
    }};
    Random random(5);
    for (const Row& row : kRows) {
        SCOPED_TRACE(testing::Message() << "Range(" << row.min << ", " << row.max << ")");
        for (int i = 0; i < 2000; ++i) {
            const Int v = random.Range(row.min, row.max);
            ASSERT_GE(v, row.lowest);
            ASSERT_LE(v, row.highest);
        }
    }
}

TEST(RandomTest, IntRangeWithEqualBoundsGivesTheBoundWithoutDrawing) {
    Random random(3);
    for (const Int bound : {0, -7, 42, kIntMin, kIntMax}) {
        // Comparing states shows that no output was used up, so an empty range leaves later draws
        // unchanged.
        const Random::State before = random.GetState();
        EXPECT_EQ(random.Range(bound, bound), bound);
        EXPECT_EQ(random.GetState(), before);
    }
}

TEST(RandomTest, SmallIntRangesHitEveryValueEvenly) {
    struct Row {
        Int min;
        Int max;
        // Subtracted from a draw to get a bucket index. For the reversed row {6, 0} the values are
        // 1 to 6, so lowest is 1 and the slots are still 0 to 5.
        Int lowest;
    };
    constexpr std::array<Row, 3> kRows = {{{0, 6, 0}, {-3, 3, -3}, {6, 0, 1}}};
    constexpr int kDraws = 60000;
    constexpr int kExpected = kDraws / 6;
    Random random(2024);
    for (const Row& row : kRows) {
        SCOPED_TRACE(testing::Message() << "Range(" << row.min << ", " << row.max << ")");
        std::array<int, 6> buckets{};
        for (int i = 0; i < kDraws; ++i) {
            const Int slot = random.Range(row.min, row.max) - row.lowest;
            // These must be fatal, because slot is used as an index into buckets just below.
            ASSERT_GE(slot, 0);
            ASSERT_LT(slot, 6);
            ++buckets[static_cast<std::size_t>(slot)];
        }
        for (const int count : buckets) {
            // With 60000 draws over 6 buckets, 10000 are expected in each, and counts from 9000 to
            // 11000 pass.
            EXPECT_GE(count, kExpected * 9 / 10);
            EXPECT_LE(count, kExpected * 11 / 10);
        }
    }
}

TEST(RandomTest, FloatRangeStaysWithinBothEnds) {
    struct Row {
        float min;
        float max;
    };
    // The distance from -kFloatMax to kFloatMax is twice the largest float, so subtracting the
    // bounds in float would overflow to infinity.
    constexpr float kFloatMax = std::numeric_limits<float>::max();
    constexpr std::array<Row, 7> kRows = {{
        {0.0f, 1.0f},
        {0.1f, 0.3f},
        {-2.5f, 4.0f},
        {5.0f, -5.0f},
        {-kFloatMax, kFloatMax},
        {1e30f, 1e-30f},
        {3.25f, 3.25f},
    }};
    Random random(11);
    for (const Row& row : kRows) {
        SCOPED_TRACE(testing::Message() << "Range(" << row.min << ", " << row.max << ")");
        // The bounds may come reversed, as in {5, -5}, so they are sorted before checking. Unlike
        // the integer form, both ends are allowed.
        const float lowest = std::min(row.min, row.max);
        const float highest = std::max(row.min, row.max);
        for (int i = 0; i < 2000; ++i) {
            const float v = random.Range(row.min, row.max);
            ASSERT_GE(v, lowest);
            ASSERT_LE(v, highest);
        }
    }
}

TEST(RandomTest, FloatRangeReachesBothEndsExactly) {
    struct Row {
        float min;
        float max;
    };
    // In plain float, 0.7f + (0.1f - 0.7f) and 1.1f + (3.3f - 1.1f) both miss the top end.
    constexpr std::array<Row, 6> kRows = {{{0.7f, 0.1f},
                                           {1.1f, 3.3f},
                                           {-2.5f, 4.0f},
                                           {5.0f, -5.0f},
                                           {1e30f, 1e-30f},
                                           {3.25f, 3.25f}}};
    Random random;
    for (const Row& row : kRows) {
        SCOPED_TRACE(testing::Message() << "Range(" << row.min << ", " << row.max << ")");
        // Output 0 must give the first bound and 0xFFFFFF00 the second, even when reversed: for
        // {5, -5} that is 5 and then -5. Equality is exact, so rounding may not stop short of the
        // end.
        random.SetState(StateWhoseNextIs(0u));
        EXPECT_EQ(random.Range(row.min, row.max), row.min);
        random.SetState(StateWhoseNextIs(0xFFFFFF00u));
        EXPECT_EQ(random.Range(row.min, row.max), row.max);
    }
}

TEST(RandomTest, ValueCoversTheClosedUnitInterval) {
    EXPECT_EQ(Random::UnitFromBits(0u), 0.0f);
    EXPECT_EQ(Random::UnitFromBits(0xFFFFFFu), 1.0f);
    // 0xFFFFFF maps to 1, so the halfway point falls between two inputs and 0x800000 lands just
    // above 0.5; hence the tolerance.
    EXPECT_NEAR(Random::UnitFromBits(0x800000u), 0.5f, 1e-6f);
    EXPECT_LT(Random::UnitFromBits(0xFFFFFEu), 1.0f);
    EXPECT_GT(Random::UnitFromBits(1u), 0.0f);

    Random random;
    // The low 8 bits of an output do not count: 0xFF gives 0, and 0xFFFFFF00 already gives 1.
    random.SetState(StateWhoseNextIs(0x000000FFu));
    EXPECT_EQ(random.Value(), 0.0f);
    random.SetState(StateWhoseNextIs(0xFFFFFF00u));
    EXPECT_EQ(random.Value(), 1.0f);

    random.Seed(77);
    for (int i = 0; i < 10000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

}  // namespace
}  // namespace platform
