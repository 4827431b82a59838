#pragma once

#include <algorithm>

#include "platform/core/Input.hpp"
#include "platform/core/Screen.hpp"
#include "platform/math/Math.hpp"

// Makes drags through the input queue, as a finger on the screen would: pressed in one frame,
// released in the next. Keyboard controls and the autopilot steer the ball this way, so the
// ball's own rules (thresholds, dropped requests) apply to them as to a player's drag.
class VirtualFinger {
  public:
    bool busy() const { return phase_ != Phase::Idle; }

    // Fractions of the screen: (0, 0) bottom-left, (1, 1) top-right.
    void Drag(platform::Vector3 from, platform::Vector3 to) {
        if (busy()) return;
        from_ = from;
        to_ = to;
        phase_ = Phase::Press;
    }
    // Outward from the side of the screen the ball moves to, so the drag never straddles the
    // track's centre line (the ball measures the change of the distance from it).
    void SwipeLeft() { Drag({0.25f, 0.4f, 0}, {0.0f, 0.4f, 0}); }
    void SwipeRight() { Drag({0.75f, 0.4f, 0}, {1.0f, 0.4f, 0}); }
    // Upward, ending at most at 0.95 of the screen's height; `height` is a fraction of it.
    void SwipeUp(float height) {
        const float from = std::min(0.5f, 0.95f - height);
        Drag({0.5f, from, 0}, {0.5f, from + height, 0});
    }

    // Once per frame, from an Update.
    void Feed(platform::Input& input, const platform::Screen& screen) {
        auto px = [&](platform::Vector3 f) {
            return platform::Vector3{f.x * static_cast<float>(screen.width),
                                     f.y * static_cast<float>(screen.height), 0};
        };
        switch (phase_) {
            case Phase::Idle:
                return;
            case Phase::Press: {
                platform::Vector3 a = px(from_);
                input.QueuePointerDown(a.x, a.y);
                phase_ = Phase::Release;
                return;
            }
            case Phase::Release: {
                platform::Vector3 b = px(to_);
                input.QueuePointerMove(b.x, b.y);
                input.QueuePointerUp(b.x, b.y);
                phase_ = Phase::Idle;
                return;
            }
        }
    }

  private:
    enum class Phase { Idle, Press, Release };
    Phase phase_ = Phase::Idle;
    platform::Vector3 from_, to_;
};
