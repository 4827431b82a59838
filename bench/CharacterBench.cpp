// The character screen: opening it, an idle frame with the centre spinning, and frames while a
// finger scrolls the row and lets it snap, with what they allocate.

#include <benchmark/benchmark.h>

#include <cmath>

#include "AllocationCounter.hpp"
#include "FrameLoop.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Screen.hpp"
#include "scenes/ArtPainting.hpp"
#include "scenes/CharacterLooks.hpp"
#include "scenes/GameScenes.hpp"

namespace {

GameContent& Content() {
    static GameContent content = [] {
        std::string error;
        auto loaded = LoadGameContent(DefaultContentDirectory(), error);
        if (!loaded) std::abort();
        platform::Log log;
        loaded->Looks(log);  // made once per run, as the app does
        return std::move(*loaded);
    }();
    return content;
}

// From the request to the end of the screen's first frame (the row is laid out there).
void BM_CharacterSceneLoad(benchmark::State& state) {
    platform::SceneHarness h(MakeGameScenes(Content()), BareSimulation());
    h.Load("Gameplay");
    h.Step(2);
    for (auto _ : state) {
        h.engine().scenes().LoadScene("Character");
        h.Step();
        state.PauseTiming();
        h.engine().scenes().LoadScene("Gameplay");
        h.Step();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CharacterSceneLoad);

// Start-up's share for the roster and the art: reading and checking the authored file, reading
// the art atlas, and cutting every character's ball and every picture of the screens from it.
void BM_AuthoredRosterAndArtAtStart(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        std::optional<CharacterRoster> roster =
            LoadCharacterRoster(DefaultContentDirectory() / "characters.json", error);
        if (!roster) std::abort();
        ArtAtlas screens, looksPage;
        if (!LoadArtAtlas(DefaultContentDirectory(), kScreensPage, screens, error) ||
            !LoadArtAtlas(DefaultContentDirectory(), kLooksPage, looksPage, error)) {
            std::abort();
        }
        platform::Log log;
        CharacterLooks looks;
        MakeCharacterLooks(looks, *roster, looksPage, log);
        GameArt art;
        MakeGameArt(art, DefaultContentDirectory(), screens, log);
        benchmark::DoNotOptimize(looks);
        benchmark::DoNotOptimize(art);
    }
}
BENCHMARK(BM_AuthoredRosterAndArtAtStart)->Unit(benchmark::kMillisecond);

// What the atlas saves a start: painting the same pictures (tools/make_atlas does it once).
void BM_PaintingTheAtlasPictures(benchmark::State& state) {
    std::string error;
    std::optional<CharacterRoster> roster =
        LoadCharacterRoster(DefaultContentDirectory() / "characters.json", error);
    if (!roster) std::abort();
    for (auto _ : state) {
        std::vector<AtlasPicture> screens = PaintScreenPictures();
        std::vector<AtlasPicture> looks = PaintLookPictures(*roster);
        benchmark::DoNotOptimize(screens);
        benchmark::DoNotOptimize(looks);
    }
}
BENCHMARK(BM_PaintingTheAtlasPictures)->Unit(benchmark::kMillisecond);

void BM_AuthoredRosterRead(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        std::optional<CharacterRoster> roster =
            LoadCharacterRoster(DefaultContentDirectory() / "characters.json", error);
        if (!roster) std::abort();
        benchmark::DoNotOptimize(roster);
    }
}
BENCHMARK(BM_AuthoredRosterRead);

void BM_CharacterIdleFrame(benchmark::State& state) {
    platform::SceneHarness h(MakeGameScenes(Content()), BareSimulation());
    h.Load("Character");
    h.Step(120);
    TimeFrames(state, h);
}
BENCHMARK(BM_CharacterIdleFrame);

// A finger that drags for 30 frames and lets go for 30 (the snap, the tick, the spin), over and
// over; with the screen's widgets rebuilt as a drawn frame does.
void BM_CharacterScrollingFrame(benchmark::State& state) {
    platform::SceneHarness h(MakeGameScenes(Content()));
    h.Load("Character");
    h.Step(2);
    platform::Input& input = h.engine().input();
    const float y = static_cast<float>(h.engine().screen().height) * 0.6f;
    std::int64_t frame = 0;
    auto step = [&] {
        const std::int64_t phase = frame % 60;
        // Back and forth, so the row stays within the roster.
        const float x = 540 + 300 * std::sin(static_cast<float>(frame / 60) * 1.7f);
        if (phase == 0) input.QueuePointerDown(x, y);
        if (phase > 0 && phase < 30) {
            const float sweep = (frame / 60) % 2 == 0 ? -12.0f : 12.0f;
            input.QueuePointerMove(x + sweep * static_cast<float>(phase), y);
        }
        if (phase == 30) input.QueuePointerUp(x, y);
        h.Step();
        ++frame;
    };
    for (int i = 0; i < 240; ++i) step();  // warm: every path once
    std::size_t before = HeapAllocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        step();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(HeapAllocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_CharacterScrollingFrame);

}  // namespace
