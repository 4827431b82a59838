#include "report/TrackSolver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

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
constexpr float kLaneX[kLanes] = {-2, 0, 2};

enum class Outcome { Alive, Dead, Through };

// A jump's flight: y at the end of each frame after the release, until it is back on the ground.
struct Flight {
    float speed = 0;
    std::vector<float> y;  // y[k] after k + 1 frames; the frame after the last one lands
};

// The ball at the end of a frame. Its z follows from the frame, its x from the lane change,
// its y from the jump.
struct State {
    int frame = 0;
    std::int8_t lane = 1;        // resting lane, or the lane a change started from
    std::int8_t dir = 0;         // lane change under way: -1 or +1
    std::int16_t laneSteps = 0;  // steps of the lane change done
    std::int16_t jump = -1;      // index of the flight, -1 on the ground
    std::int16_t air = 0;        // frames of the flight done
    bool moved = false;          // a drag was released this frame (the finger needs a frame)
};

class Search {
  public:
    Search(const TrackRecord& t, const SolverOptions& o) : track_(t), options_(o) {
        dt_ = t.dt;
        g_ = t.fallingSpeed;
        // Steps of one lane change: t grows by dt until it reaches the turn time.
        for (float s = 0; s < t.turnTime; s += dt_) ++laneStepCount_;
        MakeFlights();

        blocks_.reserve(t.blocks.size());
        for (std::size_t i = 0; i < t.blocks.size(); ++i) blocks_.push_back(static_cast<int>(i));
        std::sort(blocks_.begin(), blocks_.end(),
                  [&](int a, int b) { return t.blocks[a].z0 < t.blocks[b].z0; });
        for (const TrackRecord::Block& b : t.blocks)
            maxBlockLength_ = std::max(maxBlockLength_, b.z1 - b.z0);
        if (o.human) MakeStaleSpans();
        MakeHazards();

        // z at the end of every frame, summed in the ball's own float steps.
        float z = t.startZ;
        zAt_.push_back(z);  // frame playFrame - 1
        const float end = o.goalZ > 0 ? o.goalZ : (t.hasEndWall ? t.endWallZ : 1e9f);
        const int limit = 200000;
        while (z < end + 20 && static_cast<int>(zAt_.size()) < limit) {
            z += t.speed * dt_;
            zAt_.push_back(z);
        }
    }

    SolveResult Run() {
        SolveResult result;
        State start;
        start.frame = track_.playFrame - 1;
        start.lane = 1;
        std::vector<Node> stack;
        stack.push_back({start, 0, {}});
        visited_.reserve(1 << 16);
        furthest_ = ZAt(start.frame);
        while (!stack.empty()) {
            if (nodes_ >= options_.nodeBudget) {
                result.verdict = Verdict::Unknown;
                break;
            }
            Node& top = stack.back();
            Action a;
            if (!NextAction(top, a)) {
                stack.pop_back();
                continue;
            }
            State next;
            ++nodes_;
            Outcome out = Step(top.state, a, next);
            if (out == Outcome::Dead) continue;
            if (YOf(next) == 0) furthest_ = std::max(furthest_, ZAt(next.frame));
            if (out == Outcome::Through) {
                result.verdict = Verdict::Passable;
                top.taken = a;
                for (const Node& n : stack) {
                    if (n.taken.kind != Action::Kind::None) result.moves.push_back(ToMove(n));
                }
                break;
            }
            if (!visited_.insert(Key(next)).second) continue;
            top.taken = a;
            stack.push_back({next, 0, {}});
        }
        if (stack.empty() && result.verdict != Verdict::Passable) {
            result.verdict = Verdict::Impossible;
        }
        result.nodes = nodes_;
        result.furthestZ = furthest_;
        return result;
    }

