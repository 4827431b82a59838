#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "autopilot/BallSearch.hpp"
#include "autopilot/TrackRecord.hpp"

// Why nothing gets past a place.
enum class Blocker { None, Wall, LongGap, Overhang, LateSight, Crowded };

std::string_view ToString(Blocker b);

// Searches a recorded track for a way from the start to the end wall with the ball's own moves
// (BallSearch). Blocks stand where the scene had them in each frame, so sliding blocks move
// exactly as they did.
//
// With human reactions each move is decided from what was on screen a reaction time earlier:
// a sliding block may be anywhere it went during that time, and everything the ball has to
// answer must have been on screen for a reaction time plus the answer itself.

struct SolveResult {
    Verdict verdict = Verdict::Unknown;
    std::vector<SolverMove> moves;  // a way through, when passable
    float furthestZ = 0;            // no way got the ball further on the ground
    Blocker why = Blocker::None;
    float whereZ = 0;  // the place that stops every way (impossible only)
    std::size_t nodes = 0;
};

SolveResult SolveTrack(const TrackRecord& track, const SolverOptions& options = {});

// How hard a track is, as a designer reads it.
struct TrackDifficulty {
    // The longest reaction time (s) with which the track can still be passed, searched from
    // 0.1 s to 1.0 s in steps of 0.05 s: shorter is harder. 0 when 0.1 s is not enough.
    float reaction = 0;
    // Moves the perfect player's way makes per 10 s of play: more is harder.
    float density = 0;
};

// `perfect` is the track's perfect-reactions solve; `human`, its solve with `base`'s reaction
// time, saves one search.
TrackDifficulty MeasureDifficulty(const TrackRecord& track, const SolveResult& perfect,
                                  const SolveResult& human, const SolverOptions& base = {});

// The ball's way under the given moves, one sample per frame from the first frame of play, up
// to the frame it dies or gets through (`alive` false on a death).
std::vector<BallSample> SimulateMoves(const TrackRecord& track,
                                      const std::vector<SolverMove>& moves,
                                      const SolverOptions& options = {});

// The distance the highest jump carries the ball (ground to ground).
float LongestJump(const TrackRecord& track);
