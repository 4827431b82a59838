#pragma once

#include <cstdint>
#include <string>

#include "game/GameState.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/SingleInstance.hpp"

namespace platform {
class Animator;
class Button;
class Image;
class RawImage;
class Text;
}  // namespace platform
class RewardedCoinsController;

// The gameplay scene's screens: title, in-game display, pause countdown, revive offer, game
// over, level fade, audio switches and the reward panel. It follows the game state and hands
// button presses to the managers.
class UIManager final : public platform::Behaviour, public platform::SingleInstance<UIManager> {
  public:
    // Hides the in-game display before the game manager can enter play on a reload.
    static constexpr int kExecutionOrder = -5;

    platform::GameObject* gameplayUI = nullptr;
    platform::Text* levelTxt = nullptr;
    platform::GameObject* pauseBtn = nullptr;
    platform::GameObject* unPauseBtn = nullptr;
    platform::Text* coinsTxt = nullptr;
    platform::GameObject* reviveUI = nullptr;
    platform::Image* reviveCoverImg = nullptr;
    platform::GameObject* endGameUI = nullptr;
    platform::Image* gameNameTxt = nullptr;
    platform::RawImage* shareImage = nullptr;
    platform::GameObject* freeCoinsBtn = nullptr;
    platform::Button* dailyRewardBtn = nullptr;
    platform::Text* dailyRewardText = nullptr;
    platform::GameObject* playBtn = nullptr;
    platform::GameObject* restartBtn = nullptr;
    platform::GameObject* shareBtn = nullptr;
    platform::GameObject* soundOnBtn = nullptr;
    platform::GameObject* soundOffBtn = nullptr;
    platform::GameObject* musicOnBtn = nullptr;
    platform::GameObject* musicOffBtn = nullptr;
    RewardedCoinsController* rewardedCoinsControl = nullptr;
    platform::Image* panelImage = nullptr;
    platform::Text* unPauseCountDownTxt = nullptr;
    std::string servicesBtns_Show = "ServicesShow";
    std::string servicesBtns_Hide = "ServicesHide";
    std::string settingBtns_Hide = "SettingsHide";
    std::string settingBtns_Show = "SettingsShow";
    platform::Animator* settingAnim = nullptr;
    platform::Animator* servicesAnim = nullptr;
    // What the player is told beyond the buttons: the game-over heading with the level
    // reached, the level a restart plays, the wallet on the title and game-over screens, and
    // a note when a checkpoint level is passed. Any of them may be left out of a scene.
    platform::GameObject* gameOverHeading = nullptr;
    // Dims the track behind the game-over screen so its texts and buttons read on any blocks.
    platform::GameObject* gameOverDim = nullptr;
    platform::Text* levelReachedTxt = nullptr;
    platform::Text* restartLevelTxt = nullptr;
    platform::Text* balanceTxt = nullptr;
    platform::GameObject* checkpointNote = nullptr;

    void StartReward(float delay, int coins);
    void FadeInPanel(float time);
    void ShowRR();
    // The game manager passed a checkpoint level: its number is now where a game over returns.
    void ShowCheckpointNote();

    void PlayBtn();
    void PauseBtn();
    void UnPauseBtn();
    void RestartBtn(float delay);
    void CharacterBtn();
    void SettingBtn();
    void BackBtn();
    void ToggleSound();
    void ToggleMusic();
    void PlayButtonSound();
    void NativeShareBtn();
    void FacebookShareBtn();
    void RateAppBtn();
    void DailyRewardBtn();
    void FreeCoinsBtn();
    void ReviveBtn();
    void SkipBtn();

    platform::Sequence ShowReviveUI(float delay);
    platform::Sequence ReviveCountDown();
    platform::Sequence ShowGameOverUI(float delay);
    platform::Sequence CountingDownUnPauseGame();
    platform::Sequence FadingInPanel(float time);
    platform::Sequence RewardingCoins(float delay, int coins);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;

  private:
    void GameManager_GameStateChanged(GameState state);
    void UpdateMuteButtons();
    void UpdateMusicButtons();
    void UpdateDailyReward();
    // Pauses a run in play when the player leaves the game, and starts the resume countdown
    // when they are back.
    void FollowPlayerAway();
    bool RewardedVideoLoaded() const;
    static void SetActive(platform::GameObject* o, bool active) {
        if (o) o->SetActive(active);
    }

    platform::Event<GameState>::Token subscription_ = 0;
    int pendingRewardCoins_ = 0;     // rewards drawn, waiting for the panel
    std::int32_t levelReached_ = 0;  // the level the last run ended on
    int timesLeftSeen_ = 0;
    platform::SequenceHandle countdown_{};
    bool pausedWhileAway_ = false;
};
