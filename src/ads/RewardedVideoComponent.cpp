/*
 * Keeps a video loading on the shared object for the derived components. Attach subscribes the
 * handlers and asks for the first load; from then on a failure leads either to a timed retry or,
 * offline, to waitingForNetwork_, which Update polls. OnDestroy takes the handlers off again,
 * since they hold this component and the video object is shared with others.
 */
#include "ads/RewardedVideoComponent.hpp"

#include "ads/UnityAdsFull.hpp"
#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/services/net/Reachability.hpp"
#include "ui/UIManager.hpp"

// Does the same for every result, since this ad pays nothing whether watched or not. Outside
// Revive it does nothing, so ads shown from elsewhere can pass it too.
void EndRunStrandedInRevive(platform::ShowResult) {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->GameState() != GameState::Revive) return;
    if (UIManager* ui = UIManager::Instance()) {
        ui->SkipBtn();
    } else {
        gm->GameOver();
    }
}

void RewardedVideoComponent::Attach(std::string app, std::string video) {
    appId = std::move(app);
    rewardId = std::move(video);
    platform::AdmobKit& admob = engine().ads().admob();
    admob.Initialize(appId);
    rewardBasedVideo = &admob.rewardBasedVideo();
    // Only to know that loading works again.
    loaded_ = rewardBasedVideo->OnAdLoaded.Subscribe([this] { backoff_.Reset(); });
    opened_ = rewardBasedVideo->OnAdOpening.Subscribe([this] { HandleRewardBasedVideoOpened(); });
    failed_ = rewardBasedVideo->OnAdFailedToLoad.Subscribe(
        [this](const std::string& message) { HandleRewardBasedVideoFailedToLoad(message); });
    closed_ = rewardBasedVideo->OnAdClosed.Subscribe([this] { HandleRewardBasedVideoClosed(); });
    rewarded_ =
        rewardBasedVideo->OnAdRewarded.Subscribe([this] { HandleRewardBasedVideoRewarded(); });
    RequestIfReachable();
}

void RewardedVideoComponent::OnDestroy() {
    if (!rewardBasedVideo) return;
    rewardBasedVideo->OnAdLoaded.Unsubscribe(loaded_);
    rewardBasedVideo->OnAdOpening.Unsubscribe(opened_);
    rewardBasedVideo->OnAdFailedToLoad.Unsubscribe(failed_);
    rewardBasedVideo->OnAdClosed.Unsubscribe(closed_);
    rewardBasedVideo->OnAdRewarded.Unsubscribe(rewarded_);
}

void RewardedVideoComponent::RequestRewardBasedVideo() {
    if (rewardBasedVideo) rewardBasedVideo->LoadAd(platform::AdRequest{}, rewardId);
}

void RewardedVideoComponent::RequestIfReachable() {
    if (engine().reachability().reachable()) {
        // Cleared so that Update does not load a second time for the same wish.
        waitingForNetwork_ = false;
        RequestRewardBasedVideo();
    } else {
        waitingForNetwork_ = true;
        sinceCheck_ = 0;
    }
}

void RewardedVideoComponent::Update() {
    if (!waitingForNetwork_) return;
    // Unscaled time keeps the polling going at its usual pace when the game's time scale is
    // changed.
    sinceCheck_ += engine().time().unscaledDeltaTime();
    if (sinceCheck_ < kReachabilityCheck) return;
    sinceCheck_ = 0;
    if (!engine().reachability().reachable()) return;
    engine().log().Info("ads: network reachable again; loading a rewarded video");
    waitingForNetwork_ = false;
    RequestRewardBasedVideo();
}

bool RewardedVideoComponent::ShowLoadedOrFallBack() {
    if (VideoLoaded()) {
        rewardBasedVideo->Show();
        return true;
    }
    RequestRewardBasedVideo();
    if (UnityAdsFull* full = UnityAdsFull::Instance()) {
        // A free function is passed, not one bound to this component: UnityAdsFull outlives the
        // scene and may report after this component is gone.
        full->ShowAd(&EndRunStrandedInRevive);
    } else {
        engine().log().Warning("ads: no video loaded and no UNITY full-screen ad to fall back on");
        EndRunStrandedInRevive(platform::ShowResult::Failed);
    }
    return false;
}

void RewardedVideoComponent::HandleRewardBasedVideoOpened() {
    // A reward left from an earlier video must not count for the one now opening.
    reward = false;
}

void RewardedVideoComponent::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    reward = false;
    engine().log().Info("ads: rewarded video failed to load: ", message);
    if (engine().reachability().reachable()) {
        // Failures in a row wait 1, 2, 4, 8, 16, 32 and then 60 seconds, until OnAdLoaded resets
        // the count. Offline failures do not advance it.
        StartSequence(RetryAfter(backoff_.Next()), "RetryAfter");
    } else {
        RequestIfReachable();
    }
}

platform::Sequence RewardedVideoComponent::RetryAfter(float seconds) {
    co_await platform::RealSeconds{seconds};
    // The network may have gone during the wait, so it is checked again before loading.
    RequestIfReachable();
}
