#pragma once

#include <benchmark/benchmark.h>

#include "AllocationCounter.hpp"
#include "platform/backends/headless/SceneHarness.hpp"

// The headless simulation alone: nobody builds the UI's triangles, as in a headless run.
inline platform::SceneHarness::Options BareSimulation() {
    platform::SceneHarness::Options options;
    options.buildUi = false;
    return options;
}

// Times one engine frame per iteration and reports the heap allocations per frame.
inline void TimeFrames(benchmark::State& state, platform::SceneHarness& h) {
    std::size_t before = HeapAllocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        h.Step();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(HeapAllocations() - before) / static_cast<double>(frames);
}
