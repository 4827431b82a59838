#pragma once

#include <array>
#include <cstdint>

#include "platform/Behaviour.hpp"
#include "player/VirtualFinger.hpp"

class ObstacleController;
class PlayerController;

// A computer player. It looks at the track ahead as a player's eyes would (where the floor
// ends, where blocks stand and which of them slide, where coins lie) and answers with drags
// through the input queue: lane changes to dodge and collect, jumps over gaps. It taps the play
// and restart buttons.
class Autopilot final : public platform::Behaviour {
  public:
    static constexpr int kExecutionOrder = -40;

    // Seconds of reaction: how long after a decision the drag reaches the ball (press frame,
    // release frame, then the ball's frame).
    float reactionFrames = 3;
    float titleWait = 0.5f;  // a person looks at the title before pressing play

    void Update() override;

    // What the autopilot saw and did; for reports and tests.
    int lanesChanged = 0;
    int jumps = 0;

  private:
    struct Seen {
        const ObstacleController* obstacle = nullptr;
        float lastX = 0;
        bool sliding = false;
    };
    struct Interval {
        float from, to;
    };

    // What one look at the track ahead finds, for the stages of Play.
    struct Situation {
        platform::Vector3 position;
        float speed = 0;         // forward
        float lead = 0;          // rolled before a drag takes effect
        float gravity = 0;       // downward acceleration, positive
        float changeLength = 0;  // rolled during a lane change, lead included
        bool gapAhead = false;
        Interval gap{};
        float toEdge = 0;  // to the gap's near edge
    };

    void Play();
    Situation Look(const PlayerController& ball) const;
    static float HopSpeed(const Situation& s, float distance);
    bool JumpOffEdge(const Situation& s);
    void HopWhileChanging(const Situation& s);
    // The lane to move to (or `lane` to stay), `block` being the distance to the block ahead.
    float ChooseLane(const Situation& s, float lane, float block) const;
    void HopBlock(const Situation& s, float block, float blockEnd);
    void PressEnter();
    // Presses and releases on a button as a finger would.
    void Tap(const platform::GameObject* button);
    void WatchObstacles();
    bool Sliding(const ObstacleController& o) const;
    // Distance along z from the ball to the first block in `laneX` (a large number if none).
    // `blockEnd`, when given, receives the far end of that block.
    float BlockAhead(float laneX, float fromZ, float* blockEnd = nullptr) const;
    // True when nothing stands in `laneX` over [z0, z1].
    bool LaneClear(float laneX, float z0, float z1) const;
    // The next stretch without floor ahead of z; false if the floor runs on.
    bool GapAhead(float z, Interval& gap) const;
    // True when the floor covers all of [z0, z1].
    bool FloorUnder(float z0, float z1) const;
    bool OnFloor(float z) const;
    int CoinsAhead(float laneX, float fromZ, float length) const;
    void Jump(float verticalSpeed);

    VirtualFinger finger_;
    std::array<Seen, 64> seen_{};
    std::size_t seenCount_ = 0;
    float stateTime_ = 0;
    int lastState_ = -1;
    int enterFrames_ = 0;
};
