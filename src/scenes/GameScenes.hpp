#pragma once

#include "platform/core/Scene.hpp"
#include "scenes/GameContent.hpp"

// Build indices of the game's scenes.
namespace SceneIndex {
constexpr int Splash = 0;
constexpr int Gameplay = 1;
constexpr int Character = 2;
constexpr int Quit = 3;
}  // namespace SceneIndex

// How this run of the program sets the scenes up (not authored content).
struct SceneOptions {
    bool autopilot = false;  // a computer player drives the input
};

// Every scene of the game. `content` must outlive the registry's use.
platform::SceneRegistry MakeGameScenes(const GameContent& content, SceneOptions options = {});

class UIManager;

// The managers that live for the whole run; every scene places them.
void BuildAppManagers(platform::Scene& scene, const GameContent& content);
// The splash that opens the app (build index 0) and the scene that quits it (3).
void BuildSplashScene(platform::Scene& scene, const GameContent& content);
void BuildQuitScene(platform::Scene& scene, const GameContent& content);

void BuildGameplayScene(platform::Scene& scene, const GameContent& content,
                        const SceneOptions& options);
// The gameplay scene's screens (part of the gameplay scene).
UIManager& BuildGameplayUi(platform::Scene& scene, const GameContent& content);
// The character screen: the roster's row, its camera, stage and widgets.
void BuildCharacterScene(platform::Scene& scene, const GameContent& content);
// The gameplay scene's ad components; after the screens, whose canvas it adds to.
void BuildGameplayAds(platform::Scene& scene, const GameContent& content);
// The app-wide full-screen ad of network UNITY and the overlay that shows ads; every scene that
// asks for that ad places them, so it shows however the game was started.
void BuildUnityFullScreenAd(platform::Scene& scene, const AdContent& ads, const GameArt& art);

namespace platform {
class Engine;
class PreferenceStore;
}  // namespace platform

// Whether the first frame of `firstScene` shows no picture from the characters' looks page: the
// splash shows no character, play only the chosen one's ball, which a plain look paints without
// the page. Then a window may read the page after that frame.
bool FirstFrameShowsNoLookPicture(int firstScene, const GameContent& content,
                                  const platform::PreferenceStore& prefs);

// Straight into level `level`, as the game does after passing the one before: the level and
// the restart flag set in the engine's run state, the gameplay scene opened at once (its first
// frame is the caller's next step). False when the build has no gameplay scene.
bool EnterLevel(platform::Engine& engine, int level);
