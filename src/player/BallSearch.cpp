/*
 * Decides by depth-first search whether some series of lane changes and jumps brings the ball
 * through a recorded track, and returns those moves with the path. Prepare must come first: it
 * turns the track and options into tables of z per frame, jump heights, sorted blocks and hazards
 * that the other methods read. Forward motion does not depend on the moves, so a state is a frame
 * plus lane, flight and a flag for a drag just made. Run takes candidate drags from NextAction,
 * advances them one frame with Step and drops states already in the visited set. Simulate sends a
 * given list of moves through the same Step, so both follow the same rules.
 */
#include "player/BallSearch.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Math.hpp"

std::string_view ToString(Verdict v) {
    switch (v) {
        case Verdict::Passable:
            return "passable";
        case Verdict::Impossible:
            return "impossible";
        case Verdict::Unknown:
            return "unknown";
    }
    return "?";
}

namespace {
constexpr int kLanes = 3;
// XOf moves away from these centres by the track's laneWidth, so a change ends exactly on the
// neighbouring centre when laneWidth is 2.
constexpr float kLaneX[kLanes] = {-2, 0, 2};
}  // namespace

// Empties the set without touching the table: a slot counts as filled when its stamp equals the
// current generation, so raising the generation frees them all. The size must stay a power of two,
// because Insert uses size - 1 as a mask.
void BallSearch::Visited::Clear() {
    if (keys_.empty()) {
        keys_.assign(1 << 12, 0);
        stamps_.assign(keys_.size(), 0);
    }
    // After the counter wraps to 0, old stamps could match a new generation again, so they are
    // wiped and counting restarts at 1. Stamp 0 thus means a free slot.
    if (++generation_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0);
        generation_ = 1;
    }
    size_ = 0;
}

// Returns false if the key was already there. Filled slots are known by their stamps, so a key of
// 0 needs no special treatment.
bool BallSearch::Visited::Insert(std::uint64_t key) {
    // At most half the slots are filled, which guarantees that the probing loop below meets a free
    // one and ends. With 4096 slots the table grows once 2048 keys are in it.
    if ((size_ + 1) * 2 > keys_.size()) Grow();
    const std::size_t mask = keys_.size() - 1;
    // Fibonacci hashing: the top bits of the product mix every bit of the key.
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    std::size_t i = static_cast<std::size_t>(h >> 32) & mask;
    while (stamps_[i] == generation_) {
        if (keys_[i] == key) return false;
        i = (i + 1) & mask;
    }
    stamps_[i] = generation_;
    keys_[i] = key;
    ++size_;
    return true;
}

// Doubles the table and inserts the live keys anew, since their slots depend on the mask. Entries
// with an older stamp are left behind. The nested Insert calls cannot grow the table again: the
// old one was at most half full, so the new one is at most a quarter full.
void BallSearch::Visited::Grow() {
    std::vector<std::uint64_t> keys;
    keys.swap(keys_);
    std::vector<std::uint32_t> stamps;
    stamps.swap(stamps_);
    const std::uint32_t old = generation_;
    keys_.assign(std::max<std::size_t>(keys.size() * 2, 1 << 12), 0);
    stamps_.assign(keys_.size(), 0);
    generation_ = 1;
    size_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (stamps[i] == old) Insert(keys[i]);
    }
}

