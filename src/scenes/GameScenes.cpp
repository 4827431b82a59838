/*
 * Registers each scene under its build index with a builder that fills it when it loads, and lets
 * a caller jump straight into a level. The builders hold `content` by reference, so art, looks and
 * track meshes made for one load serve the later ones. A level travels to the gameplay scene
 * through GameManager's static members, not through the registry.
 */
#include "scenes/GameScenes.hpp"

#include "characters/CharacterManager.hpp"
#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/store/Preferences.hpp"
#include "scenes/GameContent.hpp"

bool FirstFrameShowsNoLookPicture(int firstScene, const GameContent& content,
                                  const platform::PreferenceStore& prefs) {
    if (firstScene == SceneIndex::Splash) return true;
    // Other scenes, Character and Quit among them, answer false, so the page is not put off for
    // them.
    if (firstScene != SceneIndex::Gameplay) return false;
    const std::vector<CharacterEntry>& roster = content.characters.characters;
    // With no characters there is no look to index below.
    if (roster.empty()) return true;
    // The ball the gameplay scene shows.
    const std::int32_t chosen = CharacterManager::ClampedSelectedIndex(prefs, roster.size());
    return roster[static_cast<std::size_t>(chosen)].look.pattern == LookPattern::Plain;
}

platform::SceneRegistry MakeGameScenes(const GameContent& content, SceneOptions options) {
    platform::SceneRegistry scenes;
    scenes.Add("Splash", SceneIndex::Splash,
               [&content](platform::Scene& scene) { BuildSplashScene(scene, content); });
    // `options` is copied because the parameter is gone once this function returns, while the
    // builder stays in the registry.
    scenes.Add("Gameplay", SceneIndex::Gameplay, [&content, options](platform::Scene& scene) {
        BuildGameplayScene(scene, content, options);
    });
    scenes.Add("Character", SceneIndex::Character,
               [&content](platform::Scene& scene) { BuildCharacterScene(scene, content); });
    scenes.Add("Quit", SceneIndex::Quit,
               [&content](platform::Scene& scene) { BuildQuitScene(scene, content); });
    return scenes;
}

bool EnterLevel(platform::Engine& engine, int level) {
    const platform::SceneRegistry::Entry* gameplay =
        engine.scenes().registry().Find(SceneIndex::Gameplay);
    if (!gameplay) return false;
    // Set before LoadNow, which opens the scene at once, and after the lookup, so a false return
    // leaves the run state untouched.
    GameManager::CurrentLevel = level;
    GameManager::IsRestart = true;
    engine.scenes().LoadNow(*gameplay);
    return true;
}
