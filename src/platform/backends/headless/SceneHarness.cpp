/*
 * Builds an Engine around a fake clock and a fixed reachability, then advances it on request. The
 * stepping calls feed the input script first, so its events are queued before the engine runs.
 * When UI building is on, a drawer attached to the engine tallies what each drawn frame hands
 * over.
 */
#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/graphics/DrawRegistry.hpp"

namespace platform {

SceneHarness::SceneHarness(SceneRegistry scenes) : SceneHarness(std::move(scenes), Options{}) {}

SceneHarness::SceneHarness(SceneRegistry scenes, Options options) : step_(options.step) {
    EngineConfig config;
    config.seed = options.seed;
    config.prefs = std::move(options.prefs);
    auto clock = std::make_unique<FakeClock>(options.clockMicros);
    // Taken before the move empties the unique_ptr. The engine owns the object, so clock_ is valid
    // as long as engine_ is; reachability_ works the same way.
    clock_ = clock.get();
    config.clock = std::move(clock);
    config.scenes = std::move(scenes);
    auto reachability = std::make_unique<FixedReachability>(options.reachable);
    reachability_ = reachability.get();
    config.reachability = std::move(reachability);
    config.http = std::move(options.http);
    config.ads = std::move(options.ads);
    config.keepSpares = options.keepSpares;
    engine_ = std::make_unique<Engine>(std::move(config));
    engine_->log().SetEcho(options.echoLog);
    buildUi_ = options.buildUi;
    // The engine keeps a pointer to drawer_, which is declared before engine_ and so is destroyed
    // after it.
    if (buildUi_) engine_->SetFrameDrawer(&drawer_);
}

// An unknown name is logged and the current scene stays.
bool SceneHarness::Load(std::string_view name) {
    const SceneRegistry::Entry* entry = engine_->scenes().registry().Find(name);
    if (!entry) {
        engine_->log().Error("scene '", name, "' is not in the build");
        return false;
    }
    engine_->scenes().LoadNow(*entry);
    return true;
}

bool SceneHarness::Load(int buildIndex) {
    const SceneRegistry::Entry* entry = engine_->scenes().registry().Find(buildIndex);
    if (!entry) {
        engine_->log().Error("no scene with build index ", buildIndex);
        return false;
    }
    engine_->scenes().LoadNow(*entry);
    return true;
}

void SceneHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        input_.Feed(engine_->input());
        engine_->Step(step_);
    }
}

// Feeds one script frame per display frame, however many game steps the stepper makes of it, so
// here script frames are not game steps.
int SceneHarness::StepDisplayFrame(float realSeconds) {
    input_.Feed(engine_->input());
    return stepper_.Advance(*engine_, realSeconds, buildUi_ ? &drawer_ : nullptr);
}

void SceneHarness::StepSeconds(float seconds) {
    // The small offset absorbs float error: if 0.5 s at 1/60 came out as 30.000002, ceil alone
    // would give 31 instead of 30.
    int frames = static_cast<int>(std::ceil(seconds / step_ - 1e-4f));
    Step(frames);
}

// The condition is first tested after a step, so one frame runs even if it already holds.
bool SceneHarness::StepUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        input_.Feed(engine_->input());
        engine_->Step(step_);
        if (condition()) return true;
    }
    return false;
}

void SceneHarness::CountingDrawer::DrawFrame(Engine& engine) {
    // Reset first, so the counts cover one frame; DrawAll then calls back into the Draw methods
    // that raise them.
    counts = DrawCounts{};
    engine.drawables().DrawAll(*this);
}

}  // namespace platform
