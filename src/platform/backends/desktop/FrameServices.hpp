#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/desktop/ScreenSaver.hpp"
#include "platform/render/Gl.hpp"
#include "platform/render/Renderer.hpp"

namespace platform {

class Engine;

// When a scene's first frame was on the screen, counted from the program's launch.
struct SceneFirstFrame {
    std::string scene;
    double msSinceLaunch = 0;
};

// The desktop's per-frame duties around the game's frames: the screen captures the game asks
// for, the screen saver, and when each scene first showed.
//
// A capture never holds a frame up: the renderer hands over the game's frame before the ad
// overlay is drawn on it, the GPU copies it into a pixel buffer, a later frame maps it once its
// fence has passed, and a worker thread of this backend encodes and writes the PNG.
class DesktopFrameServices final : public FrameCaptureSink {
  public:
    using Clock = std::chrono::steady_clock;

    // Becomes the renderer's capture sink; the GL context must be current until it is gone.
    DesktopFrameServices(Engine& engine, Renderer& renderer, Clock::time_point launch);
    // Finishes a capture still under way, so the picture asked for is written.
    ~DesktopFrameServices();
    DesktopFrameServices(const DesktopFrameServices&) = delete;
    DesktopFrameServices& operator=(const DesktopFrameServices&) = delete;

    // Before Engine::Step: notes which scene the coming frame draws.
    void BeforeStep();
    // After Engine::Step: moves a capture on (mapped once copied, handed to the encoder, its
    // result logged) and drops a request the renderer could not take.
    void AfterStep();
    // After the frame is presented.
    void AfterPresent();

    // The renderer's hand-over of the frame being drawn.
    void CaptureDrawn(const std::filesystem::path& file, int width, int height) override;
    // A capture is being copied or encoded.
    bool capturing() const { return fence_ != nullptr || encoder_.joinable(); }

    const std::vector<SceneFirstFrame>& firstFrames() const { return firstFrames_; }

  private:
    // Maps the pixel buffer once the GPU is done with it (waiting for it when `wait`) and starts
    // the encoder on a copy of its rows.
    void FinishRead(bool wait);
    void DropRead();
    // Joins the encoder once it is done (or waits for it) and logs what it did.
    void FinishEncode(bool wait);

    Engine& engine_;
    Renderer& renderer_;
    ScreenSaverGuard screenSaver_;
    Clock::time_point launch_;
    int drawnScene_ = -1000;
    int lastRecorded_ = -1000;
    std::string drawnName_;
    std::vector<SceneFirstFrame> firstFrames_;

    // The frame being copied on the GPU.
    gl::Buffer readBuffer_;
    GLsync fence_ = nullptr;
    bool readThisFrame_ = false;  // mapped a frame later at the soonest
    std::filesystem::path readFile_;
    int readWidth_ = 0;
    int readHeight_ = 0;

    // The encoder's own copy of the picture; touched by the frame loop only when it is joined.
    std::thread encoder_;
    std::atomic<bool> encoded_{false};
    std::vector<std::uint8_t> pixels_;
    std::filesystem::path encodeFile_;
    int encodeWidth_ = 0;
    int encodeHeight_ = 0;
    std::string encodeError_;
};

}  // namespace platform
