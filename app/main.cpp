// The rollway program: the game in a window, or headless for tests, soak runs and the
// autopilot.

#include <cstdio>
#include <string>

#include "Options.hpp"
#include "Runs.hpp"
#include "platform/Engine.hpp"
#include "platform/backends/desktop/DataFolder.hpp"
#include "platform/backends/desktop/OpenALAudioDevice.hpp"
#include "platform/backends/desktop/SqlitePreferenceStore.hpp"
#include "scenes/GameScenes.hpp"

namespace {

// The scene named on the command line, or the game's own first scene. An unknown name is
// refused with the list of scenes there are.
bool OpeningScene(const platform::SceneRegistry& scenes, const std::string& name,
                  const platform::SceneRegistry::Entry*& entry) {
    entry = name.empty() ? scenes.Find(SceneIndex::Gameplay) : scenes.Find(name);
    if (entry) return true;
    std::string known;
    for (const platform::SceneRegistry::Entry& e : scenes.entries()) {
        known += known.empty() ? "" : ", ";
        known += e.name;
    }
    std::fprintf(stderr, "rollway: --scene: no scene named '%s'; the scenes are: %s\n",
                 name.c_str(), known.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool exitNow = false;
    if (!ParseOptions(argc, argv, options, exitNow)) return 2;
    if (exitNow) return 0;
    if (options.contentDir.empty()) options.contentDir = DefaultContentDirectory();
    if (!ResolveDataDir(options)) return 2;

    std::string error;
    std::optional<GameContent> content = LoadGameContent(options.contentDir, error);
    if (!content) {
        std::fprintf(stderr, "rollway: cannot start: %s\n", error.c_str());
        return 2;
    }
    std::printf("rollway: %s, seed %llu, data in %s, content from %s\n",
                options.headless ? "headless (fixed 1/60 s steps)" : "desktop window",
                static_cast<unsigned long long>(options.seed), options.dataDir.string().c_str(),
                options.contentDir.string().c_str());

    // The store reports into a log that outlives the engine.
    platform::Log storeLog;
    storeLog.SetEcho(true);
    storeLog.SetEchoLevel(platform::LogLevel::Warning);

    platform::EngineConfig config;
    config.seed = options.seed;
    config.dataFolder = options.dataDir;
    SceneOptions sceneOptions;
    sceneOptions.autopilot = options.autoplay;
    config.scenes = MakeGameScenes(*content, sceneOptions);
    config.prefs = platform::OpenPreferenceStore(options.dataDir / "prefs.db", storeLog);
    if (!options.headless) config.audio = platform::OpenDesktopAudio(storeLog);
    platform::Engine engine(std::move(config));
    engine.log().SetEcho(true);
    engine.log().SetEchoLevel(platform::LogLevel::Warning);
    const platform::SceneRegistry::Entry* first = nullptr;
    if (!OpeningScene(engine.scenes().registry(), options.scene, first)) return 2;
    engine.scenes().LoadNow(*first);

    return options.headless ? RunHeadless(engine, options) : RunDesktop(engine, options);
}
