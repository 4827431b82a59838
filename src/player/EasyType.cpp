/*
 * Turns a progress value t into an eased one by a curve chosen by id, and converts curve ids to
 * and from their names. MatchedLerpType is the entry for an id held as data and forwards to one
 * curve function. ParseLerpType finds names by comparing against ToString, so the two cannot
 * disagree on spelling. Nothing here keeps state, so calls may come in any order.
 */
#include "player/EasyType.hpp"

#include <cmath>

namespace {

// Must stay constexpr, because MatchedLerpType uses its results as case labels.
constexpr std::int32_t Id(LerpType lerpType) {
    return static_cast<std::int32_t>(lerpType);
}

// Precision is pinned so the curve's bits don't depend on the compiler: coefficient and angle
// arrive in float, the sine, product and offset run in double, the result rounds once.
float Elastic(float coefficient, float angle, double offset) {
    const double wave = static_cast<double>(coefficient) * std::sin(static_cast<double>(angle));
    return static_cast<float>(wave + offset);
}

}  // namespace

// Returns string literals, so callers may keep the pointer. A new enumerator needs its own case
// here, or it prints as "?" and cannot be parsed by name.
const char* ToString(LerpType lerpType) {
    switch (lerpType) {
        case LerpType::Liner:
            return "Liner";
        case LerpType::EaseInQuad:
            return "EaseInQuad";
        case LerpType::EaseOutQuad:
            return "EaseOutQuad";
        case LerpType::EaseInOutQuad:
            return "EaseInOutQuad";
        case LerpType::EaseInCubic:
            return "EaseInCubic";
        case LerpType::EaseOutCubic:
            return "EaseOutCubic";
        case LerpType::EaseInOutCubic:
            return "EaseInOutCubic";
        case LerpType::EaseInQuart:
            return "EaseInQuart";
        case LerpType::EaseOutQuart:
            return "EaseOutQuart";
        case LerpType::EaseInOutQuart:
            return "EaseInOutQuart";
        case LerpType::EaseInQuint:
            return "EaseInQuint";
        case LerpType::EaseOutQuint:
            return "EaseOutQuint";
        case LerpType::EaseInOutQuint:
            return "EaseInOutQuint";
        case LerpType::EaseInElastic:
            return "EaseInElastic";
        case LerpType::EaseOutElastic:
            return "EaseOutElastic";
        case LerpType::EaseInOutElastic:
            return "EaseInOutElastic";
    }
    return "?";
}

