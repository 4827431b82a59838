#pragma once

#include <cstdint>

#include "platform/core/Behaviour.hpp"
#include "player/VirtualFinger.hpp"

// Keyboard habits on top of drags: Left/Right or A/D change lane, Up/W/Space jump, P pauses and
// resumes, Enter presses play or restart. A lane key waits while another lane change runs, so
// quick presses all count.
class DesktopControls final : public platform::Behaviour {
  public:
    // Reads keys before the ball and the swipe reader look at the pointer.
    static constexpr int kExecutionOrder = -30;

    // A key jump is a drag over this much of the screen's height: far more than the ball's
    // cap, so it is the strongest jump a drag gives (the cap is reached at about a third).
    float jumpHeight = 0.6f;

    void Update() override;

  private:
    void SendPendingKeys();
    void QueueLane(int direction);
    bool LaneChangeDue() const;

    // Lane keys wait their turn in the order pressed; more than the lanes allow are dropped.
    static constexpr int kLaneQueue = 4;
    VirtualFinger finger_;
    int pendingLanes_[kLaneQueue] = {};  // -1 left, +1 right
    int pendingLaneCount_ = 0;
    bool pendingJump_ = false;
    // The frame whose finger release carried a lane drag: the ball reads that release a frame
    // later, after this component has run, so the next lane key waits until the ball has
    // answered it.
    std::uint64_t laneReleasedAt_ = 0;
    bool laneReleasePending_ = false;
};
