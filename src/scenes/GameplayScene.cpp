#include "game/GameManager.hpp"
#include "platform/Scene.hpp"
#include "scenes/GameScenes.hpp"

using platform::Color;

void BuildGameplayScene(platform::Scene& scene, const GameContent& content) {
    platform::Material& ground = scene.CreateMaterial("Ground", Color{0.62f, 0.85f, 0.95f, 1});
    platform::Material& obstacle = scene.CreateMaterial("Obstacle", Color{0.95f, 0.35f, 0.3f, 1});

    platform::GameObject& managerObject = scene.CreateObject("GameManager");
    auto& manager = managerObject.AddComponent<GameManager>();
    manager.levelsData = content.levels.levelsData;
    manager.savedLevels = content.levels.savedLevels;
    manager.testingLevel = content.levels.testingLevel;
    manager.groundMaterial = &ground;
    manager.obstacleMaterial = &obstacle;
}
