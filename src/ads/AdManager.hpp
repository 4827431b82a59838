#pragma once

#include <cstdint>
#include <vector>

#include "ads/AdTypes.hpp"
#include "game/GameState.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/SingleInstance.hpp"

namespace Quillmoor {

class AdmobController;

// The game's ad policy, kept for the whole run of the app: the banner's network, rules that
// count game-state changes and offer an interstitial when a count runs out, the networks asked
// for rewarded videos, and the coins a finished video pays. It reaches network ADMOB only
// through AdmobController. A video outcome reported through OnRewardedVideoClosed is acted on
// in the next frame, once.
class AdManager final : public platform::Behaviour, public platform::SingleInstance<AdManager> {
  public:
    BannerAdType bannerAdType = BannerAdType::NONE;
    float showingBannerAdDelay = 0.5f;
    std::vector<ShowAdConfig> listShowInterstitialAdConfig;
    float showingRewardedVideoAdDelay = 0.2f;
    std::vector<RewardedAdType> listRewardedAdType;
    std::int32_t minRewardedCoins = 40;
    std::int32_t maxRewardedCoins = 80;  // excluded
    float rewardDelay = 0.2f;

    std::vector<std::int32_t> listShowAdCount;  // countdown i belongs to rule i
    RewardedAdType readyAdType = RewardedAdType::UNITY;
    bool isCalledback = false;
    bool isRewarded = false;

    bool IsRewardedVideoAdReady();
    void ShowRewardedVideoAd();
    void OnRewardedVideoClosed(bool isFinishedVideo);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void GameManager_GameStateChanged(::GameState obj);
    // The facade, or null after logging (once) that a configured ADMOB entry has none.
    AdmobController* Controller();

    platform::Event<::GameState>::Token subscription_ = 0;
    bool missingControllerLogged_ = false;
};

}  // namespace Quillmoor
