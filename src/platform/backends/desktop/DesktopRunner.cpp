#include "platform/backends/desktop/DesktopRunner.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include <time.h>

#include "platform/Image.hpp"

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

}  // namespace

bool RunDesktopLoop(Engine& engine, const DesktopRunConfig& config, DesktopRunResult& result,
                    std::string& error) {
    result = DesktopRunResult{};
    std::unique_ptr<Window> window = Window::Open(config.window, engine.input(), error);
    if (!window) return false;
    result.context = window->contextDescription();
    std::unique_ptr<Renderer> renderer = Renderer::Create(error);
    if (!renderer) return false;
    renderer->SetLabelFont(config.labelFont);
    DrawerScope scope(engine, *renderer);
    DesktopFrameServices services(engine, *renderer, config.launch);

    const bool wantShot = !config.screenshot.empty();
    const long frames = wantShot ? std::max(config.frames, 1L) : config.frames;

    SteadyClock::duration stepTotal{}, swapTotal{};
    double drawCalls = 0;
    const std::clock_t cpuStart = std::clock();
    const double threadStart = ThreadCpuMilliseconds();
    const SteadyClock::time_point runStart = SteadyClock::now();
    SteadyClock::time_point previous = runStart;
    std::vector<std::uint8_t> pixels;
    while (frames < 0 || result.frames < frames) {
        window->PollEvents();
        if (window->closeRequested()) {
            // Gone for the player now; the store and the devices close after it.
            window->Hide();
            break;
        }
        engine.screen().width = window->framebufferWidth();
        engine.screen().height = window->framebufferHeight();

        const SteadyClock::time_point start = SteadyClock::now();
        const int fps = engine.time().targetFrameRate();
        float delta = std::chrono::duration<float>(start - previous).count();
        if (result.frames == 0) delta = 1.0f / static_cast<float>(fps > 0 ? fps : 60);
        delta = std::clamp(delta, 0.0f, kMaxFrameDelta);
        previous = start;

        services.BeforeStep();
        engine.Step(delta);
        services.AfterStep();
        const SteadyClock::time_point stepped = SteadyClock::now();
        ++result.frames;
        drawCalls += renderer->stats().drawCalls;
        result.lastStats = renderer->stats();

        if (wantShot && result.frames == frames) {
            int width = 0, height = 0;
            if (!renderer->ReadFrame(pixels, width, height)) {
                error = "no frame was drawn to capture (is the window minimised?)";
                return false;
            }
            if (!WritePng(config.screenshot, width, height, pixels, error)) return false;
            result.screenshotWritten = true;
        }
        window->SwapBuffers();
        services.AfterPresent();
        const SteadyClock::time_point swapped = SteadyClock::now();
        stepTotal += stepped - start;
        swapTotal += swapped - stepped;
        if (engine.quitRequested()) {
            result.quit = true;
            break;
        }

        // Vsync usually paces the loop already; this covers displays without it.
        if (fps > 0) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<SteadyClock::duration>(
                                                      std::chrono::duration<double>(1.0 / fps)));
        }
    }
    result.firstFrames = services.firstFrames();
    if (result.frames > 0) {
        const auto n = static_cast<double>(result.frames);
        result.stepMs = Milliseconds(stepTotal) / n;
        result.swapMs = Milliseconds(swapTotal) / n;
        result.frameMs = Milliseconds(SteadyClock::now() - runStart) / n;
        result.processCpuMs =
            1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / n;
        result.drawCalls = drawCalls / n;
        result.threadCpuMs = (ThreadCpuMilliseconds() - threadStart) / n;
    }
    return true;
}

}  // namespace platform
