#pragma once

namespace platform {

class Engine;

// Drawing, supplied by a backend that has a screen. Engine::Step calls it once per frame, after
// waiting sequences resume and before end-of-frame sequences.
class FrameDrawer {
  public:
    virtual void DrawFrame(Engine& engine) = 0;

  protected:
    ~FrameDrawer() = default;
};

}  // namespace platform
