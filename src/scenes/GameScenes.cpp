#include "scenes/GameScenes.hpp"

platform::SceneRegistry MakeGameScenes(const GameContent& content) {
    platform::SceneRegistry scenes;
    scenes.Add("Gameplay", SceneIndex::Gameplay,
               [&content](platform::Scene& scene) { BuildGameplayScene(scene, content); });
    return scenes;
}
