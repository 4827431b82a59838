#include "platform/backends/desktop/FrameServices.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/render/Renderer.hpp"

namespace platform {

DesktopFrameServices::DesktopFrameServices(Engine& engine, const Renderer& renderer,
                                           Clock::time_point launch)
    : engine_(engine), renderer_(renderer), launch_(launch) {
    engine_.screen().canCapture = true;
}

DesktopFrameServices::~DesktopFrameServices() {
    engine_.screen().canCapture = false;
}

void DesktopFrameServices::BeforeStep() {
    // A load asked for during the frame happens at its end, so this frame draws this scene.
    const Scene& scene = engine_.activeScene();
    drawnScene_ = scene.buildIndex();
    if (drawnScene_ != lastRecorded_) drawnName_ = scene.name();
}

void DesktopFrameServices::AfterStep() {
    screenSaver_.Follow(engine_.screen().sleepTimeout, engine_.log());
    std::filesystem::path file;
    if (!engine_.screen().TakeCapture(file)) return;
    int width = 0, height = 0;
    std::string error;
    if (!renderer_.ReadFrame(pixels_, width, height)) {
        engine_.log().Warning("screen capture: no frame was drawn to capture");
    } else if (!WritePng(file, width, height, pixels_, error)) {
        engine_.log().Warning("screen capture: ", error);
    } else {
        engine_.log().Info("screen capture: wrote ", file.string(), " (", width, "x", height, ")");
    }
}

void DesktopFrameServices::AfterPresent() {
    if (drawnScene_ == lastRecorded_) return;
    lastRecorded_ = drawnScene_;
    for (const SceneFirstFrame& seen : firstFrames_) {
        if (seen.scene == drawnName_) return;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - launch_).count();
    firstFrames_.push_back({drawnName_, ms});
}

}  // namespace platform
