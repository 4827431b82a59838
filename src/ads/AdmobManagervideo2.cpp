/*
 * Attaches to the shared video with the ids of AdmobManagervideo and keeps a fresh video requested
 * after each close. Its reward handler only sets a flag, which the close handler clears.
 */
#include "ads/AdmobManagervideo2.hpp"

#include "ads/AdmobManagervideo.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"

void AdmobManagervideo2::Awake() {
    platform::ClaimLatest(*this);
}

void AdmobManagervideo2::OnDestroy() {
    RewardedVideoComponent::OnDestroy();
    platform::ReleaseInstance(*this);
}

void AdmobManagervideo2::Start() {
    AdmobManagervideo* first = AdmobManagervideo::Instance();
    // Without the other component there are no ids, so nothing is attached and rewardBasedVideo
    // stays null.
    if (!first) {
        engine().log().Error("ads: AdmobManagervideo2 needs an AdmobManagervideo for its ids");
        return;
    }
    Attach(first->Appid(), first->G_videoid());
}

void AdmobManagervideo2::ShowRewardAdd() {
    ShowLoadedOrFallBack();
}

void AdmobManagervideo2::HandleRewardBasedVideoClosed() {
    reward = false;
    RequestIfReachable();
}

void AdmobManagervideo2::HandleRewardBasedVideoRewarded() {
    reward = true;
}
