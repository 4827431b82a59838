#pragma once

#include <gtest/gtest.h>

#include "ads/AdManager.hpp"
#include "ads/AdMobBanner.hpp"
#include "ads/AdmobManagerInt.hpp"
#include "ads/AdmobManagervideo.hpp"
#include "ads/UnityAdsFull.hpp"
#include "ads/UnityBanner.hpp"
#include "platform/services/ads/TestAdNetwork.hpp"
#include "support/Screens.hpp"

// Test ids, so the tests never depend on the shipped ones.
inline AdContent TestAdContent() {
    AdContent ads;
    ads.ids = {"test-app", "test-interstitial", "test-banner", "test-rewarded", "test-game"};
    return ads;
}

// The gameplay scene on a plain track with the scripted ad network filling every load after
// a fixed latency and a viewer that watches each ad to its end (tests change both).
class AdsRun {
  public:
    static constexpr float kLatency = 0.5f;

    explicit AdsRun(LevelData level = PlainLevel(), AdContent ads = TestAdContent(),
                    std::unique_ptr<platform::HttpClient> http = nullptr)
        : g_(ContentWith({std::move(level)}), 7, WithHttp(std::move(http))) {
        g_.content().ads = std::move(ads);
        platform::AdScript& s = h().ads().script();
        s.fill = true;
        s.minLatency = s.maxLatency = kLatency;
        s.viewer = platform::AdScript::Viewer::WatchToEnd;
    }

    void Start() { g_.Start(); }
    // Start, wait for the first loads, then play.
    void StartLoadedAndPlay() {
        Start();
        h().StepSeconds(kLatency + 0.1f);
        manager().PlayingGame();
        h().Step();
    }

    platform::SceneHarness& h() { return g_.h(); }
    platform::TestAdNetwork& ads() { return h().ads(); }
    GameplayHarness& g() { return g_; }
    AdContent& content() { return g_.content().ads; }
    GameManager& manager() { return g_.manager(); }
    GameState state() { return g_.manager().GameState(); }
    UIManager& ui() { return *UIManager::Instance(); }
    AdmobManagervideo& video() { return *AdmobManagervideo::Instance(); }
    Quillmoor::AdManager& policy() { return *Quillmoor::AdManager::Instance(); }
    Quillmoor::CoinManager& wallet() { return *Quillmoor::CoinManager::Instance(); }
    bool videoLoaded() { return h().engine().ads().admob().rewardBasedVideo().IsLoaded(); }
    const platform::TestAdNetwork::FullScreen* showing() { return ads().showing(); }
    bool Showing(platform::TestAdNetwork::Kind kind) {
        return showing() && showing()->kind == kind;
    }

    void Tap(const platform::GameObject* widget) {
        ASSERT_TRUE(Shown(widget));
        platform::Vector2 c =
            widget->GetComponent<platform::RectTransform>()->screenRect().center();
        h().input().Tap(c.x, c.y);
        h().Step();
    }
    // Runs frames until the shown ad has closed (or `seconds` have passed).
    bool StepUntilAdClosed(float seconds = 10) {
        return h().StepUntil([this] { return showing() == nullptr; },
                             static_cast<int>(seconds * 60));
    }

  private:
    static platform::SceneHarness::Options WithHttp(std::unique_ptr<platform::HttpClient> http) {
        platform::SceneHarness::Options o;
        o.http = std::move(http);
        return o;
    }
    GameplayHarness g_;
};