// Keeps pointers to both arguments, so they must outlive later calls to Run, Simulate and the
// queries.
void BallSearch::Prepare(const TrackRecord& t, const SolverOptions& o) {
    track_ = &t;
    options_ = &o;
    dt_ = t.dt;
    g_ = t.fallingSpeed;
    // Steps of one lane change: t grows by dt until it reaches the turn time.
    laneStepCount_ = 0;
    // Counted by adding floats, the way XOf adds them, so both agree on rounding. A turnTime of
    // 0.25 with dt 0.0625 gives 4 steps. dt must be positive for the loop to end.
    for (float s = 0; s < t.turnTime; s += dt_) ++laneStepCount_;
    // The flights depend on these five values alone, so preparing another track with the same ones
    // reuses the table.
    const float key[5] = {t.minJumpSpeed, t.maxJumpSpeed, g_, dt_,
                          static_cast<float>(o.airFrameStep)};
    if (flights_.empty() || !std::equal(key, key + 5, flightsFor_)) {
        std::copy(key, key + 5, flightsFor_);
        MakeFlights();
    }

    // Sorts indices instead of the blocks themselves, because BlockAt and the stale spans address
    // a block by its place in the track.
    blocks_.clear();
    for (std::size_t i = 0; i < t.blocks.size(); ++i) blocks_.push_back(static_cast<int>(i));
    std::sort(blocks_.begin(), blocks_.end(),
              [&](int a, int b) { return t.blocks[a].z0 < t.blocks[b].z0; });
    maxBlockLength_ = 0;
    for (const TrackRecord::Block& b : t.blocks)
        maxBlockLength_ = std::max(maxBlockLength_, b.z1 - b.z0);
    // AnyBlockNear starts its scan this far back; a value smaller than the longest block would
    // make it miss blocks that began earlier.
    maxBlockLength_ += 2 * o.blockMargin;
    if (o.human) MakeStaleSpans();
    MakeHazards();

    // z at the end of every frame, summed in the ball's own float steps.
    zAt_.clear();
    float z = t.startZ;
    zAt_.push_back(z);  // frame playFrame - 1
    // The table runs 20 units past the goal or the end wall. With neither, the 1e9 is out of
    // practical reach and the entry limit or the track's speed decides where it stops.
    const float end = o.goalZ > 0 ? o.goalZ : (t.hasEndWall ? t.endWallZ : 1e9f);
    const int limit = 200000;
    while (z < end + 20 && static_cast<int>(zAt_.size()) < limit) {
        z += t.speed * dt_;
        zAt_.push_back(z);
    }
}

// The stack holds the current path, one node per frame, and `next` in a node remembers which drags
// were already tried. Passable means a way was found, Impossible that all candidates were used up,
// Unknown that the node budget ran out first.
void BallSearch::Run(const BallState& start, SearchOutcome& result) {
    const SolverOptions& options = *options_;
    result.verdict = Verdict::Unknown;
    result.moves.clear();
    result.path.clear();
    std::size_t nodes = 0;
    stack_.clear();
    stack_.push_back({start, 0, {}});
    visited_.Clear();
    float furthest = ZAt(start.frame);
    while (!stack_.empty()) {
        if (nodes >= options.nodeBudget) {
            result.verdict = Verdict::Unknown;
            break;
        }
        Node& top = stack_.back();
        Action a;
        if (!NextAction(top, a)) {
            stack_.pop_back();
            continue;
        }
        BallState next;
        ++nodes;
        Outcome out = Step(top.state, a, next);
        if (out == Outcome::Dead) continue;
        // Progress counts where the ball survives at floor level, so a long flight into a gap does
        // not raise it.
        if (YOf(next) == 0) furthest = std::max(furthest, ZAt(next.frame));
        if (out == Outcome::Through) {
            result.verdict = Verdict::Passable;
            // The winning step is not pushed, so its drag is noted here before the stack is read
            // out from start to finish.
            top.taken = a;
            for (const Node& n : stack_) {
                if (n.taken.kind != Action::Kind::None) result.moves.push_back(ToMove(n));
                result.path.push_back(n.state);
            }
            result.path.push_back(next);
            break;
        }
        // The frame is part of the key and the stack has one node per frame, so an equal state
        // seen before has already been popped with all its continuations tried. Dropping it loses
        // no solution.
        if (!visited_.Insert(Key(next))) continue;
        // Must be set before the push, which may reallocate the stack and leave `top` dangling.
        top.taken = a;
        stack_.push_back({next, 0, {}});
    }
    // An empty stack is the proof of impossibility; leaving the loop on the budget keeps nodes on
    // it and the verdict Unknown.
    if (stack_.empty() && result.verdict != Verdict::Passable) {
        result.verdict = Verdict::Impossible;
    }
    result.nodes = nodes;
    result.furthestZ = furthest;
}

