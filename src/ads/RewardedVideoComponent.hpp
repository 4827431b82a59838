#pragma once

#include <string>

#include "ads/LoadBackoff.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/services/ads/AdKits.hpp"

// What both rewarded-video components do alike on network ADMOB's one shared video object: they
// attach their handlers to it, load a video while the network is reachable, load again after a
// failed load (after a growing wait, so a kit that fails at once is not asked every frame),
// after every close and when the network comes back after a load it could not make, and fall back
// to the full-screen ad of network UNITY when asked to show with no video loaded. What a reward or
// a close means is each component's own.
class RewardedVideoComponent : public platform::Behaviour {
  public:
    bool reward = false;
    platform::RewardBasedVideoAd* rewardBasedVideo = nullptr;
    std::string appId;
    std::string rewardId;

    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    virtual void HandleRewardBasedVideoClosed() = 0;
    virtual void HandleRewardBasedVideoRewarded() = 0;

    void OnDestroy() override;
    // While offline since a load was wanted: looks for the network now and then, and loads
    // once it is back.
    void Update() override;
    static constexpr float kReachabilityCheck = 1;  // seconds between looks while offline

  protected:
    // Initializes network ADMOB with `app`, attaches the handlers to the shared video object and
    // loads a first video for `video` while the network is reachable.
    void Attach(std::string app, std::string video);
    void RequestRewardBasedVideo();
    void RequestIfReachable();
    bool VideoLoaded() const { return rewardBasedVideo && rewardBasedVideo->IsLoaded(); }
    // Shows the loaded video and returns true; otherwise asks for one and shows the fall-back.
    bool ShowLoadedOrFallBack();

  private:
    platform::Sequence RetryAfter(float seconds);

    LoadBackoff backoff_;
    bool waitingForNetwork_ = false;
    float sinceCheck_ = 0;
    platform::Event<>::Token loaded_ = 0, opened_ = 0, closed_ = 0, rewarded_ = 0;
    platform::Event<const std::string&>::Token failed_ = 0;
};

// A run left in Revive by a full-screen ad that pays nothing is ended when that ad is over.
void EndRunStrandedInRevive(platform::ShowResult result);
