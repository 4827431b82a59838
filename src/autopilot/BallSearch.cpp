#include "autopilot/BallSearch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/math/Math.hpp"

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
constexpr float kLaneX[kLanes] = {-2, 0, 2};
constexpr int kMaxAirFrames = 100000;
// The ball's z is worked out this far past the end of the stretch searched.
constexpr float kRunOut = 20;
}  // namespace

namespace {
// Slots a search starts on: enough for most looks ahead, and a few dozen kilobytes.
constexpr std::size_t kFirstSlots = 1 << 11;
}  // namespace

void BallSearch::Visited::NextGeneration() {
    if (++generation_ == 0) {
        for (Slot& s : slots_) s.stamp = 0;
        generation_ = 1;
    }
}

void BallSearch::Visited::Clear() {
    if (slots_.empty()) slots_.resize(kFirstSlots);
    NextGeneration();
    mask_ = std::min(slots_.size(), kFirstSlots) - 1;
    size_ = 0;
}

void BallSearch::Visited::Reserve(std::size_t keys) {
    // Doubled whenever it is half full.
    std::size_t slots = kFirstSlots;
    while (slots < 2 * (keys + 1)) slots *= 2;
    if (slots_.size() < slots) slots_.resize(slots);
    moving_.reserve(slots / 2);
}

bool BallSearch::Visited::Insert(std::uint64_t key) {
    if ((size_ + 1) * 2 > mask_ + 1) Grow();
    // Fibonacci hashing: the top bits of the product mix every bit of the key.
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    std::size_t i = static_cast<std::size_t>(h >> 32) & mask_;
    while (slots_[i].stamp == generation_) {
        if (slots_[i].key == key) return false;
        i = (i + 1) & mask_;
    }
    slots_[i] = {key, generation_};
    ++size_;
    return true;
}

void BallSearch::Visited::Grow() {
    moving_.clear();
    for (std::size_t i = 0; i <= mask_; ++i) {
        if (slots_[i].stamp == generation_) moving_.push_back(slots_[i].key);
    }
    const std::size_t slots = (mask_ + 1) * 2;
    if (slots_.size() < slots) slots_.resize(slots);
    mask_ = slots - 1;
    NextGeneration();
    size_ = 0;
    for (std::uint64_t key : moving_) Insert(key);
}

void BallSearch::Prepare(const TrackRecord& t, const SolverOptions& o) {
    track_ = &t;
    options_ = &o;
    dt_ = t.dt;
    g_ = t.fallingSpeed;
    // Steps of one lane change: t grows by dt, in the ball's own float sums, until it reaches
    // the turn time. A float sum stops growing once dt is below half its step, so the count,
    // not the sum, bounds the loop: never more steps than the turn time holds, with room for
    // rounding.
    laneStepCount_ = 0;
    const double wanted = std::ceil(static_cast<double>(t.turnTime) / dt_) + 2;
    const int most = wanted > 0 ? static_cast<int>(std::min(wanted, 1e6)) : 0;
    float sum = 0;
    for (int k = 0; k < most && sum < t.turnTime; ++k) {
        sum += dt_;
        ++laneStepCount_;
    }
    const float key[5] = {t.minJumpSpeed, t.maxJumpSpeed, g_, dt_,
                          static_cast<float>(o.airFrameStep)};
    if (flights_.empty() || !std::equal(key, key + 5, flightsFor_)) {
        std::copy(key, key + 5, flightsFor_);
        MakeFlights();
    }

    blocks_.clear();
    for (std::size_t i = 0; i < t.blocks.size(); ++i) blocks_.push_back(static_cast<int>(i));
    std::sort(blocks_.begin(), blocks_.end(),
              [&](int a, int b) { return t.blocks[a].z0 < t.blocks[b].z0; });
    maxBlockLength_ = 0;
    for (const TrackRecord::Block& b : t.blocks)
        maxBlockLength_ = std::max(maxBlockLength_, b.z1 - b.z0);
    maxBlockLength_ += 2 * o.blockMargin;
    if (o.human) MakeStaleSpans();
    MakeHazards();

    // z at the end of every frame, summed in the ball's own float steps.
    zAt_.clear();
    float z = t.startZ;
    zAt_.push_back(z);  // frame playFrame - 1
    const float end = o.goalZ > 0 ? o.goalZ : (t.hasEndWall ? t.endWallZ : 1e9f);
    const int limit = 200000;
    while (z < end + kRunOut && static_cast<int>(zAt_.size()) < limit) {
        z += t.speed * dt_;
        zAt_.push_back(z);
    }
    MakeFrameTables();
}

