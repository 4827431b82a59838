#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/backends/desktop/ScreenSaver.hpp"

namespace platform {

class Engine;
class Renderer;

// When a scene's first frame was on the screen, counted from the program's launch.
struct SceneFirstFrame {
    std::string scene;
    double msSinceLaunch = 0;
};

// The desktop's per-frame duties around the game's frames: the screen captures the game asks
// for, the screen saver, and when each scene first showed.
class DesktopFrameServices {
  public:
    using Clock = std::chrono::steady_clock;

    DesktopFrameServices(Engine& engine, const Renderer& renderer, Clock::time_point launch);
    ~DesktopFrameServices();
    DesktopFrameServices(const DesktopFrameServices&) = delete;
    DesktopFrameServices& operator=(const DesktopFrameServices&) = delete;

    // Before Engine::Step: notes which scene the coming frame draws.
    void BeforeStep();
    // After Engine::Step, while the frame is still in the back buffer: writes a requested
    // capture.
    void AfterStep();
    // After the frame is presented.
    void AfterPresent();

    const std::vector<SceneFirstFrame>& firstFrames() const { return firstFrames_; }

  private:
    Engine& engine_;
    const Renderer& renderer_;
    ScreenSaverGuard screenSaver_;
    Clock::time_point launch_;
    int drawnScene_ = -1000;
    int lastRecorded_ = -1000;
    std::string drawnName_;
    std::vector<std::uint8_t> pixels_;
    std::vector<SceneFirstFrame> firstFrames_;
};

}  // namespace platform
