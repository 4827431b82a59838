/*
 * Decides whether a recorded track can be passed and, if not, what stops the ball and where.
 * SolveTrack first tries Unpassable, which needs no search, and only then runs BallSearch. For a
 * human player a late sighting can overrule the search, and Classify names the cause when the
 * search itself finds no way. MeasureDifficulty calls SolveTrack again with other reaction times
 * to find the longest one that still passes.
 */
#include "report/TrackSolver.hpp"

#include <algorithm>
#include <cmath>

// Wording for readers; the JSON rows have their own table of names, so changes here do not affect
// the files.
std::string_view ToString(Blocker b) {
    switch (b) {
        case Blocker::None:
            return "none";
        case Blocker::Wall:
            return "wall of blocks across all lanes";
        case Blocker::LongGap:
            return "gap too long for the highest jump";
        case Blocker::Overhang:
            return "block overhanging a gap";
        case Blocker::LateSight:
            return "on screen too late to answer";
        case Blocker::Crowded:
            return "blocks too close to dodge or jump";
    }
    return "?";
}

namespace {

constexpr int kLanes = 3;
// Lane centres. A block counts as covering a lane when the centre lies within its width.
constexpr float kLaneX[kLanes] = {-2, 0, 2};

struct Gap {
    float from, to;
};

// Sweeps the floors by start while keeping the furthest end so far, so overlaps leave no gap:
// floors 0 to 10, 8 to 20 and 23 to 30 give one gap, 20 to 23. Seams up to 0.001 are ignored, and
// the frame a floor appeared plays no part.
std::vector<Gap> Gaps(const TrackRecord& t) {
    std::vector<TrackRecord::Floor> floors = t.floors;
    std::sort(floors.begin(), floors.end(),
              [](const auto& a, const auto& b) { return a.z0 < b.z0; });
    std::vector<Gap> gaps;
    float end = floors.empty() ? 0 : floors.front().z1;
    for (const auto& f : floors) {
        if (f.z0 > end + 1e-3f) gaps.push_back({end, f.z0});
        end = std::max(end, f.z1);
    }
    return gaps;
}

// Which of the known causes stops every way near `z`.
Blocker Classify(const TrackRecord& t, float z, float longestJump) {
    // The order of the tests decides the answer when several causes fit: a long gap first, then an
    // overhang, then a wall, and crowding when none of these is found.
    const std::vector<Gap> gaps = Gaps(t);
    for (const Gap& g : gaps) {
        if (g.to < z - 1 || g.from > z + 3) continue;
        if (g.to - g.from > longestJump) return Blocker::LongGap;
    }
    for (const Gap& g : gaps) {
        // Looks back a full jump, since a ball stopped near z may have taken off from an edge that
        // far behind.
        if (g.from < z - longestJump || g.from > z + 3) continue;
        for (const TrackRecord::Block& b : t.blocks) {
            // The block must start before the edge and end at most 0.1 short of it. For an edge at
            // 40, a block from 38 to 39.95 counts and one from 38 to 39.8 does not.
            if (b.z1 > g.from - 0.1f && b.z0 < g.from) return Blocker::Overhang;
        }
    }
    // A row of blocks over the same stretch in every lane.
    for (const TrackRecord::Block& b : t.blocks) {
        if (b.z1 < z - 3 || b.z0 > z + 3) continue;
        bool lanes[kLanes] = {};
        for (const TrackRecord::Block& c : t.blocks) {
            if (c.z1 < b.z0 || c.z0 > b.z1) continue;
            // A sliding block is taken to cover its whole sweep at once: centres from -1 to 1 with
            // a half width of 1 close all three lanes.
            float lo = c.x.empty() ? 0 : *std::min_element(c.x.begin(), c.x.end());
            float hi = c.x.empty() ? 0 : *std::max_element(c.x.begin(), c.x.end());
            for (int l = 0; l < kLanes; ++l) {
                if (kLaneX[l] >= lo - c.halfWidth && kLaneX[l] <= hi + c.halfWidth) lanes[l] = true;
            }
        }
        if (lanes[0] && lanes[1] && lanes[2]) return Blocker::Wall;
    }
    return Blocker::Crowded;
}

// The first thing that shows up on screen too late to be answered, or a negative z.
float LateSighting(const TrackRecord& t, int reactionFrames, int answerFrames) {
    auto reach = [&](float z) {
        // Frames until the ball's probe reaches z.
        return (z - t.probeLength - t.startZ) / (t.speed * t.dt);
    };
    // The later of appearing in the scene and coming within view, in frames since play began. With
    // speed 10, 60 frames a second, a view of 12 and a probe of 0.6, something laid out early
    // leaves (12 - 0.6) * 6 = 68.4 frames to answer.
    auto seen = [&](float z, int appear) {
        float inView = (z - t.visibleDistance - t.startZ) / (t.speed * t.dt);
        return std::max(static_cast<float>(appear - t.playFrame), inView);
    };
    const float need = static_cast<float>(reactionFrames + answerFrames);
    float worst = -1;
    for (const TrackRecord::Block& b : t.blocks) {
        if (reach(b.z0) - seen(b.z0, b.firstFrame) < need && reach(b.z0) > 0) {
            // Keeps the nearest late thing, not the one seen latest. If there is none the result
            // stays -1, which callers test for.
            if (worst < 0 || b.z0 < worst) worst = b.z0;
        }
    }
    for (const TrackRecord::Floor& f : t.floors) {
        // Floor reached within the answer time from the start is left out, so the ground the ball
        // begins on is not reported as late.
        if (reach(f.z0) - seen(f.z0, f.appearFrame) < need && reach(f.z0) > need) {
            if (worst < 0 || f.z0 < worst) worst = f.z0;
        }
    }
    return worst;
}

// Stretches that stop every way whatever the ball does, found without a search: where every
// lane is closed at ground level (by a gap, or by a block that stands still, from where the
// probe meets its face to its far end) for longer than the highest jump carries the ball. The
// first such stretch, and what closes it, or nothing.
bool Unpassable(const TrackRecord& t, float longestJump, float& where, Blocker& why) {
    struct Closed {
        float from, to;
        bool gap;
    };
    const std::vector<Gap> gaps = Gaps(t);
    std::vector<Gap> lanes[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        std::vector<Closed> closed;
        for (const Gap& g : gaps) closed.push_back({g.from, g.to, true});
        for (const TrackRecord::Block& b : t.blocks) {
            // A sliding block may leave the lane, so it proves nothing here and is left to the
            // search.
            if (b.sliding || b.x.empty()) continue;
            if (std::fabs(b.x.front() - kLaneX[l]) <= b.halfWidth) {
                closed.push_back({b.z0 - t.probeLength, b.z1, false});
            }
        }
        std::sort(closed.begin(), closed.end(),
                  [](const Closed& a, const Closed& b) { return a.from < b.from; });
        // Joins stretches that touch or overlap, which relies on the sort: 10 to 14 and 13 to 18
        // become 10 to 18.
        for (const Closed& c : closed) {
            if (!lanes[l].empty() && c.from <= lanes[l].back().to) {
                lanes[l].back().to = std::max(lanes[l].back().to, c.to);
            } else {
                lanes[l].push_back({c.from, c.to});
            }
        }
    }
    bool found = false;
    // Takes one stretch from each lane and keeps what they share: 10 to 18, 12 to 20 and 11 to 17
    // share 12 to 17, which is 5 long and stops a ball whose longest jump is 4.
    for (Gap a : lanes[0]) {
        for (Gap b : lanes[1]) {
            for (Gap c : lanes[2]) {
                const float from = std::max({a.from, b.from, c.from});
                const float to = std::min({a.to, b.to, c.to});
                // Stretches that do not overlap have a negative length and drop out here too. The
                // second test keeps the earliest stretch found.
                if (to - from <= longestJump || (found && from >= where)) continue;
                found = true;
                where = from;
                // What closes it: a gap alone, blocks alone, or blocks over a gap's edge.
                bool gap = false, block = false, edge = false;
                for (const Gap& g : gaps) gap |= g.from < to && g.to > from;
                for (const TrackRecord::Block& k : t.blocks) {
                    if (k.sliding || k.z1 < from || k.z0 > to) continue;
                    block = true;
                    for (const Gap& g : gaps) edge |= k.z0 < g.from + 0.1f && k.z1 > g.from - 0.1f;
                }
                // `edge` looks at all gaps, also those outside the stretch, so it counts only
                // together with `gap`. A gap and a block that are both there but apart give
                // Crowded.
                why = gap && edge
                          ? Blocker::Overhang
                          : (gap && !block ? Blocker::LongGap
                                           : (block && !gap ? Blocker::Wall : Blocker::Crowded));
            }
        }
    }
    return found;
}

}  // namespace

