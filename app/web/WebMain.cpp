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
#include "platform/audio/DeferredAudio.hpp"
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
#include "platform/core/Time.hpp"
#include "platform/services/ads/TestAdNetwork.hpp"
#include "platform/ui/Font.hpp"
#include "scenes/GameScenes.hpp"
#include "shell/SplashScreen.hpp"

namespace {

// What the page's state query reads. Lives on main's stack, which the frame loop keeps.
struct WebApp {
    platform::Engine* engine = nullptr;
    platform::WebRunner* runner = nullptr;
    std::string stateText;
};

// The game on the page, started in slices: one stage per task, so the page goes on painting
// its splash and taking input while the game gets ready (no one long task), and then every
// animation frame is the game's. Lives on main's stack, which the frame loop keeps.
class WebGame {
  public:
    // The page's frame loop: the next stage of the start, or the game's frame.
    static void Frame(void* self);

  private:
    enum class Stage {
        Content,
        Engine,
        Canvas,
        Atlas,
        Art,
        Renderer,
        FirstScene,
        PageSplash,
        FirstFrame,
        Running
    };

    // False when the game cannot start: the reason is logged and shown on the page.
    bool Advance();
    bool Fail();
    bool LoadContent();
    bool MakeEngine();
    bool OpenCanvas();
    bool MakeRenderer();
    // False while the first scene waits for the files the page brings after the first frame.
    bool OpenFirstScene();
    // The game's splash runs (its time, its wake lock, the files it waits for) but is not drawn:
    // the page's own splash, the same picture animated by the browser's compositor, stands in
    // for it. True once the splash has given way to the first scene that is drawn.
    bool RunUnderPageSplash();
    // False while the GPU is still on the first frame, drawn into the hidden canvas.
    bool DrawFirstFrame();
    // Whether the files the page brings after the first frame (the sounds, the characters'
    // looks) are in the module's files, or will never be; asks the page until then.
    bool LaterFilesSettled();
    // Whether the game's frame waits for those files: the splash stays on its last moment
    // rather than open a scene whose sounds are not there yet.
    bool HoldForLaterFiles();

