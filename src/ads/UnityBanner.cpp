#include "ads/UnityBanner.hpp"

#include "ads/RemoteConfig.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/services/ads/AdKits.hpp"
#include "platform/services/net/Reachability.hpp"
#include "platform/store/Preferences.hpp"

std::string UnityBanner::U_BannerAppid() const {
    return engine().prefs().GetString(kAppIdKey, defaultGameId);
}
void UnityBanner::SetU_BannerAppid(std::string_view value) {
    engine().prefs().SetString(kAppIdKey, value);
}
std::string UnityBanner::U_bannerid() const {
    return engine().prefs().GetString(kPlacementKey, "Banner");
}
void UnityBanner::SetU_bannerid(std::string_view value) {
    engine().prefs().SetString(kPlacementKey, value);
}

void UnityBanner::OnDestroy() {
    Reserve(false);
    platform::ReleaseInstance(*this);
}

void UnityBanner::Start() {
    // Offline no banner comes; the screens keep the whole height.
    Reserve(ADShow && engine().reachability().reachable());
    StartSequence(StartUp(), "StartUp");
}

void UnityBanner::Reserve(bool reserve) {
    if (reserve == reserved_) return;
    reserved_ = reserve;
    engine().ads().ReserveBannerArea(reserve);
}

platform::Sequence UnityBanner::StartUp() {
    platform::ClaimLatest(*this);
    ADShow = true;
    // No address set (the shipped content has none until a real server exists): nothing to
    // download, so the stored ids serve as they do offline.
    if (url.empty() || !engine().reachability().reachable()) {
        gameId = U_BannerAppid();
        placementId = U_bannerid();
    } else {
        platform::HttpLimits limits;
        limits.timeoutSeconds = downloadTimeout;
        download_ = engine().http().Get(url, limits);
        co_await platform::Until{[this] { return download_->done(); }};
        TakeDownloadedIds(*download_);
        download_.reset();
    }
    platform::UnityKit& unity = engine().ads().unity();
    if (ADShow) {
        unity.Initialize(gameId, testMode);
        StartSequence(ShowBannerWhenReady(), "ShowBannerWhenReady");
    }
    unity.SetBannerPosition(platform::AdPosition::BottomCenter);
    started_ = true;
}

void UnityBanner::TakeDownloadedIds(const platform::HttpRequest& request) {
    platform::Log& log = engine().log();
    std::string why;
    std::optional<BannerConfig> ids;
    if (request.succeeded()) {
        log.Info("STRING::::", request.text());
        ids = ParseBannerConfig(request.text(), why);
    } else {
        why = request.error();
    }
    if (!ids) {
        log.Info("ads: banner configuration from ", url, " not used (", why,
                 "); keeping the stored ids");
        gameId = U_BannerAppid();
        placementId = U_bannerid();
        return;
    }
    gameId = std::move(ids->gameId);
    placementId = std::move(ids->placementId);
    SetU_BannerAppid(gameId);
    SetU_bannerid(placementId);
}

platform::Sequence UnityBanner::ShowBannerWhenReady() {
    platform::UnityKit& unity = engine().ads().unity();
    // The readiness question names "banner", whatever the placement is called. One line says
    // it waits; a line every half second would cost a frame's allocation each time.
    if (!unity.IsReady("banner")) engine().log().Info("ads: UNITY banner not ready yet; waiting");
    while (!unity.IsReady("banner")) co_await platform::Seconds{0.5f};
    unity.ShowBanner(placementId);
}

void UnityBanner::Update() {
    if (!ADShow) Reserve(false);
    if (!ADShow) engine().ads().unity().HideBanner();
}
