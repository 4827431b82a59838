#pragma once

#include <string>

#include "ads/LoadBackoff.hpp"
#include "platform/Behaviour.hpp"
#include "platform/Event.hpp"
#include "platform/SingleInstance.hpp"
#include "platform/ads/AdKits.hpp"

// A second, simpler rewarded-video component on the same shared video object: it shows a
// video for a button and pays nothing. It reads its ids through AdmobManagervideo.
class AdmobManagervideo2 final : public platform::Behaviour,
                                 public platform::SingleInstance<AdmobManagervideo2> {
  public:
    platform::RewardBasedVideoAd* rewardBasedVideo = nullptr;
    std::string appId;
    std::string rewardId;
    bool reward = false;

    void ShowRewardAdd();
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoRewarded();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void RequestRewardBasedVideo();
    platform::Sequence RetryAfter(float seconds);

    LoadBackoff backoff_;
    platform::Event<>::Token loaded_ = 0, opened_ = 0, closed_ = 0, rewarded_ = 0;
    platform::Event<const std::string&>::Token failed_ = 0;
};
