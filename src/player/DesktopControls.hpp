#pragma once

#include "player/VirtualFinger.hpp"
#include "platform/core/Behaviour.hpp"

// Keyboard habits on top of drags: Left/Right or A/D change lane, Up/W/Space jump, P pauses and
// resumes, Enter presses play or restart. One lane change waits while another runs.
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

    VirtualFinger finger_;
    int pendingLane_ = 0;  // -1 left, +1 right, 0 none; a later key replaces it
    bool pendingJump_ = false;
};
