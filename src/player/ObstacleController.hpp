#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "player/EasyType.hpp"

// One obstacle block. Each time it is enabled it decides, by the level's tuning, whether it
// slides between its lane and a neighbouring one.
class ObstacleController final : public platform::Behaviour {
  public:
    platform::MeshRenderer* meshRender = nullptr;

    platform::Vector3 GetSize();

    void OnEnable() override;

    platform::Sequence Moving();

  private:
    platform::Sequence Pass(platform::Vector3 from, platform::Vector3 to, LerpType lerpType,
                            float movingTime);
};
