#pragma once

#include <cstddef>

// The frame, in the order Engine::Step runs it:
//
//   1. time      the clocks advance (game time stands still while a full-screen ad covers it)
//   2. input     the frame's touches, keys and pointer; downloads and ad events move on
//   3. physics   colliders' places are read again; trigger entries are reported
//   4. Start     components enabled since the last frame, once each, in execution order
//   5. Update    every started, enabled component, in execution order
//   6. sequences routines whose wait is over (a frame, seconds, a condition) resume
//   7. sound     the audio device mixes
//   8. draw      the frame drawer walks the draw registry
//   9. end of frame  routines waiting for the frame's end resume; a capture nothing drew is dropped
//  10. destruction   objects destroyed at the end of the frame go
//  11. scene load    a requested scene replaces the active one; the component list is compacted
//
// Execution order: lower values run first in the Start and Update passes (and in Awake and
// OnEnable within one build), equal values in creation order. A component names its place with
// `static constexpr int kExecutionOrder`, the value its band's table gives it (a test checks
// that they agree); one that names none runs at 0. Two bands: the game's components run inside
// the game band, placed by the game's own table (game/ExecutionOrder.hpp), which the engine
// never includes; the engine's components run after all of them, in the engine band below.
namespace platform::order {

// The game band: the game's table places each of its components in it.
inline constexpr int kGameBandFirst = -1000;
inline constexpr int kGameBandLast = 899;
inline constexpr int kUnnamed = 0;

// The engine band, after every game component.
inline constexpr int kEngineBandFirst = 900;
// Animations move widgets after the game has set their state.
inline constexpr int kAnimator = 900;
// Canvases hand this frame's pointer press and release to their buttons, once the widgets have
// moved.
inline constexpr int kCanvas = 1000;
// The ad overlay shows this frame's state, over every screen.
inline constexpr int kAdOverlay = 5000;
// Trails add this frame's point after everything has moved.
inline constexpr int kTrailRenderer = 10000;

// The engine's table in running order, for tests and tools.
struct Entry {
    const char* component;
    int order;
};
inline constexpr Entry kEngineTable[] = {
    {"Animator", kAnimator},
    {"Canvas", kCanvas},
    {"AdOverlay", kAdOverlay},
    {"TrailRenderer", kTrailRenderer},
};

constexpr bool InGameBand(int order) {
    return order >= kGameBandFirst && order <= kGameBandLast;
}
constexpr bool InEngineBand(int order) {
    return order >= kEngineBandFirst;
}

// A table lists each order once, in running order, inside [first, last].
template <std::size_t N>
constexpr bool RunsInOrderWithin(const Entry (&table)[N], int first, int last) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].order < first || table[i].order > last) return false;
        if (i > 0 && table[i - 1].order >= table[i].order) return false;
    }
    return true;
}
static_assert(RunsInOrderWithin(kEngineTable, kEngineBandFirst, 1 << 30));

}  // namespace platform::order
