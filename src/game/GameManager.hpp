#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/GameState.hpp"
#include "game/LevelData.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/RunState.hpp"
#include "platform/core/SingleInstance.hpp"
#include "platform/graphics/Texture.hpp"

namespace platform {
class Material;
class ParticleSystem;
}  // namespace platform
class EndPlatformController;
class ItemController;
class ObstacleController;
class PlatformController;

// Runs a level of the gameplay scene: owns the game state and announces its changes, applies
// the level's tuning record, stores progress at checkpoints and reloads between levels.
class GameManager final : public platform::Behaviour, public platform::SingleInstance<GameManager> {
  public:
    // The ball and the UI must have started before the level is set up.
    static constexpr int kExecutionOrder = 100;

    static constexpr std::string_view MaxPassedLevel_PPK = "MaxPassedLevel";

    // Survive reloads of the gameplay scene: kept in the engine's run state, so a new run (a
    // new engine) starts at 0 and false.
    struct RunProgress {
        std::int32_t currentLevel = 0;
        bool isRestart = false;
    };
    static inline platform::RunValue<RunProgress, std::int32_t, &RunProgress::currentLevel>
        CurrentLevel;
    static inline platform::RunValue<RunProgress, bool, &RunProgress::isRestart> IsRestart;

    // Raised synchronously after the state has been stored, only on a real change.
    static inline platform::Event<::GameState> GameStateChanged;

    // Authored values.
    std::int32_t testingLevel = 0;
    float reviveWaitTime = 4;
    std::int32_t emptyPlatformNumber = 3;
    std::int32_t firstPlatformNumber = 6;
    float uIFadingTime = 1;
    // The content's table, which outlives every scene: read, not copied, at each load.
    std::span<const std::int32_t> savedLevels;
    std::span<const LevelData> levelsData;
    EndPlatformController* endPlatformControl = nullptr;
    platform::GameObject* platformPrefab = nullptr;
    platform::GameObject* obstaclePrefab = nullptr;
    platform::GameObject* coinPrefab = nullptr;
    platform::GameObject* magnetPrefab = nullptr;
    platform::GameObject* coinExplodePrefab = nullptr;
    platform::Material* groundMaterial = nullptr;
    platform::Material* obstacleMaterial = nullptr;
    platform::Transform* player = nullptr;

    // Pools: an object is free while its scene object is inactive. They only grow.
    //
    // Over the first frames of a level, once the pieces of the start have laid out what they
    // carry, the pools are filled one object a frame up to what the level can have in play at
    // once, so play itself copies no template (which asks the heap a dozen times). Obstacles,
    // coins and magnets: what the live pieces and the one just passed can carry, in all but one
    // stretch of track in ten million. Coin bursts: the coins within a burst's lifetime of
    // rolling and a magnet's reach. A pool that runs dry all the same still grows. Then the
    // frames of the routines they run are made ready too.
    struct PoolTargets {
        std::size_t obstacles = 0;
        std::size_t coins = 0;
        std::size_t magnets = 0;
        std::size_t bursts = 0;
    };
    const PoolTargets& poolTargets() const { return poolTargets_; }

    // What a spare manager hands the next one made in its place: the pool lists' storage.
    struct Room {
        std::vector<PlatformController*> platforms;
        std::vector<ObstacleController*> obstacles;
        std::vector<ItemController*> coins, magnets;
        std::vector<platform::ParticleSystem*> bursts;
    };
    GameManager() = default;
    explicit GameManager(Room room);
    Room TakeRoom();

    std::vector<PlatformController*> listPlatformControl;
    std::vector<ObstacleController*> listObstacleControl;
    std::vector<ItemController*> listCoinControl;
    std::vector<ItemController*> listMagnetControl;
    std::vector<platform::ParticleSystem*> listCoinExplode;

    // Track-building state.
    platform::Vector3 nextPlatformPos;
    float platformZSize = 0;
    std::int32_t platformCount = 0;
    std::int32_t spaceCount = 0;

    ::GameState GameState() const { return gameState; }
    void SetGameState(::GameState state);
    const LevelData& CurrentLevelData() const { return *currentLevelData_; }
    float ReviveWaitTime() const { return reviveWaitTime_; }
    bool IsRevived() const { return isRevived_; }
    // Speed and turn time drawn for the ball from the level record.
    float ballSpeed() const { return ballSpeed_; }
    float ballTurnTime() const { return ballTurnTime_; }

    void PlayingGame();
    void PauseGame();
    void UnPauseGame();
    void Revive();
    void SetContinueGame();
    void GameOver();
    void PassLevel();
    void LoadScene(std::string sceneName, float delay);
    void StartBackgroundMusic(float delay);
    void StopBackgroundMusic(float delay);
    void ReStart();
    // The last death's screenshot as a texture of the screen's size (blank when there is none).
    platform::Texture LoadedScrenshot();

    PlatformController& GetPlatformControl();
    ObstacleController& GetObstacleControl();
    ItemController& GetCoinControl();
    ItemController& GetMagnetControl();
    platform::ParticleSystem& GetCoinExplode();
    ObstacleController& CreateObstacle(platform::Vector3 pos);
    ItemController& CreateCoin(platform::Vector3 pos);
    ItemController& CreateMagnet(platform::Vector3 pos);
    void CreateCoinExplode(platform::Vector3 pos);
    void CreateNextPlatform();
    platform::Sequence PlayParticle(platform::ParticleSystem& par);

    platform::Sequence PlayBackgroundMusic(float delay);
    platform::Sequence PauseBackgroundMusic(float delay);
    platform::Sequence LoadingScene(std::string sceneName, float delay);
    platform::Sequence WaitAndReloadScene(float delay);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  protected:
    platform::Sequence NamedSequence(std::string_view name,
                                     const platform::SequenceArg& arg) override;

  private:
    void ChooseLevelRecord();
    void BringLevelIntoTable();
    void WarnAboutStillObstacles();
    void BuildTrackStart();
    void StoreCheckpoint();
    template <class T>
    T& TakeFromPool(std::vector<T*>& pool, platform::GameObject* prefab);
    template <class T>
    T& AddToPool(std::vector<T*>& pool, platform::GameObject* prefab);
    void ChoosePoolTargets();
    // Adds one object to a pool below its target; false when none is.
    bool TopUpOnePool();
    void WarmRoutineFrames();

    ::GameState gameState = ::GameState::GameOver;
    // What a level without a record plays: nothing.
    static inline const LevelData kNoLevelRecord{};
    const LevelData* currentLevelData_ = &kNoLevelRecord;
    float reviveWaitTime_ = 0;
    bool isRevived_ = false;
    float ballSpeed_ = 0;
    float ballTurnTime_ = 0;
    PoolTargets poolTargets_;
    bool startLaidOut_ = false;
    bool poolsFilled_ = false;
};