bool ParseLerpType(std::string_view name, LerpType& out) {
    // Relies on the ids running without gaps from Liner to EaseInOutElastic; an enumerator placed
    // after the last one would not be found until this bound moves.
    for (std::int32_t id = Id(LerpType::Liner); id <= Id(LerpType::EaseInOutElastic); ++id) {
        const auto candidate = static_cast<LerpType>(id);
        if (name == ToString(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

float EasyType::Liner(float t) {
    return t;
}

float EasyType::EaseInQuad(float t) {
    return t * t;
}

float EasyType::EaseOutQuad(float t) {
    return (2.0f - t) * t;
}

float EasyType::EaseInOutQuad(float t) {
    if (t < 0.5f) return 2.0f * t * t;
    // Meets the first half at t = 0.5: both formulas give 0.5, so the curve has no jump.
    return (4.0f - 2.0f * t) * t - 1.0f;
}

float EasyType::EaseInCubic(float t) {
    return t * t * t;
}

float EasyType::EaseOutCubic(float t) {
    // u runs from -1 to 0, and its cube keeps the minus sign, hence the added 1: t = 0.5 gives
    // -0.125 + 1 = 0.875.
    const float u = t - 1.0f;
    return u * u * u + 1.0f;
}

float EasyType::EaseInOutCubic(float t) {
    if (t < 0.5f) return 4.0f * t * t * t;
    const float u = t - 1.0f;
    // Equals 4u³ + 1, the first half mirrored; at t = 0.5 it gives -0.5 + 1 = 0.5.
    return u * (2.0f * t - 2.0f) * (2.0f * t - 2.0f) + 1.0f;
}

float EasyType::EaseInQuart(float t) {
    return t * t * t * t;
}

float EasyType::EaseOutQuart(float t) {
    const float u = t - 1.0f;
    // An even power loses the sign of u, so it is subtracted here, where the cubic and quintic
    // curves add: t = 0.5 gives 1 - 0.0625 = 0.9375.
    return 1.0f - u * u * u * u;
}

float EasyType::EaseInOutQuart(float t) {
    if (t < 0.5f) return 8.0f * t * t * t * t;
    const float u = t - 1.0f;
    return 1.0f - 8.0f * u * u * u * u;
}

float EasyType::EaseInQuint(float t) {
    return t * t * t * t * t;
}

float EasyType::EaseOutQuint(float t) {
    const float u = t - 1.0f;
    return 1.0f + u * u * u * u * u;
}

float EasyType::EaseInOutQuint(float t) {
    if (t < 0.5f) return 16.0f * t * t * t * t * t;
    const float u = t - 1.0f;
    return 1.0f + 16.0f * u * u * u * u * u;
}

float EasyType::EaseInElastic(float t) {
    if (t == 0.0f) return 0.0f;
    // The coefficient reaches 0 at t = 1, which leaves just the offset 1. Near t = 0 the wave
    // tends to -0.04 * 25 = -1 and cancels that offset.
    return Elastic(0.04f - 0.04f / t, 25.0f * t, 1.0);
}

float EasyType::EaseOutElastic(float t) {
    if (t == 1.0f) return 1.0f;
    const float u = t - 1.0f;
    // The factor t makes the curve start at 0; near t = 1 the wave tends to 0.04 * 25 = 1.
    return Elastic(0.04f * t / u, 25.0f * u, 0.0);
}

float EasyType::EaseInOutElastic(float t) {
    if (t == 0.5f) return 0.5f;
    const float s = t - 0.5f;
    // Each half has its own sign and offset so that they join: as s nears 0, this one tends to
    // 0.01 * 50 = 0.5 and the other to 1 - 0.5.
    if (s < 0.0f) return Elastic(0.02f + 0.01f / s, 50.0f * s, 0.0);
    return Elastic(0.02f - 0.01f / s, 50.0f * s, 1.0);
}

float EasyType::MatchedLerpType(LerpType lerpType, float t) {
    // Switch on the raw id: ids come from data and may name no enumerator.
    switch (Id(lerpType)) {
        case Id(LerpType::EaseInQuad):
            return EaseInQuad(t);
        case Id(LerpType::EaseOutQuad):
            return EaseOutQuad(t);
        case Id(LerpType::EaseInOutQuad):
            return EaseInOutQuad(t);
        case Id(LerpType::EaseInCubic):
            return EaseInCubic(t);
        case Id(LerpType::EaseOutCubic):
            return EaseOutCubic(t);
        case Id(LerpType::EaseInOutCubic):
            return EaseInOutCubic(t);
        case Id(LerpType::EaseInQuart):
            return EaseInQuart(t);
        case Id(LerpType::EaseOutQuart):
            return EaseOutQuart(t);
        case Id(LerpType::EaseInOutQuart):
            return EaseInOutQuart(t);
        case Id(LerpType::EaseInQuint):
            return EaseInQuint(t);
        case Id(LerpType::EaseOutQuint):
            return EaseOutQuint(t);
        case Id(LerpType::EaseInOutQuint):
            return EaseInOutQuint(t);
        case Id(LerpType::EaseInElastic):
            return EaseInElastic(t);
        case Id(LerpType::EaseOutElastic):
            return EaseOutElastic(t);
        case Id(LerpType::EaseInOutElastic):
            return EaseInOutElastic(t);
        // Liner lands here too, as its result is t itself.
        default:
            return t;
    }
}
