#pragma once

#include "platform/core/Engine.hpp"

namespace platform {

class FrameDrawer;

// The game's clock against the display's. The simulation always steps 1/60 s at a time, as many
// steps per drawn frame as the real time asks: none on some frames of a 120 or 144 Hz display,
// four on a 15 Hz one. A jump, a lane change, a probe and a seed's track therefore come out the
// same at any frame rate. A frame may come a quarter step early and still step, since displays
// jitter; time beyond kMaxSteps in one frame is dropped, so after a stall the game runs slow for
// a moment rather than falling ever further behind.
class FixedStepper {
  public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int kMaxSteps = 4;

    // How many steps `realDelta` seconds ask for now, counting what earlier frames left over.
    int StepsFor(float realDelta);

    // Steps the engine for `realDelta` seconds of real time; only the last step draws, through
    // `drawer` (none: nothing draws). Returns the steps run: 0 means nothing moved or was drawn,
    // and the picture on screen is still the right one.
    int Advance(Engine& engine, float realDelta, FrameDrawer* drawer) {
        return Advance(engine, realDelta, drawer, [] {});
    }
    // The same, calling `beforeDrawnStep()` just before the step that draws.
    template <class BeforeDrawnStep>
    int Advance(Engine& engine, float realDelta, FrameDrawer* drawer,
                BeforeDrawnStep&& beforeDrawnStep) {
        const int steps = StepsFor(realDelta);
        for (int i = 0; i < steps; ++i) {
            const bool drawn = i + 1 == steps;
            engine.SetFrameDrawer(drawn ? drawer : nullptr);
            if (drawn) beforeDrawnStep();
            engine.Step(kStep);
        }
        engine.SetFrameDrawer(drawer);
        return steps;
    }

  private:
    double owed_ = 0;  // seconds not stepped yet; below 0 when a step came early
};

}  // namespace platform
