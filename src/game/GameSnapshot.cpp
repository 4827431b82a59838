/*
 * Gathers one reading from the engine and the live singletons; a singleton that is absent leaves
 * its fields at their defaults.
 */
#include "game/GameSnapshot.hpp"

#include "game/GameManager.hpp"
#include "game/TrackMeasures.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Time.hpp"
#include "player/PlayerController.hpp"
#include "ui/CoinManager.hpp"

const char* GameSnapshot::stateName() const {
    // Without a manager `state` still holds its default, Prepare, so the flag is tested first.
    return hasManager ? ToString(state) : "none";
}

GameSnapshot GameSnapshot::Take(platform::Engine& engine) {
    GameSnapshot s;
    s.scene = engine.activeScene().name();
    if (const GameManager* manager = GameManager::Instance()) {
        s.hasManager = true;
        s.state = manager->GameState();
    }
    // Static, so it is read even when no manager is alive.
    s.level = GameManager::CurrentLevel;
    if (const PlayerController* ball = PlayerController::Instance()) {
        s.hasBall = true;
        s.ball = ball->transform().position();
        s.lane = track::LaneOf(s.ball.x);
    }
    if (const auto* wallet = Quillmoor::CoinManager::Instance()) s.coins = wallet->Coins();
    s.frame = static_cast<long>(engine.time().frameCount());
    s.timeScale = engine.time().timeScale();
    return s;
}
