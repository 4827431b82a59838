#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"
#include "platform/services/net/Http.hpp"

// The banner of network UNITY at the bottom centre. At start it downloads its game id and
// placement from the remote configuration document (or, offline or with no address set, takes
// the last ones stored), then shows the banner once the network reports "banner" ready.
class UnityBanner final : public platform::Behaviour, public platform::SingleInstance<UnityBanner> {
  public:
    static constexpr std::string_view kAppIdKey = "U_BannerAppid";
    static constexpr std::string_view kPlacementKey = "U_bannerid";

    bool ADShow = true;
    std::string gameId;
    std::string placementId;
    bool testMode = true;
    std::string url;
    // The download's time limit; a server that never answers costs this long, then the stored
    // ids are used.
    float downloadTimeout = 10;
    // The build's game id, used while the store holds none.
    std::string defaultGameId;

    std::string U_BannerAppid() const;
    void SetU_BannerAppid(std::string_view value);
    std::string U_bannerid() const;
    void SetU_bannerid(std::string_view value);

    void Hidebanner() {}
    platform::Sequence ShowBannerWhenReady();
    // Done once the ids are known and the banner is asked for.
    bool started() const { return started_; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // The banner's band stays free for it from the first frame while it is to show.
    void Reserve(bool reserve);
    bool reserved_ = false;

    platform::Sequence StartUp();
    // The document's ids, or the stored ones when the download or the document is no good.
    void TakeDownloadedIds(const platform::HttpRequest& request);

    std::shared_ptr<platform::HttpRequest> download_;
    bool started_ = false;
};
