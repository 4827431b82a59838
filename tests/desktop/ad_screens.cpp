// The test-mode ads as a player sees them in the desktop window: runs the gameplay scene in
// fixed 1/60 s steps with a scripted start (play, then an interstitial, a rewarded video, the
// revive offer, or only the banner), writes one frame as PNG, checks that the ad is drawn where
// the network puts it, and prints what the frames cost once the scene is steady.
//
//   ad_screens SCENARIO FILE.png
//   SCENARIO: interstitial | video | revive | banner | plain

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "WindowShots.hpp"
#include "ads/AdmobManagerInt.hpp"
#include "ads/AdmobManagervideo.hpp"
#include "game/GameManager.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/EngineConfig.hpp"
#include "platform/core/Screen.hpp"
#include "player/PlayerController.hpp"
#include "scenes/GameScenes.hpp"
#include "ui/UIManager.hpp"

namespace {

enum class Scenario { Interstitial, Video, Revive, Banner, Plain };

// Plays the scenario: counts frames, so it does not depend on how fast the window draws.
class Director final : public platform::Behaviour {
  public:
    Scenario scenario = Scenario::Plain;

    void Update() override {
        ++frame_;
        GameManager* gm = GameManager::Instance();
        if (!gm) return;
        if (frame_ == 3) gm->PlayingGame();
        if (frame_ != 20) return;
        switch (scenario) {
            case Scenario::Interstitial:
                if (auto* ads = AdmobManagerInt::Instance()) ads->ShowAd();
                break;
            case Scenario::Video:
                if (auto* video = AdmobManagervideo::Instance()) video->ShowRewardAdd();
                break;
            case Scenario::Revive:
                if (auto* ball = PlayerController::Instance()) ball->PlayerDie();
                gm->Revive();
                break;
            case Scenario::Banner:
            case Scenario::Plain:
                break;
        }
    }

  private:
    long frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ad_screens interstitial|video|revive|banner|plain FILE\n");
        return 2;
    }
    const std::string_view name = argv[1];
    Scenario scenario = name == "interstitial" ? Scenario::Interstitial
                        : name == "video"      ? Scenario::Video
                        : name == "revive"     ? Scenario::Revive
                        : name == "banner"     ? Scenario::Banner
                                               : Scenario::Plain;

    std::string error;
    std::optional<GameContent> content = LoadGameContent(DefaultContentDirectory(), error);
    if (!content) {
        std::fprintf(stderr, "ad_screens: %s\n", error.c_str());
        return 2;
    }
    if (scenario == Scenario::Plain) content->ads.bannerAdType = Quillmoor::BannerAdType::NONE;

    platform::EngineConfig config;
    config.scenes = MakeGameScenes(*content);
    // Loads finish at once; a person (nobody) closes the ads, so they stay on screen.
    config.ads.minLatency = config.ads.maxLatency = 0;
    platform::Engine engine(std::move(config));
    engine.log().SetEcho(true);
    engine.log().SetEchoLevel(platform::LogLevel::Warning);
    engine.scenes().LoadNow(*engine.scenes().registry().Find(SceneIndex::Gameplay));
    engine.activeScene().CreateObject("Director").AddComponent<Director>().scenario = scenario;

    // Frame 20 starts the ad; the picture is taken once it shows what matters.
    const long capture = scenario == Scenario::Interstitial ? 80   // "Close in 1"
                         : scenario == Scenario::Video      ? 170  // "Reward in 3"
                         : scenario == Scenario::Revive     ? 140  // a second into the offer
                                                            : 120;     // play with the banner
    constexpr long kFrames = 400;
    constexpr long kSteadyFrom = 200;  // the cost is measured from here to the end

    shots::WindowRun run(engine);
    if (!run.Open(error)) {
        std::fprintf(stderr, "ad_screens: %s\n", error.c_str());
        return 1;
    }
    double cpuMs = 0, drawCalls = 0;
    // What the game and the network say at the moment of the picture.
    bool adUp = false, bannerUp = false, offerUp = false;
    for (long frame = 1; frame <= kFrames; ++frame) {
        const double stepMs = run.Step();
        if (frame > kSteadyFrom) {
            cpuMs += stepMs;
            drawCalls += run.renderer().stats().drawCalls;
        }
        if (frame == capture) {
            adUp = engine.testAds().showing() != nullptr;
            bannerUp = engine.testAds().unityBannerShown();
            UIManager* ui = UIManager::Instance();
            offerUp = ui && ui->reviveUI && ui->reviveUI->activeInHierarchy();
            if (!run.Write(argv[2], error)) {
                std::fprintf(stderr, "ad_screens: no picture: %s\n", error.c_str());
                return 1;
            }
        }
    }
    const double steady = static_cast<double>(kFrames - kSteadyFrom);
    std::printf(
        "ad_screens %s: CPU %.3f ms per frame (engine step with drawing submission, "
        "frames %ld-%ld), %.1f draw calls\n",
        argv[1], cpuMs / steady, kSteadyFrom + 1, kFrames, drawCalls / steady);

    // What the picture must show.
    shots::Pixels shot;
    if (!shot.Load(argv[2])) {
        std::fprintf(stderr, "ad_screens: cannot read %s\n", argv[2]);
        return 1;
    }
    platform::Screen screen;
    screen.width = shot.width;
    screen.height = shot.height;
    const auto close = shot.Mean(platform::TestAdNetwork::CloseButtonRect(screen));
    const auto banner = shot.Mean(platform::TestAdNetwork::BannerRect(screen));
    shots::Checks checks;
    const bool fullScreen = scenario == Scenario::Interstitial || scenario == Scenario::Video;
    if (fullScreen) {
        checks.Expect(adUp, "a full-screen test ad is up");
        // The close button: white, or dimmed white while it may not close yet.
        checks.Expect(
            close[0] > 60 && close[1] > 60 && close[2] > 60 && std::abs(close[0] - close[2]) < 30,
            "the close button is drawn in its corner");
    }
    if (scenario == Scenario::Banner) {
        checks.Expect(bannerUp, "the UNITY banner is shown during play");
        checks.Expect(banner[0] < 60 && banner[1] < 60 && banner[2] < 60,
                      "the banner strip is drawn over the bottom of the game");
    }
    if (scenario == Scenario::Revive) {
        checks.Expect(offerUp, "the revive offer is shown with a video loaded");
    }
    return checks.ok() ? 0 : 1;
}
