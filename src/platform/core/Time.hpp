#pragma once

#include <cstdint>

namespace platform {

// Frame timing as the game sees it. Game time is scaled by timeScale; a scale of 0 stops
// game-time waits while real-time waits go on.
class Time {
  public:
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float time() const { return static_cast<float>(time_); }
    double timeAsDouble() const { return time_; }
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    double unscaledTimeAsDouble() const { return unscaledTime_; }
    std::uint64_t frameCount() const { return frameCount_; }

    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

    // Frames per second the game asks for; -1 means as fast as the backend likes.
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Called by the engine at the start of each frame. A held frame (the game covered by an
    // ad) moves real time only.
    void Advance(float unscaledDelta, bool held = false) {
        unscaledDeltaTime_ = unscaledDelta;
        deltaTime_ = held ? 0 : unscaledDelta * timeScale_;
        time_ += deltaTime_;
        unscaledTime_ += unscaledDelta;
        ++frameCount_;
    }

  private:
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    float timeScale_ = 1;
    int targetFrameRate_ = -1;
    std::uint64_t frameCount_ = 0;
};

}  // namespace platform
