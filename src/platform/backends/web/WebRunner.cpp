#include "platform/backends/web/WebRunner.hpp"

#include <algorithm>
#include <cstdlib>

#include <emscripten/emscripten.h>

namespace platform {

double WebFrameStats::MedianStepMs() const {
    const int n = static_cast<int>(std::min<long>(frames, kWindow));
    if (n == 0) return 0;
    std::array<double, kWindow> sorted = stepMs;
    auto* mid = sorted.data() + n / 2;
    std::nth_element(sorted.data(), mid, sorted.data() + n);
    return *mid;
}

WebRunner::WebRunner(Engine& engine, WebCanvas& canvas, const Font* labelFont)
    : engine_(engine), canvas_(canvas), labelFont_(labelFont) {}

WebRunner::~WebRunner() {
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

    engine_.Step(delta);

    const double endMs = emscripten_get_now();
    stats_.lastStepMs = endMs - startMs;
    stats_.stepMs[static_cast<std::size_t>(stats_.frames % WebFrameStats::kWindow)] =
        stats_.lastStepMs;
    if (stats_.frames == 0) stats_.firstFrameAtMs = endMs;
    ++stats_.frames;
}

}  // namespace platform
