/*
 * Reloads the active scene by looking up its own build index.
 */
#include "shell/ReStartGame.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"

void ReStartGame::Reload() {
    engine().scenes().LoadScene(engine().activeScene().buildIndex());
}
