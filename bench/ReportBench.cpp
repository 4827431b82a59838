// The difficulty report's parts: the autopilot's level attempts as the report plays them, the
// recording of a level's track, and the solver over it.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "report/LevelRuns.hpp"
#include "report/TrackSolver.hpp"
#include "scenes/GameContent.hpp"

namespace {

const GameContent& Authored() {
    static GameContent content = [] {
        std::string error;
        auto c = LoadGameContent(DefaultContentDirectory(), error);
        if (!c) std::abort();
        return std::move(*c);
    }();
    return content;
}

// One autopilot attempt per iteration, over levels 1-40 in turn (fresh scene, no UI triangles,
// a track observer reading the scene every frame); frames/s counts the game's frames.
void BM_ReportAutopilotAttempt(benchmark::State& state) {
    std::int64_t frames = 0, passed = 0, attempts = 0;
    int level = 1;
    for (auto _ : state) {
        AttemptResult a = PlayAutopilotAttempt(Authored(), level, 1);
        frames += a.track.frames;
        passed += a.passed ? 1 : 0;
        ++attempts;
        level = level % 40 + 1;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["passed"] = static_cast<double>(passed) / static_cast<double>(attempts);
}
BENCHMARK(BM_ReportAutopilotAttempt)->Unit(benchmark::kMillisecond)->Iterations(40);

// Recording one level's track: the scene run to the end wall with a ball that cannot die.
void BM_ReportRecordTrack(benchmark::State& state) {
    std::int64_t frames = 0;
    for (auto _ : state) {
        TrackRecord t = RecordTrack(Authored(), static_cast<int>(state.range(0)), 3);
        frames += t.frames;
        benchmark::DoNotOptimize(t.blocks.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportRecordTrack)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

// The solver over one recorded track, perfect and with human reactions.
void BM_ReportSolveTrack(benchmark::State& state) {
    const TrackRecord track = RecordTrack(Authored(), static_cast<int>(state.range(0)), 3);
    SolverOptions o;
    o.human = state.range(1) != 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        SolveResult r = SolveTrack(track, o);
        nodes += r.nodes;
        benchmark::DoNotOptimize(r.verdict);
    }
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReportSolveTrack)
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
