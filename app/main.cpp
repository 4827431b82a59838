// The rollway program: the game in a window, or headless for tests, soak runs and the
// autopilot.

#include <cstdio>
#include <string>

#include "Options.hpp"
#include "Runs.hpp"
#include "platform/Engine.hpp"
#include "platform/backends/desktop/CurlHttpClient.hpp"
#include "platform/backends/desktop/DataFolder.hpp"
#include "platform/backends/desktop/InterfaceReachability.hpp"
#include "platform/backends/desktop/OpenALAudioDevice.hpp"
#include "platform/backends/desktop/SqlitePreferenceStore.hpp"
#include "scenes/GameScenes.hpp"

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
    if (!options.configUrl.empty()) content->ads.configUrl = options.configUrl;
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
    config.reachability = options.offline ? std::make_unique<platform::FixedReachability>(false)
                                          : platform::OpenInterfaceReachability();
    config.http = platform::OpenCurlHttpClient(storeLog);
    // Test-mode ads: a person closes them in the window; headless runs watch each to its end.
    if (options.headless) config.ads.viewer = platform::AdScript::Viewer::WatchToEnd;
    platform::Engine engine(std::move(config));
    engine.log().SetEcho(true);
    engine.log().SetEchoLevel(platform::LogLevel::Warning);
    engine.scenes().LoadNow(*engine.scenes().registry().Find(SceneIndex::Gameplay));

    return options.headless ? RunHeadless(engine, options) : RunDesktop(engine, options);
}