// What the ball's probes may meet depends on z alone, and z on the frame alone: the tables
// answer by frame what every state of that frame would otherwise look up.
void BallSearch::MakeFrameTables() {
    const TrackRecord& t = *track_;
    const std::size_t n = zAt_.size();
    // Blocks and floor pieces farther than this never pass the probes' tests; the tests
    // themselves still decide.
    const float reach = t.probeLength + options_->blockMargin + 0.5f;
    auto ranges = [&](auto&& extent, std::size_t count, std::vector<std::uint32_t>& from,
                      std::vector<int>& items) {
        from.assign(n + 1, 0);
        auto span = [&](std::size_t i) {
            const auto [lo, hi] = extent(i);
            const auto a = std::lower_bound(zAt_.begin(), zAt_.end(), lo) - zAt_.begin();
            const auto b = std::upper_bound(zAt_.begin(), zAt_.end(), hi) - zAt_.begin();
            return std::pair<std::size_t, std::size_t>(static_cast<std::size_t>(a),
                                                       static_cast<std::size_t>(b));
        };
        for (std::size_t i = 0; i < count; ++i) {
            const auto [a, b] = span(i);
            for (std::size_t k = a; k < b; ++k) ++from[k + 1];
        }
        for (std::size_t k = 0; k < n; ++k) from[k + 1] += from[k];
        items.resize(from[n]);
        fill_.assign(from.begin(), from.end() - 1);
        for (std::size_t i = 0; i < count; ++i) {
            const auto [a, b] = span(i);
            for (std::size_t k = a; k < b; ++k) items[fill_[k]++] = static_cast<int>(i);
        }
    };
    ranges(
        [&](std::size_t i) {
            const TrackRecord::Block& b = t.blocks[i];
            return std::pair<float, float>(b.z0 - reach, b.z1 + reach);
        },
        t.blocks.size(), blocksFrom_, nearBlocks_);
    ranges(
        [&](std::size_t i) {
            const TrackRecord::Floor& f = floors_[i];
            return std::pair<float, float>(f.z0 - 0.5f, f.z1 + 0.5f);
        },
        floors_.size(), floorsFrom_, nearFloors_);

    const float l = t.probeLength;
    const float m = options_->blockMargin;
    const std::size_t ahead = static_cast<std::size_t>(2 * laneStepCount_ + 4);
    // A lane change matters in frame k when a block overlaps the stretch from the ball's z in k
    // to its z some frames on: for each block a run of frames, both ends of the stretch growing
    // with k. Runs are counted up as starts and ends.
    auto from = [&](std::size_t k) { return zAt_[k] - l; };
    auto to = [&](std::size_t k) { return zAt_[std::min(k + ahead, n - 1)] + l; };
    // The first frame from `lo` on where `pred`, false up to some frame and true after, holds.
    auto firstWhere = [&](std::size_t lo, auto&& pred) {
        std::size_t hi = n;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (pred(mid)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };
    runs_.assign(n + 1, 0);
    for (const TrackRecord::Block& b : t.blocks) {
        const std::size_t first = firstWhere(0, [&](std::size_t k) { return to(k) >= b.z0 - m; });
        const std::size_t end =
            firstWhere(first, [&](std::size_t k) { return b.z1 + m < from(k); });
        if (first < end) {
            ++runs_[first];
            --runs_[end];
        }
    }
    changeMatters_.resize(n);
    hazardFrom_.resize(n);
    noFloor_.resize(n);
    int overlapping = 0;
    std::size_t h = 0;
    for (std::size_t k = 0; k < n; ++k) {
        overlapping += runs_[k];
        changeMatters_[k] = overlapping > 0;
        // Whenever it comes and wherever across the track the ball is.
        noFloor_[k] = 1;
        for (std::uint32_t i = floorsFrom_[k]; i < floorsFrom_[k + 1]; ++i) {
            const TrackRecord::Floor& f = floors_[static_cast<std::size_t>(nearFloors_[i])];
            if (zAt_[k] >= f.z0 && zAt_[k] <= f.z1 && f.top <= 0 && -f.top <= l) noFloor_[k] = 0;
        }
        // The first hazard reaching as far as z: a stretch from z to b holds a hazard when b
        // is past its start. z only grows, and so does that hazard's place.
        while (h < hazardReach_.size() && hazardReach_[h] < zAt_[k]) ++h;
        hazardFrom_[k] =
            h == hazardReach_.size() ? std::numeric_limits<float>::infinity() : hazards_[h].first;
    }

    laneShare_.resize(static_cast<std::size_t>(laneStepCount_) + 1);
    float u = 0;
    for (std::size_t k = 0; k < laneShare_.size(); ++k) {
        laneShare_[k] = u / t.turnTime;
        u += dt_;
    }
}

// A jump that comes down where there is no floor dies there, whatever the ball does in the air,
// unless it gets through before.
bool BallSearch::LandsInGap(int landing) const {
    const TrackRecord& t = *track_;
    const int i = landing - (t.playFrame - 1);
    if (i < 0 || static_cast<std::size_t>(i) >= zAt_.size()) return false;
    const std::size_t k = static_cast<std::size_t>(i);
    if (!noFloor_[k]) return false;
    if (options_->goalZ > 0 && zAt_[k] >= options_->goalZ) return false;
    return !(t.hasEndWall && zAt_[k] + t.probeLength >= t.endWallZ);
}

std::size_t BallSearch::Zi(int frame) const {
    const int i = frame - (track_->playFrame - 1);
    if (i < 0) return 0;
    return std::min(static_cast<std::size_t>(i), zAt_.size() - 1);
}

std::size_t BallSearch::Reserve(std::size_t blocks, std::size_t floors, float length, float speed,
                                float dt, std::size_t states) {
    // Far down the track z is summed in coarser floats, so a step can come out shorter than
    // speed * dt: a quarter more frames, and a few.
    const float step = speed * dt;
    const std::size_t frames =
        step > 0 ? static_cast<std::size_t>(std::ceil(1.25f * (length + kRunOut) / step)) + 8 : 8;
    blocks_.reserve(blocks);
    floors_.reserve(floors);
    hazards_.reserve(blocks + floors + 1);
    hazardReach_.reserve(blocks + floors + 1);
    zAt_.reserve(frames);
    for (auto* v : {&blocksFrom_, &floorsFrom_, &fill_}) v->reserve(frames + 1);
    nearBlocks_.reserve(blocks * frames);
    nearFloors_.reserve(floors * frames);
    changeMatters_.reserve(frames);
    runs_.reserve(frames + 1);
    noFloor_.reserve(frames);
    hazardFrom_.reserve(frames);
    stack_.reserve(frames + 1);
    visited_.Reserve(states);
    return frames + 1;
}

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
        if (YOf(next) == 0) furthest = std::max(furthest, ZAt(next.frame));
        if (out == Outcome::Through) {
            result.verdict = Verdict::Passable;
            top.taken = a;
            for (const Node& n : stack_) {
                if (n.taken.kind != Action::Kind::None) result.moves.push_back(ToMove(n));
                result.path.push_back(n.state);
            }
            result.path.push_back(next);
            break;
        }
        if (!visited_.Insert(Key(next))) continue;
        top.taken = a;
        stack_.push_back({next, 0, {}});
    }
    if (stack_.empty() && result.verdict != Verdict::Passable) {
        result.verdict = Verdict::Impossible;
    }
    result.nodes = nodes;
    result.furthestZ = furthest;
}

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
        out.push_back({n.frame, XOf(n), YOf(n), ZAt(n.frame), o != Outcome::Dead});
        if (o != Outcome::Alive) break;
        s = n;
    }
    return out;
}

