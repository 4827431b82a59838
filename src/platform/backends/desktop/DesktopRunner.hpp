#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/backends/desktop/FrameServices.hpp"
#include "platform/backends/desktop/Window.hpp"
#include "platform/core/Engine.hpp"
#include "platform/render/Renderer.hpp"

namespace platform {

struct DesktopRunConfig {
    WindowConfig window;
    long frames = -1;                  // stop after this many; -1 runs until the window closes
    std::filesystem::path screenshot;  // when set, the last frame drawn is written here as PNG
    const Font* labelFont = nullptr;   // for TextLabel components; not owned
    // Every frame steps one target frame's worth: a loaded machine reaches the same moment of
    // the game at the same frame (captures in tests). Such a run is not paced either: it draws
    // as fast as it can, so its figures are the frame's cost.
    bool fixedStep = false;
    std::chrono::steady_clock::time_point launch = std::chrono::steady_clock::now();
    // Once the first frame is on the screen: what the launch put off until then (opening the
    // sound). False, with `error` set, ends the run as a failure.
    std::function<bool(std::string& error)> afterFirstFrame;
};

// What a run measured. Times are averages per frame in milliseconds.
struct DesktopRunResult {
    long frames = 0;
    double stepMs = 0;        // Engine::Step, drawing submission included
    double swapMs = 0;        // presenting the frame (the GL driver finishing it)
    double frameMs = 0;       // wall time from one frame's start to the next
    double threadCpuMs = 0;   // CPU time of the frame loop's thread, sleeps excluded
    double processCpuMs = 0;  // CPU time of the whole process, driver threads included
    double drawCalls = 0;
    // The slowest frame (wall, step to present) while a screen capture was copied or encoded;
    // -1 when none was taken.
    double slowestCaptureFrameMs = -1;
    int soundSuspended = 0;  // times the sound was suspended while the window was iconified
    int soundResumed = 0;    // and resumed when it was shown again
    RenderStats lastStats;
    long meshUploads = 0;          // over the whole run
    long textureUploads = 0;       // over the whole run
    long groundPaintedFrames = 0;  // frames whose ground was painted without depth
    std::string context;           // GL version and renderer
    bool screenshotWritten = false;
    bool quit = false;                         // the game asked to end
    std::vector<SceneFirstFrame> firstFrames;  // each scene's first frame on the screen
};

// Opens the window, draws the engine's frames with the renderer until the window closes or the
// frame count is reached or the game quits, then writes the screenshot if one was asked for. The
// game steps 1/60 s at a time, as many steps as the real time between frames asks (capped at
// kMaxFrameDelta, so a stall does not become a jump), and draws after the last. False, with
// `error`, when the window, the context, the renderer or the screenshot fails.
bool RunDesktopLoop(Engine& engine, const DesktopRunConfig& config, DesktopRunResult& result,
                    std::string& error);

inline constexpr float kMaxFrameDelta = 1.0f / 15.0f;

}  // namespace platform
