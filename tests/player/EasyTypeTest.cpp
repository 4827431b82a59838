/*
 * Checks the easing functions against a table that pairs each LerpType with its function, a
 * separately written formula and a way to compare the two. The tests that loop over Curves() cover
 * formulas, end points, NaN and names, so a new row is picked up by all of them. Direct calls and
 * the lookup through MatchedLerpType must agree to the bit. The remaining tests pin single points:
 * the middle, unknown ids, input outside 0 to 1 and the places where an elastic formula divides by
 * zero.
 */
#include "player/EasyType.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Elastic results are pinned to the bit, so they are compared by ulp; polynomials are checked
// against a double evaluation with a small tolerance.
enum class Check { Tolerance, Ulp };

// Plain function pointers keep a row constexpr, so the lambdas used for expected must not capture
// anything.
struct Curve {
    LerpType type;
    float (*curve)(float);
    double (*expected)(float);
    Check check;
};

// The elastic curves' documented precision: float coefficient and angle, double sine and sum.
double MixedElastic(float coefficient, float angle, double offset) {
    // Both factors are widened before the product, so the sum is rounded to float just once, by
    // the outer cast; the returned double holds that float exactly.
    return static_cast<float>(
        static_cast<double>(coefficient) * std::sin(static_cast<double>(angle)) + offset);
}

// The size must equal the number of rows. With fewer rows the rest would be filled with null
// function pointers, which the looping tests would then call.
constexpr std::array<Curve, 16> Curves() {
    using T = double;
    return {{
        {LerpType::Liner, &EasyType::Liner, [](float f) { return T{f}; }, Check::Tolerance},
        {LerpType::EaseInQuad, &EasyType::EaseInQuad, [](float f) { return std::pow(T{f}, 2); },
         Check::Tolerance},
        {LerpType::EaseOutQuad, &EasyType::EaseOutQuad, [](float f) { return (2 - T{f}) * f; },
         Check::Tolerance},
        {LerpType::EaseInOutQuad, &EasyType::EaseInOutQuad,
         [](float f) {
             const T t = f;
             // The halves mirror each other: t 0.25 gives 0.125, and t 0.75 gives 2.5 * 0.75 - 1 =
             // 0.875.
             return t < 0.5 ? 2 * t * t : (4 - 2 * t) * t - 1;
         },
         Check::Tolerance},
        {LerpType::EaseInCubic, &EasyType::EaseInCubic, [](float f) { return std::pow(T{f}, 3); },
         Check::Tolerance},
        {LerpType::EaseOutCubic, &EasyType::EaseOutCubic,
         [](float f) { return std::pow(T{f} - 1, 3) + 1; }, Check::Tolerance},
        {LerpType::EaseInOutCubic, &EasyType::EaseInOutCubic,
         [](float f) {
             const T t = f;
             return t < 0.5 ? 4 * std::pow(t, 3) : (t - 1) * std::pow(2 * t - 2, 2) + 1;
         },
         Check::Tolerance},
        {LerpType::EaseInQuart, &EasyType::EaseInQuart, [](float f) { return std::pow(T{f}, 4); },
         Check::Tolerance},
        {LerpType::EaseOutQuart, &EasyType::EaseOutQuart,
         [](float f) { return 1 - std::pow(T{f} - 1, 4); }, Check::Tolerance},
        {LerpType::EaseInOutQuart, &EasyType::EaseInOutQuart,
         [](float f) {
             const T t = f;
             // An even power loses the sign of t - 1, so the second half subtracts: t 0.75 gives 1
             // - 8 / 256 = 0.96875. The odd powers add instead.
             return t < 0.5 ? 8 * std::pow(t, 4) : 1 - 8 * std::pow(t - 1, 4);
         },
         Check::Tolerance},
        {LerpType::EaseInQuint, &EasyType::EaseInQuint, [](float f) { return std::pow(T{f}, 5); },
         Check::Tolerance},
        {LerpType::EaseOutQuint, &EasyType::EaseOutQuint,
         [](float f) { return 1 + std::pow(T{f} - 1, 5); }, Check::Tolerance},
        {LerpType::EaseInOutQuint, &EasyType::EaseInOutQuint,
         [](float f) {
             const T t = f;
             return t < 0.5 ? 16 * std::pow(t, 5) : 1 + 16 * std::pow(t - 1, 5);
         },
         Check::Tolerance},
        {LerpType::EaseInElastic, &EasyType::EaseInElastic,
         [](float t) {
             // Without this case the formula is infinity times sin(0), which is NaN. Near 0 the
             // product tends to -1, and the offset of 1 brings the limit to 0.
             if (t == 0.0f) return 0.0;
             return MixedElastic(0.04f - 0.04f / t, 25.0f * t, 1.0);
         },
         Check::Ulp},
        {LerpType::EaseOutElastic, &EasyType::EaseOutElastic,
         [](float t) {
             // Here u is 0 and the division blows up; 0.04 / u * sin(25 * u) tends to 0.04 * 25 =
             // 1.
             if (t == 1.0f) return 1.0;
             const float u = t - 1.0f;
             return MixedElastic(0.04f * t / u, 25.0f * u, 0.0);
         },
         Check::Ulp},
        {LerpType::EaseInOutElastic, &EasyType::EaseInOutElastic,
         [](float t) {
             if (t == 0.5f) return 0.5;
             const float s = t - 0.5f;
             // Each half has its own sign and offset so that they meet at 0.5. At the ends the
             // coefficient vanishes: s -0.5 gives 0.02 - 0.02 = 0, leaving just the offset.
             if (s < 0.0f) return MixedElastic(0.02f + 0.01f / s, 50.0f * s, 0.0);
             return MixedElastic(0.02f - 0.01f / s, 50.0f * s, 1.0);
         },
         Check::Ulp},
    }};
}