// Replays moves from the frame before play and samples the ball until it dies, gets through or the
// z table ends. The moves must be in ascending frame order: with frames 30 and then 20, the second
// is not reached. The limits NextAction sets on when a drag may be made are not applied here.
std::vector<BallSample> BallSearch::Simulate(const std::vector<SolverMove>& moves) const {
    std::vector<BallSample> out;
    BallState s;
    s.frame = track_->playFrame - 1;
    std::size_t next = 0;
    for (int k = 0; k < static_cast<int>(zAt_.size()) - 1; ++k) {
        Action a;
        if (next < moves.size() && moves[next].frame == s.frame + 1) {
            const SolverMove& m = moves[next++];
            if (m.kind == SolverMove::Kind::Left) {
                a.kind = Action::Kind::Left;
            } else if (m.kind == SolverMove::Kind::Right) {
                a.kind = Action::Kind::Right;
            } else {
                a.kind = Action::Kind::Jump;
                // Takes the table flight whose speed is nearest to the one asked for, so the
                // replayed height can differ slightly from that of an arbitrary speed.
                a.jump = 0;
                float best = 1e9f;
                for (std::size_t j = 0; j < choices_; ++j) {
                    float d = std::fabs(flights_[j].speed - m.jumpSpeed);
                    if (d < best) {
                        best = d;
                        a.jump = static_cast<int>(j);
                    }
                }
            }
        }
        BallState n;
        Outcome o = Step(s, a, n);
        // The last sample is stored too; its flag is false for a death and true for getting
        // through.
        out.push_back({n.frame, XOf(n), YOf(n), ZAt(n.frame), o != Outcome::Dead});
        if (o != Outcome::Alive) break;
        s = n;
    }
    return out;
}

// The flights are in order of rising air time, so the last choice is the longest. It is not simply
// the back of the vector, since FlightOf may have added an entry there. The extra frame is the
// landing: 30 frames in the air at speed 10 and dt 0.02 give 31 * 10 * 0.02 = 6.2.
float BallSearch::LongestJump() const {
    const Flight& f = flights_[choices_ - 1];
    return static_cast<float>(f.y.size() + 1) * track_->speed * dt_;
}

SolverMove BallSearch::ToMove(const Node& n) const {
    SolverMove m;
    // The node holds the state before the drag, which is released in the following frame; Simulate
    // matches moves by the same + 1.
    m.frame = n.state.frame + 1;
    switch (n.taken.kind) {
        case Action::Kind::Left:
            m.kind = SolverMove::Kind::Left;
            break;
        case Action::Kind::Right:
            m.kind = SolverMove::Kind::Right;
            break;
        default:
            m.kind = SolverMove::Kind::Jump;
            m.jumpSpeed = flights_[static_cast<std::size_t>(n.taken.jump)].speed;
            break;
    }
    return m;
}

// Of the jumps that stay in the air equally long, the highest is above the others in every
// frame and lands with them, so it gets past whatever they get past: one per air time (every
// `airFrameStep` frames), the speed found by bisection.
void BallSearch::MakeFlights() {
    flights_.clear();
    // Counts the frames in which the ball is above the floor at take-off speed v.
    auto airFrames = [&](float v) {
        Flight f;
        f.speed = v;
        Fly(f);
        return static_cast<int>(f.y.size());
    };
    const float lo = track_->minJumpSpeed, hi = track_->maxJumpSpeed;
    const int nLo = airFrames(lo), nHi = airFrames(hi);
    const int step = std::max(1, options_->airFrameStep);
    // Goes down from the longest flight, so that one is tried whatever the step. With nHi 30, nLo
    // 24 and step 4, the air times tried are 30 and 26.
    for (int n = nHi; n >= nLo; n -= step) {
        // The highest speed that stays in the air n frames.
        float a = lo, b = hi;
        if (airFrames(b) > n) {
            // Keeps `a` at a speed that flies at most n frames and `b` at one that flies longer.
            // After 40 halvings they practically meet, and `a` is the side that still lands in
            // time.
            for (int k = 0; k < 40; ++k) {
                float m = 0.5f * (a + b);
                (airFrames(m) > n ? b : a) = m;
            }
            b = a;
        }
        // A hair below the edge, so a drag a few millionths off still lands in frame n.
        if (airFrames(b - 0.01f) == n) b -= 0.01f;
        // Skips an air time that the speed found does not give exactly.
        if (airFrames(b) != n) continue;
        Flight f;
        f.speed = b;
        Fly(f);
        flights_.push_back(std::move(f));
    }
    // Built longest first; LongestJump needs the longest last.
    std::reverse(flights_.begin(), flights_.end());
    choices_ = flights_.size();
}

