/*
 * Maps each game phase to a string literal, which callers need not free.
 */
#include "game/GameState.hpp"

const char* ToString(GameState state) {
    switch (state) {
        case GameState::Prepare:
            return "Prepare";
        case GameState::Playing:
            return "Playing";
        case GameState::Pause:
            return "Pause";
        case GameState::Revive:
            return "Revive";
        case GameState::GameOver:
            return "GameOver";
        case GameState::PassLevel:
            return "PassLevel";
    }
    // Reached by a value outside the enumerators, such as a cast 6.
    return "?";
}
