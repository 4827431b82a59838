#pragma once

#include "ads/RewardedVideoComponent.hpp"
#include "platform/core/SingleInstance.hpp"

// A second, simpler rewarded-video component on the same shared video object: it shows a
// video for a button and pays nothing. It reads its ids through AdmobManagervideo.
class AdmobManagervideo2 final : public RewardedVideoComponent,
                                 public platform::SingleInstance<AdmobManagervideo2> {
  public:
    void ShowRewardAdd();
    void HandleRewardBasedVideoClosed() override;
    void HandleRewardBasedVideoRewarded() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
