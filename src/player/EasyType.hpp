#pragma once

#include <cstdint>
#include <string_view>

// Curve ids as stored in the level table; the numbers are part of the data format.
enum class LerpType : std::int32_t {
    Liner,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
};

// The enumerator's own name; "?" for a value outside the enum.
const char* ToString(LerpType lerpType);
// Exact, case-sensitive match of a ToString name. Leaves `out` untouched on failure.
bool ParseLerpType(std::string_view name, LerpType& out);

// Easing curves. t is never clamped: values outside [0, 1] extrapolate the formula.
// The elastic curves divide by t, t - 1 and t - 0.5 (in that order); at exactly those points they
// return the curve's limit instead of NaN: EaseInElastic(0) = 0, EaseOutElastic(1) = 1,
// EaseInOutElastic(0.5) = 0.5.
class EasyType {
  public:
    static float Liner(float t);
    static float EaseInQuad(float t);
    static float EaseOutQuad(float t);
    static float EaseInOutQuad(float t);
    static float EaseInCubic(float t);
    static float EaseOutCubic(float t);
    static float EaseInOutCubic(float t);
    static float EaseInQuart(float t);
    static float EaseOutQuart(float t);
    static float EaseInOutQuart(float t);
    static float EaseInQuint(float t);
    static float EaseOutQuint(float t);
    static float EaseInOutQuint(float t);
    static float EaseInElastic(float t);
    static float EaseOutElastic(float t);
    static float EaseInOutElastic(float t);

    // Any value other than EaseInQuad..EaseInOutElastic (Liner, negatives, unknown ids from
    // data) returns t unchanged.
    static float MatchedLerpType(LerpType lerpType, float t);
};
