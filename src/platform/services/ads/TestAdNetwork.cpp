/*
 * Simulates an ad network behind two kit interfaces, with its own clock, random latencies and
 * scripted failures. Loads are stored with a due time, and BeginFrame, called once a frame,
 * advances the clock, finishes due loads, runs the ad on screen and then delivers the queued
 * events. Game callbacks are therefore raised from BeginFrame, not from inside LoadAd, Show or
 * Close. One full-screen ad can be up at a time, held in showing_. Interstitials and banners
 * belong to the caller and register themselves here by raw pointer, so the network must outlive
 * them.
 */
#include "platform/services/ads/TestAdNetwork.hpp"

#include <algorithm>

#include "platform/core/Input.hpp"
#include "platform/core/Screen.hpp"

namespace platform {

// --- The kit objects -------------------------------------------------------------------------

class TestAdNetwork::Interstitial final : public InterstitialAd {
  public:
    // Runs Idle, Loading, Loaded, Used; a failed load goes back to Idle, and a used ad may be
    // loaded again. Destroyed is final, as no method leaves it.
    enum class State { Idle, Loading, Loaded, Used, Destroyed };

    Interstitial(TestAdNetwork& net, std::uint32_t id, std::string unit)
        : net_(&net), id_(id), unit_(std::move(unit)) {
        net_->interstitials_.push_back(this);
    }
    // Unregisters through net_, so the network must still exist at this point.
    ~Interstitial() override { std::erase(net_->interstitials_, this); }

    void LoadAd(const AdRequest&) override {
        // A repeated call during a load is ignored and not counted, so one load gives one event.
        if (state_ == State::Destroyed || state_ == State::Loading) return;
        state_ = State::Loading;
        ++net_->counts_.interstitialLoads;
        // Passes the id and not a pointer, so a load that outlasts its object simply finds nothing
        // when it completes.
        net_->StartLoad(Target::Interstitial, id_);
    }
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void Show() override {
        if (state_ != State::Loaded) {
            net_->log_.Warning("ads: interstitial ", unit_, " shown before it loaded");
            return;
        }
        if (net_->Open(Kind::Interstitial, unit_, Target::Interstitial, id_)) {
            // Marked used only if the ad really opened. When another ad is on screen this one
            // stays Loaded and can be shown later.
            state_ = State::Used;
            ++net_->counts_.interstitialShows;
        }
    }
    // Only marks the object, which stays registered until its destructor runs. A load still under
    // way is dropped, since FinishLoad accepts only the Loading state.
    void Destroy() override { state_ = State::Destroyed; }

    State state_ = State::Idle;

  private:
    friend class TestAdNetwork;
    TestAdNetwork* net_;
    std::uint32_t id_;
    std::string unit_;
};

class TestAdNetwork::Banner final : public BannerView {
  public:
    // There is no separate show step: a load that fills goes straight to Shown.
    enum class State { Idle, Loading, Shown, Destroyed };

    Banner(TestAdNetwork& net, std::uint32_t id, std::string unit)
        : net_(&net), id_(id), unit_(std::move(unit)) {
        net_->banners_.push_back(this);
    }
    ~Banner() override { std::erase(net_->banners_, this); }

    void LoadAd(const AdRequest&) override {
        if (state_ == State::Destroyed || state_ == State::Loading) return;
        // Reloading a visible banner hides it until the load completes, because admobBannerShown
        // counts only the Shown state.
        state_ = State::Loading;
        ++net_->counts_.bannerLoads;
        net_->StartLoad(Target::Banner, id_);
    }
    void Destroy() override { state_ = State::Destroyed; }

    State state_ = State::Idle;

  private:
    friend class TestAdNetwork;
    TestAdNetwork* net_;
    std::uint32_t id_;
    std::string unit_;
};

class TestAdNetwork::RewardedVideo final : public RewardBasedVideoAd {
  public:
    enum class State { Idle, Loading, Loaded };

    explicit RewardedVideo(TestAdNetwork& net) : net_(&net) {}

