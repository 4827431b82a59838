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
    bannerView = engine().ads().admob().CreateBanner(bannerid, platform::AdSize::Banner468x60(),
                                                     platform::AdPosition::Bottom);
    bannerView->LoadAd(platform::AdRequest{});
}

void AdMobBanner::OnDisable() {
    if (!bannerView) return;
    bannerView->Destroy();
    bannerView.reset();
}
