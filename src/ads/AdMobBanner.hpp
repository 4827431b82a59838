#pragma once

#include <memory>
#include <string>

#include "platform/core/Behaviour.hpp"
#include "platform/services/ads/AdKits.hpp"

// The banner of network ADMOB at the bottom of the screen: asked for once when the component
// first runs (if the network is reachable) and destroyed when it is disabled, for good.
class AdMobBanner final : public platform::Behaviour {
  public:
    std::string appId;
    std::string bannerid;

    const platform::BannerView* banner() const { return bannerView.get(); }

    void Start() override;
    void OnDisable() override;

  private:
    void RequestBanner();

    std::unique_ptr<platform::BannerView> bannerView;
    bool reserved_ = false;
};
