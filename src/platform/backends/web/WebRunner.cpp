#include "platform/backends/web/WebRunner.hpp"

#include <algorithm>

#include <GLES3/gl3.h>
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <webgl/webgl2.h>  // getBufferSubData, which WebGL 2 has and GLES 3.0 does not

#include "platform/backends/web/WebShell.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Time.hpp"
#include "platform/services/ads/AdOverlay.hpp"

namespace platform {

static_assert(Renderer::kOverlayLayer == AdOverlay::kSortOrder,
              "captures leave out exactly the ad overlay");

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

// Whether the player has left the page: bit 0 while it is hidden, the rest how many times it
// was hidden (page hidden, or left through pagehide) since the module started.
EM_JS(int, rollway_page_away, (), {
    let away = Module.rollwayAway;
    if (!away) {
        away = Module.rollwayAway = {left: 0, hidden: false};
        const leave = () => {
            if (away.hidden) return;
            away.hidden = true;
            away.left += 1;
        };
        const back = () => { if (document.visibilityState !== "hidden") away.hidden = false; };
        document.addEventListener("visibilitychange", () => {
            if (document.visibilityState === "hidden") leave();
            else back();
        });
        window.addEventListener("pagehide", leave);
        window.addEventListener("pageshow", back);
        if (document.visibilityState === "hidden") leave();
    }
    return away.left * 2 + (away.hidden ? 1 : 0);
});

// RGBA rows from the bottom (as GL reads them) encoded as a PNG by the browser, off the frame:
// the picture is turned upright as a bitmap and encoded by the canvas, and the file lands in the
// module's files when done.
EM_JS(void, rollway_encode_png, (const unsigned char* rgba, int width, int height, const char* path), {
    const file = UTF8ToString(path);
    const failed = (why) => console.warn("[warning] screen capture: " + file + " not written: " + why);
    try {
        const pixels = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)), width, height);
        createImageBitmap(pixels, {imageOrientation: "flipY", premultiplyAlpha: "none"}).then((bitmap) => {
            const canvas = typeof OffscreenCanvas === "function" ? new OffscreenCanvas(width, height)
                                                                 : Object.assign(document.createElement("canvas"), {width: width, height: height});
            canvas.getContext("2d").drawImage(bitmap, 0, 0);
            bitmap.close();
            const encoded = canvas.convertToBlob ? canvas.convertToBlob({type: "image/png"})
                                                 : new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
            return encoded;
        }).then((blob) => {
            if (!blob) throw new Error("the browser made no picture");
            return blob.arrayBuffer();
        }).then((buffer) => FS.writeFile(file, new Uint8Array(buffer))).catch(failed);
    } catch (e) {
        failed(e);
    }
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

double WebFrameStats::SlowestStepMs() const {
    const int n = static_cast<int>(std::min<long>(frames, kWindow));
    return n == 0 ? 0 : *std::max_element(stepMs.data(), stepMs.data() + n);
}

WebRunner::WebRunner(Engine& engine, WebCanvas& canvas) : engine_(engine), canvas_(canvas) {
    engine_.screen().canCapture = true;
}

WebRunner::~WebRunner() {
    engine_.screen().canCapture = false;
    engine_.SetFrameDrawer(nullptr);
}

void WebRunner::StartPreparing() {
    engine_.SetFrameDrawer(nullptr);
    renderer_ = Renderer::Start(canvas_.parallelShaderCompile());
    startedGeneration_ = canvas_.contextGeneration();
}

bool WebRunner::ReadyToPrepare() const {
    return !renderer_ || startedGeneration_ != canvas_.contextGeneration() ||
           renderer_->ProgramsReady();
}

