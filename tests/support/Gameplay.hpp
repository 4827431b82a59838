#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/EndPlatformController.hpp"
#include "game/GameManager.hpp"
#include "game/PlatformController.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "player/ItemController.hpp"
#include "player/ObstacleController.hpp"
#include "player/PlayerController.hpp"
#include "scenes/GameScenes.hpp"
#include "ui/CoinManager.hpp"

// The screens' art from the shipped atlas, made once: every test shares one copy.
inline std::shared_ptr<GameArt> SharedTestArt() {
    static std::shared_ptr<GameArt> art = [] {
        auto made = std::make_shared<GameArt>();
        platform::Log log;
        ArtAtlas atlas;
        std::string error;
        EXPECT_TRUE(LoadArtAtlas(DefaultContentDirectory(), kScreensPage, atlas, error)) << error;
        MakeGameArt(*made, DefaultContentDirectory(), atlas, log);
        return made;
    }();
    return art;
}

// The authored content (levels, roster, settings) with the tests' shared art, read once.
inline GameContent AuthoredGameContent() {
    static const GameContent loaded = [] {
        std::string error;
        std::optional<GameContent> content = LoadGameContent(DefaultContentDirectory(), error);
        EXPECT_TRUE(content) << error;
        GameContent c = content ? std::move(*content) : GameContent{};
        c.art = SharedTestArt();
        return c;
    }();
    return loaded;
}

// The app's authored identity and addresses, read once from the content folder.
inline const AppSettings& TestAppSettings() {
    static const AppSettings settings = [] {
        std::string error;
        std::optional<AppSettings> s =
            LoadAppSettings(DefaultContentDirectory() / "app.json", error);
        return s ? *s : AppSettings{};
    }();
    return settings;
}

// A level record for tests; BallTurnTime doubles as a tag telling records apart.
inline LevelData TestLevel(int minLevel, int maxLevel, float tag = 0.2f) {
    LevelData d;
    d.MinLevelNumber = minLevel;
    d.MaxLevelNumber = maxLevel;
    d.MinBallSpeed = 8;
    d.MaxBallSpeed = 10;
    d.BallTurnTime = tag;
    d.MinPlatformNumber = 10;
    d.MaxPlatformNumber = 14;
    d.CoinFrequency = 0.3f;
    d.MagnetFrequency = 0.02f;
    d.ObstacleData = {1, 2, 0.1f, 1, 2, 0};
    d.PlatformSpaceData = {2, 3, 0.2f};
    d.GroundColors = {{0.1f, 0.2f, 0.3f, 1}, {0.4f, 0.5f, 0.6f, 1}};
    d.ObstacleColors = {{0.9f, 0.1f, 0.1f, 1}};
    d.ObstacleMovingTypes = {LerpType::Liner};
    return d;
}

// The real gameplay scene in the headless harness. Its engine is new, so what survives reloads
// (GameManager::CurrentLevel and IsRestart) starts as in a fresh process.
class GameplayHarness {
  public:
    explicit GameplayHarness(GameContent content, std::uint64_t seed = 7,
                             platform::SceneHarness::Options options = {})
        : content_(WithSharedArt(std::move(content))),
          harness_(MakeGameScenes(content_), Options(seed, std::move(options))) {
        harness_.engine().sharing().SetApp(content_.app.Identity());
    }

    // Loads the gameplay scene and runs its first frame (start-up happens there).
    void Start() {
        Load();
        harness_.Step();
    }
    void Load() { harness_.Load("Gameplay"); }
    // Straight into `level` as after passing the one before, and its first frame.
    void StartLevel(int level) {
        EnterLevel(harness_.engine(), level);
        harness_.Step();
    }

    platform::SceneHarness& h() { return harness_; }
    GameManager& manager() { return *GameManager::Instance(); }
    GameContent& content() { return content_; }

  private:
    static GameContent WithSharedArt(GameContent c) {
        if (!c.art) c.art = SharedTestArt();
        if (c.app.packageIdentifier.empty()) c.app = TestAppSettings();
        return c;
    }
    static platform::SceneHarness::Options Options(std::uint64_t seed,
                                                   platform::SceneHarness::Options o) {
        o.seed = seed;
        return o;
    }
    GameContent content_;
    platform::SceneHarness harness_;
};

inline GameContent ContentWith(std::vector<LevelData> levels, std::vector<int> saved = {},
                               int testingLevel = 0) {
    GameContent c;
    c.levels.levelsData = std::move(levels);
    c.levels.savedLevels = std::move(saved);
    c.levels.testingLevel = testingLevel;
    c.art = SharedTestArt();
    c.app = TestAppSettings();
    return c;
}

// Subscribes for the life of the object.
class StateLog {
  public:
    StateLog() {
        token_ =
            GameManager::GameStateChanged.Subscribe([this](GameState s) { states.push_back(s); });
    }
    ~StateLog() { GameManager::GameStateChanged.Unsubscribe(token_); }
    std::vector<GameState> states;

  private:
    platform::Event<GameState>::Token token_;
};
