// The screens' font at start: read from its bake (what the game does) against rasterising the
// .ttf (what the bake saves a start).

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/core/Log.hpp"
#include "platform/ui/Font.hpp"
#include "scenes/GameArt.hpp"
#include "scenes/GameContent.hpp"

namespace {

void BM_ScreensFontFromItsBake(benchmark::State& state) {
    const std::filesystem::path content = DefaultContentDirectory();
    for (auto _ : state) {
        platform::Log log;
        platform::Font font;
        if (!font.LoadBaked(content / GameArt::kFontMetrics, content / GameArt::kFontPicture,
                            log)) {
            std::abort();
        }
        benchmark::DoNotOptimize(font);
    }
}
BENCHMARK(BM_ScreensFontFromItsBake)->Unit(benchmark::kMillisecond);

void BM_ScreensFontRasterisedFromTheFile(benchmark::State& state) {
    const std::filesystem::path sourceArt = ROLLWAY_SOURCE_ART_DIR;
    for (auto _ : state) {
        platform::Log log;
        platform::Font font;
        if (!font.Load(sourceArt / GameArt::kFontSource, log, GameArt::kFontPixelSize))
            std::abort();
        benchmark::DoNotOptimize(font);
    }
}
BENCHMARK(BM_ScreensFontRasterisedFromTheFile)->Unit(benchmark::kMillisecond);

}  // namespace
