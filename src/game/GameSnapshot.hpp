#pragma once

#include <string_view>

#include "game/GameState.hpp"
#include "platform/math/Math.hpp"

namespace platform {
class Engine;
}  // namespace platform

// What a run of the game shows at one moment, read from the live scene: the one reading shared
// by the page's state query, the headless log and the difficulty report. Reading changes
// nothing.
struct GameSnapshot {
    std::string_view scene;   // the active scene's name; valid until the next scene load
    bool hasManager = false;  // a gameplay scene's manager is alive
    GameState state = GameState::Prepare;  // meaningful with hasManager
    int level = 0;
    bool hasBall = false;
    platform::Vector3 ball;  // the ball's place, zero without a ball
    int lane = 0;            // -1 left, 0 middle, 1 right (0 without a ball)
    int coins = 0;           // the wallet's coins, 0 before the wallet is up
    long frame = 0;
    float timeScale = 1;

    // The state's name, "none" without a manager.
    const char* stateName() const;

    static GameSnapshot Take(platform::Engine& engine);
};
