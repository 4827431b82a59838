// What ads and downloads cost a frame: the gameplay frame of a ball rolling on for as long as
// the benchmark runs, with a UNITY banner up, with a full-screen test ad up, with a download to
// a server that never answers in flight, and with a banner up while every interstitial and
// video load fails and is tried again.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "FrameLoop.hpp"
#include "ads/AdmobManagerInt.hpp"
#include "game/GameManager.hpp"
#include "platform/backends/desktop/CurlHttpClient.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "player/PlayerController.hpp"
#include "scenes/GameScenes.hpp"

namespace {

// The authored look, ads and pickups on a track that never ends and never kills.
GameContent& Content() {
    static GameContent content = [] {
        std::string error;
        auto loaded = LoadGameContent(DefaultContentDirectory(), error);
        if (!loaded) std::abort();
        for (LevelData& d : loaded->levels.levelsData) {
            d.MinPlatformNumber = d.MaxPlatformNumber = 1 << 30;
            d.ObstacleData.ObstacleFrequency = 0;
            d.PlatformSpaceData.SpacingPlatformFrequency = 0;
        }
        return std::move(*loaded);
    }();
    return content;
}

// A loopback port that takes connections (the kernel completes them) and never answers.
class SilentServer {
  public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stall"; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

enum class Setup { Plain, Banner, FullScreenAd, StalledDownload, RetryingLoads };

// The gameplay scene in play, drawing its UI as a renderer would.
void GameplayFrame(benchmark::State& state, Setup setup) {
    platform::Log log;
    SilentServer server;
    GameContent content = Content();
    const bool banner = setup == Setup::Banner || setup == Setup::RetryingLoads;
    content.ads.bannerAdType =
        banner ? Quillmoor::BannerAdType::UNITY : Quillmoor::BannerAdType::NONE;
    // A closed loopback port: the configuration download fails at once, the stored ids serve.
    content.ads.configUrl = "http://127.0.0.1:1/Zephyrine.php";
    platform::SceneHarness::Options options;
    options.ads.fill = true;
    options.ads.minLatency = options.ads.maxLatency = 0;
    options.ads.viewer = platform::AdScript::Viewer::Person;
    options.http = platform::OpenCurlHttpClient(log);
    platform::SceneHarness h(MakeGameScenes(content), std::move(options));
    // The UNITY banner needs no load; the rest never fill, and back off up to a minute apart.
    if (setup == Setup::RetryingLoads) h.ads().FailNextLoads(1 << 30, "No fill");
    h.Load("Gameplay");
    h.Step(30);
    GameManager::Instance()->PlayingGame();
    // Warm: the pools, the first coins (the wallet's first write makes its key), the back-off.
    h.Step(600);
    std::shared_ptr<platform::HttpRequest> stalled;
    if (setup == Setup::StalledDownload) {
        platform::HttpLimits limits;
        limits.timeoutSeconds = 3600;
        stalled = h.engine().http().Get(server.Url(), limits);
    }
    if (setup == Setup::FullScreenAd) AdmobManagerInt::Instance()->ShowAd();
    h.Step(120);  // warm
    if (setup == Setup::StalledDownload && stalled->done()) state.SkipWithError("not stalled");
    if (setup == Setup::FullScreenAd && !h.ads().showing()) state.SkipWithError("no ad up");
    if (banner && !h.ads().unityBannerShown()) state.SkipWithError("no banner");
    if (PlayerController::Instance()->PlayerState() != PlayerState::Living) {
        state.SkipWithError("the ball is not rolling");
    }
    const platform::TestAdNetwork::Counts& counts = h.ads().counts();
    const int loadsBefore = counts.interstitialLoads + counts.videoLoads;
    TimeFrames(state, h);
    state.counters["ad loads"] =
        static_cast<double>(counts.interstitialLoads + counts.videoLoads - loadsBefore);
}

void BM_AdsGameplayFrame_NoAds(benchmark::State& s) {
    GameplayFrame(s, Setup::Plain);
}
void BM_AdsGameplayFrame_UnityBanner(benchmark::State& s) {
    GameplayFrame(s, Setup::Banner);
}
void BM_AdsGameplayFrame_FullScreenAdUp(benchmark::State& s) {
    GameplayFrame(s, Setup::FullScreenAd);
}
void BM_AdsGameplayFrame_StalledDownload(benchmark::State& s) {
    GameplayFrame(s, Setup::StalledDownload);
}
void BM_AdsGameplayFrame_RetryingLoads(benchmark::State& s) {
    GameplayFrame(s, Setup::RetryingLoads);
}
BENCHMARK(BM_AdsGameplayFrame_NoAds);
BENCHMARK(BM_AdsGameplayFrame_UnityBanner);
BENCHMARK(BM_AdsGameplayFrame_FullScreenAdUp);
BENCHMARK(BM_AdsGameplayFrame_StalledDownload);
BENCHMARK(BM_AdsGameplayFrame_RetryingLoads);

// The HTTP poll on its own: nothing in flight, and one transfer waiting on a silent server.
void BM_HttpPoll(benchmark::State& state) {
    platform::Log log;
    SilentServer server;
    std::unique_ptr<platform::HttpClient> client = platform::OpenCurlHttpClient(log);
    std::shared_ptr<platform::HttpRequest> request;
    if (state.range(0) > 0) {
        platform::HttpLimits limits;
        limits.timeoutSeconds = 3600;
        request = client->Get(server.Url(), limits);
        for (int i = 0; i < 100; ++i) client->Poll();  // connected and sent
    }
    for (auto _ : state) client->Poll();
    if (request && request->done()) state.SkipWithError(request->error().c_str());
}
BENCHMARK(BM_HttpPoll)->Arg(0)->Arg(1)->ArgName("stalled");

}  // namespace
