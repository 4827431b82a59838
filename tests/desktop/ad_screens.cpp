// The test-mode ads as a player sees them in the desktop window: runs the gameplay scene in
// fixed 1/60 s steps with a scripted start (play, then an interstitial, a rewarded video, the
// revive offer, or only the banner), writes one frame as PNG, checks that the ad is drawn where
// the network puts it, and prints what the frames cost once the scene is steady.
//
//   ad_screens SCENARIO FILE.png
//   SCENARIO: interstitial | video | revive | banner | plain

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

#include <stb/stb_image.h>

#include "ads/AdmobManagerInt.hpp"
#include "ads/AdmobManagervideo.hpp"
#include "game/GameManager.hpp"
#include "platform/Behaviour.hpp"
#include "platform/Engine.hpp"
#include "platform/Image.hpp"
#include "platform/backends/desktop/Window.hpp"
#include "platform/render/Renderer.hpp"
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

struct Pixels {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
    // Mean colour of a rectangle given with the origin at the bottom-left.
    void Mean(platform::Rect r, double out[3]) const {
        out[0] = out[1] = out[2] = 0;
        long n = 0;
        for (int y = static_cast<int>(r.y) + 2; y < static_cast<int>(r.yMax()) - 2; ++y) {
            for (int x = static_cast<int>(r.x) + 2; x < static_cast<int>(r.xMax()) - 2; ++x) {
                const unsigned char* p = data.get() + ((height - 1 - y) * width + x) * 4;
                for (int c = 0; c < 3; ++c) out[c] += p[c];
                ++n;
            }
        }
        for (int c = 0; c < 3 && n > 0; ++c) out[c] /= static_cast<double>(n);
    }
};

}  // namespace

// CPU time of this thread: the frame's own work, not the GL driver's threads.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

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

    platform::WindowConfig windowConfig;
    windowConfig.width = 720;
    windowConfig.height = 1280;
    std::unique_ptr<platform::Window> window =
        platform::Window::Open(windowConfig, engine.input(), error);
    if (!window) {
        std::fprintf(stderr, "ad_screens: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<platform::Renderer> renderer = platform::Renderer::Create(error);
    if (!renderer) {
        std::fprintf(stderr, "ad_screens: %s\n", error.c_str());
        return 1;
    }
    engine.SetFrameDrawer(renderer.get());
    double cpuMs = 0, drawCalls = 0;
    // What the game and the network say at the moment of the picture.
    bool adUp = false, bannerUp = false, offerUp = false;
    std::vector<std::uint8_t> rgba;
    for (long frame = 1; frame <= kFrames; ++frame) {
        window->PollEvents();
        engine.screen().width = window->framebufferWidth();
        engine.screen().height = window->framebufferHeight();
        const double before = ThreadCpuMs();
        engine.Step(1.0f / 60.0f);
        if (frame > kSteadyFrom) {
            cpuMs += ThreadCpuMs() - before;
            drawCalls += renderer->stats().drawCalls;
        }
        if (frame == capture) {
            adUp = engine.testAds().showing() != nullptr;
            bannerUp = engine.testAds().unityBannerShown();
            UIManager* ui = UIManager::Instance();
            offerUp = ui && ui->reviveUI && ui->reviveUI->activeInHierarchy();
            int w = 0, h = 0;
            if (!renderer->ReadFrame(rgba, w, h) ||
                !platform::WritePng(argv[2], w, h, rgba, error)) {
                std::fprintf(stderr, "ad_screens: no picture: %s\n", error.c_str());
                return 1;
            }
        }
        window->SwapBuffers();
    }
    engine.SetFrameDrawer(nullptr);
    const double steady = static_cast<double>(kFrames - kSteadyFrom);
    std::printf(
        "ad_screens %s: CPU %.3f ms per frame (engine step with drawing submission, "
        "frames %ld-%ld), %.1f draw calls\n",
        argv[1], cpuMs / steady, kSteadyFrom + 1, kFrames, drawCalls / steady);

    // What the picture must show.
    Pixels shot;
    int channels = 0;
    shot.data.reset(stbi_load(argv[2], &shot.width, &shot.height, &channels, 4));
    if (!shot.data) {
        std::fprintf(stderr, "ad_screens: cannot read %s\n", argv[2]);
        return 1;
    }
    platform::Screen screen;
    screen.width = shot.width;
    screen.height = shot.height;
    double close[3], banner[3];
    shot.Mean(platform::TestAdNetwork::CloseButtonRect(screen), close);
    shot.Mean(platform::TestAdNetwork::BannerRect(screen), banner);
    bool ok = true;
    auto expect = [&](bool holds, const char* what) {
        std::printf("%s: %s\n", holds ? "ok  " : "FAIL", what);
        ok = ok && holds;
    };
    const bool fullScreen = scenario == Scenario::Interstitial || scenario == Scenario::Video;
    if (fullScreen) {
        expect(adUp, "a full-screen test ad is up");
        // The close button: white, or dimmed white while it may not close yet.
        expect(
            close[0] > 60 && close[1] > 60 && close[2] > 60 && std::abs(close[0] - close[2]) < 30,
            "the close button is drawn in its corner");
    }
    if (scenario == Scenario::Banner) {
        expect(bannerUp, "the UNITY banner is shown during play");
        expect(banner[0] < 60 && banner[1] < 60 && banner[2] < 60,
               "the banner strip is drawn over the bottom of the game");
    }
    if (scenario == Scenario::Revive) {
        expect(offerUp, "the revive offer is shown with a video loaded");
    }
    return ok ? 0 : 1;
}
