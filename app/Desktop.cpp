// Desktop runs: the game in a window until it closes, or for --frames frames, optionally
// ending with a screenshot.

#include <cstdio>

#include "Runs.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/DeferredAudio.hpp"
#include "platform/backends/desktop/DesktopRunner.hpp"
#include "platform/ui/Font.hpp"
#include "scenes/GameContent.hpp"

namespace {

// Frames drawn before the picture when --screenshot comes without --frames.
constexpr long kDefaultScreenshotFrames = 120;
// Installed with the build's packages (the face the screens' font is baked from); used for 3D
// labels when the screens' bake cannot be read.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace

// Copies the options into the runner's config, hands it a callback for the work put off past the
// first frame, then reports on the finished run. The exit status is 2 when that callback finds
// damaged content, 1 when the loop fails otherwise, and 0 after a normal end.
int RunDesktop(platform::Engine& engine, const Options& options, const GameContent& content,
               std::chrono::steady_clock::time_point launch, platform::DeferredAudioDevice& sound) {
    platform::DesktopRunConfig config;
    config.launch = launch;
    config.window.width = options.width;
    config.window.height = options.height;
    config.frames = options.frames;
    config.screenshot = options.screenshot;
    config.fixedStep = options.fixedStep;
    // A negative count means --frames was not given, which would leave no set frame to capture.
    // With --screenshot alone the count becomes 120, while an explicit --frames 0 stays 0.
    if (!options.screenshot.empty() && options.frames < 0) config.frames = kDefaultScreenshotFrames;
    // 3D labels wear the screens' font, baked already: rasterising a .ttf was a tenth of a
    // launch.
    const platform::Font& screensFont = content.Art(engine.log()).font;
    // Declared at this level because the config keeps a pointer to the chosen font, which must
    // stay alive until the loop returns. If neither font loads, config.labelFont keeps its
    // default.
    platform::Font labelFont;
    if (screensFont.loaded()) {
        config.labelFont = &screensFont;
    } else if (labelFont.Load(kSystemFont, engine.log())) {
        config.labelFont = &labelFont;
    }

    // Set by the callback and read after the loop, to tell damaged content from other failures,
    // since both end in the loop returning false.
    bool contentDamaged = false;
    config.afterFirstFrame = [&](std::string& why) {
        const bool looks = content.looksAfterFirstFrame;
        // The files are checked before the steps below read them. The looks' page is checked here
        // when its loading was put off; otherwise main has checked it already.
        if (!CheckContent(options, ContentFiles::Sounds, true) ||
            (looks && !CheckContent(options, ContentFiles::LooksPage, true))) {
            contentDamaged = true;
            why = "a content file is damaged";
            return false;
        }
        engine.audio().LoadLaterClips(engine.log());
        sound.Open();
        // The content arrives as const, so this flag has to be a mutable member. main sets it
        // before the first scene loads, and it is cleared here before the later art is taken.
        content.looksAfterFirstFrame = false;
        content.TakeLaterArt(engine.log());
        return true;
    };

    platform::DesktopRunResult result;
    std::string error;
    if (!platform::RunDesktopLoop(engine, config, result, error)) {
        if (contentDamaged) return 2;  // named by the check
        std::fprintf(stderr, "rollway: %s\n", error.c_str());
        // The hint is for a run that showed nothing at all. Once a frame has been drawn, the
        // failure lies elsewhere and --headless would be the wrong advice.
        if (!result.screenshotWritten && result.frames == 0) {
            std::fprintf(stderr, "rollway: no window could be shown; try --headless\n");
        }
        return 1;
    }
    if (options.stats) {
        std::printf("rollway: %s\n", result.context.c_str());
        // The rate is 1000 over the milliseconds per frame, so 20 ms gives 50.0 fps. A frame time
        // of zero prints 0.0 instead of dividing by it.
        std::printf(
            "rollway: %ld frames, %.1f draw calls per frame, CPU %.2f ms per frame (wall: step "
            "and draw %.2f ms, present %.2f ms; whole process with GL driver threads %.2f ms), "
            "%.1f fps\n",
            result.frames, result.drawCalls, result.threadCpuMs, result.stepMs, result.swapMs,
            result.processCpuMs, result.frameMs > 0 ? 1000.0 / result.frameMs : 0.0);
        std::printf("rollway: last frame: %d meshes drawn, %d culled, %d triangles, %d particles\n",
                    result.lastStats.meshesDrawn, result.lastStats.meshesCulled,
                    result.lastStats.triangles, result.lastStats.particles);
        std::printf("rollway: uploads over the run: %ld meshes, %ld textures\n", result.meshUploads,
                    result.textureUploads);
        std::printf("rollway: ground painted without depth in %ld of %ld frames\n",
                    result.groundPaintedFrames, result.frames);
        if (result.slowestCaptureFrameMs >= 0) {
            std::printf("rollway: slowest frame while a screen capture was taken %.1f ms\n",
                        result.slowestCaptureFrameMs);
        }
        if (result.soundSuspended > 0) {
            std::printf(
                "rollway: sound suspended %d times while the window was iconified, "
                "resumed %d times\n",
                result.soundSuspended, result.soundResumed);
        }
        for (const platform::SceneFirstFrame& first : result.firstFrames) {
            std::printf("rollway: first frame of %s on screen %.0f ms after launch\n",
                        first.scene.c_str(), first.msSinceLaunch);
        }
    }
    if (result.screenshotWritten) {
        std::printf("rollway: wrote %s\n", options.screenshot.string().c_str());
    }
    if (result.quit) std::printf("rollway: the game quit\n");
    return 0;
}
