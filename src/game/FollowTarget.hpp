#pragma once

#include "platform/core/Behaviour.hpp"

// Keeps its object at a fixed distance along z from a target (the recycler trails the ball).
// Only z follows, so the volume stays centred on the track.
class FollowTarget final : public platform::Behaviour {
  public:
    // After the ball has moved in the frame.
    static constexpr int kExecutionOrder = 50;

    platform::Transform* target = nullptr;
    float zOffset = -20;

    void Start() override { Follow(); }
    void Update() override { Follow(); }

  private:
    void Follow() {
        if (!target) return;
        platform::Vector3 p = transform().position();
        p.z = target->position().z + zOffset;
        transform().SetPosition(p);
    }
};
