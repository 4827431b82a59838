#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "autopilot/BallSearch.hpp"
#include "autopilot/TrackRecord.hpp"
#include "platform/core/Behaviour.hpp"
#include "player/VirtualFinger.hpp"

class ObstacleController;
class PlatformController;
namespace platform {
class BoxCollider;
}
class PlayerController;

// A computer player. It looks at the track in sight as a player's eyes would (where the floor
// ends, where blocks stand and which of them slide), works out a way through it with the ball's
// own rules (BallSearch, the model the difficulty report judges levels with) and plays it as
// drags through the input queue: lane changes and jumps of the height the way needs. It looks
// again as more of the track comes into sight. It taps the play and restart buttons.
class Autopilot final : public platform::Behaviour {
  public:
    static constexpr int kExecutionOrder = -40;

    float titleWait = 0.5f;  // a person looks at the title before pressing play

    void Update() override;

    // What the autopilot saw and did; for reports and tests.
    int lanesChanged = 0;
    int jumps = 0;
    int plans = 0;                   // searches for a way through what is in sight
    int failedPlans = 0;             // of them, those that found none
    std::size_t searchedStates = 0;  // states all the searches visited

  private:
    // What the autopilot has seen of one pooled block.
    struct Seen {
        bool active = false;
        bool sliding = false;
        float lastX = 0, minX = 0, maxX = 0;
        float z0 = 0;  // where it stood when it came into use
        // Its x at the end of the last frames, newest at `head`; `count` of them are real. Two
        // of its longest rhythms.
        static constexpr std::size_t kFrames = 512;
        std::array<float, kFrames> history{};
        std::size_t head = 0, count = 0;
        float Back(std::size_t k) const {  // k frames before the newest
            return history[(head + kFrames - k) & (kFrames - 1)];
        }
        // Its collider, looked up once for the pooled block it belongs to.
        const ObstacleController* owner = nullptr;
        const platform::BoxCollider* box = nullptr;
    };
    // A floor piece's collider, looked up once.
    struct Piece {
        const PlatformController* owner = nullptr;
        const platform::BoxCollider* box = nullptr;
    };
    // Frames after which a sliding block is where it was (it slides to and fro at an even pace
    // of frames), or 0 while not seen long enough to tell.
    static int Rhythm(const Seen& s);
    enum class Sight { Cautious, AsSeen };

    void Play();
    void WatchObstacles();
    // The track in sight, in frames from the ball's last update: sliding blocks sweep both
    // their lanes (cautious) or stand where they are now.
    void BuildView(const PlayerController& ball, Sight sight);
    bool Plan(const PlayerController& ball, const BallState& start);
    // The ball's state now as the plan foresaw it, or as it plainly stands (in a lane, on the
    // floor or on a jump whose speed its first frame told); a plan it is off is dropped.
    bool CurrentState(const PlayerController& ball, BallState& state);
    void Drag(const SolverMove& move);
    void JumpDrag(float speed);
    void PressEnter();
    // Presses and releases on a button as a finger would.
    void Tap(const platform::GameObject* button);

    VirtualFinger finger_;
    std::vector<Seen> seen_;     // by place in the obstacle pool
    std::vector<Piece> pieces_;  // by place in the floor pool
    bool newSight_ = false;      // a block came into use or was seen to slide since the last plan
    BallSearch search_;
    SolverOptions options_;
    TrackRecord view_;
    std::vector<platform::BoxCollider*> endBoxes_;
    std::size_t viewBlocks_ = 0;
    SearchOutcome plan_;
    SearchOutcome trial_;    // a search's answer, the plan once it finds a way
    bool reserved_ = false;  // the search's buffers are made
    bool havePlan_ = false;
    bool cautious_ = false;  // the plan keeps clear of where sliding blocks may go
    int planBase_ = 0;       // the frame the plan counts from
    std::size_t nextMove_ = 0;
    float planGoalZ_ = 0;
    float planStartZ_ = 0;
    int frame_ = 0;           // updates while playing
    int lastRelease_ = -100;  // the frame whose update sees the last drag's release
    int retryAt_ = 0;
    int jumpRelease_ = -1;  // the frame the last jump took off
    float jumpSpeed_ = 0;   // and the speed it got
    float visible_ = 0;
    float cameraY_[3] = {};  // the camera's height in the last frames
    float stateTime_ = 0;
    int lastState_ = -1;
    int enterFrames_ = 0;
};
