// The web module: the game on the page's canvas, its preferences in localStorage, its sound
// through Web Audio, and a read-only state query for tests and scripts (window.rollway).

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "characters/CharacterInfo.hpp"
#include "characters/CharacterScroller.hpp"
#include "game/GameSnapshot.hpp"
#include "platform/backends/openal/OpenALAudioDevice.hpp"
#include "platform/backends/web/LocalStoragePreferenceStore.hpp"
#include "platform/backends/web/WebCanvas.hpp"
#include "platform/backends/web/WebNetwork.hpp"
#include "platform/backends/web/WebRunner.hpp"
#include "platform/backends/web/WebSharing.hpp"
#include "platform/backends/web/WebShell.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/EngineConfig.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/services/ads/TestAdNetwork.hpp"
#include "platform/ui/Font.hpp"
#include "scenes/GameScenes.hpp"

namespace {

// What the page's state query reads. Lives on main's stack, which the frame loop keeps.
struct WebApp {
    platform::Engine* engine = nullptr;
    platform::WebRunner* runner = nullptr;
    std::string stateText;
};

// The page's side of the module, in JavaScript. Left as written: the C++ formatter would break it.
// clang-format off

// A number from the page address's query (?seed=5), else the fallback.
EM_JS(double, rollway_query_number, (const char* name, double fallback), {
    const value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    const number = value === null ? NaN : Number(value);
    return Number.isFinite(number) ? number : fallback;
});

// A text from the page address's query (?configUrl=...) into `out`; false when absent or too long.
EM_JS(int, rollway_query_text, (const char* name, char* out, int size), {
    const value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (value === null || lengthBytesUTF8(value) + 1 > size) return 0;
    stringToUTF8(value, out, size);
    return 1;
});

// Tells the page the game could not start, with the reason, so it can say so.
EM_JS(void, rollway_page_failed, (const char* reason), {
    const text = UTF8ToString(reason);
    if (window.rollwayPage && window.rollwayPage.failed) window.rollwayPage.failed(text);
});

// window.rollway: the read-only query. Each call returns a fresh JSON text.
EM_JS(void, rollway_install_query, (void* app), {
    const query = Object.freeze({
        state: function() { return UTF8ToString(_rollway_state(app)); },
    });
    Object.defineProperty(window, "rollway", {value: query, writable: false, configurable: false});
    if (window.rollwayPage && window.rollwayPage.started) window.rollwayPage.started();
});

// clang-format on

void AppendField(std::string& out, const char* name, long value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "\"%s\":%ld,", name, value);
    out += buffer;
}

void AppendField(std::string& out, const char* name, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "\"%s\":%.3f,", name, std::isfinite(value) ? value : 0.0);
    out += buffer;
}

void AppendField(std::string& out, const char* name, std::string_view value) {
    out += '"';
    out += name;
    out += "\":\"";
    out += value;  // names of our own: no characters that need escaping
    out += "\",";
}

}  // namespace

// The state query: scene, game state, level, lane (-1 left, 0 middle, 1 right), coins, the
// character screen's centred character, frame, time scale (0 while a dialog is open), whether a
// full-screen ad covers the game, the height of the band a shown banner takes at the bottom and
// of the one the screens lay out above (kept for a banner from the first frame; pixels), and the
// frame loop's timings (the last, median and slowest of the last 300 frames, and the frame that
// took the last screen capture; milliseconds). Reads, never changes.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rollway_state(void* opaque) {
    auto& app = *static_cast<WebApp*>(opaque);
    std::string& out = app.stateText;
    out.assign("{");
    const GameSnapshot game = GameSnapshot::Take(*app.engine);
    AppendField(out, "scene", game.scene);
    AppendField(out, "state", game.stateName());
    AppendField(out, "level", static_cast<long>(game.level));
    AppendField(out, "lane", static_cast<long>(game.lane));
    AppendField(out, "ballY", static_cast<double>(game.ball.y));
    AppendField(out, "coins", static_cast<long>(game.coins));
    AppendField(out, "frame", game.frame);
    AppendField(out, "timeScale", static_cast<double>(game.timeScale));
    AppendField(out, "fullScreenAd", static_cast<long>(app.engine->testAds().showing() ? 1 : 0));
    AppendField(out, "bannerBand",
                static_cast<double>(app.engine->ads().bannerArea(app.engine->screen()).yMax()));
    AppendField(
        out, "layoutBand",
        static_cast<double>(app.engine->ads().reservedBannerArea(app.engine->screen()).yMax()));
    // The character screen's centred character (its roster index), -1 elsewhere.
    long character = -1;
    if (const platform::GameObject* row = app.engine->activeScene().Find("CharacterScroller")) {
        const auto* scroller = row->GetComponent<CharacterScroller>();
        const platform::GameObject* centred = scroller ? scroller->currentCharacter : nullptr;
        const auto* info = centred ? centred->GetComponent<CharacterInfo>() : nullptr;
        if (info) character = info->characterSequenceNumber;
    }
    AppendField(out, "character", character);
    const platform::WebFrameStats& stats = app.runner->stats();
    AppendField(out, "width", static_cast<long>(app.engine->screen().width));
    AppendField(out, "height", static_cast<long>(app.engine->screen().height));
    AppendField(out, "firstFrameAtMs", stats.firstFrameAtMs);
    AppendField(out, "stepMs", stats.lastStepMs);
    AppendField(out, "medianStepMs", stats.MedianStepMs());
    AppendField(out, "slowestStepMs", stats.SlowestStepMs());
    AppendField(out, "captureStepMs", stats.captureStepMs);
    out.back() = '}';
    return out.c_str();
}