float BallSearch::LongestJump() const {
    const Flight& f = flights_[choices_ - 1];
    return static_cast<float>(f.y.size() + 1) * track_->speed * dt_;
}

SolverMove BallSearch::ToMove(const Node& n) const {
    SolverMove m;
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
    const float lo = track_->minJumpSpeed, hi = track_->maxJumpSpeed;
    const int nLo = AirFrames(lo), nHi = AirFrames(hi);
    const int step = std::max(1, options_->airFrameStep);
    speeds_.clear();
    for (int n = nHi; n >= nLo; n -= step) {
        // The highest speed that stays in the air n frames.
        float a = lo, b = hi;
        if (AirFrames(b) > n) {
            for (int k = 0; k < 40; ++k) {
                float m = 0.5f * (a + b);
                (AirFrames(m) > n ? b : a) = m;
            }
            b = a;
        }
        // A hair below the edge, so a drag a few millionths off still lands in frame n.
        if (AirFrames(b - 0.01f) == n) b -= 0.01f;
        if (AirFrames(b) != n) continue;
        speeds_.push_back(b);
    }
    // Lowest first; the flights already there keep their buffers. One more place for FlightOf,
    // with room for a flight a good deal higher than any on offer.
    choices_ = speeds_.size();
    flights_.resize(choices_ + 1);
    for (std::size_t i = 0; i < choices_; ++i) {
        flights_[i].speed = speeds_[choices_ - 1 - i];
        Fly(flights_[i]);
    }
    flights_.back().y.reserve(2 * static_cast<std::size_t>(nHi) + 8);
}

