#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "autopilot/TrackRecord.hpp"

// The ball's moves over a track, frame by frame, with the ball's own rules: a drag released in
// a frame starts a lane change or a jump of any speed the drag allows; the lane change slides
// the ball over its turn time and probes sideways; every frame the ball rolls on, falls under
// the pull and probes down and ahead. The difficulty report searches whole recorded tracks with
// it, the autopilot what it sees ahead: one model of the ball for both.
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
    // No drag is released before this frame (besides the track's first frame of play).
    int firstRelease = 0;
    // Room kept around blocks, across and along the track (0: the ball's rules exactly).
    float blockMargin = 0;
};

enum class Verdict { Passable, Impossible, Unknown };
std::string_view ToString(Verdict v);

struct SolverMove {
    enum class Kind { Left, Right, Jump };
    int frame = 0;  // the frame whose update sees the release
    Kind kind = Kind::Jump;
    float jumpSpeed = 0;
};

struct BallSample {
    int frame = 0;
    float x = 0, y = 0, z = 0;
    bool alive = true;
};

// The ball at the end of a frame. Its z follows from the frame, its x from the lane change,
// its y from the jump.
struct BallState {
    int frame = 0;
    std::int8_t lane = 1;  // resting lane (0 left, 1 middle, 2 right), or where a change began
    std::int8_t dir = 0;   // lane change under way: -1 or +1
    std::int16_t laneSteps = 0;  // steps of the lane change done
    std::int16_t jump = -1;      // index of the flight, -1 on the ground
    std::int16_t air = 0;        // frames of the flight done
    bool moved = false;          // a drag was released this frame (the finger needs a frame)
};

struct SearchOutcome {
    Verdict verdict = Verdict::Unknown;
    std::vector<SolverMove> moves;  // a way through, when passable
    std::vector<BallState> path;    // the ball at the end of every frame of that way
    float furthestZ = 0;            // no way got the ball further on the ground
    std::size_t nodes = 0;
};

class BallSearch {
  public:
    // Takes the track and the options for the searches that follow; both must outlive them.
    // Buffers are kept from one track to the next, so a search over a track of the same size as
    // before allocates nothing.
    void Prepare(const TrackRecord& track, const SolverOptions& options);

    // Room for searches over up to `blocks` blocks and `floors` floor pieces along `length`
    // world units rolled at `speed` in steps of `dt`, visiting up to `states` states: those
    // allocate nothing. Returns the frames such a search's way can take, for its outcome.
    std::size_t Reserve(std::size_t blocks, std::size_t floors, float length, float speed, float dt,
                        std::size_t states);

    // From `start` (its frame at least the track's playFrame - 1) to the end wall or goalZ.
    void Run(const BallState& start, SearchOutcome& out);
    // The ball from the start of play under the given moves, up to a death or the way through.
    std::vector<BallSample> Simulate(const std::vector<SolverMove>& moves) const;

    // The distance the highest jump carries the ball (ground to ground).
    float LongestJump() const;

    // Where the ball of `s` is.
    float XOf(const BallState& s) const;
    float YOf(const BallState& s) const;
    float ZAt(int frame) const;

    // Jumps on offer, lowest first: their vertical speeds and frames in the air.
    std::size_t flightCount() const { return choices_; }
    float FlightSpeed(std::size_t i) const { return flights_[i].speed; }
    int FlightFrames(std::size_t i) const { return static_cast<int>(flights_[i].y.size()); }
    int laneStepCount() const { return laneStepCount_; }
    // A jump of any vertical speed, not one of those on offer: for a ball already in the air
    // on it. Its index, valid until the next call.
    int FlightOf(float speed);

  private:
    enum class Outcome { Alive, Dead, Through };
    struct Flight {
        float speed = 0;
        std::vector<float> y;  // y[k] after k + 1 frames; the frame after the last one lands
    };
    struct Action {
        enum class Kind { None, Left, Right, Jump } kind = Kind::None;
        int jump = -1;
    };
    struct Node {
        BallState state;
        int next = 0;  // the next action to try
        Action taken;  // the action that led to the node above it
    };
    struct Span {
        std::vector<float> lo, hi;
    };
    // States seen, by key; cleared in constant time by a new generation. A search starts on a
    // small part of the table, which stays in the cache, and doubles it as it fills up.
    class Visited {
      public:
        void Clear();
        void Reserve(std::size_t keys);
        bool Insert(std::uint64_t key);

      private:
        struct Slot {
            std::uint64_t key = 0;
            std::uint32_t stamp = 0;
        };
        void Grow();
        void NextGeneration();
        std::vector<Slot> slots_;
        std::vector<std::uint64_t> moving_;  // the keys of a part being doubled
        std::size_t mask_ = 0;               // the part in use: slots 0 to mask_
        std::uint32_t generation_ = 0;
        std::size_t size_ = 0;
    };

    SolverMove ToMove(const Node& n) const;
    void MakeFlights();
    void Fly(Flight& f) const;
    int AirFrames(float speed) const;
    void MakeStaleSpans();
    void MakeHazards();
    std::uint64_t Key(const BallState& s) const;
    bool NextAction(Node& n, Action& a) const;
    bool BlockBetween(float a, float b) const;
    bool BlockAt(int i, int frame, float& lo, float& hi) const;
    void MakeFrameTables();
    // The place in the per-frame tables of the ball's z at the end of `frame`.
    std::size_t Zi(int frame) const;
    bool LandsInGap(int landing) const;
    template <class F>
    bool AnyBlockNear(float z, float reach, F&& test) const;
    // Over the blocks that may touch the ball's probes at the z of place zi.
    template <class F>
    bool AnyBlockAt(std::size_t zi, F&& test) const;
    bool InsideBlock(float x, float y, std::size_t zi, int frame) const;
    bool DownHitsBlock(float x, float y, std::size_t zi, int frame) const;
    bool AheadHitsBlock(float x, float y, std::size_t zi, int frame) const;
    bool SideHitsBlock(float x, float y, std::size_t zi, float side, int frame) const;
    bool OnFloor(float x, float y, std::size_t zi, int frame) const;
    bool AtEndWall(float x, float y, float z) const;
    Outcome Step(const BallState& s, const Action& a, BallState& n) const;

    const TrackRecord* track_ = nullptr;
    const SolverOptions* options_ = nullptr;
    float dt_ = 1.0f / 60.0f;
    float g_ = -50;
    int laneStepCount_ = 0;
    // What the flights were made for.
    float flightsFor_[5] = {};
    std::vector<Flight> flights_;  // those on offer, then the one of FlightOf
    std::size_t choices_ = 0;
    std::vector<float> speeds_;
    std::vector<int> blocks_;
    float maxBlockLength_ = 0;
    std::vector<Span> stale_;
    std::vector<TrackRecord::Floor> floors_;
    std::vector<std::pair<float, float>> hazards_;
    std::vector<float> hazardReach_;
    std::vector<float> zAt_;
    // By the ball's z in each frame: the blocks and floor pieces near enough to matter (ranges
    // of nearBlocks_ and nearFloors_), whether a block is near enough for a lane change to
    // matter, where the next hazard starts, and whether no floor at all is under the ball.
    std::vector<std::uint32_t> blocksFrom_, floorsFrom_, fill_;
    std::vector<int> nearBlocks_, nearFloors_;
    std::vector<std::uint8_t> changeMatters_, noFloor_;
    std::vector<int> runs_;  // blocks whose run of frames starts, less those whose run ends
    std::vector<float> hazardFrom_;
    std::vector<float> laneShare_;  // how far a lane change has got after k steps
    std::vector<Node> stack_;
    Visited visited_;
};
