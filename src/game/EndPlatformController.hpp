#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/graphics/TextLabel.hpp"
#include "platform/physics/Collider.hpp"

// The platform after a level's last piece: the end wall and the next level's number.
class EndPlatformController final : public platform::Behaviour {
  public:
    platform::TextLabel* nextLevelText = nullptr;
    // The end wall's collider, the one tagged "EndWall".
    const platform::Collider* endWall = nullptr;

    void SetNextLevelText(int nextLevel);
    // Whether a ball at `position` reaching `reach` ahead has come to the end wall's plane,
    // across the track's width and at any height: a jump over the gate still passes the level.
    bool ReachesEndWallPlane(platform::Vector3 position, float reach) const;
    void HandlePlayHitEndWall();
    platform::Sequence Handling();
};
