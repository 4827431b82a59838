#pragma once

#include <cstdint>

// The phases of a run in the gameplay scene.
enum class GameState : std::int32_t {
    Prepare = 0,
    Playing = 1,
    Pause = 2,
    Revive = 3,
    GameOver = 4,
    PassLevel = 5,
};

const char* ToString(GameState state);
