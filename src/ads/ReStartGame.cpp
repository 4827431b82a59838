/*
 * Starts the active scene afresh by loading its build index again.
 */
#include "ads/ReStartGame.hpp"

#include "platform/Engine.hpp"

void ReStartGame::Reload() {
    engine().scenes().LoadScene(engine().activeScene().buildIndex());
}
