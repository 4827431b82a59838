#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "report/TrackRecord.hpp"

// Searches a recorded track for a way from the start to the end wall, frame by frame, with the
// ball's rules: a drag released in a frame starts a lane change or a jump of any speed the
// drag allows; the lane change slides the ball over its turn time and probes sideways; every
// frame the ball rolls on, falls under the pull and probes down and ahead. Blocks stand where
// the scene had them in each frame, so sliding blocks move exactly as they did.
//
// With human reactions each move is decided from what was on screen a reaction time earlier:
// a sliding block may be anywhere it went during that time, and everything the ball has to
// answer must have been on screen for a reaction time plus the answer itself.
struct SolverOptions {
    bool human = false;
    int reactionFrames = 15;  // 0.25 s at 60 frames per second
    // Jumps tried: the highest of each air time, every this many frames of air time.
    int airFrameStep = 2;
    // States the search may visit before it gives up with no answer.
    std::size_t nodeBudget = 3'000'000;
    // When > 0, reaching this z alive counts as through (a stretch of the track, not all of it).
    float goalZ = 0;
    // The ball's rays start at its centre and miss a box they start in, so a block that slides
    // into the ball, or that the ball drops into past a corner, does not kill it. No player can
    // aim for that: the search counts a ball inside a block as hit, unless told to keep to the
    // ball's rules to the letter.
    bool insideBlockKills = true;
};

enum class Verdict { Passable, Impossible, Unknown };
// Why nothing gets past a place.
enum class Blocker { None, Wall, LongGap, Overhang, LateSight, Crowded };

std::string_view ToString(Verdict v);
std::string_view ToString(Blocker b);

struct SolverMove {
    enum class Kind { Left, Right, Jump };
    int frame = 0;  // the frame whose update sees the release
    Kind kind = Kind::Jump;
    float jumpSpeed = 0;
};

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
struct BallSample {
    int frame = 0;
    float x = 0, y = 0, z = 0;
    bool alive = true;
};
std::vector<BallSample> SimulateMoves(const TrackRecord& track,
                                      const std::vector<SolverMove>& moves,
                                      const SolverOptions& options = {});

// The distance the highest jump carries the ball (ground to ground).
float LongestJump(const TrackRecord& track);
