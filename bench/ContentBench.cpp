// What reading the content costs at launch: the level table's parse, the check of the shipped
// files against their manifest, and the whole load of the authored data.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AllocationCounter.hpp"
#include "game/LevelTable.hpp"
#include "platform/store/Files.hpp"
#include "scenes/GameContent.hpp"

namespace {

// The file is read before the loop, so only the parse and the release of its table are timed.
void BM_LevelTableParse(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!platform::ReadFileBytes(DefaultContentDirectory() / "levels.json", bytes, error)) {
        std::abort();
    }
    // A view into bytes, not a copy, so bytes must stay unchanged while the loop runs.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = HeapAllocations();
        std::optional<LevelTable> table = ParseLevelTable(text, error);
        // Read while the table is still alive and overwritten each time, so the counter shows the
        // last parse alone, not a sum.
        allocations = HeapAllocations() - before;
        if (!table) std::abort();
        benchmark::DoNotOptimize(table);
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    // Turns the time into a rate: 1,000 parses of a 200-byte text would count as 200,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LevelTableParse);

void BM_ContentCheck(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        if (CheckContentFolder(DefaultContentDirectory(), true, error) != ContentCheck::Passed) {
            std::abort();
        }
    }
}
BENCHMARK(BM_ContentCheck)->Unit(benchmark::kMillisecond);

void BM_LoadGameContent(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        // Declared inside the loop, so each iteration also pays for destroying the content it
        // loaded.
        std::optional<GameContent> content = LoadGameContent(DefaultContentDirectory(), error);
        if (!content) std::abort();
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_LoadGameContent)->Unit(benchmark::kMillisecond);

}  // namespace
