#pragma once

#include "platform/core/Behaviour.hpp"

// Spins its object about its own z axis by a fixed step every frame, whatever the time scale,
// so it also turns while the game stands still.
class Rotatimg final : public platform::Behaviour {
  public:
    static constexpr float kDegreesPerFrame = 3.0f;

    void Update() override;
};