// Replays given moves without searching; Prepare has to load the track and options first.
std::vector<BallSample> SimulateMoves(const TrackRecord& track,
                                      const std::vector<SolverMove>& moves,
                                      const SolverOptions& options) {
    BallSearch search;
    search.Prepare(track, options);
    return search.Simulate(moves);
}

float LongestJump(const TrackRecord& track) {
    SolverOptions o;
    BallSearch search;
    search.Prepare(track, o);
    return search.LongestJump();
}

SolveResult SolveTrack(const TrackRecord& track, const SolverOptions& options) {
    BallSearch search;
    search.Prepare(track, options);
    SolveResult r;
    float where = 0;
    Blocker why = Blocker::None;
    // With a goal set, a closed stretch at or beyond it does not matter. A goal of zero or less
    // stands for the whole track.
    if (Unpassable(track, search.LongestJump(), where, why) &&
        (options.goalZ <= 0 || where < options.goalZ)) {
        r.verdict = Verdict::Impossible;
        r.why = why;
        r.whereZ = r.furthestZ = where;
        return r;
    }
    {
        BallState start;
        start.frame = track.playFrame - 1;
        SearchOutcome out;
        search.Run(start, out);
        r.verdict = out.verdict;
        r.moves = std::move(out.moves);
        r.furthestZ = out.furthestZ;
        r.nodes = out.nodes;
    }
    // Unknown stays unknown, but even a passable track turns impossible on a late sighting. The
    // turn is rounded up to whole frames: 0.19 s at 60 frames a second is 11.4, so 12, and the
    // answer takes 14.
    if (options.human && r.verdict != Verdict::Unknown) {
        // Reaction, the finger's two frames and a lane change.
        const int answer = 2 + static_cast<int>(std::ceil(track.turnTime / track.dt));
        float late = LateSighting(track, options.reactionFrames, answer);
        // The moves are dropped as they no longer prove a way through. furthestZ still tells how
        // far the search came.
        if (late >= 0 && (options.goalZ <= 0 || late < options.goalZ)) {
            r.verdict = Verdict::Impossible;
            r.moves.clear();
            r.why = Blocker::LateSight;
            r.whereZ = late;
            return r;
        }
    }
    if (r.verdict == Verdict::Impossible) {
        r.whereZ = r.furthestZ;
        r.why = Classify(track, r.furthestZ, search.LongestJump());
    }
    return r;
}

