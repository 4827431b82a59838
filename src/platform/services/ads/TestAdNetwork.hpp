#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/services/ads/AdKits.hpp"
#include "platform/services/net/Reachability.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

// How the test-mode network behaves. Tests script it; the desktop leaves a person in charge.
struct AdScript {
    bool fill = true;  // false: every load fails with `noFillMessage`
    std::string noFillMessage = "No fill";
    float minLatency = 0.3f;  // a load completes this many seconds later (drawn in between)
    float maxLatency = 1.5f;
    // Who sits in front of a full-screen ad: a person (the close button, Escape or Enter), or a
    // scripted viewer that watches to the end or closes after `closeAfter` seconds (as soon as
    // the ad may close, if it may not yet).
    enum class Viewer { Person, WatchToEnd, CloseAfter };
    Viewer viewer = Viewer::Person;
    float closeAfter = 0;
    std::uint64_t seed = 0x7e57ad;  // the network's own generator: the game's draws never shift
};

// Our own test-mode network behind both kits. Loads complete after a latency while the network
// is reachable; a shown ad covers the screen with a countdown and a close button; banners are
// strips at the bottom. Everything is counted in real (unscaled) seconds.
class TestAdNetwork final : public AdService, private AdmobKit, private UnityKit {
  public:
    static constexpr float kInterstitialClosableAfter = 2;
    static constexpr float kVideoSeconds = 5;
    static constexpr float kPlacementSkippableAfter = 2;

    enum class Kind { Interstitial, RewardedVideo, Placement };
    struct FullScreen {
        Kind kind = Kind::Interstitial;
        std::string unit;  // unit or placement id
        float elapsed = 0;
        float length = 0;  // the countdown; 0 for an interstitial
        float closableAfter = 0;
        bool rewarded = false;  // a rewarded video reached its end
        bool closable() const { return elapsed >= closableAfter; }
        float secondsLeft() const;  // of the countdown that matters now
    };
    struct Counts {
        int interstitialLoads = 0;
        int videoLoads = 0;
        int bannerLoads = 0;
        int interstitialShows = 0;
        int videoShows = 0;
        int placementShows = 0;
    };

    TestAdNetwork(Reachability& reachability, Log& log, AdScript script = {});
    ~TestAdNetwork() override;

    AdmobKit& admob() override { return *this; }
    UnityKit& unity() override { return *this; }
    bool coversScreen() const override { return showing_.has_value(); }
    Rect bannerArea(const Screen& screen) const override;
    Rect reservedBannerArea(const Screen& screen) const override;
    void ReserveBannerArea(bool reserve) override;
    void BeginFrame(float unscaledDelta, Input& input, const Screen& screen) override;

    AdScript& script() { return script_; }
    // The next `count` loads fail with `message` whatever the fill.
    void FailNextLoads(int count, std::string message);
    // A placement that never becomes ready (or ready again).
    void SetPlacementHeld(std::string_view placementId, bool held);

    const FullScreen* showing() const { return showing_ ? &*showing_ : nullptr; }
    // Closes the shown ad as its close button does; false while it may not close yet.
    bool Close();
    bool admobBannerShown() const;
    bool unityBannerShown() const { return unityBannerShown_; }
    const std::string& unityBannerPlacement() const { return unityBannerPlacement_; }
    const std::string& unityGameId() const { return unityGameId_; }
    bool unityInitialized() const { return unityInitialized_; }
    // An initialisation asked for offline, waiting for the network.
    bool unityInitPending() const { return unityInitPending_; }
    const std::string& admobAppId() const { return admobAppId_; }
    const Counts& counts() const { return counts_; }

    // Where the close button and the banner strip are, in screen pixels (origin bottom-left).
    static Rect CloseButtonRect(const Screen& screen);
    static Rect BannerRect(const Screen& screen);

  private:
    class Interstitial;
    class Banner;
    class RewardedVideo;
    enum class Target : std::uint8_t { Interstitial, Banner, Video };
    enum class Happening : std::uint8_t { Loaded, Failed, Opened, Closed, Rewarded, Result };
    struct Load {
        Target target;
        std::uint32_t id;
        double readyAt;
    };
    struct Delivery {
        Target target;
        std::uint32_t id;
        Happening what;
        const std::string* message = nullptr;  // of a failed load
        std::function<void(ShowResult)> onResult;
        ShowResult result = ShowResult::Failed;
    };

    // AdmobKit
    void Initialize(std::string_view appId) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId) override;
    std::unique_ptr<BannerView> CreateBanner(std::string_view unitId, AdSize size,
                                             AdPosition position) override;
    RewardBasedVideoAd& rewardBasedVideo() override;
    // UnityKit
    void Initialize(std::string_view gameId, bool testMode) override;
    bool IsReady(std::string_view placementId) override;
    void Show(std::string_view placementId, std::function<void(ShowResult)> onResult) override;
    void SetBannerPosition(AdPosition position) override;
    void ShowBanner(std::string_view placementId) override;
    void HideBanner() override;

    void FinishUnityInitialize();
    void StartLoad(Target target, std::uint32_t id);
    void FinishLoad(const Load& load);
    void Deliver(Delivery& d);
    void Queue(Delivery d) { queued_.push_back(std::move(d)); }
    bool Open(Kind kind, std::string unit, Target source, std::uint32_t id);
    void Dismiss();
    void RunViewer();
    double Latency();
    Interstitial* FindInterstitial(std::uint32_t id) const;
    Banner* FindBanner(std::uint32_t id) const;

    Reachability& reachability_;
    Log& log_;
    AdScript script_;
    Random random_;
    double now_ = 0;
    std::uint32_t nextId_ = 1;
    int failNext_ = 0;
    std::string failMessage_;
    const std::string unreachableMessage_ = "Network not reachable";
    Counts counts_;

    std::vector<Interstitial*> interstitials_;
    std::vector<Banner*> banners_;
    std::unique_ptr<RewardedVideo> video_;
    std::vector<Load> loads_;
    std::vector<Delivery> queued_;
    std::vector<Delivery> delivering_;

    std::optional<FullScreen> showing_;
    Target showingSource_ = Target::Interstitial;
    std::uint32_t showingId_ = 0;
    std::function<void(ShowResult)> showingResult_;
    bool closeWanted_ = false;

    std::string admobAppId_;
    std::string unityGameId_;
    bool unityInitialized_ = false;
    bool unityInitPending_ = false;
    double unityReadyAt_ = 0;
    std::vector<std::string> heldPlacements_;
    AdPosition unityBannerPosition_ = AdPosition::BottomCenter;
    bool unityBannerShown_ = false;
    int bannerReservations_ = 0;
    std::string unityBannerPlacement_;
};

}  // namespace platform
