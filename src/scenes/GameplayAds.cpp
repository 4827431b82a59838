// The gameplay scene's ad components as authored: the app-wide policy, interstitial and UNITY
// full-screen ad, the test network's overlay, and with the scene the facade, the rewarded
// video, the coin-video marker and the banner the content chooses.

#include "ads/AdManager.hpp"
#include "ads/AdMobBanner.hpp"
#include "ads/AdmobController.hpp"
#include "ads/AdmobManagerInt.hpp"
#include "ads/AdmobManagervideo.hpp"
#include "ads/CoinEarnAds.hpp"
#include "ads/UnityAdsFull.hpp"
#include "ads/UnityBanner.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/services/ads/AdOverlay.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "scenes/GameScenes.hpp"

using platform::GameObject;

namespace {

// Copies the content's ad settings onto components of their own objects. The policy gets the
// banner type here, and BuildGameplayAds switches on that same value, so the policy and the banner
// component that is built agree.
void BuildAppWideAds(platform::Scene& scene, const AdContent& ads, const GameArt& art) {
    auto& policy = scene.CreateObject("AdManager").AddComponent<Quillmoor::AdManager>();
    policy.bannerAdType = ads.bannerAdType;
    policy.showingBannerAdDelay = ads.showingBannerAdDelay;
    policy.listShowInterstitialAdConfig = ads.listShowInterstitialAdConfig;
    policy.showingRewardedVideoAdDelay = ads.showingRewardedVideoAdDelay;
    policy.listRewardedAdType = ads.listRewardedAdType;
    policy.minRewardedCoins = ads.minRewardedCoins;
    policy.maxRewardedCoins = ads.maxRewardedCoins;
    policy.rewardDelay = ads.rewardDelay;

    auto& interstitial = scene.CreateObject("AdmobManagerInt").AddComponent<AdmobManagerInt>();
    // One app id feeds the interstitial, the rewarded video and the ADMOB banner, so changing it
    // in the content reaches all three.
    interstitial.appId = ads.ids.admobAppId;
    interstitial.fullId = ads.ids.admobInterstitialId;

    BuildUnityFullScreenAd(scene, ads, art);
}

// Shown while an ad coin reward is on its way: a coin by the balance.
GameObject* BuildCoinMarker(platform::Scene& scene, const GameArt& art) {
    // The canvas is looked up by name, so the screens must be built first; without it there is no
    // marker and the caller gets null.
    GameObject* canvas = scene.Find("Canvas");
    if (!canvas) return nullptr;
    GameObject& marker = canvas->CreateChild("AdsCoin");
    auto& rt = platform::RectTransform::Require(marker);
    // Anchored to the canvas's far corner on both axes, so the negative offsets lead inwards, 180
    // units across and 230 down, and the coin keeps that distance whatever the canvas's size.
    rt.SetAnchor({1, 1});
    rt.anchoredPosition = {-180, -230};
    rt.sizeDelta = {70, 70};
    auto& image = marker.AddComponent<platform::Image>();
    image.sprite = art.Icon(platform::IconKind::Coin);
    image.color = {1.0f, 0.79f, 0.24f, 1};
    // The marker is only a picture: presses on it should reach whatever lies beneath.
    image.raycastTarget = false;
    // Starts hidden; the returned pointer is what lets its owner show it later.
    marker.SetActive(false);
    return &marker;
}

}  // namespace

void BuildUnityFullScreenAd(platform::Scene& scene, const AdContent& ads, const GameArt& art) {
    scene.CreateObject("UnityAdsFull").AddComponent<UnityAdsFull>().defaultGameId =
        ads.ids.unityGameId;
    platform::BuildAdOverlay(scene, art.font);
}

// Call after BuildGameplayUi, since the coin marker hangs on the canvas made there.
void BuildGameplayAds(platform::Scene& scene, const GameContent& content) {
    const AdContent& ads = content.ads;
    // The first call for the art makes it, later ones reuse it; the log comes from the scene's
    // engine.
    const GameArt& art = content.Art(scene.engine().log());
    BuildAppWideAds(scene, ads, art);

    GameObject& object = scene.CreateObject("Ads");
    object.AddComponent<Quillmoor::AdmobController>();
    auto& video = object.AddComponent<AdmobManagervideo>();
    video.defaultAppId = ads.ids.admobAppId;
    video.defaultVideoId = ads.ids.admobRewardedId;
    // AdsCoindobject is null when the scene has no canvas.
    object.AddComponent<CoinEarnAds>().AdsCoindobject = BuildCoinMarker(scene, art);

    // At most one banner object is built. With no default label, a compiler can warn when a new
    // banner type lacks a case here.
    switch (ads.bannerAdType) {
        case Quillmoor::BannerAdType::ADMOB: {
            auto& banner = scene.CreateObject("AdMobBanner").AddComponent<AdMobBanner>();
            banner.appId = ads.ids.admobAppId;
            banner.bannerid = ads.ids.admobBannerId;
            break;
        }
        case Quillmoor::BannerAdType::UNITY: {
            auto& banner = scene.CreateObject("UnityBanner").AddComponent<UnityBanner>();
            banner.url = ads.configUrl;
            // The same game id as the full-screen ad's; unlike the ADMOB banner, this one also
            // takes a config address.
            banner.defaultGameId = ads.ids.unityGameId;
            break;
        }
        // No banner object at all; the interstitial, full-screen and rewarded ads above are built
        // regardless.
        case Quillmoor::BannerAdType::NONE:
            break;
    }
}
