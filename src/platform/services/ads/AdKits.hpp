#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Event.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

class Input;
class Screen;

// The operations the game's ad components use on the two networks' kits, named after the
// networks the game calls ADMOB and UNITY. Every event is raised on the main thread at the
// start of a frame after the call that caused it, never from inside that call.

// A request without targeting or extras.
struct AdRequest {};

struct AdSize {
    int width = 0;
    int height = 0;
    // The IAB full banner.
    static constexpr AdSize Banner468x60() { return {468, 60}; }
};

enum class AdPosition { Bottom, BottomCenter };

// Network ADMOB: a full-screen interstitial, used once (each close needs a new object).
class InterstitialAd {
  public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    Event<> OnAdLoaded;
    Event<const std::string&> OnAdFailedToLoad;  // the network's message
    Event<> OnAdClosed;
};

// Network ADMOB: a banner the network shows as soon as it has loaded.
class BannerView {
  public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Destroy() = 0;
};

// Network ADMOB: the one rewarded-video object of the app. Every handler attached to it gets
// every event.
class RewardBasedVideoAd {
  public:
    virtual ~RewardBasedVideoAd() = default;
    virtual void LoadAd(const AdRequest& request, std::string_view unitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    Event<> OnAdLoaded;
    Event<> OnAdOpening;
    Event<const std::string&> OnAdFailedToLoad;
    Event<> OnAdClosed;
    Event<> OnAdRewarded;
};

class AdmobKit {
  public:
    virtual ~AdmobKit() = default;
    virtual void Initialize(std::string_view appId) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId) = 0;
    virtual std::unique_ptr<BannerView> CreateBanner(std::string_view unitId, AdSize size,
                                                     AdPosition position) = 0;
    virtual RewardBasedVideoAd& rewardBasedVideo() = 0;
};

enum class ShowResult { Failed, Skipped, Finished };

// Network UNITY: placements by name, shown with a result callback, and one banner.
class UnityKit {
  public:
    virtual ~UnityKit() = default;
    virtual void Initialize(std::string_view gameId, bool testMode) = 0;
    virtual bool IsReady(std::string_view placementId) = 0;
    virtual void Show(std::string_view placementId, std::function<void(ShowResult)> onResult) = 0;
    virtual void SetBannerPosition(AdPosition position) = 0;
    virtual void ShowBanner(std::string_view placementId) = 0;
    // Hides without destroying; ShowBanner brings it back.
    virtual void HideBanner() = 0;
};

// Both kits, as the engine offers them. The engine moves them on at the start of each frame:
// loads finish, a shown ad counts down and reads its own input, events are delivered.
class AdService {
  public:
    virtual ~AdService() = default;
    virtual AdmobKit& admob() = 0;
    virtual UnityKit& unity() = 0;
    // While true the game's clock holds and the game sees no input, as on a phone whose game is
    // covered by an ad.
    virtual bool coversScreen() const = 0;
    // The band across the bottom of the screen, in pixels, that a shown banner takes (with the
    // safe area's bottom inset under it: the banner stands above a home bar); empty (height 0)
    // while no banner shows. Screens that keep clear of it lay out above it.
    virtual Rect bannerArea(const Screen& screen) const = 0;
    // The band screens that keep clear of a banner lay out above: the shown banner's, or the
    // one a banner on its way will take, so nothing under the player's finger moves when it
    // arrives. A banner component holds a reservation from its first frame until it is gone.
    virtual Rect reservedBannerArea(const Screen& screen) const = 0;
    virtual void ReserveBannerArea(bool reserve) = 0;
    virtual void BeginFrame(float unscaledDelta, Input& input, const Screen& screen) = 0;
};

}  // namespace platform