TrackDifficulty MeasureDifficulty(const TrackRecord& track, const SolveResult& perfect,
                                  const SolveResult& human, const SolverOptions& base) {
    TrackDifficulty d;
    // Without a perfect solution there is nothing to measure, and the defaults are returned.
    if (perfect.verdict != Verdict::Passable) return d;
    const float length = track.hasEndWall ? track.endWallZ - track.startZ : 0;
    const float seconds = track.speed > 0 ? length / track.speed : 0;
    // Moves per ten seconds: 30 moves on a 60 second track give 5. With no end wall the length is
    // 0 and the density keeps its default.
    if (seconds > 0) d.density = static_cast<float>(perfect.moves.size()) * 10 / seconds;
    // Reaction times in frames, 0.05 s apart; a longer reaction never makes a track easier.
    constexpr int kStep = 3, kShortest = 6, kLongest = 60;
    // Reuses the verdict already given for the base reaction time, so `human` must come from the
    // same track and options.
    auto passable = [&](int frames) {
        if (frames == base.reactionFrames && human.verdict != Verdict::Unknown) {
            return human.verdict == Verdict::Passable;
        }
        SolverOptions o = base;
        o.human = true;
        o.reactionFrames = frames;
        return SolveTrack(track, o).verdict == Verdict::Passable;
    };
    // Passable at lo (or lo is below the range), not at hi (or hi is past it).
    int lo = kShortest - kStep, hi = kLongest + kStep;
    // A known verdict on the grid of steps narrows the range before any solving: passable at 15
    // frames moves lo from 3 to 15.
    const int known = base.reactionFrames;
    if (known >= kShortest && known <= kLongest && (known - kShortest) % kStep == 0 &&
        human.verdict != Verdict::Unknown) {
        (human.verdict == Verdict::Passable ? lo : hi) = known;
    }
    // Halves the range in whole steps: from 3 and 63 the first mid is 33. While the ends are more
    // than a step apart, mid lies strictly between them, so the loop ends.
    while (hi - lo > kStep) {
        const int mid = lo + (hi - lo) / kStep / 2 * kStep;
        (passable(mid) ? lo : hi) = mid;
    }
    // If lo never rose into the range, not even the shortest reaction passed and the result is 0.
    // Otherwise frames become seconds: 15 gives 0.25.
    d.reaction = lo < kShortest ? 0 : static_cast<float>(lo) / 60.0f;
    return d;
}