bool WithinOneUlp(float actual, float expected) {
    // nextafter moves actual by one representable float towards expected, so landing there means
    // the two are neighbours. A NaN on either side gives false.
    return actual == expected || std::nextafter(actual, expected) == expected;
}

TEST(EasyTypeTest, EveryCurveMatchesItsFormula) {
    // Covers both sides of the 0.5 branch, the singular points 0, 0.5 and 1, and values outside
    // the usual range.
    constexpr std::array<float, 8> kTimes = {-0.25f, 0.0f, 0.25f, 0.3f, 0.5f, 0.75f, 1.0f, 1.2f};
    for (const Curve& c : Curves()) {
        for (const float t : kTimes) {
            SCOPED_TRACE(std::string(ToString(c.type)) + " at t=" + std::to_string(t));
            const float actual = c.curve(t);
            const double expected = c.expected(t);
            if (c.check == Check::Ulp) {
                EXPECT_TRUE(WithinOneUlp(actual, static_cast<float>(expected)))
                    << actual << " vs " << expected;
            } else {
                // The tolerance is absolute up to 1 and relative above it: EaseInQuint at 1.2 is
                // about 2.488, which allows about 2.5e-5.
                EXPECT_NEAR(actual, expected, 1e-5 * std::max(1.0, std::abs(expected)));
            }
            EXPECT_EQ(EasyType::MatchedLerpType(c.type, t), actual);
        }
    }
}

TEST(EasyTypeTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (const Curve& c : Curves()) {
        SCOPED_TRACE(ToString(c.type));
        EXPECT_EQ(c.curve(0.0f), 0.0f);
        EXPECT_EQ(c.curve(1.0f), 1.0f);
    }
}

TEST(EasyTypeTest, InOutPolynomialsGiveExactlyHalfAtHalf) {
    for (const auto curve : {&EasyType::EaseInOutQuad, &EasyType::EaseInOutCubic,
                             &EasyType::EaseInOutQuart, &EasyType::EaseInOutQuint}) {
        // 0.5 falls in the second branch, and the powers of two involved are exact in float, so no
        // tolerance is needed.
        EXPECT_EQ(curve(0.5f), 0.5f);
    }
}

