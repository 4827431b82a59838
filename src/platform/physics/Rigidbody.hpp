#pragma once

#include "platform/core/GameObject.hpp"

namespace platform {

// Marks an object (and the colliders under it) as a body, which trigger volumes need to report
// anything. It moves nothing: the game places its objects itself.
class Rigidbody : public Component {
  public:
    bool isKinematic = true;
    bool useGravity = false;

    Rigidbody* AsRigidbody() final { return this; }
};

}  // namespace platform
