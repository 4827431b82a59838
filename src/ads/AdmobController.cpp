/*
 * Gives the ad policy sequences to start that wait out the given delay and then end, with no ad
 * work after the wait.
 */
#include "ads/AdmobController.hpp"
#include "platform/core/Sequence.hpp"

namespace Quillmoor {

void AdmobController::Awake() {
    // A later copy leaves the first instance in place.
    if (!instance_) instance_ = this;
}

void AdmobController::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void AdmobController::LoadAndShowBanner(float delay) {
    StartSequence(CRLoadAndShowBanner(delay), "CRLoadAndShowBanner");
}

platform::Sequence AdmobController::CRLoadAndShowBanner(float delay) {
    co_await platform::Seconds{delay};
}

void AdmobController::ShowInterstitial(float delay) {
    StartSequence(CRShowInterstitial(delay), "CRShowInterstitial");
}

platform::Sequence AdmobController::CRShowInterstitial(float delay) {
    co_await platform::Seconds{delay};
}

void AdmobController::ShowRewardedVideo(float delay) {
    StartSequence(CRShowRewardedVideoAd(delay), "CRShowRewardedVideoAd");
}

// Waits in RealSeconds, where the banner and interstitial sequences use Seconds.
platform::Sequence AdmobController::CRShowRewardedVideoAd(float delay) {
    co_await platform::RealSeconds{delay};
}

}  // namespace Quillmoor