    Stage stage_ = Stage::Content;
    std::string error_;
    std::optional<GameContent> content_;
    // The store and the sound device report into a log that outlives the engine.
    platform::Log serviceLog_;
    SceneOptions sceneOptions_;
    std::uint64_t seed_ = 1;
    bool skipSplash_ = false;
    bool laterSettled_ = false;
    // Tasks the renderer stage has waited for the shaders; past the cap it waits in the driver.
    static constexpr int kMaxRendererWaits = 200;
    int rendererWaits_ = 0;
    // Likewise for the GPU's first frame, which the canvas shows once it is through.
    static constexpr int kMaxFirstFrameWaits = 200;
    int firstFrameWaits_ = -1;  // -1: not drawn yet
    double splashOpenedAt_ = 0;
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<platform::WebCanvas> canvas_;
    std::unique_ptr<platform::WebRunner> runner_;
    WebApp app_;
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

// Tells the page the game runs: its splash is the page's until the first drawn frame.
EM_JS(void, rollway_page_running, (), {
    if (window.rollwayPage && window.rollwayPage.running) window.rollwayPage.running();
});

// Tells the page the game's first frame is drawn: the canvas may show.
EM_JS(void, rollway_page_started, (), {
    if (window.rollwayPage && window.rollwayPage.started) window.rollwayPage.started();
});

// Tells the page the game could not start, with the reason, so it can say so.
EM_JS(void, rollway_page_failed, (const char* reason), {
    const text = UTF8ToString(reason);
    if (window.rollwayPage && window.rollwayPage.failed) window.rollwayPage.failed(text);
});

// The files the page fetches after the first frame (the sounds, the characters' looks), written
// into the module's files once they are in: 0 while they are on their way, 1 when written, 2
// when they will not come (the reason in `out`).
EM_JS(int, rollway_take_later_files, (char* out, int size), {
    const later = window.rollwayPage && window.rollwayPage.takeLater ? window.rollwayPage.takeLater() : {failed: "the page brings none"};
    if (!later) return 0;
    try {
        if (later.failed) throw new Error(later.failed);
        for (const name in later.files) {
            const at = later.files[name];
            FS.mkdirTree(name.slice(0, name.lastIndexOf("/")));
            FS.writeFile(name, later.bytes.subarray(at[0], at[0] + at[1]));
        }
        return 1;
    } catch (e) {
        stringToUTF8(String(e.message || e), out, size);
        return 2;
    }
});

// Opens the sound (rollway_open_audio) at the player's first touch, click or key, inside that
// gesture, where every browser lets a page's audio start.
EM_JS(void, rollway_open_audio_on_touch, (void* device), {
    const kinds = ["touchend", "pointerup", "keydown"];
    const open = () => {
        if (document.visibilityState === "hidden") return;
        for (const kind of kinds) window.removeEventListener(kind, open, true);
        _rollway_open_audio(device);
        if (window.rollwayPage && window.rollwayPage.audioOpened) window.rollwayPage.audioOpened();
    };
    for (const kind of kinds) window.addEventListener(kind, open, true);
});

// A stage of the start on the page's performance timeline (the browser's profiler shows it).
EM_JS(void, rollway_measure_stage, (const char* name, double startMs), {
    try {
        performance.measure("rollway start: " + UTF8ToString(name), {start: startMs});
    } catch (e) {
        // an older browser: no measure
    }
});

// window.rollway: the read-only query. Each call returns a fresh JSON text.
EM_JS(void, rollway_install_query, (void* app), {
    const query = Object.freeze({
        state: function() { return UTF8ToString(_rollway_state(app)); },
    });
    Object.defineProperty(window, "rollway", {value: query, writable: false, configurable: false});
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
// of the one the screens lay out above (kept for a banner from the first frame; pixels), the
// screen's size and its safe-area insets (pixels the screens keep clear of at each edge), when
// the game first stepped and when its first frame was shown (milliseconds since navigation), and
// the frame loop's timings (the last, median and slowest of the last 300 frames, and the frame
// that took the last screen capture; milliseconds). Reads, never changes.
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
    const platform::Screen::Insets safe = app.engine->screen().safeInsets;
    AppendField(out, "safeLeft", static_cast<double>(safe.left));
    AppendField(out, "safeBottom", static_cast<double>(safe.bottom));
    AppendField(out, "safeRight", static_cast<double>(safe.right));
    AppendField(out, "safeTop", static_cast<double>(safe.top));
    AppendField(out, "runningAtMs", stats.runningAtMs);
    AppendField(out, "firstFrameAtMs", stats.firstFrameAtMs);
    AppendField(out, "stepMs", stats.lastStepMs);
    AppendField(out, "medianStepMs", stats.MedianStepMs());
    AppendField(out, "slowestStepMs", stats.SlowestStepMs());
    AppendField(out, "captureStepMs", stats.captureStepMs);
    out.back() = '}';
    return out.c_str();
}

void WebGame::Frame(void* self) {
    auto& game = *static_cast<WebGame*>(self);
    if (game.stage_ == Stage::Running) {
        if (!game.HoldForLaterFiles()) game.runner_->Step();
        return;
    }
    if (game.stage_ == Stage::PageSplash) {
        if (!game.RunUnderPageSplash()) return;
        game.stage_ = Stage::FirstFrame;
    }
    // The stages follow one another as soon as the page has had its turn (input, a paint when
    // one is due), not a display frame apart; the game's frames go by the display's.
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    if (!game.Advance()) {
        emscripten_cancel_main_loop();
    } else if (game.stage_ == Stage::Running || game.stage_ == Stage::PageSplash) {
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    }
}

bool WebGame::Advance() {
    const double startMs = emscripten_get_now();
    const char* name = "";
    bool done = true;
    switch (stage_) {
        case Stage::Content:
            name = "content";
            done = LoadContent();
            break;
        case Stage::Engine:
            name = "engine";
            done = MakeEngine();
            break;
        case Stage::Canvas:
            name = "canvas";
            done = OpenCanvas();
            break;
        case Stage::Atlas:
            // The screens' pictures, cut from the art atlas next; the first scene uses them.
            name = "atlas";
            content_->Atlas(engine_->log());
            break;
        case Stage::Art:
            // The screens' pictures and font, baked once for the run.
            name = "art";
            content_->Art(engine_->log());
            break;
        case Stage::Renderer:
            // Where the browser can tell, the stage waits in tasks of the page's rather than in
            // the driver until the shaders are built.
            if (!runner_->ReadyToPrepare() && rendererWaits_++ < kMaxRendererWaits) return true;
            name = "renderer";
            done = MakeRenderer();
            break;
        case Stage::FirstScene:
            name = "first scene";
            if (!OpenFirstScene()) return true;  // again next frame
            break;
        case Stage::FirstFrame:
            name = "first frame";
            if (!DrawFirstFrame()) return true;
            break;
        case Stage::PageSplash:
        case Stage::Running:
            return true;
    }
    rollway_measure_stage(name, startMs);
    if (!done) return Fail();
    stage_ = static_cast<Stage>(static_cast<int>(stage_) + 1);
    // Straight into play (no splash): its first frame is drawn at once.
    if (stage_ == Stage::PageSplash && engine_->activeScene().name() != "Splash") {
        stage_ = Stage::FirstFrame;
    }
    return true;
}

bool WebGame::Fail() {
    std::fprintf(stderr, "[error] rollway: cannot start: %s\n", error_.c_str());
    rollway_page_failed(error_.c_str());
    return false;
}

bool WebGame::LoadContent() {
    content_ = LoadGameContent(DefaultContentDirectory(), error_);
    if (!content_) return false;
    // ?configUrl= sets the banner configuration's address for this visit (http or https only).
    char configUrl[1024];
    if (rollway_query_text("configUrl", configUrl, sizeof configUrl)) {
        const std::string_view url(configUrl);
        if (url.starts_with("http://") || url.starts_with("https://")) {
            content_->ads.configUrl = url;
        } else {
            std::fprintf(stderr,
                         "[warning] rollway: ?configUrl= is not an http or https address\n");
        }
    }
    return true;
}

bool WebGame::MakeEngine() {
    serviceLog_.SetEcho(true);
    serviceLog_.SetEchoLevel(platform::LogLevel::Warning);
    platform::EngineConfig config;
    seed_ = static_cast<std::uint64_t>(rollway_query_number("seed", 1));
    config.seed = seed_;
    config.dataFolder = "/data";
    std::error_code folderError;
    std::filesystem::create_directories(config.dataFolder, folderError);  // for the screenshot
    sceneOptions_.autopilot = rollway_query_number("autoplay", 0) != 0;
    config.scenes = MakeGameScenes(*content_, sceneOptions_);
    config.prefs = std::make_unique<platform::LocalStoragePreferenceStore>(serviceLog_);
    // The page's audio context is made at the player's first touch (or key): a browser holds
    // the sound until then anyway, and making it takes the start a long while.
    auto audio = std::make_unique<platform::DeferredAudioDevice>(
        [this] { return platform::OpenOpenALAudio(serviceLog_); });
    rollway_open_audio_on_touch(audio.get());
    config.audio = std::move(audio);
    config.reachability = std::make_unique<platform::NavigatorReachability>();
    config.http = std::make_unique<platform::FetchHttpClient>();
    config.share = std::make_unique<platform::WebShareBackend>();
    engine_ = std::make_unique<platform::Engine>(std::move(config));
    engine_->log().SetEcho(true);
    engine_->log().SetEchoLevel(platform::LogLevel::Warning);
    engine_->sharing().SetApp(content_->app.Identity());
    return true;
}

bool WebGame::OpenCanvas() {
    canvas_ = platform::WebCanvas::Open("#canvas", engine_->input(), error_);
    if (!canvas_) return false;
    std::printf("rollway: %s, seed %llu\n", canvas_->contextDescription().c_str(),
                static_cast<unsigned long long>(seed_));
    // The browser builds the shaders while the atlas and the art are made here.
    runner_ = std::make_unique<platform::WebRunner>(*engine_, *canvas_);
    runner_->StartPreparing();
    return true;
}

bool WebGame::MakeRenderer() {
    // The labels in the world use the screens' font, baked once with the art.
    runner_->SetLabelFont(&content_->Art(engine_->log()).font);
    return runner_->Prepare(error_);
}

bool WebGame::OpenFirstScene() {
    // The splash opens the game; autopilot runs (?autoplay=1) and ?skipSplash=1 skip it.
    skipSplash_ = sceneOptions_.autopilot || rollway_query_number("skipSplash", 0) != 0;
    if (skipSplash_ && !LaterFilesSettled()) return false;
    engine_->scenes().LoadNow(*engine_->scenes().registry().Find(skipSplash_ ? SceneIndex::Gameplay
                                                                             : SceneIndex::Splash));
    splashOpenedAt_ = engine_->time().timeAsDouble();
    platform::RouteBackButtonTo(*engine_);
    app_.engine = engine_.get();
    app_.runner = runner_.get();
    rollway_install_query(&app_);
    rollway_page_running();
    return true;
}

bool WebGame::RunUnderPageSplash() {
    if (engine_->activeScene().name() != "Splash") return true;
    runner_->SetDrawing(false);
    if (!HoldForLaterFiles()) runner_->Step();
    runner_->SetDrawing(true);
    return engine_->activeScene().name() != "Splash";
}

bool WebGame::DrawFirstFrame() {
    // Drawn while the page's splash covers the canvas and the canvas is out of sight, so the
    // browser does not wait on the GPU's first draw to show it; shown once the GPU is through.
    if (firstFrameWaits_ < 0) {
        runner_->Step();
        runner_->FenceFirstFrame();
        firstFrameWaits_ = 0;
        return false;
    }
    if (!runner_->FirstFrameDone() && firstFrameWaits_++ < kMaxFirstFrameWaits) return false;
    runner_->FirstFrameShown();
    rollway_page_started();
    return true;
}

bool WebGame::LaterFilesSettled() {
    if (laterSettled_) return true;
    char reason[256] = {};
    const int state = rollway_take_later_files(reason, sizeof reason);
    if (state == 0) return false;
    if (state == 2) {
        // The page's reason says what is missing (the sounds, the characters' looks).
        std::fprintf(stderr, "[warning] rollway: %s; the game plays on without them\n", reason);
    }
    laterSettled_ = true;
    return true;
}

bool WebGame::HoldForLaterFiles() {
    if (laterSettled_ || LaterFilesSettled() || skipSplash_) return false;
    // Within the last few steps of the splash (a frame may take up to four).
    const double closing = SplashScreen::kWait - 2 * platform::WebRunner::kMaxFrameDelta;
    return engine_->activeScene().name() == "Splash" &&
           engine_->time().timeAsDouble() - splashOpenedAt_ >= closing;
}

// The page's call at the player's first gesture (see rollway_open_audio_on_touch).
extern "C" EMSCRIPTEN_KEEPALIVE void rollway_open_audio(void* device) {
    static_cast<platform::DeferredAudioDevice*>(device)->Open();
}

int main() {
    WebGame game;
    // 0 frames a second: the browser's animation frames pace the loop. The call does not return,
    // and main's stack, where the game lives, is kept.
    emscripten_set_main_loop_arg(WebGame::Frame, &game, 0, EM_TRUE);
}
