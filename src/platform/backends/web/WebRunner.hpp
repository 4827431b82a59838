#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <filesystem>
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
    double runningAtMs = -1;     // since navigation began, when the game first stepped
    double firstFrameAtMs = -1;  // since navigation began, when the first frame was shown
    double lastStepMs = 0;       // the last frame's CPU time: engine step with drawing
    double captureStepMs = -1;   // that time for the last frame that took a screen capture
    // Median of the step times of the last kWindow frames (all so far before that).
    double MedianStepMs() const;
    // The slowest of the same frames.
    double SlowestStepMs() const;

    static constexpr int kWindow = 300;
    std::array<double, kWindow> stepMs{};
};

// Runs the engine on the browser's animation frames, drawing into the canvas with the shared
// renderer. The game steps 1/60 s at a time, as many steps as the real time between frames asks
// (capped at kMaxFrameDelta, so a stall such as a background tab does not become a jump), and
// draws after the last.
class WebRunner final : public FrameCaptureSink {
  public:
    static constexpr float kMaxFrameDelta = 1.0f / 15.0f;

    WebRunner(Engine& engine, WebCanvas& canvas);
    ~WebRunner();
    WebRunner(const WebRunner&) = delete;
    WebRunner& operator=(const WebRunner&) = delete;

    // The renderer in two halves, so the browser can build its shaders while the start does
    // other work: StartPreparing sends them to compile; Prepare makes the renderer (starting it
    // when that was not done), false with the reason when the context cannot serve it.
    // ReadyToPrepare says whether Prepare would still wait for the shaders, where the context
    // can tell.
    void StartPreparing();
    bool ReadyToPrepare() const;
    bool Prepare(std::string& error);
    // The font TextLabel components are drawn with (not owned); set before Prepare.
    void SetLabelFont(const Font* font) { labelFont_ = font; }
    // One animation frame of the game: the page's frame loop calls it once the game has started.
    void Step();
    // Whether Step draws: while the page shows its own splash in the game's stead, the game
    // steps without drawing (no GPU work, and nothing for the browser to composite).
    void SetDrawing(bool drawing) { drawing_ = drawing; }
    // After the first Step, drawn while the page keeps the canvas out of sight: a fence behind
    // that frame's commands, so the start can wait for the GPU's first-draw work (shader
    // variants, uploads) in the page's tasks instead of in the frame that shows it.
    void FenceFirstFrame();
    // Whether the GPU is through that frame (or no fence could be set).
    bool FirstFrameDone();
    // The canvas is shown: the first frame counts from here.
    void FirstFrameShown();

    const WebFrameStats& stats() const { return stats_; }

    // Reads the drawn frame back without waiting for it; a later frame hands the pixels to the
    // browser, which encodes them away from the frames and writes the PNG into the module's files.
    void CaptureDrawn(const std::filesystem::path& file, int width, int height) override;

  private:
    // After a frame: the screen's wake lock and a screen capture the game asked for.
    void FrameDuties();
    // Hands a capture's pixels over once the GPU has copied them.
    void FinishCapture();
    void DropCapture();

    Engine& engine_;
    WebCanvas& canvas_;
    const Font* labelFont_ = nullptr;
    int startedGeneration_ = -1;  // the context generation the renderer was started in
    std::unique_ptr<Renderer> renderer_;
    int contextGeneration_ = 0;
    double previousMs_ = -1;
    FixedStepper stepper_;
    bool wakeLockWanted_ = false;
    bool drawing_ = true;
    int timesHidden_ = 0;
    bool capturedThisFrame_ = false;
    struct PendingCapture {
        GLsync fence = nullptr;
        std::filesystem::path file;
        int width = 0, height = 0;
        int generation = 0;
    } capture_;
    GLsync firstFrameFence_ = nullptr;
    GLuint readBuffer_ = 0;
    std::vector<std::uint8_t> pixels_;
    WebFrameStats stats_;
};

}  // namespace platform
