#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "player/ItemType.hpp"

// A coin or a magnet lying on the track: spins, is picked up by the ball, and (coins) flies to
// the ball in magnet mode.
class ItemController final : public platform::Behaviour {
  public:
    static constexpr float kMagnetReach = 7;       // units ahead of the ball
    static constexpr float kMagnetPullSpeed = 50;  // units per second

    float minRotatingSpeed = 150;
    float maxRotatingSpeed = 250;
    ItemType itemType = ItemType::COIN;
    platform::MeshRenderer* meshRender = nullptr;
    float rotatingSpeed = 0;

    platform::Vector3 GetSize();

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;

    platform::Sequence MovingToPlayer();

  private:
    platform::MeshRenderer* Renderer();
    platform::Transform& SpunTransform();

    platform::Transform* spun_ = nullptr;  // set at Start
    platform::Quaternion start_;           // its rotation then
    float spin_ = 0;                       // degrees about y since
};