    std::vector<BallSample> Simulate(const std::vector<SolverMove>& moves) const {
        std::vector<BallSample> out;
        State s;
        s.frame = track_.playFrame - 1;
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
                    for (std::size_t j = 0; j < flights_.size(); ++j) {
                        float d = std::fabs(flights_[j].speed - m.jumpSpeed);
                        if (d < best) {
                            best = d;
                            a.jump = static_cast<int>(j);
                        }
                    }
                }
            }
            State n;
            Outcome o = Step(s, a, n);
            out.push_back({n.frame, XOf(n), YOf(n), ZAt(n.frame), o != Outcome::Dead});
            if (o != Outcome::Alive) break;
            s = n;
        }
        return out;
    }

    float LongestJump() const {
        const Flight& f = flights_.back();
        return static_cast<float>(f.y.size() + 1) * track_.speed * dt_;
    }

  private:
    struct Action {
        enum class Kind { None, Left, Right, Jump } kind = Kind::None;
        int jump = -1;
    };
    struct Node {
        State state;
        int next = 0;  // the next action to try
        Action taken;  // the action that led to the node above it
    };

    SolverMove ToMove(const Node& n) const {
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
    // frame and lands with them, so it gets past whatever they get past: one per air time
    // (every `airFrameStep` frames), the speed found by bisection.
    void MakeFlights() {
        auto airFrames = [&](float v) {
            Flight f;
            f.speed = v;
            Fly(f);
            return static_cast<int>(f.y.size());
        };
        const float lo = track_.minJumpSpeed, hi = track_.maxJumpSpeed;
        const int nLo = airFrames(lo), nHi = airFrames(hi);
        const int step = std::max(1, options_.airFrameStep);
        for (int n = nHi; n >= nLo; n -= step) {
            // The highest speed that stays in the air n frames.
            float a = lo, b = hi;
            if (airFrames(b) > n) {
                for (int k = 0; k < 40; ++k) {
                    float m = 0.5f * (a + b);
                    (airFrames(m) > n ? b : a) = m;
                }
                b = a;
            }
            // A hair below the edge, so a drag a few millionths off still lands in frame n.
            if (airFrames(b - 0.01f) == n) b -= 0.01f;
            if (airFrames(b) != n) continue;
            AddFlight(b);
        }
        std::reverse(flights_.begin(), flights_.end());
    }
    void Fly(Flight& f) const {
        float vy = f.speed, y = 0;
        for (int k = 0; k < 100000; ++k) {
            vy = vy > g_ ? vy + g_ * dt_ : g_;
            y = y + vy * dt_ + 0.5f * g_ * dt_ * dt_;
            if (y <= 0) break;
            f.y.push_back(y);
        }
    }
    void AddFlight(float v) {
        Flight f;
        f.speed = v;
        float vy = v, y = 0;
        for (int k = 0; k < 100000; ++k) {
            vy = vy > g_ ? vy + g_ * dt_ : g_;
            y = y + vy * dt_ + 0.5f * g_ * dt_ * dt_;
            if (y <= 0) break;
            f.y.push_back(y);
        }
        flights_.push_back(std::move(f));
    }

    // Sliding blocks as a player sees them a reaction time late: anywhere they went meanwhile.
    void MakeStaleSpans() {
        stale_.resize(track_.blocks.size());
        const int r = options_.reactionFrames;
        for (std::size_t i = 0; i < track_.blocks.size(); ++i) {
            const TrackRecord::Block& b = track_.blocks[i];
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

    std::uint64_t Key(const State& s) const {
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

    float ZAt(int frame) const {
        int i = frame - (track_.playFrame - 1);
        if (i < 0) i = 0;
        if (i >= static_cast<int>(zAt_.size())) i = static_cast<int>(zAt_.size()) - 1;
        return zAt_[static_cast<std::size_t>(i)];
    }
    float YOf(const State& s) const {
        if (s.jump < 0 || s.air <= 0) return 0;
        return flights_[static_cast<std::size_t>(s.jump)].y[static_cast<std::size_t>(s.air - 1)];
    }
    float XOf(const State& s) const {
        const float start = kLaneX[s.lane];
        if (s.dir == 0) return start;
        float t = 0;
        for (int k = 0; k < s.laneSteps; ++k) t += dt_;
        return platform::Lerp(start, start + static_cast<float>(s.dir) * track_.laneWidth,
                              t / track_.turnTime);
    }

    bool NextAction(Node& n, Action& a) const {
        const State& s = n.state;
        const bool canMove = !s.moved;
        const bool changing = s.dir != 0;
        const bool grounded = YOf(s) == 0;
        for (;;) {
            const int i = n.next++;
            if (i == 0) {
                a = {Action::Kind::None, -1};
                return true;
            }
            if (!canMove || s.frame < track_.playFrame) return false;
            // Away from blocks the lane does not matter yet: a change can wait until some are
            // near, with room for two changes.
            if (i <= 2 &&
                !BlockBetween(ZAt(s.frame) - track_.probeLength,
                              ZAt(s.frame + 2 * laneStepCount_ + 4) + track_.probeLength)) {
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
            if (!grounded || j >= static_cast<int>(flights_.size())) return false;
            // Over open floor a jump only lands where rolling on would have got as well.
            const int air = static_cast<int>(flights_[static_cast<std::size_t>(j)].y.size());
            if (!HazardBetween(ZAt(s.frame), ZAt(s.frame + 1 + air) + track_.probeLength)) continue;
            a = {Action::Kind::Jump, j};
            return true;
        }
    }

    // Every stretch where something can kill the ball or where the floor ends, widened by the
    // probe; then the running maximum of their far ends, for overlap queries.
    void MakeHazards() {
        const float l = track_.probeLength;
        for (const TrackRecord::Block& b : track_.blocks) hazards_.push_back({b.z0 - l, b.z1 + l});
        std::vector<TrackRecord::Floor> floors = track_.floors;
        std::sort(floors.begin(), floors.end(),
                  [](const auto& a, const auto& b) { return a.z0 < b.z0; });
        for (std::size_t i = 1; i < floors.size(); ++i) {
            if (floors[i].z0 > floors[i - 1].z1) {
                hazards_.push_back({floors[i - 1].z1 - l, floors[i].z0 + l});
            }
        }
        if (!floors.empty()) hazards_.push_back({floors.back().z1 - l, 1e30f});
        std::sort(hazards_.begin(), hazards_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        float hi = -1e30f;
        for (const auto& h : hazards_) {
            hi = std::max(hi, h.second);
            hazardReach_.push_back(hi);
        }
    }
    bool BlockBetween(float a, float b) const {
        return AnyBlockNear(
            0.5f * (a + b), 0.5f * (b - a),
            [&](int, const TrackRecord::Block& blk) { return blk.z1 >= a && blk.z0 <= b; });
    }
    bool HazardBetween(float a, float b) const {
        auto it = std::upper_bound(hazards_.begin(), hazards_.end(), b,
                                   [](float v, const auto& h) { return v < h.first; });
        if (it == hazards_.begin()) return false;
        return hazardReach_[static_cast<std::size_t>(it - hazards_.begin()) - 1] >= a;
    }

    // Block i's extent across the track as the ball's update of `frame` sees it.
    bool BlockAt(int i, int frame, float& lo, float& hi) const {
        const TrackRecord::Block& b = track_.blocks[static_cast<std::size_t>(i)];
        // Blocks laid in a frame stand before the ball's update of that frame; they move after it.
        if (frame < b.firstFrame) return false;
        const int seen = frame - 1;
        if (b.goneFrame >= 0 && frame >= b.goneFrame) return false;
        if (options_.human && b.sliding) {
            int k = std::clamp(seen - b.firstFrame, 0, static_cast<int>(b.x.size()) - 1);
            const Span& s = stale_[static_cast<std::size_t>(i)];
            lo = s.lo[static_cast<std::size_t>(k)] - b.halfWidth;
            hi = s.hi[static_cast<std::size_t>(k)] + b.halfWidth;
        } else {
            float x = b.XAt(seen);
            lo = x - b.halfWidth;
            hi = x + b.halfWidth;
        }
        return true;
    }

    template <class F>
    bool AnyBlockNear(float z, float reach, F&& test) const {
        // Blocks sorted by their near end; none longer than maxBlockLength_.
        auto first = std::lower_bound(blocks_.begin(), blocks_.end(), z - reach - maxBlockLength_,
                                      [&](int i, float v) { return track_.blocks[i].z0 < v; });
        for (auto it = first; it != blocks_.end(); ++it) {
            const TrackRecord::Block& b = track_.blocks[static_cast<std::size_t>(*it)];
            if (b.z0 > z + reach) break;
            if (test(*it, b)) return true;
        }
        return false;
    }

    bool InsideBlock(float x, float y, float z, int frame) const {
        if (!options_.insideBlockKills) return false;
        return AnyBlockNear(z, 0, [&](int i, const TrackRecord::Block& b) {
            float lo, hi;
            if (!BlockAt(i, frame, lo, hi)) return false;
            return x >= lo && x <= hi && z >= b.z0 && z <= b.z1 && y >= b.y0 && y <= b.y1;
        });
    }
    bool DownHitsBlock(float x, float y, float z, int frame) const {
        const float l = track_.probeLength;
        return AnyBlockNear(z, l, [&](int i, const TrackRecord::Block& b) {
            float lo, hi;
            if (!BlockAt(i, frame, lo, hi)) return false;
            return x >= lo && x <= hi && z >= b.z0 && z <= b.z1 && y >= b.y1 && y - b.y1 <= l;
        });
    }
    bool AheadHitsBlock(float x, float y, float z, int frame) const {
        const float l = track_.probeLength;
        return AnyBlockNear(z, l, [&](int i, const TrackRecord::Block& b) {
            float lo, hi;
            if (!BlockAt(i, frame, lo, hi)) return false;
            return x >= lo && x <= hi && y >= b.y0 && y <= b.y1 && z <= b.z0 && b.z0 - z <= l;
        });
    }
    bool SideHitsBlock(float x, float y, float z, float side, int frame) const {
        const float l = track_.probeLength;
        const float inv = 1.0f / std::sqrt(2.0f);
        return AnyBlockNear(z, l, [&](int i, const TrackRecord::Block& b) {
            float lo, hi;
            if (!BlockAt(i, frame, lo, hi)) return false;
            if (y < b.y0 || y > b.y1) return false;
            // Straight to the side; a ray that starts inside a box does not meet it.
            if (z >= b.z0 && z <= b.z1) {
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
            slab(z, dz, b.z0, b.z1);
            return enter <= exit && enter >= 0 && enter <= l;
        });
    }
    bool OnFloor(float x, float y, float z, int frame) const {
        const float l = track_.probeLength;
        for (const TrackRecord::Floor& f : track_.floors) {
            if (f.appearFrame > frame) continue;
            if (z >= f.z0 && z <= f.z1 && std::fabs(x) <= f.halfWidth && y >= f.top &&
                y - f.top <= l) {
                return true;
            }
        }
        return false;
    }
    bool AtEndWall(float x, float y, float z) const {
        if (!track_.hasEndWall) return false;
        return std::fabs(x) <= track_.endWallHalfWidth && y >= track_.endWallY0 &&
               y <= track_.endWallY1 && z <= track_.endWallZ &&
               track_.endWallZ - z <= track_.probeLength;
    }

    // One frame of the ball from `s` with the drag `a` released in it.
    Outcome Step(const State& s, const Action& a, State& n) const {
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
            if (SideHitsBlock(x, y, z, static_cast<float>(n.dir), f) || InsideBlock(x, y, z, f)) {
                return Outcome::Dead;
            }
        }
        bool flying;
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
        flying = n.jump >= 0;
        y = flying ? YOf(n) : 0;
        z = ZAt(f);

        // The probes of the update.
        if (InsideBlock(x, y, z, f)) return Outcome::Dead;
        if (DownHitsBlock(x, y, z, f)) return Outcome::Dead;
        if (y == 0 && !OnFloor(x, y, z, f)) return Outcome::Dead;
        if (AheadHitsBlock(x, y, z, f)) return Outcome::Dead;
        if (AtEndWall(x, y, z)) return Outcome::Through;
        if (options_.goalZ > 0 && z >= options_.goalZ) return Outcome::Through;

        // The lane change's later steps run after the update.
        if (s.dir != 0) {
            if (s.laneSteps >= laneStepCount_) {
                n.lane = static_cast<std::int8_t>(s.lane + s.dir);
                n.dir = 0;
                n.laneSteps = 0;
            } else {
                ++n.laneSteps;
                x = XOf(n);
                if (SideHitsBlock(x, y, z, static_cast<float>(n.dir), f) ||
                    InsideBlock(x, y, z, f)) {
                    return Outcome::Dead;
                }
            }
        }
        return Outcome::Alive;
    }

    struct Span {
        std::vector<float> lo, hi;
    };

    const TrackRecord& track_;
    const SolverOptions& options_;
    float dt_ = 1.0f / 60.0f;
    float g_ = -50;
    int laneStepCount_ = 0;
    std::vector<Flight> flights_;
    std::vector<int> blocks_;
    float maxBlockLength_ = 0;
    std::vector<Span> stale_;
    std::vector<std::pair<float, float>> hazards_;
    std::vector<float> hazardReach_;
    std::vector<float> zAt_;
    std::unordered_set<std::uint64_t> visited_;
    std::size_t nodes_ = 0;
    float furthest_ = 0;
};

struct Gap {
    float from, to;
};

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
    const std::vector<Gap> gaps = Gaps(t);
    for (const Gap& g : gaps) {
        if (g.to < z - 1 || g.from > z + 3) continue;
        if (g.to - g.from > longestJump) return Blocker::LongGap;
    }
    for (const Gap& g : gaps) {
        if (g.from < z - longestJump || g.from > z + 3) continue;
        for (const TrackRecord::Block& b : t.blocks) {
            if (b.z1 > g.from - 0.1f && b.z0 < g.from) return Blocker::Overhang;
        }
    }
    // A row of blocks over the same stretch in every lane.
    for (const TrackRecord::Block& b : t.blocks) {
        if (b.z1 < z - 3 || b.z0 > z + 3) continue;
        bool lanes[kLanes] = {};
        for (const TrackRecord::Block& c : t.blocks) {
            if (c.z1 < b.z0 || c.z0 > b.z1) continue;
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
    auto seen = [&](float z, int appear) {
        float inView = (z - t.visibleDistance - t.startZ) / (t.speed * t.dt);
        return std::max(static_cast<float>(appear - t.playFrame), inView);
    };
    const float need = static_cast<float>(reactionFrames + answerFrames);
    float worst = -1;
    for (const TrackRecord::Block& b : t.blocks) {
        if (reach(b.z0) - seen(b.z0, b.firstFrame) < need && reach(b.z0) > 0) {
            if (worst < 0 || b.z0 < worst) worst = b.z0;
        }
    }
    for (const TrackRecord::Floor& f : t.floors) {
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
            if (b.sliding || b.x.empty()) continue;
            if (std::fabs(b.x.front() - kLaneX[l]) <= b.halfWidth) {
                closed.push_back({b.z0 - t.probeLength, b.z1, false});
            }
        }
        std::sort(closed.begin(), closed.end(),
                  [](const Closed& a, const Closed& b) { return a.from < b.from; });
        for (const Closed& c : closed) {
            if (!lanes[l].empty() && c.from <= lanes[l].back().to) {
                lanes[l].back().to = std::max(lanes[l].back().to, c.to);
            } else {
                lanes[l].push_back({c.from, c.to});
            }
        }
    }
    bool found = false;
    for (Gap a : lanes[0]) {
        for (Gap b : lanes[1]) {
            for (Gap c : lanes[2]) {
                const float from = std::max({a.from, b.from, c.from});
                const float to = std::min({a.to, b.to, c.to});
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

std::vector<BallSample> SimulateMoves(const TrackRecord& track,
                                      const std::vector<SolverMove>& moves,
                                      const SolverOptions& options) {
    return Search(track, options).Simulate(moves);
}

float LongestJump(const TrackRecord& track) {
    SolverOptions o;
    return Search(track, o).LongestJump();
}

SolveResult SolveTrack(const TrackRecord& track, const SolverOptions& options) {
    Search search(track, options);
    SolveResult r;
    float where = 0;
    Blocker why = Blocker::None;
    if (Unpassable(track, search.LongestJump(), where, why) &&
        (options.goalZ <= 0 || where < options.goalZ)) {
        r.verdict = Verdict::Impossible;
        r.why = why;
        r.whereZ = r.furthestZ = where;
        return r;
    }
    r = search.Run();
    if (options.human && r.verdict != Verdict::Unknown) {
        // Reaction, the finger's two frames and a lane change.
        const int answer = 2 + static_cast<int>(std::ceil(track.turnTime / track.dt));
        float late = LateSighting(track, options.reactionFrames, answer);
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
