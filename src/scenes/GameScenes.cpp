#include "scenes/GameScenes.hpp"

platform::SceneRegistry MakeGameScenes(const GameContent& content, SceneOptions options) {
    platform::SceneRegistry scenes;
    scenes.Add("Splash", SceneIndex::Splash,
               [&content](platform::Scene& scene) { BuildSplashScene(scene, content); });
    scenes.Add("Gameplay", SceneIndex::Gameplay, [&content, options](platform::Scene& scene) {
        BuildGameplayScene(scene, content, options);
    });
    scenes.Add("Character", SceneIndex::Character,
               [&content](platform::Scene& scene) { BuildCharacterScene(scene, content); });
    scenes.Add("Quit", SceneIndex::Quit,
               [&content](platform::Scene& scene) { BuildQuitScene(scene, content); });
    return scenes;
}
