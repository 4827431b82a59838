#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"

// Turns a drag of the primary pointer into one-frame swipe flags, and a press into a tap.
class MobileInputSwipe final : public platform::Behaviour,
                               public platform::SingleInstance<MobileInputSwipe> {
  public:
    // Before the ball, so it reads this frame's flags.
    static constexpr int kExecutionOrder = -20;
    static constexpr float DEADZON = 100.0f;  // pixels a drag must exceed

    struct Vector2 {
        float x = 0, y = 0;
        bool operator==(const Vector2&) const = default;
    };

    bool Tap() const { return tap; }
    Vector2 SwipeDelta() const { return swipeDelta; }
    bool SwipeLeft() const { return swipeLeft; }
    bool SwipeRight() const { return swipeRight; }
    bool SwipeUP() const { return swipeUp; }
    bool SwipeDown() const { return swipeDown; }
    Vector2 StartTouch() const { return startTouch; }

    void Awake() override { platform::ClaimLatest(*this); }
    void OnDestroy() override { platform::ReleaseInstance(*this); }
    void Update() override;

  private:
    void Reset() { startTouch = swipeDelta = {}; }

    bool tap = false;
    bool swipeLeft = false, swipeRight = false, swipeUp = false, swipeDown = false;
    Vector2 swipeDelta;
    Vector2 startTouch;
};
