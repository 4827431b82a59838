#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/backends/web/WebCanvas.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FixedStepper.hpp"
#include "platform/render/Renderer.hpp"

namespace platform {

// What the page's frame loop measured, for the page's state query and for anyone profiling.
struct WebFrameStats {
    long frames = 0;
    double firstFrameAtMs = -1;  // since navigation began, when the first frame was drawn
    double lastStepMs = 0;       // the last frame's CPU time: engine step with drawing
    // Median of the step times of the last kWindow frames (all so far before that).
    double MedianStepMs() const;

    static constexpr int kWindow = 300;
    std::array<double, kWindow> stepMs{};
};

// Runs the engine on the browser's animation frames, drawing into the canvas with the shared
// renderer. The game steps 1/60 s at a time, as many steps as the real time between frames asks
// (capped at kMaxFrameDelta, so a stall such as a background tab does not become a jump), and
// draws after the last.
class WebRunner {
  public:
    static constexpr float kMaxFrameDelta = 1.0f / 15.0f;

    WebRunner(Engine& engine, WebCanvas& canvas, const Font* labelFont);
    ~WebRunner();
    WebRunner(const WebRunner&) = delete;
    WebRunner& operator=(const WebRunner&) = delete;

    // Makes the renderer; false, with the reason, when the context cannot serve it.
    bool Prepare(std::string& error);
    // Hands the loop to the browser and does not return; this object and everything it points
    // to stay alive, since the caller's stack is kept as it is.
    [[noreturn]] void Run();

    const WebFrameStats& stats() const { return stats_; }

  private:
    static void Frame(void* self);
    void Step();
    // After a frame: the screen's wake lock and a screen capture the game asked for.
    void FrameDuties();

    Engine& engine_;
    WebCanvas& canvas_;
    const Font* labelFont_;
    std::unique_ptr<Renderer> renderer_;
    int contextGeneration_ = 0;
    double previousMs_ = -1;
    FixedStepper stepper_;
    bool wakeLockWanted_ = false;
    std::vector<std::uint8_t> pixels_;
    WebFrameStats stats_;
};

}  // namespace platform
