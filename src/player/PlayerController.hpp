#pragma once

#include <cstdint>

#include "game/GameState.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/SingleInstance.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/graphics/ParticleSystem.hpp"

enum class PlayerState : std::int32_t { Prepare = 0, Living = 1, Die = 2 };

// The ball: rolls forward, changes lane and jumps on drags, probes the track with short rays,
// dies on obstacles and in gaps, passes the level at the end wall and runs magnet mode.
class PlayerController final : public platform::Behaviour,
                               public platform::SingleInstance<PlayerController> {
  public:
    // Before the game manager sets the level up.
    static constexpr int kExecutionOrder = -10;

    static inline platform::Event<::PlayerState> PlayerStateChanged;

    ::PlayerState playerState = ::PlayerState::Die;
    float thresholdX = 0.2f;
    float thresholdY = 0.1f;
    float jumpVelocity = 10;
    float maxJumpVelocity = 35;
    float fallingSpeed = -50;
    float magnetModeTime = 5;
    float flashingTime = 1;
    platform::GameObject* magnet = nullptr;
    platform::GameObject* trail = nullptr;
    platform::ParticleSystem* playerExplode = nullptr;
    platform::MeshRenderer* meshRender = nullptr;
    platform::MeshFilter* meshFilter = nullptr;
    platform::Vector3 mouseDownPos;
    platform::Vector3 modelAngles;
    float movingSpeed = 0;
    float turnTime = 0;
    float currentJumpVelocity = 0;
    bool isTouchDown = false;
    bool isMovingOnXAxis = false;
    bool isFlashing = false;

    ::PlayerState PlayerState() const { return playerState; }
    void SetPlayerState(::PlayerState state);
    bool IsOnMagnetMode() const { return isOnMagnetMode_; }

    platform::Vector3 GetSize() const;
    void SetMovingSpeed(float speed) { movingSpeed = speed; }
    void SetTurnTime(float time) { turnTime = time; }
    void EnableMagnetMode();
    void PlayerDie() { SetPlayerState(::PlayerState::Die); }

    platform::Sequence MovingOnXAxis(platform::Vector3 direction);
    platform::Sequence CountDownMagnetMode();
    platform::Sequence HandleFallDown();
    platform::Sequence HandleHitObstacle();
    platform::Sequence EnablePlayer();
    platform::Sequence AdsLoad();

    void GameManager_GameStateChanged(GameState state);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

  private:
    enum class Death { Fall, Front, Side };
    // The mesh and material of the stored character (clamped into the roster).
    void WearSelectedCharacter();
    bool CanDie() const;
    void Die(Death how);
    float ProbeLength() const;
    platform::Vector3 PointerWorld() const;
    void ReviveOrEnd();

    bool isOnMagnetMode_ = false;
    platform::Event<GameState>::Token subscription_ = 0;
};
