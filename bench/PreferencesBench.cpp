/*
 * Times writes, reads and saves of integer preferences in a SQLite file, with an in-memory store
 * as the yardstick for writes. Each SQLite benchmark makes its own temporary folder, opens a store
 * in it and checks that it really got SQLite before the loop. The folder is declared before the
 * store, so the store is destroyed first and its file is no longer in use when the folder is
 * removed.
 */
#include "platform/backends/desktop/SqlitePreferenceStore.hpp"
#include "platform/core/Log.hpp"
#include "platform/store/MemoryPreferenceStore.hpp"
#include "platform/store/Preferences.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A handful of keys, as a game session touches: coins, best score, settings.
const std::array<std::string, 16>& Keys() {
    // Built on the first call and shared afterwards, so the loops do not pay for making strings
    // each time.
    static const std::array<std::string, 16> keys = [] {
        std::array<std::string, 16> made;
        for (std::size_t i = 0; i < made.size(); ++i) made[i] = "key-" + std::to_string(i);
        return made;
    }();
    return keys;
}

// A throwaway folder for one benchmark run, removed with it.
class TempFolder {
  public:
    TempFolder() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The clock reading in the name keeps one run's folder apart from another's.
        path_ = fs::temp_directory_path() / ("rollway-prefs-bench-" + std::to_string(stamp));
        std::error_code ec;
        fs::create_directories(path_, ec);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code form reports failure without throwing; an exception leaving a destructor
        // would end the program.
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    fs::path File() const { return path_ / "prefs.db"; }

  private:
    fs::path path_;
};

// OpenPreferenceStore returns the base type and may hand back another store, so the actual type
// has to be asked for.
bool IsSqlite(const platform::PreferenceStore& store) {
    return dynamic_cast<const platform::SqlitePreferenceStore*>(&store) != nullptr;
}

void SetInts(benchmark::State& state, platform::PreferenceStore& store) {
    std::int32_t value = 0;
    std::size_t index = 0;
    for (auto _ : state) {
        // The value rises with every write, so a key never gets the number it already holds: key-0
        // receives 0, then 16, then 32.
        store.SetInt(Keys()[index], value++);
        index = (index + 1) % Keys().size();
    }
}

void BM_PreferencesSqliteSetInt(benchmark::State& state) {
    TempFolder folder;
    platform::Log log;
    std::unique_ptr<platform::PreferenceStore> store =
        platform::OpenPreferenceStore(folder.File(), log);
    // After this call the timing loop runs no iterations, so memory-store times are not reported
    // as SQLite's.
    if (!IsSqlite(*store)) state.SkipWithError("fell back to the memory store");
    SetInts(state, *store);
}
BENCHMARK(BM_PreferencesSqliteSetInt);

void BM_PreferencesMemorySetInt(benchmark::State& state) {
    platform::MemoryPreferenceStore store;
    SetInts(state, store);
}
BENCHMARK(BM_PreferencesMemorySetInt);

void BM_PreferencesSqliteGetInt(benchmark::State& state) {
    TempFolder folder;
    platform::Log log;
    std::unique_ptr<platform::PreferenceStore> store =
        platform::OpenPreferenceStore(folder.File(), log);
    if (!IsSqlite(*store)) state.SkipWithError("fell back to the memory store");
    // Gives every key a value first, so the timed reads look up keys that exist.
    for (std::size_t i = 0; i < Keys().size(); ++i) {
        store->SetInt(Keys()[i], static_cast<std::int32_t>(i));
    }
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInt(Keys()[index]));
        index = (index + 1) % Keys().size();
    }
}
BENCHMARK(BM_PreferencesSqliteGetInt);

// One pending change per checkpoint, as when the game saves at the end of a run.
void BM_PreferencesSqliteSave(benchmark::State& state) {
    TempFolder folder;
    platform::Log log;
    std::unique_ptr<platform::PreferenceStore> store =
        platform::OpenPreferenceStore(folder.File(), log);
    if (!IsSqlite(*store)) state.SkipWithError("fell back to the memory store");
    std::int32_t value = 0;
    for (auto _ : state) {
        // Keeps the write out of the figure, leaving Save alone on the clock.
        state.PauseTiming();
        store->SetInt("coins", value++);
        state.ResumeTiming();
        store->Save();
    }
}
BENCHMARK(BM_PreferencesSqliteSave)->Unit(benchmark::kMicrosecond);

}  // namespace
