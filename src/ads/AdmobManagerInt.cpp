/*
 * Keeps one interstitial loaded ahead of ShowAd. Closing an ad leads to the next load, a failed
 * load is retried after a growing or fixed wait chosen by backoff_, and without a network Update
 * polls until it returns. These paths meet in RequestInterstitial, which decides between reusing
 * the ad object and making a new one.
 */
#include "ads/AdmobManagerInt.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/services/net/Reachability.hpp"

void AdmobManagerInt::Awake() {
    engine().scenes().DontDestroyOnLoad(gameObject());
    if (instance_ && instance_ != this) {
        engine().DestroyAtEndOfFrame(gameObject());
        return;
    }
    instance_ = this;
}

void AdmobManagerInt::OnDestroy() {
    platform::ReleaseInstance(*this);
}

bool AdmobManagerInt::Reachable() {
    return engine().reachability().reachable();
}

void AdmobManagerInt::Start() {
    // A duplicate lives until the end of the frame, so its Start can still run and must not load
    // an ad.
    if (instance_ != this) return;
    engine().ads().admob().Initialize(appId);
    LoadWhenReachable();
}

void AdmobManagerInt::Update() {
    replaced_.reset();
    if (!waitingForNetwork_) return;
    // Unscaled time keeps the checks going while game time is slowed or stopped.
    sinceCheck_ += engine().time().unscaledDeltaTime();
    if (sinceCheck_ < kReachabilityCheck) return;
    sinceCheck_ = 0;
    if (Reachable()) {
        engine().log().Info("ads: network reachable again; loading an interstitial");
        waitingForNetwork_ = false;
        RequestInterstitial();
    }
}

void AdmobManagerInt::LoadWhenReachable() {
    if (Reachable()) {
        waitingForNetwork_ = false;
        RequestInterstitial();
    } else {
        waitingForNetwork_ = true;
        sinceCheck_ = 0;
    }
}

void AdmobManagerInt::RequestInterstitial() {
    // One that failed to load was never shown: it loads again, its handlers still attached, so
    // a network that keeps failing costs no new object per try. A shown one is spent.
    if (!interstitial || interstitialShown_) {
        // Closing an ad leads here from inside that ad's own OnAdClosed event. The old object is
        // parked, not destroyed under its running handler, and the next Update releases it.
        replaced_ = std::move(interstitial);
        interstitial = engine().ads().admob().CreateInterstitial(fullId);
        interstitialShown_ = false;
        interstitial->OnAdLoaded.Subscribe([this] { HandleOnAdLoaded(); });
        interstitial->OnAdFailedToLoad.Subscribe(
            [this](const std::string& message) { HandleOnAdFailedToLoad(message); });
        interstitial->OnAdClosed.Subscribe([this] { HandleOnAdClosed(); });
    }
    interstitial->LoadAd(request_);
}

void AdmobManagerInt::HandleOnAdLoaded() {
    backoff_.Reset();
    engine().log().Info("ads: HandleAdLoaded event received");
}

void AdmobManagerInt::HandleOnAdFailedToLoad(const std::string& message) {
    engine().log().Info("ads: HandleFailedToReceiveAd event received with message: ", message);
    // Without a network the polling in Update takes over, and no backoff step is spent.
    if (!Reachable()) {
        LoadWhenReachable();
        return;
    }
    StartSequence(RetryAfter(backoff_.Next()), "RetryAfter");
}

platform::Sequence AdmobManagerInt::RetryAfter(float seconds) {
    co_await platform::RealSeconds{seconds};
    // Checks again, since the network may have gone during the wait.
    LoadWhenReachable();
}

void AdmobManagerInt::HandleOnAdClosed() {
    // Must be set before the reload, or RequestInterstitial would load the spent ad again.
    interstitialShown_ = true;
    engine().log().Info("HandleAdClosed event received");
    LoadWhenReachable();
}

void AdmobManagerInt::ShowAd() {
    if (!Reachable() || !interstitial || !interstitial->IsLoaded()) return;
    engine().log().Info("AdShow Int");
    interstitial->Show();
}
