#include "player/DesktopControls.hpp"

#include "game/GameManager.hpp"
#include "platform/Engine.hpp"

using platform::Key;

void DesktopControls::Update() {
    platform::Input& input = engine().input();
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const GameState state = gm->GameState();

    if (state == GameState::Playing) {
        if (input.GetKeyDown(Key::Left) || input.GetKeyDown(Key::A)) finger_.SwipeLeft();
        if (input.GetKeyDown(Key::Right) || input.GetKeyDown(Key::D)) finger_.SwipeRight();
        if (input.GetKeyDown(Key::Up) || input.GetKeyDown(Key::W) || input.GetKeyDown(Key::Space)) {
            finger_.SwipeUp(jumpHeight);
        }
    }
    if (input.GetKeyDown(Key::P)) {
        if (state == GameState::Playing) {
            gm->PauseGame();
        } else if (state == GameState::Pause) {
            gm->UnPauseGame();
        }
    }

    // A click on the title state starts play, once the press is released.
    if (state == GameState::Prepare && input.GetMouseButtonDown(0)) clickPending_ = true;
    const bool clicked = clickPending_ && input.GetMouseButtonUp(0);
    if (clicked) clickPending_ = false;
    if (input.GetKeyDown(Key::Enter) || clicked) {
        switch (state) {
            case GameState::Prepare:
                gm->PlayingGame();
                break;
            case GameState::Revive:
                gm->GameOver();
                break;
            case GameState::GameOver:
                gm->LoadScene(engine().activeScene().name(), 0);
                break;
            default:
                break;
        }
    }
    finger_.Feed(input, engine().screen());
}
