#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/backends/headless/InputScript.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/EngineConfig.hpp"
#include "platform/core/FixedStepper.hpp"
#include "platform/core/FrameDrawer.hpp"
#include "platform/graphics/Drawable.hpp"

namespace platform {

// The headless engine for tests, the autopilot and benchmarks: a fixed time step, seeded
// random, in-memory preferences unless given others, no drawing.
class SceneHarness {
  public:
    struct Options {
        std::uint64_t seed = 1;
        float step = 1.0f / 60.0f;
        std::unique_ptr<PreferenceStore> prefs;  // memory store when empty
        bool echoLog = false;
        std::int64_t clockMicros = 1'700'000'000'000'000;  // where the fake clock starts
        // Ask every drawable for its primitives at the draw point of each frame, as a renderer
        // would (canvases build their triangles), so tests can read them. Benchmarks of the bare
        // simulation turn it off.
        bool buildUi = true;
        // The ad network fills nothing unless a test asks it to, so runs without ads in mind
        // play as if no ad ever loaded; the scripted viewer watches every ad to its end.
        AdScript ads = NoAds();
        bool reachable = true;
        std::unique_ptr<HttpClient> http;  // every request fails when empty
        // Off: destroyed objects are freed, not kept for the next ones (see EngineConfig).
        bool keepSpares = true;
    };
    static AdScript NoAds() {
        AdScript s;
        s.fill = false;
        s.viewer = AdScript::Viewer::WatchToEnd;
        return s;
    }

    // What the drawables handed over in the last frame, counted instead of drawn.
    struct DrawCounts {
        int meshes = 0;
        int billboards = 0;
        int ribbons = 0;
        int texts = 0;
        int uiLayers = 0;
    };

    explicit SceneHarness(SceneRegistry scenes);
    SceneHarness(SceneRegistry scenes, Options options);

    Engine& engine() { return *engine_; }
    Log& log() { return engine_->log(); }
    PreferenceStore& prefs() { return engine_->prefs(); }
    Random& random() { return engine_->random(); }
    Time& time() { return engine_->time(); }
    // The wall clock stands still unless a test moves it.
    FakeClock& clock() { return *clock_; }
    // The scripted network switch and the test-mode ad network.
    FixedReachability& reachability() { return *reachability_; }
    TestAdNetwork& ads() { return engine_->testAds(); }
    Scene& scene() { return engine_->activeScene(); }
    float step() const { return step_; }
    // Scripted input, fed into engine().input() before every step.
    InputScript& input() { return input_; }
    const DrawCounts& drawn() const { return drawer_.counts; }

    // Opens a scene at once, as the app does at start.
    bool Load(std::string_view name);
    bool Load(int buildIndex);

    void Step(int frames = 1);
    // Steps whole frames until at least `seconds` of real time have passed.
    void StepSeconds(float seconds);
    // Steps until the condition holds (checked after each frame); false if it never did.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames);
    // One frame of a display that took `realSeconds`, stepped as the desktop and web runners
    // step the game; returns the game's steps in it. The script's input for one frame goes in
    // first.
    int StepDisplayFrame(float realSeconds);

    // First component of this type on an active object of the active or persistent scene.
    template <class T>
    T* Find() {
        for (Scene* s : {&engine_->activeScene(), &engine_->scenes().persistentScene()}) {
            for (GameObject* root : s->RootObjects()) {
                if (T* t = root->GetComponentInChildren<T>()) return t;
            }
        }
        return nullptr;
    }

  private:
    // Counts what the drawables hand over in the frame's draw phase.
    class CountingDrawer final : public FrameDrawer, public DrawContext {
      public:
        void DrawFrame(Engine& engine) override;
        void DrawMesh(const Mesh&, const Matrix4&, const Material*) override { ++counts.meshes; }
        void DrawBillboard(Vector3, float, Color) override { ++counts.billboards; }
        void DrawRibbon(const TrailRenderer&, Vector3) override { ++counts.ribbons; }
        void DrawText(const Matrix4&, std::string_view, float, TextAlign, Color) override {
            ++counts.texts;
        }
        void DrawUi(const UiDrawList&, int, std::uint64_t) override { ++counts.uiLayers; }

        DrawCounts counts;
    };

    CountingDrawer drawer_;
    FakeClock* clock_ = nullptr;  // owned by the engine
    FixedReachability* reachability_ = nullptr;
    std::unique_ptr<Engine> engine_;
    float step_;
    InputScript input_;
    FixedStepper stepper_;
    bool buildUi_ = true;
};

}  // namespace platform
