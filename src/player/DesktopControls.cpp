#include "player/DesktopControls.hpp"

#include "game/GameManager.hpp"
#include "platform/Engine.hpp"
#include "ui/RewardedCoinsController.hpp"
#include "ui/UIManager.hpp"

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
    UIManager* ui = UIManager::Instance();
    // The reward panel covers the screens behind it for keys as for taps.
    if (ui && ui->rewardedCoinsControl &&
        ui->rewardedCoinsControl->gameObject().activeInHierarchy())
        ui = nullptr;
    if (input.GetKeyDown(Key::P) && ui) {
        // The same as the on-screen buttons, countdown included.
        if (state == GameState::Playing && ui->pauseBtn && ui->pauseBtn->activeInHierarchy()) {
            ui->PauseBtn();
        } else if (state == GameState::Pause && ui->unPauseBtn &&
                   ui->unPauseBtn->activeInHierarchy()) {
            ui->UnPauseBtn();
        }
    }
    if (input.GetKeyDown(Key::Enter) && ui) {
        if (state == GameState::Prepare && ui->playBtn && ui->playBtn->activeInHierarchy()) {
            ui->PlayBtn();
        } else if (state == GameState::GameOver && ui->restartBtn &&
                   ui->restartBtn->activeInHierarchy()) {
            ui->RestartBtn(0.5f);
        }
    }
    finger_.Feed(input, engine().screen());
}
