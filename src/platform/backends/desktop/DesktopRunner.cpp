#include "platform/backends/desktop/DesktopRunner.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include <time.h>

#include "platform/audio/Audio.hpp"
#include "platform/core/FixedStepper.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

double Milliseconds(SteadyClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the calling thread: the budget counts our frame's work, not the GL driver's own
// worker threads, which the process time includes.
double ThreadCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Takes the engine's drawer back on every way out, so the engine never calls a dead renderer.
class DrawerScope {
  public:
    DrawerScope(Engine& engine, FrameDrawer& drawer) : engine_(engine) {
        engine_.SetFrameDrawer(&drawer);
    }
    ~DrawerScope() { engine_.SetFrameDrawer(nullptr); }
    DrawerScope(const DrawerScope&) = delete;
    DrawerScope& operator=(const DrawerScope&) = delete;

  private:
    Engine& engine_;
};

// The loop's figures: time in the step and in the swap, CPU time and draw calls, averaged per
// frame at the end.
class LoopStatistics {
  public:
    LoopStatistics()
        : cpuStart_(std::clock()),
          threadStart_(ThreadCpuMilliseconds()),
          runStart_(SteadyClock::now()) {}

    void AddFrame(SteadyClock::duration step, SteadyClock::duration swap, int drawCalls) {
        stepTotal_ += step;
        swapTotal_ += swap;
        drawCalls_ += drawCalls;
    }

    void Finish(DesktopRunResult& result) const {
        if (result.frames <= 0) return;
        const auto n = static_cast<double>(result.frames);
        result.stepMs = Milliseconds(stepTotal_) / n;
        result.swapMs = Milliseconds(swapTotal_) / n;
        result.frameMs = Milliseconds(SteadyClock::now() - runStart_) / n;
        result.processCpuMs =
            1000.0 * static_cast<double>(std::clock() - cpuStart_) / CLOCKS_PER_SEC / n;
        result.drawCalls = drawCalls_ / n;
        result.threadCpuMs = (ThreadCpuMilliseconds() - threadStart_) / n;
    }

  private:
    std::clock_t cpuStart_;
    double threadStart_;
    SteadyClock::time_point runStart_;
    SteadyClock::duration stepTotal_{}, swapTotal_{};
    double drawCalls_ = 0;
};

// Real time since the last frame, clamped; the first frame (and every frame of a fixed-step run)
// counts one step's worth.
float FrameDelta(SteadyClock::time_point now, SteadyClock::time_point previous, bool oneFrame,
                 int targetFps) {
    float delta = std::chrono::duration<float>(now - previous).count();
    if (oneFrame) delta = 1.0f / static_cast<float>(targetFps > 0 ? targetFps : 60);
    return std::clamp(delta, 0.0f, kMaxFrameDelta);
}

// Vsync usually paces the loop already; this covers displays without it.
void WaitForNextFrame(SteadyClock::time_point frameStart, int targetFps) {
    if (targetFps <= 0) return;
    std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(1.0 / targetFps)));
}

// The frame just drawn, before it is presented, as a PNG.
bool CaptureScreenshot(const Renderer& renderer, const std::filesystem::path& path,
                       std::vector<std::uint8_t>& pixels, std::string& error) {
    int width = 0, height = 0;
    if (!renderer.ReadFrame(pixels, width, height)) {
        error = "no frame was drawn to capture (is the window minimised?)";
        return false;
    }
    return WritePng(path, width, height, pixels, error);
}

}  // namespace

bool RunDesktopLoop(Engine& engine, const DesktopRunConfig& config, DesktopRunResult& result,
                    std::string& error) {
    result = DesktopRunResult{};
    WindowConfig windowConfig = config.window;
    if (config.fixedStep) windowConfig.vsync = false;
    std::unique_ptr<Window> window = Window::Open(windowConfig, engine.input(), error);
    if (!window) return false;
    result.context = window->contextDescription();
    std::unique_ptr<Renderer> renderer = Renderer::Create(error);
    if (!renderer) return false;
    renderer->SetLabelFont(config.labelFont);
    DrawerScope scope(engine, *renderer);
    DesktopFrameServices services(engine, *renderer, config.launch);

    const bool wantShot = !config.screenshot.empty();
    const long frames = wantShot ? std::max(config.frames, 1L) : config.frames;
    LoopStatistics statistics;
    FixedStepper stepper;
    SteadyClock::time_point previous = SteadyClock::now();
    std::vector<std::uint8_t> pixels;
    int timesLeftSeen = 0;
    while (frames < 0 || result.frames < frames) {
        window->PollEvents();
        if (window->closeRequested()) {
            // Gone for the player now; the store and the devices close after it.
            window->Hide();
            break;
        }
        engine.screen().width = window->framebufferWidth();
        engine.screen().height = window->framebufferHeight();
        engine.screen().cssPixelScale = window->cssPixelScale();
        // The game pauses a run while the player is away from the window.
        if (window->timesLeft() != timesLeftSeen) {
            timesLeftSeen = window->timesLeft();
            engine.screen().Leave();
        }
        engine.screen().inView = !window->away();
        // Sound stops with the picture, as a hidden page's does; a window merely out of focus is
        // still seen and heard.
        if (window->iconified() != engine.audio().outputSuspended()) {
            engine.audio().SetOutputSuspended(window->iconified());
            ++(window->iconified() ? result.soundSuspended : result.soundResumed);
        }

        const SteadyClock::time_point start = SteadyClock::now();
        const int fps = engine.time().targetFrameRate();
        const float delta =
            FrameDelta(start, previous, result.frames == 0 || config.fixedStep, fps);
        previous = start;

        bool capturing = services.capturing();
        const int steps =
            stepper.Advance(engine, delta, renderer.get(), [&services] { services.BeforeStep(); });
        if (steps == 0) {
            // Too soon for a step of the game: the picture shown is still this moment's.
            WaitForNextFrame(start, fps);
            continue;
        }
        capturing = capturing || services.capturing();
        services.AfterStep();
        const SteadyClock::time_point stepped = SteadyClock::now();
        ++result.frames;
        result.lastStats = renderer->stats();
        result.meshUploads += result.lastStats.meshUploads;
        result.textureUploads += result.lastStats.textureUploads;
        result.groundPaintedFrames += result.lastStats.groundPainted;

        if (wantShot && result.frames == frames) {
            if (!CaptureScreenshot(*renderer, config.screenshot, pixels, error)) return false;
            result.screenshotWritten = true;
        }
        window->SwapBuffers();
        services.AfterPresent();
        const SteadyClock::time_point presented = SteadyClock::now();
        statistics.AddFrame(stepped - start, presented - stepped, result.lastStats.drawCalls);
        if (capturing) {
            result.slowestCaptureFrameMs =
                std::max(result.slowestCaptureFrameMs, Milliseconds(presented - start));
        }
        if (result.frames == 1 && config.afterFirstFrame) {
            if (!config.afterFirstFrame(error)) return false;
            // Its time is the launch's, not the game's: the next frame steps as the first did.
            previous = SteadyClock::now() - (presented - start);
        }
        if (engine.quitRequested()) {
            result.quit = true;
            break;
        }
        // A fixed-step run draws as fast as it can, so its figures measure the frame, not the cap.
        if (!config.fixedStep) WaitForNextFrame(start, fps);
    }
    result.firstFrames = services.firstFrames();
    statistics.Finish(result);
    return true;
}

}  // namespace platform
