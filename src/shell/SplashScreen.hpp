#pragma once

#include "platform/core/Behaviour.hpp"

// Opens the app: keeps the screen from sleeping for the rest of the run, then moves on to the
// gameplay scene after three seconds of game time.
class SplashScreen final : public platform::Behaviour {
  public:
    static constexpr float kWait = 3.0f;

    void Start() override;
    platform::Sequence MainScean();
};
