// The ball in play: one frame of steady rolling, and whole levels played by the autopilot.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AllocationCounter.hpp"
#include "FrameLoop.hpp"
#include "autopilot/Autopilot.hpp"
#include "game/GameManager.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "player/PlayerController.hpp"
#include "scenes/GameScenes.hpp"

namespace {

// Five minutes of play without an end means the game is stuck.
constexpr int kStuckFrames = 60 * 60 * 5;

GameContent Authored() {
    std::string error;
    auto content = LoadGameContent(DefaultContentDirectory(), error);
    if (!content) std::abort();
    return std::move(*content);
}

// The authored look and pickups on a track that never ends and never kills: the ball rolls on
// untouched for as long as the benchmark runs.
GameContent EndlessSafeLevel() {
    GameContent content = Authored();
    for (LevelData& d : content.levels.levelsData) {
        d.MinPlatformNumber = d.MaxPlatformNumber = 1 << 30;
        d.ObstacleData.ObstacleFrequency = 0;
        d.PlatformSpaceData.SpacingPlatformFrequency = 0;
    }
    return content;
}

void BM_BallRollingFrame(benchmark::State& state) {
    GameContent content = EndlessSafeLevel();
    platform::SceneHarness h(MakeGameScenes(content), BareSimulation());
    h.Load("Gameplay");
    h.Step();
    GameManager::Instance()->PlayingGame();
    h.Step(300);  // warm: pools, coins, the recycler
    if (PlayerController::Instance()->PlayerState() != PlayerState::Living) std::abort();
    TimeFrames(state, h);
}
BENCHMARK(BM_BallRollingFrame);

// Each iteration is one level attempt of the authored levels, reloads and title waits included.
void BM_BallAutopilotLevel(benchmark::State& state) {
    GameContent content = Authored();
    platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = true}),
                             BareSimulation());
    h.Load("Gameplay");
    int ended = 0;
    auto token = GameManager::GameStateChanged.Subscribe(
        [&](GameState s) { ended += s == GameState::PassLevel || s == GameState::GameOver; });
    std::int64_t frames = 0, passed = 0;
    for (auto _ : state) {
        const int target = ended + 1;
        for (int f = 0; ended < target; ++f) {
            if (f == kStuckFrames) {
                state.SkipWithError("a level attempt got stuck");
                break;
            }
            h.Step();
            ++frames;
        }
        passed += GameManager::Instance()->GameState() == GameState::PassLevel;
    }
    GameManager::GameStateChanged.Unsubscribe(token);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames/level"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["passed"] =
        static_cast<double>(passed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BallAutopilotLevel)->Unit(benchmark::kMillisecond);

// The autopilot at work on a level of the table that never ends (blocks, sliding blocks, gaps),
// with a ball that cannot die: one frame per iteration, once the pools and the autopilot's
// buffers are warm. Frames/s, heap allocations, looks ahead and states searched per frame.
void BM_BallAutopilotSteadyPlay(benchmark::State& state) {
    GameContent content = Authored();
    for (LevelData& d : content.levels.levelsData) {
        d.MinPlatformNumber = d.MaxPlatformNumber = 1 << 30;
    }
    platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = true}),
                             BareSimulation());
    EnterLevel(h.engine(), static_cast<int>(state.range(0)));
    PlayerController* ball = PlayerController::Instance();
    if (!ball) std::abort();
    ball->isFlashing = true;
    h.Step(60 * 60);  // warm
    if (GameManager::Instance()->GameState() != GameState::Playing) std::abort();
    const Autopilot* pilot = h.Find<Autopilot>();
    if (!pilot) std::abort();
    const int plans = pilot->plans, failed = pilot->failedPlans;
    const std::size_t states = pilot->searchedStates;
    TimeFrames(state, h);
    const double frames = static_cast<double>(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["plans/frame"] = (pilot->plans - plans) / frames;
    state.counters["failed/frame"] = (pilot->failedPlans - failed) / frames;
    state.counters["states/frame"] = static_cast<double>(pilot->searchedStates - states) / frames;
}
BENCHMARK(BM_BallAutopilotSteadyPlay)->Arg(12)->Arg(50)->Arg(90);

}  // namespace
