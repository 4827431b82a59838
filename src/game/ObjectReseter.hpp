#pragma once

#include "platform/core/Behaviour.hpp"

// The trigger volume trailing the ball: switches off what the ball has passed and asks for one
// new piece ahead for every piece it takes back.
class ObjectReseter final : public platform::Behaviour {
  public:
    platform::GameObject* currentObject = nullptr;

    void OnTriggerEnter(platform::Collider& other) override;
};