TEST(EasyTypeTest, UnknownIdsReturnTUnchanged) {
    constexpr std::array<std::int32_t, 6> kIds = {0,
                                                  16,
                                                  -1,
                                                  1000,
                                                  std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()};
    for (const std::int32_t id : kIds) {
        for (const float t : {-0.5f, 0.3f, 1.7f}) {
            // A fall-through to a real curve would show: EaseInQuad turns 0.3 into 0.09.
            EXPECT_EQ(EasyType::MatchedLerpType(static_cast<LerpType>(id), t), t) << "id " << id;
        }
    }
}

TEST(EasyTypeTest, InputsAreNotClamped) {
    // Clamping to 1 first would give 1 here, and clamping -0.5 to 0 would give 0 below.
    EXPECT_NEAR(EasyType::EaseInQuad(1.2f), 1.44f, 1e-6f);
    EXPECT_NEAR(EasyType::EaseInQuad(-0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(EasyType::MatchedLerpType(LerpType::EaseInCubic, 2.0f), 8.0f, 1e-6f);
}

TEST(EasyTypeTest, SingularPointsReturnTheLimit) {
    struct Singular {
        float (*curve)(float);
        float at;
        float limit;
    };
    constexpr std::array<Singular, 3> kPoints = {{
        {&EasyType::EaseInElastic, 0.0f, 0.0f},
        {&EasyType::EaseOutElastic, 1.0f, 1.0f},
        {&EasyType::EaseInOutElastic, 0.5f, 0.5f},
    }};
    for (const Singular& p : kPoints) {
        EXPECT_EQ(p.curve(p.at), p.limit);
        // The chosen value is the one the curve approaches from both sides.
        EXPECT_NEAR(p.curve(p.at - 1e-4f), p.limit, 1e-3f);
        EXPECT_NEAR(p.curve(p.at + 1e-4f), p.limit, 1e-3f);
    }
    // Negative zero equals zero in a comparison, so the same special case has to catch it.
    EXPECT_EQ(EasyType::EaseInElastic(-0.0f), 0.0f);
}

TEST(EasyTypeTest, NanTakesTheSecondBranchAndStaysNan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so t < 0.5 fails and the arithmetic of the other branch
    // carries the NaN through.
    EXPECT_TRUE(std::isnan(EasyType::EaseInOutQuad(nan)));
    for (const Curve& c : Curves()) {
        EXPECT_TRUE(std::isnan(c.curve(nan))) << ToString(c.type);
        EXPECT_TRUE(std::isnan(EasyType::MatchedLerpType(c.type, nan))) << ToString(c.type);
    }
}

TEST(EasyTypeTest, NamesRoundTrip) {
    for (const Curve& c : Curves()) {
        LerpType parsed = LerpType::Liner;
        EXPECT_TRUE(ParseLerpType(ToString(c.type), parsed)) << ToString(c.type);
        EXPECT_EQ(parsed, c.type);
    }
    EXPECT_STREQ(ToString(LerpType::Liner), "Liner");
    EXPECT_STREQ(ToString(static_cast<LerpType>(16)), "?");
    // Names must match whole and in exact case; the "?" printed for an unknown id does not parse
    // back.
    for (const char* bad : {"", "Linear", "liner", "EaseInQuad ", "?", "EaseInOut"}) {
        // Starts at a value other than the first enumerator tested above, so that a failed parse
        // overwriting its output would be noticed.
        LerpType parsed = LerpType::EaseOutCubic;
        EXPECT_FALSE(ParseLerpType(bad, parsed)) << '"' << bad << '"';
        EXPECT_EQ(parsed, LerpType::EaseOutCubic);
    }
}

}  // namespace
