// The rollway program: the game on the desktop, or headless for tests and soak runs.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/GameManager.hpp"
#include "platform/Engine.hpp"
#include "platform/backends/desktop/DataFolder.hpp"
#include "platform/backends/desktop/SqlitePreferenceStore.hpp"
#include "scenes/GameScenes.hpp"

namespace {

struct Options {
    bool headless = true;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    long frames = 600;
    std::filesystem::path dataDir;
    std::filesystem::path contentDir;
};

void Usage() {
    std::fputs(
        "usage: rollway [--headless] [--seed N] [--frames N] [--data-dir DIR] "
        "[--content-dir DIR]\n",
        stderr);
}

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Returns false (after saying why) on a bad command line.
bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rollway: %s needs a value\n", argv[i]);
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--seed") {
            if (!value(v) || !ParseNumber(v, o.seed)) {
                std::fputs("rollway: --seed takes a non-negative integer\n", stderr);
                return false;
            }
            o.seedGiven = true;
        } else if (arg == "--frames") {
            if (!value(v) || !ParseNumber(v, o.frames) || o.frames < 0) {
                std::fputs("rollway: --frames takes a non-negative integer\n", stderr);
                return false;
            }
        } else if (arg == "--data-dir") {
            if (!value(v)) return false;
            o.dataDir = std::filesystem::path(v);
        } else if (arg == "--content-dir") {
            if (!value(v)) return false;
            o.contentDir = std::filesystem::path(v);
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            std::exit(0);
        } else {
            std::fprintf(stderr, "rollway: unknown option %s\n", argv[i]);
            Usage();
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArgs(argc, argv, options)) return 2;
    if (options.dataDir.empty()) options.dataDir = platform::DefaultDataFolder();
    if (options.contentDir.empty()) options.contentDir = DefaultContentDirectory();
    if (!options.seedGiven) options.seed = 1;

    std::string error;
    std::optional<GameContent> content = LoadGameContent(options.contentDir, error);
    if (!content) {
        std::fprintf(stderr, "rollway: cannot start: %s\n", error.c_str());
        return 2;
    }

    std::printf("rollway: headless, fixed step 1/60 s, seed %llu\n",
                static_cast<unsigned long long>(options.seed));
    std::printf("rollway: data in %s, content from %s\n", options.dataDir.string().c_str(),
                options.contentDir.string().c_str());

    platform::EngineConfig config;
    config.seed = options.seed;
    config.scenes = MakeGameScenes(*content);
    // The store logs into the engine's log, which lives inside the engine; open it through a
    // log of its own that we echo, then hand it over.
    platform::Log startLog;
    startLog.SetEcho(true);
    config.prefs = platform::OpenPreferenceStore(options.dataDir / "prefs.db", startLog);
    platform::Engine engine(std::move(config));
    engine.log().SetEcho(true);
    engine.log().SetEchoLevel(platform::LogLevel::Warning);

    const platform::SceneRegistry::Entry* first =
        engine.scenes().registry().Find(SceneIndex::Gameplay);
    engine.scenes().LoadNow(*first);

    constexpr float kStep = 1.0f / 60.0f;
    for (long frame = 0; frame < options.frames; ++frame) engine.Step(kStep);

    GameManager* manager = GameManager::Instance();
    std::printf("rollway: %ld frames, level %d, state %s\n", options.frames,
                GameManager::CurrentLevel, manager ? ToString(manager->GameState()) : "none");
    return 0;
}
