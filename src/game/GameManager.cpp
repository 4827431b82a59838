#include "game/GameManager.hpp"

#include "platform/Engine.hpp"

using platform::Seconds;
using platform::Sequence;

void GameManager::Awake() {
    platform::ClaimNewest(*this);
}

void GameManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void GameManager::SetGameState(::GameState state) {
    if (state == gameState) return;
    gameState = state;
    GameStateChanged.Raise(state);
}

void GameManager::Start() {
    engine().time().SetTargetFrameRate(60);
    SetGameState(::GameState::Prepare);
    isRevived_ = false;
    reviveWaitTime_ = reviveWaitTime;
    ChooseLevelRecord();
    if (IsRestart) PlayingGame();
}

void GameManager::ChooseLevelRecord() {
    platform::PreferenceStore& prefs = engine().prefs();
    if (!IsRestart) {
        if (!prefs.HasKey(MaxPassedLevel_PPK)) prefs.SetInt(MaxPassedLevel_PPK, 1);
        CurrentLevel = prefs.GetInt(MaxPassedLevel_PPK, 1);
    }
    if (testingLevel != 0) CurrentLevel = testingLevel;

    const LevelData* record = FindLevelRecord(levelsData, CurrentLevel);
    if (!record) {
        engine().log().Error("no level record covers level ", CurrentLevel,
                             "; the track stays empty");
        return;
    }
    currentLevelData_ = *record;
    const LevelData& level = currentLevelData_;

    // The draws keep this order: count, ground colour, obstacle colour, speed.
    platform::Random& random = engine().random();
    platformCount = random.Range(level.MinPlatformNumber, level.MaxPlatformNumber);
    if (level.GroundColors.empty() || !groundMaterial) {
        engine().log().Warning("level ", CurrentLevel,
                               ": no ground colour; keeping the material's");
    } else {
        groundMaterial->SetColor(level.GroundColors[static_cast<std::size_t>(
            random.Range(0, static_cast<std::int32_t>(level.GroundColors.size())))]);
    }
    if (level.ObstacleColors.empty() || !obstacleMaterial) {
        engine().log().Warning("level ", CurrentLevel,
                               ": no obstacle colour; keeping the material's");
    } else {
        obstacleMaterial->SetColor(level.ObstacleColors[static_cast<std::size_t>(
            random.Range(0, static_cast<std::int32_t>(level.ObstacleColors.size())))]);
    }
    ballSpeed_ = random.Range(level.MinBallSpeed, level.MaxBallSpeed);
    ballTurnTime_ = level.BallTurnTime;
}

void GameManager::PlayingGame() {
    SetGameState(::GameState::Playing);
    StartSequence(PlayBackgroundMusic(0.5f), "PlayBackgroundMusic");
    IsRestart = false;
    if (player) {
        platform::Vector3 p = player->position();
        player->SetPosition({0, p.y, p.z});
    }
    engine().time().SetTimeScale(1);
}

void GameManager::PauseGame() {
    SetGameState(::GameState::Pause);
    StartSequence(PauseBackgroundMusic(0), "PauseBackgroundMusic");
}

void GameManager::UnPauseGame() {
    SetGameState(::GameState::Playing);
    StartSequence(PlayBackgroundMusic(0.5f), "PlayBackgroundMusic");
}

void GameManager::Revive() {
    SetGameState(::GameState::Revive);
    StartSequence(PauseBackgroundMusic(0.5f), "PauseBackgroundMusic");
}

void GameManager::SetContinueGame() {
    isRevived_ = true;
    PlayingGame();
}

void GameManager::GameOver() {
    SetGameState(::GameState::GameOver);
    StartSequence(PauseBackgroundMusic(0.5f), "PauseBackgroundMusic");
    IsRestart = true;
    // Back to the last checkpoint passed.
    CurrentLevel = engine().prefs().GetInt(MaxPassedLevel_PPK, 0);
}

void GameManager::PassLevel() {
    SetGameState(::GameState::PassLevel);
    StartSequence(PauseBackgroundMusic(0.5f), "PauseBackgroundMusic");
    IsRestart = true;
    StartSequence(WaitAndReloadScene(uIFadingTime), "WaitAndReloadScene");
    if (testingLevel == 0) StoreCheckpoint();
    CurrentLevel = CurrentLevel + 1;
}

void GameManager::StoreCheckpoint() {
    platform::PreferenceStore& prefs = engine().prefs();
    for (std::int32_t level : savedLevels) {
        if (level == CurrentLevel && level > prefs.GetInt(MaxPassedLevel_PPK, 0)) {
            prefs.SetInt(MaxPassedLevel_PPK, CurrentLevel);
            prefs.Save();
            return;
        }
    }
}

void GameManager::LoadScene(std::string sceneName, float delay) {
    StartSequence(LoadingScene(std::move(sceneName), delay), "LoadingScene");
}

void GameManager::StartBackgroundMusic(float delay) {
    StartSequence(PlayBackgroundMusic(delay), "PlayBackgroundMusic");
}

void GameManager::StopBackgroundMusic(float delay) {
    StartSequence(PauseBackgroundMusic(delay), "PauseBackgroundMusic");
}

void GameManager::ReStart() {
    engine().scenes().LoadScene(engine().activeScene().buildIndex());
}

Sequence GameManager::PlayBackgroundMusic(float delay) {
    co_await Seconds{delay};
    engine().log().Info("background music: play");
}

Sequence GameManager::PauseBackgroundMusic(float delay) {
    co_await Seconds{delay};
    engine().log().Info("background music: stop");
}

Sequence GameManager::LoadingScene(std::string sceneName, float delay) {
    co_await Seconds{delay};
    engine().scenes().LoadScene(sceneName);
}

Sequence GameManager::WaitAndReloadScene(float delay) {
    co_await Seconds{delay};
    StartSequence(LoadingScene(engine().activeScene().name(), 0), "LoadingScene");
}

Sequence GameManager::NamedSequence(std::string_view name, const platform::SequenceArg& arg) {
    const float* delay = std::get_if<float>(&arg);
    float seconds = delay ? *delay : 0.0f;
    if (name == "PlayBackgroundMusic") return PlayBackgroundMusic(seconds);
    if (name == "PauseBackgroundMusic") return PauseBackgroundMusic(seconds);
    if (name == "WaitAndReloadScene") return WaitAndReloadScene(seconds);
    return {};
}
