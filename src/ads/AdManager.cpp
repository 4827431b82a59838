/*
 * Runs the ad policy from the authored rules. Start copies each rule's count into a countdown and
 * makes the first requests, and every later game-state change ticks the countdowns of the rules
 * that match it. A video's outcome takes a separate path: OnRewardedVideoClosed stores it in two
 * flags, and Update turns it into a revive, coins or game over.
 */
#include "ads/AdManager.hpp"

#include "ads/AdmobController.hpp"
#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Sequence.hpp"
#include "ui/UIManager.hpp"

namespace Quillmoor {

void AdManager::Awake() {
    platform::ClaimFirst(*this);
}

void AdManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

// The handler captures `this`, so the token is kept for OnDisable to end the subscription.
void AdManager::OnEnable() {
    subscription_ = GameManager::GameStateChanged.Subscribe(
        [this](::GameState state) { GameManager_GameStateChanged(state); });
}

void AdManager::OnDisable() {
    GameManager::GameStateChanged.Unsubscribe(subscription_);
}

// Looks the facade up on each call, so one that appears later is still found, while the error is
// logged only the first time.
AdmobController* AdManager::Controller() {
    AdmobController* controller = AdmobController::Instance();
    if (!controller && !missingControllerLogged_) {
        missingControllerLogged_ = true;
        engine().log().Error(
            "ads: an ADMOB entry is configured but the scene has no "
            "AdmobController; the entry is skipped");
    }
    return controller;
}

void AdManager::Start() {
    for (const ShowAdConfig& rule : listShowInterstitialAdConfig) {
        listShowAdCount.push_back(rule.GameStateCountForShowingAd);
    }
    if (bannerAdType == BannerAdType::ADMOB) {
        if (AdmobController* c = Controller()) {
            c->StartSequence(c->CRLoadAndShowBanner(showingBannerAdDelay), "CRLoadAndShowBanner");
        }
    }
    for (const ShowAdConfig& rule : listShowInterstitialAdConfig) {
        for (InterstitialAdType type : rule.ListInterstitialAdType) {
            if (type != InterstitialAdType::ADMOB) continue;
            if (AdmobController* c = Controller()) c->RequestInterstitial();
        }
    }
    for (RewardedAdType type : listRewardedAdType) {
        if (type != RewardedAdType::ADMOB) continue;
        if (AdmobController* c = Controller()) c->RequestRewardedVideo();
    }
}

void AdManager::GameManager_GameStateChanged(::GameState obj) {
    // Before Start has filled the countdowns the smaller size is 0, so an early state change
    // touches no rule.
    const std::size_t rules = std::min(listShowAdCount.size(), listShowInterstitialAdConfig.size());
    for (std::size_t i = 0; i < rules; ++i) {
        const ShowAdConfig& rule = listShowInterstitialAdConfig[i];
        if (rule.GameStateForShowingAd != obj) continue;
        // With a count of 3 the countdown goes 2, 1, 0: the third arrival makes the offer and sets
        // it back to 3. A count of 0 goes to -1 and offers on every arrival.
        --listShowAdCount[i];
        if (listShowAdCount[i] > 0) continue;
        listShowAdCount[i] = rule.GameStateCountForShowingAd;
        for (InterstitialAdType type : rule.ListInterstitialAdType) {
            if (type != InterstitialAdType::ADMOB) continue;
            // The facade is never ready, so no interstitial is shown from here.
            if (AdmobController* c = Controller()) (void)c->IsInterstitialReady();
        }
    }
}

// A true answer also records the network in readyAdType. ShowRewardedVideoAd relies on that and
// does nothing while the field holds its initial UNITY.
bool AdManager::IsRewardedVideoAdReady() {
    for (RewardedAdType type : listRewardedAdType) {
        if (type != RewardedAdType::ADMOB) continue;
        AdmobController* c = Controller();
        if (c && c->IsRewardedVideoReady()) {
            readyAdType = RewardedAdType::ADMOB;
            return true;
        }
    }
    return false;
}

void AdManager::ShowRewardedVideoAd() {
    if (readyAdType != RewardedAdType::ADMOB) return;
    if (AdmobController* c = Controller()) {
        c->StartSequence(c->CRShowRewardedVideoAd(showingRewardedVideoAdDelay),
                         "CRShowRewardedVideoAd");
    }
}

void AdManager::OnRewardedVideoClosed(bool isFinishedVideo) {
    isCalledback = true;
    isRewarded = isFinishedVideo;
}

void AdManager::Update() {
    if (!isCalledback) return;
    // Cleared before anything else, so an outcome is used up even when there is no GameManager to
    // act on it.
    isCalledback = false;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (isRewarded) {
        // During a revive the finished video pays with the continued run, not with coins.
        if (gm->GameState() == ::GameState::Revive) {
            gm->SetContinueGame();
            return;
        }
        // The maximum is excluded, so the defaults draw 40 to 79 and pay 40 to 75: a draw of 79 is
        // rounded down to 75.
        const std::int32_t drawn = engine().random().Range(minRewardedCoins, maxRewardedCoins);
        if (UIManager* ui = UIManager::Instance()) {
            ui->StartSequence(ui->RewardingCoins(rewardDelay, DownToStepOfFive(drawn)),
                              "RewardingCoins");
        }
        return;
    }
    // An unfinished video costs the run only while a revive is pending; in other states nothing
    // happens.
    if (gm->GameState() == ::GameState::Revive) gm->GameOver();
}

}  // namespace Quillmoor