int BallSearch::FlightOf(float speed) {
    if (flights_.size() == choices_) flights_.emplace_back();
    Flight& f = flights_.back();
    f.speed = speed;
    Fly(f);
    return static_cast<int>(choices_);
}

void BallSearch::Fly(Flight& f) const {
    f.y.clear();
    float vy = f.speed, y = 0;
    for (int k = 0; k < kMaxAirFrames; ++k) {
        vy = vy > g_ ? vy + g_ * dt_ : g_;
        y = y + vy * dt_ + 0.5f * g_ * dt_ * dt_;
        if (y <= 0) break;
        f.y.push_back(y);
    }
}

int BallSearch::AirFrames(float speed) const {
    float vy = speed, y = 0;
    int n = 0;
    for (int k = 0; k < kMaxAirFrames; ++k) {
        vy = vy > g_ ? vy + g_ * dt_ : g_;
        y = y + vy * dt_ + 0.5f * g_ * dt_ * dt_;
        if (y <= 0) break;
        ++n;
    }
    return n;
}

// Sliding blocks as a player sees them a reaction time late: anywhere they went meanwhile.
void BallSearch::MakeStaleSpans() {
    const TrackRecord& t = *track_;
    stale_.resize(t.blocks.size());
    const int r = options_->reactionFrames;
    for (std::size_t i = 0; i < t.blocks.size(); ++i) {
        const TrackRecord::Block& b = t.blocks[i];
        if (!b.sliding) continue;
        Span& s = stale_[i];
        const std::size_t n = b.x.size();
        s.lo.resize(n);
        s.hi.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            float lo = b.x[k], hi = b.x[k];
            for (int j = 1; j <= r && static_cast<int>(k) - j >= 0; ++j) {
                lo = std::min(lo, b.x[k - static_cast<std::size_t>(j)]);
                hi = std::max(hi, b.x[k - static_cast<std::size_t>(j)]);
            }
            s.lo[k] = lo;
            s.hi[k] = hi;
        }
    }
}

