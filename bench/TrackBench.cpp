// Track building with warm pools: one new piece, laid out over the following frames, as the
// recycler asks for it in play.

#include <benchmark/benchmark.h>

#include "AllocationCounter.hpp"
#include "game/GameManager.hpp"
#include "game/PlatformController.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "player/ItemController.hpp"
#include "player/ObstacleController.hpp"
#include "scenes/GameScenes.hpp"

namespace {

GameContent EndlessLevel() {
    std::string error;
    auto content = LoadGameContent(DefaultContentDirectory(), error);
    if (!content) std::abort();
    for (LevelData& d : content->levels.levelsData) {
        d.MinPlatformNumber = d.MaxPlatformNumber = 1 << 30;  // never runs out
    }
    return std::move(*content);
}

void BM_CreateNextPlatform(benchmark::State& state) {
    GameContent content = EndlessLevel();
    platform::SceneHarness h(MakeGameScenes(content));
    h.Load("Gameplay");
    h.Step();
    GameManager& gm = *GameManager::Instance();
    std::size_t oldest = 0;
    // Recycle like the ball would: free the oldest piece (and what lies on it), ask for one.
    auto recycle = [&] {
        PlatformController* piece = gm.listPlatformControl[oldest];
        oldest = (oldest + 1) % gm.listPlatformControl.size();
        float z0 = piece->transform().position().z, z1 = z0 + gm.platformZSize;
        for (auto* o : gm.listObstacleControl) {
            float z = o->transform().position().z;
            if (z >= z0 && z < z1) o->gameObject().SetActive(false);
        }
        for (auto* pool : {&gm.listCoinControl, &gm.listMagnetControl}) {
            for (auto* c : *pool) {
                float z = c->transform().position().z;
                if (z >= z0 && z < z1) c->gameObject().SetActive(false);
            }
        }
        piece->gameObject().SetActive(false);
        gm.CreateNextPlatform();
    };
    for (int i = 0; i < 200; ++i) {  // warm the pools
        recycle();
        h.Step(12);
    }
    std::size_t before = HeapAllocations();
    std::int64_t calls = 0;
    for (auto _ : state) {
        recycle();
        ++calls;
        state.PauseTiming();
        h.Step(12);  // let the layout finish
        state.ResumeTiming();
    }
    state.counters["allocs/piece"] =
        static_cast<double>(HeapAllocations() - before) / static_cast<double>(calls);
}
BENCHMARK(BM_CreateNextPlatform)->Iterations(3000);

}  // namespace
