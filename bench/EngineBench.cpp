// Engine and level-flow figures: an idle gameplay frame, sequences, and what a frame allocates.

#include <benchmark/benchmark.h>

#include <chrono>

#include "AllocationCounter.hpp"
#include "FrameLoop.hpp"
#include "game/GameManager.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Sequence.hpp"
#include "scenes/GameScenes.hpp"

namespace {

GameContent& Content() {
    static GameContent content = [] {
        std::string error;
        auto loaded = LoadGameContent(DefaultContentDirectory(), error);
        if (!loaded) std::abort();
        return std::move(*loaded);
    }();
    return content;
}

void BM_IdleGameplayFrame(benchmark::State& state) {
    platform::SceneHarness h(MakeGameScenes(Content()), BareSimulation());
    h.Load("Gameplay");
    h.Step(120);  // warm
    TimeFrames(state, h);
}
BENCHMARK(BM_IdleGameplayFrame);

// An hour of idle frames on a network that never fills: the ads keep retrying their loads, a
// minute apart once the back-off has settled. Warmed past the settling and a few retries, so any
// allocation left is one that every retry makes.
void BM_IdleGameplayLongRun(benchmark::State& state) {
    platform::SceneHarness h(MakeGameScenes(Content()), BareSimulation());
    h.Load("Gameplay");
    h.StepSeconds(5 * 60);
    const platform::TestAdNetwork::Counts& counts = h.ads().counts();
    const int loadsBefore = counts.interstitialLoads + counts.videoLoads;
    const std::size_t before = HeapAllocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        h.Step();
        ++frames;
    }
    const auto allocations = static_cast<double>(HeapAllocations() - before);
    state.counters["allocs/frame"] = allocations / static_cast<double>(frames);
    state.counters["allocs"] = allocations;
    state.counters["ad loads"] =
        static_cast<double>(counts.interstitialLoads + counts.videoLoads - loadsBefore);
}
BENCHMARK(BM_IdleGameplayLongRun)->Iterations(200'000);

class Worker : public platform::Behaviour {
  public:
    int finished = 0;
    platform::Sequence OneFrame() {
        co_await platform::NextFrame{};
        ++finished;
    }
};

// Starting 1,000 sequences and running them to their end (one frame's wait each).
void BM_ThousandSequences(benchmark::State& state) {
    platform::SceneRegistry scenes;
    scenes.Add("S", 0, [](platform::Scene& s) { s.CreateObject("w").AddComponent<Worker>(); });
    platform::SceneHarness h(std::move(scenes));
    h.Load("S");
    h.Step();
    Worker* w = h.Find<Worker>();
    for (int i = 0; i < 1000; ++i) w->StartSequence(w->OneFrame());  // warm the frame pool
    h.Step();
    std::size_t before = HeapAllocations();
    std::int64_t rounds = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) w->StartSequence(w->OneFrame());
        h.Step();
        ++rounds;
    }
    state.counters["allocs/round"] =
        static_cast<double>(HeapAllocations() - before) / static_cast<double>(rounds);
}
BENCHMARK(BM_ThousandSequences);

// A level reload as the game makes one after a pass or for a retry: from the request to the new
// scene's first frame, warmed by earlier reloads so only what every reload costs is left.
// "allocs/reload" counts those two frames; "allocs after" the next ten seconds on the title
// screen, where the new level fills its pools.
// Kept out of line so a profiler can collect this part alone (callgrind --toggle-collect).
[[gnu::noinline]] void ReloadAndStep(platform::SceneHarness& h) {
    h.engine().scenes().LoadScene("Gameplay");
    h.Step(2);
}

void LevelReload(benchmark::State& state, platform::SceneHarness::Options options) {
    platform::SceneHarness h(MakeGameScenes(Content()), std::move(options));
    h.Load("Gameplay");
    h.Step(2);
    for (int i = 0; i < 3; ++i) {
        h.engine().scenes().LoadScene("Gameplay");
        h.StepSeconds(10);
    }
    std::size_t reloadAllocations = 0;
    std::size_t afterAllocations = 0;
    std::int64_t reloads = 0;
    for (auto _ : state) {
        const std::size_t before = HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        ReloadAndStep(h);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const std::size_t loaded = HeapAllocations();
        h.StepSeconds(10);
        afterAllocations += HeapAllocations() - loaded;
        reloadAllocations += loaded - before;
        ++reloads;
    }
    const auto n = static_cast<double>(reloads);
    state.counters["allocs/reload"] = static_cast<double>(reloadAllocations) / n;
    state.counters["allocs after"] = static_cast<double>(afterAllocations) / n;
}

// As on a screen: the UI's triangles are built each drawn frame.
void BM_LevelReload(benchmark::State& state) {
    LevelReload(state, platform::SceneHarness::Options{});
}
BENCHMARK(BM_LevelReload)->UseManualTime()->Iterations(200);

// The headless simulation alone (the report's and the autopilot's runs).
void BM_LevelReloadHeadless(benchmark::State& state) {
    LevelReload(state, BareSimulation());
}
BENCHMARK(BM_LevelReloadHeadless)->UseManualTime()->Iterations(200);

}  // namespace
