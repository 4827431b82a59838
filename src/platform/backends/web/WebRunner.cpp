#include "platform/backends/web/WebRunner.hpp"

#include <algorithm>
#include <cstdlib>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/backends/web/WebShell.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

namespace {

// The browser's side, in JavaScript. Left as written: the C++ formatter would break it.
// clang-format off

// Keeps the screen awake while `want` (the Wake Lock API), asking again whenever the page comes
// back into view, since the browser lets the lock go when the page is hidden.
EM_JS(void, rollway_wake_lock, (int want), {
    const lock = Module.rollwayWakeLock || (Module.rollwayWakeLock = {want: false, sentinel: null, asking: false});
    lock.want = !!want;
    const ask = () => {
        if (!lock.want || lock.sentinel || lock.asking || document.visibilityState !== "visible") return;
        if (!navigator.wakeLock) {
            if (!lock.warned) console.warn("rollway: the screen may sleep: this browser has no wake lock");
            lock.warned = true;
            return;
        }
        lock.asking = true;
        navigator.wakeLock.request("screen").then((sentinel) => {
            lock.asking = false;
            lock.sentinel = sentinel;
            sentinel.addEventListener("release", () => { lock.sentinel = null; });
            if (!lock.want) sentinel.release();
        }).catch((e) => {
            lock.asking = false;
            if (lock.warned) return;  // once: a refusal tends to repeat at every return to the page
            lock.warned = true;
            console.warn("rollway: the screen may sleep: " + e);
        });
    };
    if (!lock.listening) {
        lock.listening = true;
        document.addEventListener("visibilitychange", ask);
    }
    if (lock.want) ask();
    else if (lock.sentinel) lock.sentinel.release();
});

// clang-format on

}  // namespace

double WebFrameStats::MedianStepMs() const {
    const int n = static_cast<int>(std::min<long>(frames, kWindow));
    if (n == 0) return 0;
    std::array<double, kWindow> sorted = stepMs;
    auto* mid = sorted.data() + n / 2;
    std::nth_element(sorted.data(), mid, sorted.data() + n);
    return *mid;
}

WebRunner::WebRunner(Engine& engine, WebCanvas& canvas, const Font* labelFont)
    : engine_(engine), canvas_(canvas), labelFont_(labelFont) {
    engine_.screen().canCapture = true;
}

WebRunner::~WebRunner() {
    engine_.screen().canCapture = false;
    engine_.SetFrameDrawer(nullptr);
}

bool WebRunner::Prepare(std::string& error) {
    engine_.SetFrameDrawer(nullptr);
    renderer_ = Renderer::Create(error);
    if (!renderer_) return false;
    renderer_->SetLabelFont(labelFont_);
    engine_.SetFrameDrawer(renderer_.get());
    contextGeneration_ = canvas_.contextGeneration();
    return true;
}

void WebRunner::Run() {
    // 0 frames a second: the browser's animation frames pace the loop.
    emscripten_set_main_loop_arg(Frame, this, 0, EM_TRUE);
    std::abort();  // not reached: the call above never returns
}

void WebRunner::Frame(void* self) {
    static_cast<WebRunner*>(self)->Step();
}

void WebRunner::Step() {
    if (canvas_.contextLost()) return;  // the game holds still until the page gets it back
    if (canvas_.contextGeneration() != contextGeneration_) {
        std::string error;
        if (!Prepare(error)) {
            engine_.log().Error("web: the restored WebGL context cannot draw: ", error);
            emscripten_cancel_main_loop();
            return;
        }
        engine_.log().Info("web: WebGL context restored");
    }
    canvas_.FitToPage();
    engine_.screen().width = canvas_.width();
    engine_.screen().height = canvas_.height();

    const double startMs = emscripten_get_now();
    const int fps = engine_.time().targetFrameRate();
    float delta = previousMs_ < 0 ? 1.0f / static_cast<float>(fps > 0 ? fps : 60)
                                  : static_cast<float>((startMs - previousMs_) / 1000.0);
    delta = std::clamp(delta, 0.0f, kMaxFrameDelta);
    previousMs_ = startMs;

    // Nothing due yet on a fast display: the canvas keeps the picture, which is still this
    // moment's.
    if (stepper_.Advance(engine_, delta, renderer_.get()) == 0) return;
    FrameDuties();
    if (engine_.quitRequested()) {
        rollway_wake_lock(0);  // a goodbye page need not keep the screen on
        ShowGoodbyePage();
    }

    const double endMs = emscripten_get_now();
    stats_.lastStepMs = endMs - startMs;
    stats_.stepMs[static_cast<std::size_t>(stats_.frames % WebFrameStats::kWindow)] =
        stats_.lastStepMs;
    if (stats_.frames == 0) stats_.firstFrameAtMs = endMs;
    ++stats_.frames;
}

void WebRunner::FrameDuties() {
    const bool awake = engine_.screen().sleepTimeout == Screen::kNeverSleep;
    if (awake != wakeLockWanted_) {
        wakeLockWanted_ = awake;
        rollway_wake_lock(awake ? 1 : 0);
    }
    // The frame is still in the drawing buffer until this callback returns.
    std::filesystem::path file;
    if (!engine_.screen().TakeCapture(file)) return;
    int width = 0, height = 0;
    std::string error;
    if (!renderer_->ReadFrame(pixels_, width, height)) {
        engine_.log().Warning("screen capture: no frame was drawn to capture");
    } else if (!WritePng(file, width, height, pixels_, error)) {
        engine_.log().Warning("screen capture: ", error);
    } else {
        engine_.log().Info("screen capture: wrote ", file.string(), " (", width, "x", height, ")");
    }
}

}  // namespace platform