std::uint64_t BallSearch::Key(const BallState& s) const {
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

float BallSearch::ZAt(int frame) const {
    int i = frame - (track_->playFrame - 1);
    if (i < 0) i = 0;
    if (i >= static_cast<int>(zAt_.size())) i = static_cast<int>(zAt_.size()) - 1;
    return zAt_[static_cast<std::size_t>(i)];
}

float BallSearch::YOf(const BallState& s) const {
    if (s.jump < 0 || s.air <= 0) return 0;
    return flights_[static_cast<std::size_t>(s.jump)].y[static_cast<std::size_t>(s.air - 1)];
}

float BallSearch::XOf(const BallState& s) const {
    const float start = kLaneX[s.lane];
    if (s.dir == 0) return start;
    float share;
    if (s.laneSteps >= 0 && static_cast<std::size_t>(s.laneSteps) < laneShare_.size()) {
        share = laneShare_[static_cast<std::size_t>(s.laneSteps)];
    } else {
        float t = 0;
        for (int k = 0; k < s.laneSteps; ++k) t += dt_;
        share = t / track_->turnTime;
    }
    return platform::Lerp(start, start + static_cast<float>(s.dir) * track_->laneWidth, share);
}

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
        if (!canMove || s.frame < t.playFrame || s.frame + 1 < options_->firstRelease) {
            return false;
        }
        // Away from blocks the lane does not matter yet: a change can wait until some are near,
        // with room for two changes.
        if (i <= 2 && !changeMatters_[Zi(s.frame)]) {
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
        if (!grounded || j >= static_cast<int>(choices_)) return false;
        // Over open floor a jump only lands where rolling on would have got as well.
        const int air = static_cast<int>(flights_[static_cast<std::size_t>(j)].y.size());
        if (ZAt(s.frame + 1 + air) + t.probeLength < hazardFrom_[Zi(s.frame)]) continue;
        if (LandsInGap(s.frame + 1 + air)) continue;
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
    float end = floors_.empty() ? 0 : floors_.front().z1;
    for (std::size_t i = 1; i < floors_.size(); ++i) {
        if (floors_[i].z0 > end) hazards_.push_back({end - l, floors_[i].z0 + l});
        end = std::max(end, floors_[i].z1);
    }
    if (!floors_.empty()) hazards_.push_back({end - l, 1e30f});
    std::sort(hazards_.begin(), hazards_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    float hi = -1e30f;
    for (const auto& h : hazards_) {
        hi = std::max(hi, h.second);
        hazardReach_.push_back(hi);
    }
}

bool BallSearch::BlockBetween(float a, float b) const {
    const float m = options_->blockMargin;
    return AnyBlockNear(0.5f * (a + b), 0.5f * (b - a), [&](int, const TrackRecord::Block& blk) {
        return blk.z1 + m >= a && blk.z0 - m <= b;
    });
}

// Block i's extent across the track as the ball's update of `frame` sees it.
bool BallSearch::BlockAt(int i, int frame, float& lo, float& hi) const {
    const TrackRecord::Block& b = track_->blocks[static_cast<std::size_t>(i)];
    // Blocks laid in a frame stand before the ball's update of that frame; they move after it.
    if (frame < b.firstFrame) return false;
    const int seen = frame - 1;
    if (b.goneFrame >= 0 && frame >= b.goneFrame) return false;
    const float m = options_->blockMargin;
    if (options_->human && b.sliding) {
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

template <class F>
bool BallSearch::AnyBlockAt(std::size_t zi, F&& test) const {
    const TrackRecord& t = *track_;
    for (std::uint32_t k = blocksFrom_[zi]; k < blocksFrom_[zi + 1]; ++k) {
        const int i = nearBlocks_[k];
        if (test(i, t.blocks[static_cast<std::size_t>(i)])) return true;
    }
    return false;
}

bool BallSearch::InsideBlock(float x, float y, std::size_t zi, int frame) const {
    if (!options_->insideBlockKills) return false;
    const float m = options_->blockMargin;
    const float z = zAt_[zi];
    return AnyBlockAt(zi, [&](int i, const TrackRecord::Block& b) {
        float lo, hi;
        if (!BlockAt(i, frame, lo, hi)) return false;
        return x >= lo && x <= hi && z >= b.z0 - m && z <= b.z1 + m && y >= b.y0 && y <= b.y1;
    });
}

bool BallSearch::DownHitsBlock(float x, float y, std::size_t zi, int frame) const {
    const float l = track_->probeLength;
    const float m = options_->blockMargin;
    const float z = zAt_[zi];
    return AnyBlockAt(zi, [&](int i, const TrackRecord::Block& b) {
        float lo, hi;
        if (!BlockAt(i, frame, lo, hi)) return false;
        return x >= lo && x <= hi && z >= b.z0 - m && z <= b.z1 + m && y >= b.y1 &&
               y - b.y1 <= l + m;
    });
}

bool BallSearch::AheadHitsBlock(float x, float y, std::size_t zi, int frame) const {
    const float l = track_->probeLength;
    const float m = options_->blockMargin;
    const float z = zAt_[zi];
    return AnyBlockAt(zi, [&](int i, const TrackRecord::Block& b) {
        float lo, hi;
        if (!BlockAt(i, frame, lo, hi)) return false;
        return x >= lo && x <= hi && y >= b.y0 && y <= b.y1 + m && z <= b.z0 && b.z0 - z <= l + m;
    });
}

bool BallSearch::SideHitsBlock(float x, float y, std::size_t zi, float side, int frame) const {
    const float l = track_->probeLength;
    const float m = options_->blockMargin;
    const float z = zAt_[zi];
    const float inv = 1.0f / std::sqrt(2.0f);
    return AnyBlockAt(zi, [&](int i, const TrackRecord::Block& b) {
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
            if (u > v) std::swap(u, v);
            enter = std::max(enter, u);
            exit = std::min(exit, v);
        };
        slab(x, dx, lo, hi);
        slab(z, dz, z0, z1);
        return enter <= exit && enter >= 0 && enter <= l;
    });
}

bool BallSearch::OnFloor(float x, float y, std::size_t zi, int frame) const {
    const float l = track_->probeLength;
    const float z = zAt_[zi];
    for (std::uint32_t k = floorsFrom_[zi]; k < floorsFrom_[zi + 1]; ++k) {
        const TrackRecord::Floor& f = floors_[static_cast<std::size_t>(nearFloors_[k])];
        if (f.appearFrame > frame) continue;
        if (z >= f.z0 && z <= f.z1 && std::fabs(x) <= f.halfWidth && y >= f.top && y - f.top <= l) {
            return true;
        }
    }
    return false;
}

bool BallSearch::AtEndWall(float x, float y, float z) const {
    const TrackRecord& t = *track_;
    if (!t.hasEndWall) return false;
    // The game passes the level at the wall's plane, however high the ball is.
    return std::fabs(x) <= t.endWallHalfWidth && y >= t.endWallY0 &&
           z + t.probeLength >= t.endWallZ;
}

// One frame of the ball from `s` with the drag `a` released in it.
BallSearch::Outcome BallSearch::Step(const BallState& s, const Action& a, BallState& n) const {
    const TrackRecord& t = *track_;
    n = s;
    n.frame = s.frame + 1;
    n.moved = a.kind != Action::Kind::None;
    const int f = n.frame;
    float x = XOf(s);
    float y = YOf(s);
    std::size_t zi = Zi(s.frame);

    // The release: a lane change takes its first step at once, before the ball moves on.
    if (a.kind == Action::Kind::Left || a.kind == Action::Kind::Right) {
        n.dir = a.kind == Action::Kind::Left ? -1 : 1;
        n.laneSteps = 1;
        x = XOf(n);
        if (SideHitsBlock(x, y, zi, static_cast<float>(n.dir), f) || InsideBlock(x, y, zi, f)) {
            return Outcome::Dead;
        }
    }
    if (a.kind == Action::Kind::Jump) {
        n.jump = static_cast<std::int16_t>(a.jump);
        n.air = 1;
    } else if (n.jump >= 0) {
        ++n.air;
    }
    if (n.jump >= 0 &&
        n.air > static_cast<int>(flights_[static_cast<std::size_t>(n.jump)].y.size())) {
        n.jump = -1;
        n.air = 0;
    }
    y = n.jump >= 0 ? YOf(n) : 0;
    zi = Zi(f);
    const float z = zAt_[zi];

    // The probes of the update.
    if (InsideBlock(x, y, zi, f)) return Outcome::Dead;
    if (DownHitsBlock(x, y, zi, f)) return Outcome::Dead;
    if (y == 0 && !OnFloor(x, y, zi, f)) return Outcome::Dead;
    if (AheadHitsBlock(x, y, zi, f)) return Outcome::Dead;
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
            if (SideHitsBlock(x, y, zi, static_cast<float>(n.dir), f) || InsideBlock(x, y, zi, f)) {
                return Outcome::Dead;
            }
        }
    }
    return Outcome::Alive;
}
