#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"

namespace Quillmoor {

// The ad policy's way to network ADMOB. Its network operations are empty: it loads nothing,
// shows nothing and is never ready; the network components show the real ads. The first one
// becomes the instance; later copies live on without becoming it.
class AdmobController final : public platform::Behaviour,
                              public platform::SingleInstance<AdmobController> {
  public:
    void HideBanner() {}
    void LoadAndShowBanner(float delay);
    platform::Sequence CRLoadAndShowBanner(float delay);
    void RequestInterstitial() {}
    void RequestRewardedVideo() {}
    bool IsInterstitialReady() const { return false; }
    void ShowInterstitial(float delay);
    platform::Sequence CRShowInterstitial(float delay);
    bool IsRewardedVideoReady() const { return false; }
    void ShowRewardedVideo(float delay);
    platform::Sequence CRShowRewardedVideoAd(float delay);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Quillmoor
