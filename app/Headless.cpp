// Headless runs: a fixed number of frames, or the autopilot playing levels.

#include <cstdio>

#include "Runs.hpp"
#include "game/GameManager.hpp"
#include "scenes/GameScenes.hpp"

namespace {
constexpr float kStep = 1.0f / 60.0f;
}

int RunHeadless(platform::Engine& engine, const Options& options) {
    long frames = options.frames >= 0 ? options.frames : 600;
    for (long frame = 0; frame < frames; ++frame) engine.Step(kStep);
    GameManager* manager = GameManager::Instance();
    std::printf("rollway: %ld frames, level %d, state %s\n", frames, GameManager::CurrentLevel,
                manager ? ToString(manager->GameState()) : "none");
    return 0;
}