int main() {
    std::string error;
    std::optional<GameContent> content = LoadGameContent(DefaultContentDirectory(), error);
    if (!content) {
        std::fprintf(stderr, "[error] rollway: cannot start: %s\n", error.c_str());
        rollway_page_failed(error.c_str());
        return 1;
    }

    // ?configUrl= sets the banner configuration's address for this visit (http or https only).
    char configUrl[1024];
    if (rollway_query_text("configUrl", configUrl, sizeof configUrl)) {
        const std::string_view url(configUrl);
        if (url.starts_with("http://") || url.starts_with("https://")) {
            content->ads.configUrl = url;
        } else {
            std::fprintf(stderr,
                         "[warning] rollway: ?configUrl= is not an http or https address\n");
        }
    }

    // The store and the sound device report into a log that outlives the engine.
    platform::Log serviceLog;
    serviceLog.SetEcho(true);
    serviceLog.SetEchoLevel(platform::LogLevel::Warning);

    platform::EngineConfig config;
    const auto seed = static_cast<std::uint64_t>(rollway_query_number("seed", 1));
    config.seed = seed;
    config.dataFolder = "/data";
    std::error_code folderError;
    std::filesystem::create_directories(config.dataFolder, folderError);  // for the screenshot
    SceneOptions sceneOptions;
    sceneOptions.autopilot = rollway_query_number("autoplay", 0) != 0;
    config.scenes = MakeGameScenes(*content, sceneOptions);
    config.prefs = std::make_unique<platform::LocalStoragePreferenceStore>(serviceLog);
    config.audio = platform::OpenOpenALAudio(serviceLog);
    config.reachability = std::make_unique<platform::NavigatorReachability>();
    config.http = std::make_unique<platform::FetchHttpClient>();
    config.share = std::make_unique<platform::WebShareBackend>();
    platform::Engine engine(std::move(config));
    engine.log().SetEcho(true);
    engine.log().SetEchoLevel(platform::LogLevel::Warning);
    engine.sharing().SetApp(content->app.Identity());

    std::unique_ptr<platform::WebCanvas> canvas =
        platform::WebCanvas::Open("#canvas", engine.input(), error);
    if (!canvas) {
        std::fprintf(stderr, "[error] rollway: %s\n", error.c_str());
        rollway_page_failed(error.c_str());
        return 1;
    }
    std::printf("rollway: %s, seed %llu\n", canvas->contextDescription().c_str(),
                static_cast<unsigned long long>(seed));

    platform::Font labelFont;
    const bool haveLabelFont =
        labelFont.Load(content->directory / "fonts" / "GameFont.ttf", engine.log());
    platform::WebRunner runner(engine, *canvas, haveLabelFont ? &labelFont : nullptr);
    if (!runner.Prepare(error)) {
        std::fprintf(stderr, "[error] rollway: %s\n", error.c_str());
        rollway_page_failed(error.c_str());
        return 1;
    }
    // The splash opens the game; autopilot runs (?autoplay=1) and ?skipSplash=1 skip it.
    const bool skipSplash = sceneOptions.autopilot || rollway_query_number("skipSplash", 0) != 0;
    engine.scenes().LoadNow(
        *engine.scenes().registry().Find(skipSplash ? SceneIndex::Gameplay : SceneIndex::Splash));
    platform::RouteBackButtonTo(engine);

    WebApp app;
    app.engine = &engine;
    app.runner = &runner;
    rollway_install_query(&app);
    runner.Run();
}
