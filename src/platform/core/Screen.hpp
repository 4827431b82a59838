#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/math/Rect.hpp"

namespace platform {

class Camera;

// The drawable area in pixels, set by the backend, and the cameras that draw onto it.
class Screen {
  public:
    Screen() { cameras_.reserve(4); }

    int width = 1080;
    int height = 1920;
    // Screen pixels per CSS pixel, the unit a finger and an eye are measured in: the canvas's
    // backing-store ratio on the web, the window's content scale on a desktop (1 when it reports
    // none, a window pixel then being a CSS pixel).
    float cssPixelScale = 1;

    // Pixels along each edge that a notch, rounded corners or the system's bars may cover, set
    // by the backend: the page's safe-area insets on the web, none on a desktop window.
    struct Insets {
        float left = 0, bottom = 0, right = 0, top = 0;
        constexpr bool operator==(const Insets&) const = default;
    };
    Insets safeInsets;
    // The part of the screen clear of them, in pixels from the bottom-left: where buttons and
    // text belong. The whole screen without insets; empty, never negative, when they meet.
    Rect safeArea() const {
        const float w = static_cast<float>(std::max(width, 0));
        const float h = static_cast<float>(std::max(height, 0));
        const float left = std::clamp(safeInsets.left, 0.0f, w);
        const float bottom = std::clamp(safeInsets.bottom, 0.0f, h);
        return {left, bottom, std::max(0.0f, w - left - std::max(safeInsets.right, 0.0f)),
                std::max(0.0f, h - bottom - std::max(safeInsets.top, 0.0f))};
    }

    // How long the display may stay idle before it dims, in seconds; kNeverSleep keeps it awake
    // (a backend that can suspends the screen saver), kSystemSetting leaves it to the system.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;
    int sleepTimeout = kSystemSetting;

    // Whether the player can see the game, kept by the backend: false while the page is hidden
    // or the window iconified or out of focus. Each time the player leaves (a rotation counts as
    // leaving and coming straight back) timesLeft goes up, so a game whose frames stop while
    // away still sees, on its first frame back, that the player was gone.
    bool inView = true;
    int timesLeft = 0;
    void Leave() {
        inView = false;
        ++timesLeft;
    }

    // A capture of the frame being drawn, written as a PNG at the screen's size once the frame
    // is finished. A later request in the same frame replaces an earlier one.
    void RequestCapture(std::filesystem::path file) { capture_ = std::move(file); }
    bool capturePending() const { return !capture_.empty(); }
    // The backend that draws takes the request after the frame; true when there was one.
    bool TakeCapture(std::filesystem::path& file) {
        if (capture_.empty()) return false;
        file = std::move(capture_);
        capture_.clear();
        return true;
    }
    // Set by a backend that draws frames and so can capture them.
    bool canCapture = false;

    // Width over height; 1 for a degenerate size so projections stay finite.
    float aspect() const {
        return width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height)
                                       : 1.0f;
    }

    // Every camera component in the loaded scenes, in the order they were added. Kept here so
    // finding the main camera each frame walks no scene and allocates nothing.
    const std::vector<Camera*>& cameras() const { return cameras_; }

  private:
    friend class Camera;
    void AddCamera(Camera* camera) { cameras_.push_back(camera); }
    void RemoveCamera(Camera* camera) { std::erase(cameras_, camera); }

    std::vector<Camera*> cameras_;
    std::filesystem::path capture_;
};

}  // namespace platform
