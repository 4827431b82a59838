#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "autopilot/TrackRecord.hpp"

struct GameContent;

// Runs of the real gameplay scene, headless, straight into level `level` with the shared random
// generator seeded with `seed`, as after a reload into that level.

// The track the level lays out, read from the scene while a ball that cannot die and picks
// nothing up rolls down the middle to the end wall. (What a run lays out depends only on the
// frames that pass, except that a collected coin frees a coin for reuse, which saves the draw
// of a new coin's spin: a player who collects coins can meet a different track from there on.)
TrackRecord RecordTrack(const GameContent& content, int level, std::uint64_t seed);

enum class DeathCause { None, Gap, Front, Side, Sliding };
std::string_view ToString(DeathCause c);

struct AttemptResult {
    bool passed = false;
    bool stuck = false;  // neither passed nor died in the time allowed
    DeathCause cause = DeathCause::None;
    float deathZ = 0;  // where the ball died, from the start of the track
    long frames = 0;   // frames of play
    int lanesChanged = 0, jumps = 0;
    TrackRecord track;  // what this attempt's run laid out, up to a little past the end
};

// One attempt of the autopilot, which plays through the input layer only; it ends at the first
// death (no revive) or at the end wall.
AttemptResult PlayAutopilotAttempt(const GameContent& content, int level, std::uint64_t seed);
