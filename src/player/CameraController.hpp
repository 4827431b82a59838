#pragma once

#include "platform/core/Behaviour.hpp"

// Follows the ball while a run is played, keeping the offsets the scene set up, smoothed by a
// critically damped spring.
class CameraController final : public platform::Behaviour {
  public:
    // After the ball has moved.
    static constexpr int kExecutionOrder = 10;

    float smoothTime = 0.1f;
    platform::Vector3 velocity;
    float originalZDistance = 0;
    float originalYDistance = 0;
    float originalY = 0;

    void Start() override;
    void Update() override;
    void Move(float time);
    platform::Sequence Moving(float time);
};

// One step of a critically damped spring from `current` toward `target`.
platform::Vector3 SmoothDamp(platform::Vector3 current, platform::Vector3 target,
                             platform::Vector3& velocity, float smoothTime, float dt);
