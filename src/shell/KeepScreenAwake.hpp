#pragma once

#include "platform/core/Behaviour.hpp"

// Keeps the screen from sleeping while the game is open, whichever scene it was opened in: a
// run started past the splash needs it as much as one that came through it.
class KeepScreenAwake final : public platform::Behaviour {
  public:
    void Start() override;
};
