// The rollway program: the game in a window, or headless for tests, soak runs and the
// autopilot.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "Options.hpp"
#include "Runs.hpp"
#include "platform/audio/DeferredAudio.hpp"
#include "platform/backends/desktop/CurlHttpClient.hpp"
#include "platform/backends/desktop/DataFolder.hpp"
#include "platform/backends/desktop/DataFolderLock.hpp"
#include "platform/backends/desktop/DesktopSharing.hpp"
#include "platform/backends/desktop/InterfaceReachability.hpp"
#include "platform/backends/desktop/SqlitePreferenceStore.hpp"
#include "platform/backends/openal/OpenALAudioDevice.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/EngineConfig.hpp"
#include "scenes/GameScenes.hpp"

namespace {

// The scene named on the command line. An unknown name is refused with the list of scenes
// there are.
bool FindScene(const platform::SceneRegistry& scenes, const std::string& name,
               const platform::SceneRegistry::Entry*& entry) {
    const platform::SceneRegistry::Entry* found = scenes.Find(name);
    if (found) {
        entry = found;
        return true;
    }
    std::string known;
    for (const platform::SceneRegistry::Entry& e : scenes.entries()) {
        known += known.empty() ? "" : ", ";
        known += e.name;
    }
    std::fprintf(stderr, "rollway: --scene: no scene named '%s'; the scenes are: %s\n",
                 name.c_str(), known.c_str());
    return false;
}

// The autopilot's own temporary data folder, removed at exit. Made before the lock and the
// store, so it goes after both have closed.
struct ScratchFolder {
    std::filesystem::path path;
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

bool CheckContent(const Options& options, ContentFiles files, bool running) {
    std::string error;
    std::error_code same;
    const bool shipped =
        std::filesystem::equivalent(options.contentDir, DefaultContentDirectory(), same);
    switch (CheckContentFolder(options.contentDir, shipped, error, files)) {
        case ContentCheck::Failed:
            std::fprintf(stderr, "rollway: cannot %s: %s\n", running ? "go on" : "start",
                         error.c_str());
            return false;
        case ContentCheck::Unchecked:
            if (files != ContentFiles::All && files != ContentFiles::FirstFrame) break;  // said
            std::fprintf(stderr,
                         "rollway: the content in %s has no content.manifest; its files are not "
                         "checked before use\n",
                         options.contentDir.string().c_str());
            break;
        case ContentCheck::Passed:
            break;
    }
    return true;
}

int main(int argc, char** argv) {
    // Each line is out as soon as it is written, also into a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    const auto launch = std::chrono::steady_clock::now();
    Options options;
    bool exitNow = false;
    if (!ParseOptions(argc, argv, options, exitNow)) return 2;
    if (exitNow) return 0;
    if (options.contentDir.empty()) options.contentDir = DefaultContentDirectory();
    // The scenes' names need no content: a wrong one is refused before the data folder is
    // locked, the content checked or the store opened.
    if (!options.scene.empty()) {
        const GameContent none;
        const platform::SceneRegistry names = MakeGameScenes(none);
        const platform::SceneRegistry::Entry* named = nullptr;
        if (!FindScene(names, options.scene, named)) return 2;
    }
    if (options.report) return RunReport(options);
    if (!ResolveDataDir(options)) return 2;
    ScratchFolder scratch;
    if (options.dataDirTemporary) scratch.path = options.dataDir;
    if (options.headless && !options.screenshot.empty()) {
        std::fprintf(stderr,
                     "rollway: warning: --headless draws nothing, so --screenshot %s is not "
                     "written\n",
                     options.screenshot.string().c_str());
    }

    // One copy of the game per data folder: each would write its own totals over the other's.
    platform::DataFolderLock lock(options.dataDir);
    if (lock.state() == platform::DataFolderLock::State::InUse) {
        std::fprintf(stderr, "rollway: the game is already running with the data folder %s\n",
                     options.dataDir.string().c_str());
        return 1;
    }
    if (lock.state() == platform::DataFolderLock::State::Unavailable) {
        std::fprintf(stderr,
                     "rollway: warning: cannot lock the data folder (%s); a second copy of the "
                     "game could write over this one's progress\n",
                     lock.reason().c_str());
    }

    // A window checks the sounds (and perhaps the looks' page) once its first frame is up,
    // before it reads them.
    if (!CheckContent(options, options.headless ? ContentFiles::All : ContentFiles::FirstFrame)) {
        return 2;
    }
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
    std::fflush(stdout);  // seen even if the run then crashes or is killed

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
    // A window's sound opens after its first frame: opening the output was a tenth of the launch
    // (and its threads make every stdio read after them dearer).
    platform::DeferredAudioDevice* sound = nullptr;
    if (!options.headless) {
        auto deferred = std::make_unique<platform::DeferredAudioDevice>(
            [&storeLog] { return platform::OpenOpenALAudio(storeLog); });
        sound = deferred.get();
        config.audio = std::move(deferred);
        config.share = std::make_unique<platform::DesktopShareBackend>();
    }
    config.reachability = options.offline ? std::make_unique<platform::FixedReachability>(false)
                                          : platform::OpenInterfaceReachability();
    // A headless run repeats exactly for its seed: the network's timing would decide the frame the
    // banner's configuration arrives on, so it downloads nothing unless --config-url asks.
    if (!options.headless || !options.configUrl.empty()) {
        config.http = platform::OpenCurlHttpClient(storeLog);
    }
    // Test-mode ads: a person closes them in the window; headless and autopilot runs watch each
    // to its end.
    if (options.headless || options.autoplay) {
        config.ads.viewer = platform::AdScript::Viewer::WatchToEnd;
    }
    platform::Engine engine(std::move(config));
    engine.log().SetEcho(true);
    engine.log().SetEchoLevel(platform::LogLevel::Warning);
    engine.sharing().SetApp(content->app.Identity());
    // Test, soak and autopilot runs go straight to the game; --scene opens the one it names.
    const bool skipSplash = options.skipSplash || options.headless || options.autoplay;
    const platform::SceneRegistry& scenes = engine.scenes().registry();
    const platform::SceneRegistry::Entry* first =
        scenes.Find(skipSplash ? SceneIndex::Gameplay : SceneIndex::Splash);
    if (!first) first = scenes.Find(SceneIndex::Gameplay);
    if (!options.scene.empty() && !FindScene(scenes, options.scene, first)) return 2;
    // The sounds are read after a window's first frame (RunDesktop), and so is the looks' page
    // when that frame shows none of its pictures.
    engine.audio().SetLoadClipsLater(sound != nullptr);
    content->looksAfterFirstFrame =
        sound && FirstFrameShowsNoLookPicture(first->buildIndex, *content, engine.prefs());
    if (sound && !content->looksAfterFirstFrame &&
        !CheckContent(options, ContentFiles::LooksPage)) {
        return 2;
    }
    engine.scenes().LoadNow(*first);

    return sound ? RunDesktop(engine, options, *content, launch, *sound)
                 : RunHeadless(engine, options);
}