// Puts a flight of any speed into one spare slot behind the regular choices and returns its index.
// The next call overwrites it, so states using the index are valid until then. NextAction stops at
// choices_ and does not offer it.
int BallSearch::FlightOf(float speed) {
    if (flights_.size() == choices_) flights_.emplace_back();
    Flight& f = flights_.back();
    f.speed = speed;
    f.y.clear();
    Fly(f);
    return static_cast<int>(choices_);
}

// Fills in the height after each frame, velocity first and then position. g_ is negative and
// serves both as acceleration and as the falling speed held once reached. From speed 5 with g_ -10
// and dt 0.1, velocity becomes 4 and y 0.35, then 3 and 0.6. The landing frame is not stored, so
// all stored heights are above 0.
void BallSearch::Fly(Flight& f) const {
    float vy = f.speed, y = 0;
    for (int k = 0; k < 100000; ++k) {
        vy = vy > g_ ? vy + g_ * dt_ : g_;
        y = y + vy * dt_ + 0.5f * g_ * dt_ * dt_;
        if (y <= 0) break;
        f.y.push_back(y);
    }
}

// Sliding blocks as a player sees them a reaction time late: anywhere they went meanwhile.
void BallSearch::MakeStaleSpans() {
    const TrackRecord& t = *track_;
    stale_.resize(t.blocks.size());
    const int r = options_->reactionFrames;
    for (std::size_t i = 0; i < t.blocks.size(); ++i) {
        const TrackRecord::Block& b = t.blocks[i];
        // Blocks that stand still get no span; BlockAt takes their x directly.
        if (!b.sliding) continue;
        Span& s = stale_[i];
        const std::size_t n = b.x.size();
        s.lo.resize(n);
        s.hi.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            float lo = b.x[k], hi = b.x[k];
            // The window is cut off at the block's first frame. With x = 0, 1, 2, 3 and a reaction
            // of 2 frames, k = 3 spans 1 to 3 and k = 1 spans 0 to 1.
            for (int j = 1; j <= r && static_cast<int>(k) - j >= 0; ++j) {
                lo = std::min(lo, b.x[k - static_cast<std::size_t>(j)]);
                hi = std::max(hi, b.x[k - static_cast<std::size_t>(j)]);
            }
            s.lo[k] = lo;
            s.hi[k] = hi;
        }
    }
}

// Packs the whole state into 64 bits: the moved flag in bit 0, flight from bit 1, lane from bit
// 24, frame from bit 40. States stay distinct as long as lane steps are below 64, air frames below
// 4096 and flight indices below 2048.
std::uint64_t BallSearch::Key(const BallState& s) const {
    // Codes 0 to 2 are a ball resting in a lane; a change starts at 3. Lane 1 going right at step
    // 5 gives 3 + 3 * 64 + 5 = 200.
    std::uint64_t laneCode =
        s.dir == 0 ? static_cast<std::uint64_t>(s.lane)
                   : 3 + (static_cast<std::uint64_t>(s.lane) * 2 + (s.dir > 0 ? 1 : 0)) * 64 +
                         static_cast<std::uint64_t>(s.laneSteps);
    std::uint64_t airCode = s.jump < 0 ? 0
                                       : 1 + static_cast<std::uint64_t>(s.jump) * 4096 +
                                             static_cast<std::uint64_t>(s.air);
    return static_cast<std::uint64_t>(s.frame) << 40 | laneCode << 24 | airCode << 1 |
           (s.moved ? 1u : 0u);
}

