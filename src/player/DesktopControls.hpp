#pragma once

#include "platform/Behaviour.hpp"
#include "player/VirtualFinger.hpp"

// Keyboard habits on top of drags: Left/Right or A/D change lane, Up/W/Space jump, P pauses and
// resumes, Enter presses play or restart.
class DesktopControls final : public platform::Behaviour {
  public:
    // Reads keys before the ball and the swipe reader look at the pointer.
    static constexpr int kExecutionOrder = -30;

    float jumpHeight = 0.12f;  // of the screen's height: a jump of about 14 units/s

    void Update() override;

  private:
    VirtualFinger finger_;
};
