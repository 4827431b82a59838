#pragma once

#include "platform/Behaviour.hpp"
#include "player/VirtualFinger.hpp"

// Keyboard habits on top of drags: Left/Right or A/D change lane, Up/W/Space jump, P pauses and
// resumes. Enter (or a click, in the title state) moves the run on: start play, give up the
// revive, restart after a game over.
class DesktopControls final : public platform::Behaviour {
  public:
    // Reads keys before the ball and the swipe reader look at the pointer.
    static constexpr int kExecutionOrder = -30;

    float jumpHeight = 0.12f;  // of the screen's height: a jump of about 14 units/s

    void Update() override;

  private:
    VirtualFinger finger_;
    bool clickPending_ = false;
};
