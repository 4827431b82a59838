#pragma once

// What the desktop picture programs share: a real window drawing the engine's frames in fixed
// 1/60 s steps, and the frames read back as pixels to check where things are drawn.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include <stb/stb_image.h>

#include "platform/backends/desktop/Window.hpp"
#include "platform/backends/headless/InputScript.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Screen.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace shots {

// CPU time of this thread: the frame's own work, not the GL driver's threads.
inline double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// RGBA8 rows from the top, as frames are read back and PNG files hold them.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    bool Load(const char* path) {
        int channels = 0;
        std::unique_ptr<unsigned char, void (*)(void*)> data{
            stbi_load(path, &width, &height, &channels, 4), stbi_image_free};
        if (!data) return false;
        rgba.assign(data.get(), data.get() + static_cast<std::size_t>(width) * height * 4);
        return true;
    }

    // Mean colour of a rectangle given with the origin at the bottom-left, 2 px in from its
    // edges so a border drawn around it does not count; clipped to the picture.
    std::array<double, 3> Mean(platform::Rect r) const {
        std::array<double, 3> out{0, 0, 0};
        const int x0 = std::max(static_cast<int>(r.x) + 2, 0);
        const int x1 = std::min(static_cast<int>(r.xMax()) - 2, width);
        const int y0 = std::max(static_cast<int>(r.y) + 2, 0);
        const int y1 = std::min(static_cast<int>(r.yMax()) - 2, height);
        long n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p =
                    rgba.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
                for (int c = 0; c < 3; ++c) out[c] += p[c];
                ++n;
            }
        }
        for (double& c : out) c = n > 0 ? c / static_cast<double>(n) : 0;
        return out;
    }
};

// The largest difference of one channel between two mean colours.
inline double ColourDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    double d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, a[c] > b[c] ? a[c] - b[c] : b[c] - a[c]);
    return d;
}

// Prints each check as it is made; ok() holds when every one did.
class Checks {
  public:
    void Expect(bool holds, const char* what) {
        std::printf("%s: %s\n", holds ? "ok  " : "FAIL", what);
        ok_ = ok_ && holds;
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = true;
};

// A 720x1280 window (a tall phone) whose frames the engine draws.
class WindowRun {
  public:
    explicit WindowRun(platform::Engine& engine) : engine_(engine) {}
    ~WindowRun() { engine_.SetFrameDrawer(nullptr); }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    bool Open(std::string& error) {
        platform::WindowConfig config;
        config.width = 720;
        config.height = 1280;
        window_ = platform::Window::Open(config, engine_.input(), error);
        if (!window_) return false;
        renderer_ = platform::Renderer::Create(error);
        if (!renderer_) return false;
        engine_.SetFrameDrawer(renderer_.get());
        return true;
    }

    // Shows the frame drawn last, then the window's events, the script's input due now and one
    // 1/60 s engine step drawn into the back buffer. Gives the thread's CPU time of the step.
    double Step() {
        if (drawn_) window_->SwapBuffers();
        drawn_ = true;
        window_->PollEvents();
        script.Feed(engine_.input());
        engine_.screen().width = window_->framebufferWidth();
        engine_.screen().height = window_->framebufferHeight();
        const double before = ThreadCpuMs();
        engine_.Step(1.0f / 60.0f);
        return ThreadCpuMs() - before;
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) Step();
    }
    // The frame the last Step drew.
    bool Read(Pixels& out) const { return renderer_->ReadFrame(out.rgba, out.width, out.height); }
    bool Write(const char* path, std::string& error) const {
        Pixels frame;
        if (!Read(frame)) {
            error = "nothing drawn";
            return false;
        }
        return platform::WritePng(path, frame.width, frame.height, frame.rgba, error);
    }

    const platform::Renderer& renderer() const { return *renderer_; }

    // Taps, drags and keys as a player's, fed into the engine's input frame by frame.
    platform::InputScript script;

  private:
    platform::Engine& engine_;
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::Renderer> renderer_;
    bool drawn_ = false;
};

}  // namespace shots
