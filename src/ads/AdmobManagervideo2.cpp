#include "ads/AdmobManagervideo2.hpp"

#include "ads/AdmobManagervideo.hpp"
#include "ads/UnityAdsFull.hpp"
#include "platform/Engine.hpp"

void AdmobManagervideo2::Awake() {
    platform::ClaimLatest(*this);
}

void AdmobManagervideo2::OnDestroy() {
    if (rewardBasedVideo) {
        rewardBasedVideo->OnAdLoaded.Unsubscribe(loaded_);
        rewardBasedVideo->OnAdOpening.Unsubscribe(opened_);
        rewardBasedVideo->OnAdFailedToLoad.Unsubscribe(failed_);
        rewardBasedVideo->OnAdClosed.Unsubscribe(closed_);
        rewardBasedVideo->OnAdRewarded.Unsubscribe(rewarded_);
    }
    platform::ReleaseInstance(*this);
}

void AdmobManagervideo2::Start() {
    AdmobManagervideo* first = AdmobManagervideo::Instance();
    if (!first) {
        engine().log().Error("ads: AdmobManagervideo2 needs an AdmobManagervideo for its ids");
        return;
    }
    appId = first->Appid();
    rewardId = first->G_videoid();
    platform::AdmobKit& admob = engine().ads().admob();
    admob.Initialize(appId);
    rewardBasedVideo = &admob.rewardBasedVideo();
    loaded_ = rewardBasedVideo->OnAdLoaded.Subscribe([this] { backoff_.Reset(); });
    opened_ = rewardBasedVideo->OnAdOpening.Subscribe([this] { HandleRewardBasedVideoOpened(); });
    failed_ = rewardBasedVideo->OnAdFailedToLoad.Subscribe(
        [this](const std::string& message) { HandleRewardBasedVideoFailedToLoad(message); });
    closed_ = rewardBasedVideo->OnAdClosed.Subscribe([this] { HandleRewardBasedVideoClosed(); });
    rewarded_ =
        rewardBasedVideo->OnAdRewarded.Subscribe([this] { HandleRewardBasedVideoRewarded(); });
    if (engine().reachability().reachable()) RequestRewardBasedVideo();
}

void AdmobManagervideo2::RequestRewardBasedVideo() {
    if (rewardBasedVideo) rewardBasedVideo->LoadAd(platform::AdRequest{}, rewardId);
}

void AdmobManagervideo2::ShowRewardAdd() {
    if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
        rewardBasedVideo->Show();
        return;
    }
    RequestRewardBasedVideo();
    if (UnityAdsFull* full = UnityAdsFull::Instance()) full->ShowAd(&EndRunStrandedInRevive);
}

void AdmobManagervideo2::HandleRewardBasedVideoOpened() {
    reward = false;
}

void AdmobManagervideo2::HandleRewardBasedVideoFailedToLoad(const std::string&) {
    reward = false;
    if (engine().reachability().reachable()) {
        StartSequence(RetryAfter(backoff_.Next()), "RetryAfter");
    }
}

platform::Sequence AdmobManagervideo2::RetryAfter(float seconds) {
    co_await platform::RealSeconds{seconds};
    if (engine().reachability().reachable()) RequestRewardBasedVideo();
}

void AdmobManagervideo2::HandleRewardBasedVideoClosed() {
    reward = false;
    if (engine().reachability().reachable()) RequestRewardBasedVideo();
}

void AdmobManagervideo2::HandleRewardBasedVideoRewarded() {
    reward = true;
}
