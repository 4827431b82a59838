#pragma once

#include "platform/core/Behaviour.hpp"

// A button's way to start the current scene over; the time scale stays as it is.
class ReStartGame final : public platform::Behaviour {
  public:
    void Reload();
};
