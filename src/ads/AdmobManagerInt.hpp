#pragma once

#include <memory>
#include <string>

#include "ads/LoadBackoff.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"
#include "platform/services/ads/AdKits.hpp"

// The interstitial of network ADMOB, kept for the whole run of the app. One is loaded at start
// and after every close; the ball shows it half a second after a fall or a frontal hit. A failed
// load is tried again on the same object after a back-off, and a game that started offline loads
// one once the network is back.
class AdmobManagerInt final : public platform::Behaviour,
                              public platform::SingleInstance<AdmobManagerInt> {
  public:
    std::string appId;
    std::string fullId;

    void ShowAd();
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const std::string& message);
    void HandleOnAdClosed();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The object loading or loaded now, or null.
    const platform::InterstitialAd* interstitialAd() const { return interstitial.get(); }

  private:
    static constexpr float kReachabilityCheck = 1;  // seconds between looks while offline

    void RequestInterstitial();
    // Loads now if the network is reachable, else once it is.
    void LoadWhenReachable();
    platform::Sequence RetryAfter(float seconds);
    bool Reachable();

    std::unique_ptr<platform::InterstitialAd> interstitial;
    bool interstitialShown_ = false;  // closed after a show: the next load needs a new one
    platform::AdRequest request_;
    // The one replaced last: a new load often starts inside one of its events, which must not
    // destroy it while it raises them.
    std::unique_ptr<platform::InterstitialAd> replaced_;
    LoadBackoff backoff_;
    bool waitingForNetwork_ = false;
    float sinceCheck_ = 0;
};
