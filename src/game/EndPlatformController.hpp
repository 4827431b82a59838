#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/graphics/TextLabel.hpp"

// The platform after a level's last piece: the end wall and the next level's number.
class EndPlatformController final : public platform::Behaviour {
  public:
    platform::TextLabel* nextLevelText = nullptr;

    void SetNextLevelText(int nextLevel);
    void HandlePlayHitEndWall();
    platform::Sequence Handling();
};