// Frames outside the table get its first or last z, so callers may look ahead past the end.
float BallSearch::ZAt(int frame) const {
    int i = frame - (track_->playFrame - 1);
    if (i < 0) i = 0;
    if (i >= static_cast<int>(zAt_.size())) i = static_cast<int>(zAt_.size()) - 1;
    return zAt_[static_cast<std::size_t>(i)];
}

// `air` counts from 1, hence the - 1. Returns exactly 0 on the floor and more than 0 in flight,
// which is why callers can compare with == 0.
float BallSearch::YOf(const BallState& s) const {
    if (s.jump < 0 || s.air <= 0) return 0;
    return flights_[static_cast<std::size_t>(s.jump)].y[static_cast<std::size_t>(s.air - 1)];
}

float BallSearch::XOf(const BallState& s) const {
    const float start = kLaneX[s.lane];
    if (s.dir == 0) return start;
    float t = 0;
    // Adds dt step by step instead of multiplying, to match the float sums behind laneStepCount_.
    for (int k = 0; k < s.laneSteps; ++k) t += dt_;
    return platform::Lerp(start, start + static_cast<float>(s.dir) * track_->laneWidth,
                          t / track_->turnTime);
}

// Hands out the node's next candidate, or false when none is left. The cursor runs 0 for rolling
// on, 1 for left, 2 for right, then 3 + j for flight j. Rolling on comes first, so the search goes
// deep without drags and adds them while backing up.
bool BallSearch::NextAction(Node& n, Action& a) const {
    const TrackRecord& t = *track_;
    const BallState& s = n.state;
    const bool canMove = !s.moved;
    const bool changing = s.dir != 0;
    const bool grounded = YOf(s) == 0;
    for (;;) {
        const int i = n.next++;
        if (i == 0) {
            a = {Action::Kind::None, -1};
            return true;
        }
        // No drag directly after another, and none released before playFrame + 1 or firstRelease;
        // rolling on is then the one candidate.
        if (!canMove || s.frame < t.playFrame || s.frame + 1 < options_->firstRelease) {
            return false;
        }
        // Away from blocks the lane does not matter yet: a change can wait until some are near,
        // with room for two changes.
        if (i <= 2 && !BlockBetween(ZAt(s.frame) - t.probeLength,
                                    ZAt(s.frame + 2 * laneStepCount_ + 4) + t.probeLength)) {
            // Skips both lane changes at once and goes straight to the jumps.
            n.next = 3;
            continue;
        }
        if (i == 1) {
            if (!changing && s.lane > 0) {
                a = {Action::Kind::Left, -1};
                return true;
            }
            continue;
        }
        if (i == 2) {
            if (!changing && s.lane < kLanes - 1) {
                a = {Action::Kind::Right, -1};
                return true;
            }
            continue;
        }
        const int j = i - 3;
        // Jumps start from the floor, though also in the middle of a lane change.
        if (!grounded || j >= static_cast<int>(choices_)) return false;
        // Over open floor a jump only lands where rolling on would have got as well.
        const int air = static_cast<int>(flights_[static_cast<std::size_t>(j)].y.size());
        // The stretch reaches to the landing frame, 1 + air frames on. A longer flight may still
        // reach a hazard, so the loop goes on instead of giving up.
        if (!HazardBetween(ZAt(s.frame), ZAt(s.frame + 1 + air) + t.probeLength)) continue;
        a = {Action::Kind::Jump, j};
        return true;
    }
}

