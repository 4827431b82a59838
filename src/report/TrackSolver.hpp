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

// The ball's way under the given moves, one sample per frame from the first frame of play, up
// to the frame it dies or gets through (`alive` false on a death).
std::vector<BallSample> SimulateMoves(const TrackRecord& track,
                                      const std::vector<SolverMove>& moves,
                                      const SolverOptions& options = {});

// The distance the highest jump carries the ball (ground to ground).
float LongestJump(const TrackRecord& track);
