#pragma once

#include <algorithm>
#include <vector>

namespace platform {

class Camera;

// The drawable area in pixels, set by the backend, and the cameras that draw onto it.
class Screen {
  public:
    Screen() { cameras_.reserve(4); }

    int width = 1080;
    int height = 1920;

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
};

}  // namespace platform