// Every stretch where something can kill the ball or where the floor ends, widened by the probe;
// then the running maximum of their far ends, for overlap queries.
void BallSearch::MakeHazards() {
    const TrackRecord& t = *track_;
    const float l = t.probeLength + options_->blockMargin;
    hazards_.clear();
    hazardReach_.clear();
    for (const TrackRecord::Block& b : t.blocks) hazards_.push_back({b.z0 - l, b.z1 + l});
    floors_.assign(t.floors.begin(), t.floors.end());
    std::sort(floors_.begin(), floors_.end(),
              [](const auto& a, const auto& b) { return a.z0 < b.z0; });
    // `end` is how far the floor reaches so far, which handles overlapping pieces. Floors 0-50,
    // 40-60 and 65-90 leave one gap, 60 to 65, stored as 59 to 66 when l is 1.
    float end = floors_.empty() ? 0 : floors_.front().z1;
    for (std::size_t i = 1; i < floors_.size(); ++i) {
        if (floors_[i].z0 > end) hazards_.push_back({end - l, floors_[i].z0 + l});
        end = std::max(end, floors_[i].z1);
    }
    // Behind the last floor there is nothing to land on, so the hazard has no practical end.
    if (!floors_.empty()) hazards_.push_back({end - l, 1e30f});
    std::sort(hazards_.begin(), hazards_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    float hi = -1e30f;
    for (const auto& h : hazards_) {
        hi = std::max(hi, h.second);
        hazardReach_.push_back(hi);
    }
}

// Looks at z alone: blocks count whatever their lane and whether or not they are standing at that
// time.
bool BallSearch::BlockBetween(float a, float b) const {
    const float m = options_->blockMargin;
    return AnyBlockNear(0.5f * (a + b), 0.5f * (b - a), [&](int, const TrackRecord::Block& blk) {
        return blk.z1 + m >= a && blk.z0 - m <= b;
    });
}

bool BallSearch::HazardBetween(float a, float b) const {
    // All hazards before `it` start at or before b, so one overlaps if the furthest of their ends
    // reaches a. For (0, 30) and (5, 8) the query 20 to 25 is true thanks to the running maximum,
    // although the later hazard ends at 8.
    auto it = std::upper_bound(hazards_.begin(), hazards_.end(), b,
                               [](float v, const auto& h) { return v < h.first; });
    if (it == hazards_.begin()) return false;
    return hazardReach_[static_cast<std::size_t>(it - hazards_.begin()) - 1] >= a;
}

// Block i's extent across the track as the ball's update of `frame` sees it.
bool BallSearch::BlockAt(int i, int frame, float& lo, float& hi) const {
    const TrackRecord::Block& b = track_->blocks[static_cast<std::size_t>(i)];
    // Blocks laid in a frame stand before the ball's update of that frame; they move after it.
    if (frame < b.firstFrame) return false;
    const int seen = frame - 1;
    // A negative goneFrame means the block is not removed.
    if (b.goneFrame >= 0 && frame >= b.goneFrame) return false;
    const float m = options_->blockMargin;
    if (options_->human && b.sliding) {
        // In the block's first frame `seen` lies one before its recording, so the index is raised
        // to 0; after the recording the last position holds.
        int k = std::clamp(seen - b.firstFrame, 0, static_cast<int>(b.x.size()) - 1);
        const Span& s = stale_[static_cast<std::size_t>(i)];
        lo = s.lo[static_cast<std::size_t>(k)] - b.halfWidth - m;
        hi = s.hi[static_cast<std::size_t>(k)] + b.halfWidth + m;
    } else {
        float x = b.XAt(seen);
        lo = x - b.halfWidth - m;
        hi = x + b.halfWidth + m;
    }
    return true;
}

// Calls `test` on blocks that may lie within `reach` of z and stops at the first true. It is a
// coarse filter, so tests check the exact z themselves. With z 100, reach 1, longest block 10 and
// no margin, it scans near ends from 89 to 101.
template <class F>
bool BallSearch::AnyBlockNear(float z, float reach, F&& test) const {
    const TrackRecord& t = *track_;
    const float m = options_->blockMargin;
    // Blocks sorted by their near end; none longer than maxBlockLength_.
    auto first = std::lower_bound(blocks_.begin(), blocks_.end(), z - reach - maxBlockLength_ - m,
                                  [&](int i, float v) { return t.blocks[i].z0 < v; });
    for (auto it = first; it != blocks_.end(); ++it) {
        const TrackRecord::Block& b = t.blocks[static_cast<std::size_t>(*it)];
        if (b.z0 - m > z + reach) break;
        if (test(*it, b)) return true;
    }
    return false;
}

bool BallSearch::InsideBlock(float x, float y, float z, int frame) const {
    if (!options_->insideBlockKills) return false;
    const float m = options_->blockMargin;
    // The margin widens the block in x and z but not in height.
    return AnyBlockNear(z, 0, [&](int i, const TrackRecord::Block& b) {
        float lo, hi;
        if (!BlockAt(i, frame, lo, hi)) return false;
        return x >= lo && x <= hi && z >= b.z0 - m && z <= b.z1 + m && y >= b.y0 && y <= b.y1;
    });
}

bool BallSearch::DownHitsBlock(float x, float y, float z, int frame) const {
    const float l = track_->probeLength;
    const float m = options_->blockMargin;
    return AnyBlockNear(z, l, [&](int i, const TrackRecord::Block& b) {
        float lo, hi;
        if (!BlockAt(i, frame, lo, hi)) return false;
        return x >= lo && x <= hi && z >= b.z0 - m && z <= b.z1 + m && y >= b.y1 &&
               y - b.y1 <= l + m;
    });
}

// Meets the near face only; a ball already past b.z0 is left to the other tests.
bool BallSearch::AheadHitsBlock(float x, float y, float z, int frame) const {
    const float l = track_->probeLength;
    const float m = options_->blockMargin;
    return AnyBlockNear(z, l, [&](int i, const TrackRecord::Block& b) {
        float lo, hi;
        if (!BlockAt(i, frame, lo, hi)) return false;
        return x >= lo && x <= hi && y >= b.y0 && y <= b.y1 + m && z <= b.z0 && b.z0 - z <= l + m;
    });
}

bool BallSearch::SideHitsBlock(float x, float y, float z, float side, int frame) const {
    const float l = track_->probeLength;
    const float m = options_->blockMargin;
    // Gives the diagonal ray unit length, so `enter` below is a true distance comparable with the
    // probe length.
    const float inv = 1.0f / std::sqrt(2.0f);
    return AnyBlockNear(z, l, [&](int i, const TrackRecord::Block& b) {
        float lo, hi;
        if (!BlockAt(i, frame, lo, hi)) return false;
        if (y < b.y0 || y > b.y1 + m) return false;
        const float z0 = b.z0 - m, z1 = b.z1 + m;
        // Straight to the side; a ray that starts inside a box does not meet it.
        if (z >= z0 && z <= z1) {
            const float t = side > 0 ? lo - x : x - hi;
            if (t >= 0 && t <= l) return true;
        }
        // Then to the side and ahead: where the ray enters the box along x and z.
        float enter = -1e30f, exit = 1e30f;
        const float dx = side * inv, dz = inv;
        auto slab = [&](float o, float d, float mn, float mx) {
            float u = (mn - o) / d, v = (mx - o) / d;
            // A ray to the left has a negative dx and meets the far side's value first, so the two
            // are put in order.
            if (u > v) std::swap(u, v);
            enter = std::max(enter, u);
            exit = std::min(exit, v);
        };
        slab(x, dx, lo, hi);
        slab(z, dz, z0, z1);
        // The ray is in the box between the later entry and the earlier exit. From x 0, z 0 to the
        // right, a box over x 1 to 3 and z 0.5 to 2 is entered at 1.41 and left at 2.83, a hit if
        // l is at least 1.41. A negative `enter` means the ray started inside or beyond.
        return enter <= exit && enter >= 0 && enter <= l;
    });
}

bool BallSearch::OnFloor(float x, float y, float z, int frame) const {
    const float l = track_->probeLength;
    for (const TrackRecord::Floor& f : floors_) {
        // Relies on MakeHazards having sorted the floors by near end.
        if (f.z0 > z) break;
        if (f.appearFrame > frame) continue;
        if (z >= f.z0 && z <= f.z1 && std::fabs(x) <= f.halfWidth && y >= f.top && y - f.top <= l) {
            return true;
        }
    }
    return false;
}

// True within probe length before the wall and inside its width and height, so a ball in flight
// can touch it too.
bool BallSearch::AtEndWall(float x, float y, float z) const {
    const TrackRecord& t = *track_;
    if (!t.hasEndWall) return false;
    return std::fabs(x) <= t.endWallHalfWidth && y >= t.endWallY0 && y <= t.endWallY1 &&
           z <= t.endWallZ && t.endWallZ - z <= t.probeLength;
}

// One frame of the ball from `s` with the drag `a` released in it.
BallSearch::Outcome BallSearch::Step(const BallState& s, const Action& a, BallState& n) const {
    const TrackRecord& t = *track_;
    // Starting from a copy lets a lane change or flight under way carry on unless the drag
    // replaces it.
    n = s;
    n.frame = s.frame + 1;
    n.moved = a.kind != Action::Kind::None;
    const int f = n.frame;
    float x = XOf(s);
    float y = YOf(s);
    float z = ZAt(s.frame);

    // The release: a lane change takes its first step at once, before the ball moves on.
    if (a.kind == Action::Kind::Left || a.kind == Action::Kind::Right) {
        n.dir = a.kind == Action::Kind::Left ? -1 : 1;
        n.laneSteps = 1;
        x = XOf(n);
        // Checked with the height and z of the frame before, since the ball has not moved on yet,
        // but against the blocks of the new frame.
        if (SideHitsBlock(x, y, z, static_cast<float>(n.dir), f) || InsideBlock(x, y, z, f)) {
            return Outcome::Dead;
        }
    }
    if (a.kind == Action::Kind::Jump) {
        n.jump = static_cast<std::int16_t>(a.jump);
        n.air = 1;
    } else if (n.jump >= 0) {
        ++n.air;
    }
    // Past the last stored height the ball has landed and y is 0 again, so the floor check below
    // applies in this same frame.
    if (n.jump >= 0 &&
        n.air > static_cast<int>(flights_[static_cast<std::size_t>(n.jump)].y.size())) {
        n.jump = -1;
        n.air = 0;
    }
    y = n.jump >= 0 ? YOf(n) : 0;
    z = ZAt(f);

    // The probes of the update.
    if (InsideBlock(x, y, z, f)) return Outcome::Dead;
    if (DownHitsBlock(x, y, z, f)) return Outcome::Dead;
    if (y == 0 && !OnFloor(x, y, z, f)) return Outcome::Dead;
    if (AheadHitsBlock(x, y, z, f)) return Outcome::Dead;
    if (AtEndWall(x, y, z)) return Outcome::Through;
    if (options_->goalZ > 0 && z >= options_->goalZ) return Outcome::Through;
    // Over the end wall without touching it, or past the frames worked out: no way on from
    // there (the finish floor ends in nothing).
    if ((t.hasEndWall && z > t.endWallZ) ||
        f - (t.playFrame - 1) >= static_cast<int>(zAt_.size())) {
        return Outcome::Dead;
    }

    // The lane change's later steps run after the update.
    if (s.dir != 0) {
        if (s.laneSteps >= laneStepCount_) {
            n.lane = static_cast<std::int8_t>(s.lane + s.dir);
            n.dir = 0;
            n.laneSteps = 0;
        } else {
            ++n.laneSteps;
            x = XOf(n);
            if (SideHitsBlock(x, y, z, static_cast<float>(n.dir), f) || InsideBlock(x, y, z, f)) {
                return Outcome::Dead;
            }
        }
    }
    return Outcome::Alive;
}