bool WebRunner::Prepare(std::string& error) {
    engine_.SetFrameDrawer(nullptr);
    // A restored context has none of the old one's objects.
    readBuffer_ = 0;
    capture_ = {};
    if (!renderer_ || startedGeneration_ != canvas_.contextGeneration()) StartPreparing();
    if (!renderer_->Finish(error)) {
        renderer_.reset();
        return false;
    }
    renderer_->SetLabelFont(labelFont_);
    renderer_->SetCaptureSink(this);
    engine_.SetFrameDrawer(renderer_.get());
    contextGeneration_ = canvas_.contextGeneration();
    return true;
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
    Screen& screen = engine_.screen();
    // Turning the phone mid-run counts as leaving and coming straight back.
    const bool landscape = canvas_.width() > canvas_.height();
    if (screen.width > 0 && landscape != (screen.width > screen.height)) ++screen.timesLeft;
    screen.width = canvas_.width();
    screen.height = canvas_.height();
    screen.cssPixelScale = static_cast<float>(canvas_.pixelRatio());
    screen.safeInsets = canvas_.safeInsets();
    const int away = rollway_page_away();
    const int timesHidden = away >> 1;
    if (timesHidden != timesHidden_) {
        timesHidden_ = timesHidden;
        screen.Leave();
    }
    const bool inView = (away & 1) == 0;
    // Back from a hidden page: the time away is no frame's time.
    if (inView && !screen.inView) previousMs_ = -1;
    screen.inView = inView;

    const double startMs = emscripten_get_now();
    const int fps = engine_.time().targetFrameRate();
    float delta = previousMs_ < 0 ? 1.0f / static_cast<float>(fps > 0 ? fps : 60)
                                  : static_cast<float>((startMs - previousMs_) / 1000.0);
    delta = std::clamp(delta, 0.0f, kMaxFrameDelta);
    previousMs_ = startMs;

    capturedThisFrame_ = false;
    // Nothing due yet on a fast display: the canvas keeps the picture, which is still this
    // moment's.
    if (stepper_.Advance(engine_, delta, drawing_ ? renderer_.get() : nullptr) == 0) return;
    FrameDuties();
    if (engine_.quitRequested()) {
        rollway_wake_lock(0);  // a goodbye page need not keep the screen on
        ShowGoodbyePage();
    }

    const double endMs = emscripten_get_now();
    stats_.lastStepMs = endMs - startMs;
    stats_.stepMs[static_cast<std::size_t>(stats_.frames % WebFrameStats::kWindow)] =
        stats_.lastStepMs;
    if (capturedThisFrame_) stats_.captureStepMs = stats_.lastStepMs;
    if (stats_.frames == 0) stats_.runningAtMs = endMs;
    ++stats_.frames;
}

void WebRunner::FenceFirstFrame() {
    if (firstFrameFence_) glDeleteSync(firstFrameFence_);
    firstFrameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // on its way to the GPU now, not at the end of a frame that shows it
}

bool WebRunner::FirstFrameDone() {
    if (!firstFrameFence_ || canvas_.contextLost()) return true;
    const GLenum waited = glClientWaitSync(firstFrameFence_, 0, 0);
    return waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED ||
           waited == GL_WAIT_FAILED;
}

void WebRunner::FirstFrameShown() {
    if (firstFrameFence_) glDeleteSync(firstFrameFence_);
    firstFrameFence_ = nullptr;
    stats_.firstFrameAtMs = emscripten_get_now();
}

void WebRunner::FrameDuties() {
    const bool awake = engine_.screen().sleepTimeout == Screen::kNeverSleep;
    if (awake != wakeLockWanted_) {
        wakeLockWanted_ = awake;
        rollway_wake_lock(awake ? 1 : 0);
    }
    FinishCapture();
    // A capture the renderer could not take (nothing drawn this frame) is dropped.
    std::filesystem::path file;
    if (engine_.screen().TakeCapture(file)) {
        engine_.log().Warning("screen capture: no frame was drawn to capture");
    }
}

void WebRunner::CaptureDrawn(const std::filesystem::path& file, int width, int height) {
    // Read into a pixel buffer: the copy happens on the GPU's time, and the frame goes on.
    capturedThisFrame_ = true;
    DropCapture();
    if (readBuffer_ == 0) glGenBuffers(1, &readBuffer_);
    const auto size = static_cast<GLsizeiptr>(width) * height * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readBuffer_);
    glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    capture_.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    capture_.file = file;
    capture_.width = width;
    capture_.height = height;
    capture_.generation = canvas_.contextGeneration();
}

void WebRunner::FinishCapture() {
    if (!capture_.fence) return;
    if (capture_.generation != canvas_.contextGeneration()) {
        capture_ = {};  // the context was lost with the pixels
        engine_.log().Warning("screen capture: the picture was lost with the WebGL context");
        return;
    }
    const GLenum waited = glClientWaitSync(capture_.fence, 0, 0);
    if (waited != GL_ALREADY_SIGNALED && waited != GL_CONDITION_SATISFIED) return;  // next frame
    const std::size_t size = static_cast<std::size_t>(capture_.width) * capture_.height * 4;
    pixels_.resize(size);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readBuffer_);
    emscripten_glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(size),
                                  pixels_.data());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The game's frames are opaque; what was read back of alpha is not the picture's.
    for (std::size_t i = 3; i < size; i += 4) pixels_[i] = 255;
    rollway_encode_png(pixels_.data(), capture_.width, capture_.height, capture_.file.c_str());
    engine_.log().Info("screen capture: ", capture_.file.string(), " (", capture_.width, "x",
                       capture_.height, ") handed to the browser to encode");
    DropCapture();
}

void WebRunner::DropCapture() {
    if (capture_.fence) glDeleteSync(capture_.fence);
    capture_ = {};
}

}  // namespace platform
