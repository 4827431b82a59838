/*
 * Starts the ad network, then reserves the bottom band and loads a banner if the network is
 * reachable at that moment; Start is the only caller, so an unreachable network is not tried
 * again.
 */
#include "ads/AdMobBanner.hpp"

#include "platform/core/Engine.hpp"
#include "platform/services/net/Reachability.hpp"

void AdMobBanner::Start() {
    engine().ads().admob().Initialize(appId);
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    if (engine().reachability().reachable()) RequestBanner();
}

void AdMobBanner::RequestBanner() {
    // Its band stays free from the first frame, so nothing moves when the banner arrives.
    if (!reserved_) engine().ads().ReserveBannerArea(true);
    reserved_ = true;
    bannerView = engine().ads().admob().CreateBanner(bannerid, platform::AdSize::Banner468x60(),
                                                     platform::AdPosition::Bottom);
    bannerView->LoadAd(platform::AdRequest{});
}

void AdMobBanner::OnDisable() {
    // Gives the band back only if this component reserved it, even when no banner view exists.
    if (reserved_) engine().ads().ReserveBannerArea(false);
    reserved_ = false;
    if (!bannerView) return;
    bannerView->Destroy();
    bannerView.reset();
}