    void LoadAd(const AdRequest&, std::string_view unitId) override {
        // One object for the whole app: a load asked for while one runs joins it.
        if (state_ != State::Idle) return;
        state_ = State::Loading;
        unit_ = unitId;
        ++net_->counts_.videoLoads;
        // There is a single rewarded video, so its id is a plain 0 and is not looked up.
        net_->StartLoad(Target::Video, 0);
    }
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void Show() override {
        if (state_ != State::Loaded) {
            net_->log_.Warning("ads: rewarded video shown before it loaded");
            return;
        }
        if (net_->Open(Kind::RewardedVideo, unit_, Target::Video, 0)) {
            // Back to Idle as soon as the ad opens, so the next video can be loaded while this one
            // plays.
            state_ = State::Idle;
            ++net_->counts_.videoShows;
            net_->Queue({Target::Video, 0, Happening::Opened, {}, {}, {}});
        }
    }

    State state_ = State::Idle;
    std::string unit_;

  private:
    TestAdNetwork* net_;
};

// --- The network -----------------------------------------------------------------------------

float TestAdNetwork::FullScreen::secondsLeft() const {
    // An interstitial counts down to when it may close, the videos to their end. At 1.5 seconds
    // that leaves 0.5 for an interstitial and 3.5 for a video.
    const float until = kind == Kind::Interstitial ? closableAfter : length;
    return std::max(0.0f, until - elapsed);
}

// The generator is seeded from script_, not from the moved parameter, so script_ must stay
// declared before random_. Changing the seed through script() later has no effect.
TestAdNetwork::TestAdNetwork(Reachability& reachability, Log& log, AdScript script)
    : reachability_(reachability),
      log_(log),
      script_(std::move(script)),
      random_(script_.seed),
      video_(std::make_unique<RewardedVideo>(*this)) {
    // Room for what a game has going at once, so loads and their events in play need no heap.
    constexpr std::size_t kExpected = 16;
    loads_.reserve(kExpected);
    queued_.reserve(kExpected);
    delivering_.reserve(kExpected);
}

// Defined here, where RewardedVideo is a complete type, as the unique_ptr needs that to delete it.
TestAdNetwork::~TestAdNetwork() = default;

void TestAdNetwork::FailNextLoads(int count, std::string message) {
    // Replaces what was left of an earlier count and does not add to it.
    failNext_ = count;
    failMessage_ = std::move(message);
}

void TestAdNetwork::SetPlacementHeld(std::string_view placementId, bool held) {
    // Erasing first keeps an id in the list at most once, so a single release is enough however
    // often it was held.
    std::erase(heldPlacements_, placementId);
    if (held) heldPlacements_.emplace_back(placementId);
}

double TestAdNetwork::Latency() {
    return static_cast<double>(random_.Range(script_.minLatency, script_.maxLatency));
}

void TestAdNetwork::StartLoad(Target target, std::uint32_t id) {
    // The due time is on the network's own clock: asked at 10.0 with a latency of 0.8, the load
    // finishes in the first frame where now_ reaches 10.8.
    loads_.push_back({target, id, now_ + Latency()});
}

void TestAdNetwork::Initialize(std::string_view appId) {
    admobAppId_ = appId;
}

std::unique_ptr<InterstitialAd> TestAdNetwork::CreateInterstitial(std::string_view unitId) {
    return std::make_unique<Interstitial>(*this, nextId_++, std::string(unitId));
}

std::unique_ptr<BannerView> TestAdNetwork::CreateBanner(std::string_view unitId, AdSize size,
                                                        AdPosition) {
    // The size goes no further than this log line; BannerRect gives the strip its shape.
    log_.Info("ads: banner ", unitId, " ", size.width, "x", size.height, " at the bottom");
    return std::make_unique<Banner>(*this, nextId_++, std::string(unitId));
}

RewardBasedVideoAd& TestAdNetwork::rewardBasedVideo() {
    return *video_;
}

void TestAdNetwork::Initialize(std::string_view gameId, bool testMode) {
    unityGameId_ = gameId;
    if (!testMode) log_.Warning("ads: only test mode exists on this build");
    // A repeated call still replaces the game id above, but does not start the ready delay again.
    if (unityInitialized_) return;
    if (!reachability_.reachable()) {
        // As a real kit does: it keeps the request and initialises once the network is there.
        if (!unityInitPending_) {
            log_.Info("ads: network not reachable; UNITY initialises once it is");
        }
        unityInitPending_ = true;
        return;
    }
    FinishUnityInitialize();
}

void TestAdNetwork::FinishUnityInitialize() {
    unityInitPending_ = false;
    unityInitialized_ = true;
    // The delay is drawn once, for all placements together; until it has passed IsReady returns
    // false.
    unityReadyAt_ = now_ + Latency();
}

// Placements have no load of their own: readiness is worked out from the current state at each
// call. Losing the network or turning fill off makes a placement unready at once.
bool TestAdNetwork::IsReady(std::string_view placementId) {
    if (!unityInitialized_ || now_ < unityReadyAt_ || !script_.fill) return false;
    if (std::find(heldPlacements_.begin(), heldPlacements_.end(), placementId) !=
        heldPlacements_.end()) {
        return false;
    }
    return reachability_.reachable();
}

void TestAdNetwork::Show(std::string_view placementId, std::function<void(ShowResult)> onResult) {
    // IsReady is asked first, so Open is not tried for an unready placement. Target::Video is only
    // a filler here, because Dismiss and Deliver handle placements by kind and by Result.
    if (IsReady(placementId) && Open(Kind::Placement, std::string(placementId), Target::Video, 0)) {
        ++counts_.placementShows;
        showingResult_ = std::move(onResult);
        return;
    }
    // A refusal is queued too, so the caller gets Failed from a later delivery and not while still
    // inside Show.
    Queue({Target::Video, 0, Happening::Result, {}, std::move(onResult), ShowResult::Failed});
}

void TestAdNetwork::SetBannerPosition(AdPosition position) {
    unityBannerPosition_ = position;
}

void TestAdNetwork::ShowBanner(std::string_view placementId) {
    // Only initialisation is required: the banner appears at once, without waiting for the ready
    // delay.
    if (!unityInitialized_) {
        log_.Warning("ads: UNITY banner asked for before initialising");
        return;
    }
    unityBannerShown_ = true;
    unityBannerPlacement_ = placementId;
}

void TestAdNetwork::HideBanner() {
    unityBannerShown_ = false;
}

bool TestAdNetwork::admobBannerShown() const {
    return std::any_of(banners_.begin(), banners_.end(),
                       [](const Banner* b) { return b->state_ == Banner::State::Shown; });
}

// The area spans the full width from the screen's bottom edge to the strip's top, including the
// inset below it. With an inset of 34 and a strip 50 high it is 84 high. Both banners together
// take no more than one, as they share a rectangle.
Rect TestAdNetwork::bannerArea(const Screen& screen) const {
    if (!admobBannerShown() && !unityBannerShown_) return {};
    return {0, 0, static_cast<float>(std::max(screen.width, 0)), BannerRect(screen).yMax()};
}

Rect TestAdNetwork::reservedBannerArea(const Screen& screen) const {
    // While a reservation is held the area is the same with or without a banner, so a layout using
    // it does not move when one appears.
    if (bannerReservations_ <= 0) return bannerArea(screen);
    return {0, 0, static_cast<float>(std::max(screen.width, 0)), BannerRect(screen).yMax()};
}

void TestAdNetwork::ReserveBannerArea(bool reserve) {
    // Reservations are counted, so several holders can overlap. A release too many stops at zero
    // and cannot cancel a later reservation.
    bannerReservations_ = std::max(0, bannerReservations_ + (reserve ? 1 : -1));
}

bool TestAdNetwork::Open(Kind kind, std::string unit, Target source, std::uint32_t id) {
    // Returning false leaves the current ad untouched; callers change their own state only on
    // true.
    if (showing_) {
        log_.Warning("ads: another ad is on screen; ", unit, " is not shown");
        return false;
    }
    FullScreen ad;
    ad.kind = kind;
    ad.unit = std::move(unit);
    ad.length = kind == Kind::Interstitial ? 0 : kVideoSeconds;
    // A rewarded video gets 0 and may close at any time, though leaving early forfeits the reward.
    // The other two must run for two seconds first.
    ad.closableAfter = kind == Kind::Interstitial ? kInterstitialClosableAfter
                       : kind == Kind::Placement  ? kPlacementSkippableAfter
                                                  : 0;
    showing_ = std::move(ad);
    showingSource_ = source;
    showingId_ = id;
    closeWanted_ = false;
    return true;
}

bool TestAdNetwork::Close() {
    // False also when no ad is up. On success the closing event waits in the queue for the next
    // BeginFrame.
    if (!showing_ || !showing_->closable()) return false;
    Dismiss();
    return true;
}

// Needs an ad in showing_. The event is queued before the reset, because ad refers into showing_
// and is gone afterwards.
void TestAdNetwork::Dismiss() {
    FullScreen& ad = *showing_;
    if (ad.kind == Kind::Placement) {
        Queue({Target::Video,
               0,
               Happening::Result,
               {},
               std::move(showingResult_),
               ad.rewarded ? ShowResult::Finished : ShowResult::Skipped});
        // A moved-from std::function has an unspecified value, so it is cleared explicitly.
        showingResult_ = nullptr;
    } else {
        Queue({showingSource_, showingId_, Happening::Closed, {}, {}, {}});
    }
    showing_.reset();
}

void TestAdNetwork::RunViewer() {
    const FullScreen& ad = *showing_;
    switch (script_.viewer) {
        case AdScript::Viewer::Person:
            break;
        case AdScript::Viewer::WatchToEnd:
            // Covers interstitials as well: their length is 0, so they close once closable, at 2
            // seconds, while videos run to 5.
            if (ad.closable() && ad.elapsed >= ad.length) closeWanted_ = true;
            break;
        case AdScript::Viewer::CloseAfter:
            // Asks again every frame from closeAfter on. With closeAfter at 1, an interstitial
            // refuses until 2 seconds and then closes.
            if (ad.elapsed >= script_.closeAfter) closeWanted_ = true;
            break;
    }
}

// The outcome is settled when the load completes, not when it was asked for. An unreachable
// network outranks a forced failure, which outranks the script's fill.
void TestAdNetwork::FinishLoad(const Load& load) {
    bool fills = script_.fill;
    // Pointed at, not copied: the message outlives the delivery, and a load that keeps failing
    // costs no string each time.
    const std::string* message = &script_.noFillMessage;
    if (!reachability_.reachable()) {
        fills = false;
        message = &unreachableMessage_;
    } else if (failNext_ > 0) {
        // Used up by any load finishing while the network is reachable, banners included, even if
        // its object is gone. Loads that fail offline leave the count alone.
        --failNext_;
        fills = false;
        message = &failMessage_;
    }
    switch (load.target) {
        case Target::Interstitial:
            // Both checks matter: the object may have been deleted during the load, or still exist
            // but be Destroyed.
            if (Interstitial* i = FindInterstitial(load.id);
                i && i->state_ == Interstitial::State::Loading) {
                i->state_ = fills ? Interstitial::State::Loaded : Interstitial::State::Idle;
                Queue({load.target,
                       load.id,
                       fills ? Happening::Loaded : Happening::Failed,
                       message,
                       {},
                       {}});
            }
            break;
        case Target::Banner:
            if (Banner* b = FindBanner(load.id); b && b->state_ == Banner::State::Loading) {
                b->state_ = fills ? Banner::State::Shown : Banner::State::Idle;
                // Banners queue no event, so a failure shows up only in the log.
                if (!fills) log_.Info("ads: banner ", b->unit_, " failed to load: ", *message);
            }
            break;
        case Target::Video:
            if (video_->state_ == RewardedVideo::State::Loading) {
                video_->state_ = fills ? RewardedVideo::State::Loaded : RewardedVideo::State::Idle;
                Queue({load.target,
                       0,
                       fills ? Happening::Loaded : Happening::Failed,
                       message,
                       {},
                       {}});
            }
            break;
    }
}

void TestAdNetwork::BeginFrame(float unscaledDelta, Input& input, const Screen& screen) {
    // Advanced first, so everything below judges due times by this frame's clock.
    now_ += unscaledDelta;
    if (unityInitPending_ && reachability_.reachable()) {
        log_.Info("ads: network reachable; UNITY initialises now");
        FinishUnityInitialize();
    }

    // The index stays put after an erase, since the next load has moved into that slot. FinishLoad
    // only queues events, so no game code can add loads during the loop.
    for (std::size_t i = 0; i < loads_.size();) {
        if (loads_[i].readyAt <= now_) {
            // Copied before the erase, which would leave a reference to the element invalid.
            const Load done = loads_[i];
            loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
            FinishLoad(done);
        } else {
            ++i;
        }
    }

    if (showing_) {
        FullScreen& ad = *showing_;
        ad.elapsed += unscaledDelta;
        // The flag makes this happen once per ad, and the length test leaves interstitials out. A
        // placement sets it as well, and Dismiss turns it into Finished. The reward is queued
        // before any Closed event of the same frame, so the game hears of it first.
        if (ad.length > 0 && !ad.rewarded && ad.elapsed >= ad.length) {
            ad.rewarded = true;
            if (ad.kind == Kind::RewardedVideo)
                Queue({Target::Video, 0, Happening::Rewarded, {}, {}, {}});
        }
        const Vector3 p = input.mousePosition();
        if (input.GetMouseButtonUp(0) && CloseButtonRect(screen).Contains({p.x, p.y})) {
            closeWanted_ = true;
        }
        if (input.GetKeyDown(Key::Escape) || input.GetKeyDown(Key::Enter)) closeWanted_ = true;
        RunViewer();
        if (closeWanted_) {
            // A request that comes too early is dropped, not remembered: a tap at 1 second on an
            // interstitial has to be repeated after 2.
            closeWanted_ = false;
            // Dismiss empties showing_, so ad must not be used after this line.
            if (ad.closable()) Dismiss();
        }
        // The ad took this frame's taps and keys.
        input.Withhold();
    }

    // Callbacks may show ads and so queue new events. Those go into the other vector and wait for
    // the next frame, leaving the loop's vector unchanged. Swapping also keeps the capacity of
    // both. An ad dismissed above has already left showing_, so its callback can open another.
    delivering_.swap(queued_);
    for (Delivery& d : delivering_) Deliver(d);
    delivering_.clear();
}

void TestAdNetwork::Deliver(Delivery& d) {
    // Tested before the target, because a placement's result carries Target::Video without
    // concerning the rewarded video.
    if (d.what == Happening::Result) {
        if (d.onResult) d.onResult(d.result);
        return;
    }
    if (d.target == Target::Interstitial) {
        Interstitial* i = FindInterstitial(d.id);
        if (!i) return;  // its owner let it go
        if (d.what == Happening::Loaded) i->OnAdLoaded.Raise();
        if (d.what == Happening::Failed) i->OnAdFailedToLoad.Raise(*d.message);
        if (d.what == Happening::Closed) i->OnAdClosed.Raise();
        return;
    }
    if (d.target == Target::Video) {
        RewardedVideo& v = *video_;
        switch (d.what) {
            case Happening::Loaded:
                v.OnAdLoaded.Raise();
                break;
            case Happening::Failed:
                v.OnAdFailedToLoad.Raise(*d.message);
                break;
            case Happening::Opened:
                v.OnAdOpening.Raise();
                break;
            case Happening::Closed:
                v.OnAdClosed.Raise();
                break;
            case Happening::Rewarded:
                v.OnAdRewarded.Raise();
                break;
            // Already handled at the top; listed so that the switch names every Happening.
            case Happening::Result:
                break;
        }
    }
}

// Ids come from one counter shared by interstitials and banners and starting at 1, so a match is
// unique. Null means the object has been deleted.
TestAdNetwork::Interstitial* TestAdNetwork::FindInterstitial(std::uint32_t id) const {
    for (Interstitial* i : interstitials_) {
        if (i->id_ == id) return i;
    }
    return nullptr;
}

TestAdNetwork::Banner* TestAdNetwork::FindBanner(std::uint32_t id) const {
    for (Banner* b : banners_) {
        if (b->id_ == id) return b;
    }
    return nullptr;
}

Rect TestAdNetwork::CloseButtonRect(const Screen& screen) {
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    // In the safe area's corner, clear of a notch or rounded corner, and no smaller than a
    // finger on a narrow phone.
    const Rect safe = screen.safeArea();
    // On a 360x640 screen with scale 1, 11% of the short side is 39.6, so the minimum of 44 wins;
    // at 1000x500 it is 55. BeginFrame tests taps against this same rectangle, so changing it
    // moves the tap target.
    const float side = std::max(0.11f * std::min(w, h), 44.0f * screen.cssPixelScale);
    const float margin = 0.3f * side;
    return {safe.xMax() - margin - side, safe.yMax() - margin - side, side, side};
}

Rect TestAdNetwork::BannerRect(const Screen& screen) {
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    // A phone's banner spans most of its short side; a landscape window gets no wider a strip,
    // which would otherwise eat a fifth of its height. It stands on the safe area, above a home
    // bar or rounded corners, as a network's banner view does.
    const Rect safe = screen.safeArea();
    // A 400x800 screen without insets gives min(360, 600, 400) = 360, and a height of about 46. At
    // 1600x900 the limit is 675, with a height of about 87. The outer max keeps the width from
    // going negative.
    const float width = std::max(0.0f, std::min({0.9f * w, 0.75f * h, safe.width}));
    const float height = width * 60.0f / 468.0f;
    return {safe.xMin() + (safe.width - width) * 0.5f, safe.yMin(), width, height};
}

}  // namespace platform
