#include "player/DesktopControls.hpp"

#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Time.hpp"
#include "player/PlayerController.hpp"
#include "ui/RewardedCoinsController.hpp"
#include "ui/UIManager.hpp"

using platform::Key;

void DesktopControls::Update() {
    platform::Input& input = engine().input();
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const GameState state = gm->GameState();
    // A back-key dialog holds the game at time scale 0: the keys wait for its answer.
    const bool held = engine().time().timeScale() == 0;

    if (state == GameState::Playing && !held) {
        if (input.GetKeyDown(Key::Left) || input.GetKeyDown(Key::A)) pendingLane_ = -1;
        if (input.GetKeyDown(Key::Right) || input.GetKeyDown(Key::D)) pendingLane_ = +1;
        if (input.GetKeyDown(Key::Up) || input.GetKeyDown(Key::W) || input.GetKeyDown(Key::Space)) {
            pendingJump_ = true;
        }
    } else {
        pendingLane_ = 0;
        pendingJump_ = false;
    }
    SendPendingKeys();

    UIManager* ui = UIManager::Instance();
    // The reward panel covers the screens behind it for keys as for taps.
    if (ui && ui->rewardedCoinsControl &&
        ui->rewardedCoinsControl->gameObject().activeInHierarchy())
        ui = nullptr;
    if (held) ui = nullptr;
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

// A key pressed while the finger is still dragging, or a lane key while the ball is still
// changing lane (its drag would be dropped), waits for its turn instead of being lost.
void DesktopControls::SendPendingKeys() {
    if (finger_.busy()) return;
    if (pendingLane_ != 0) {
        PlayerController* ball = PlayerController::Instance();
        if (ball && ball->isMovingOnXAxis) return;
        if (pendingLane_ < 0) {
            finger_.SwipeLeft();
        } else {
            finger_.SwipeRight();
        }
        pendingLane_ = 0;
        return;
    }
    if (pendingJump_) {
        finger_.SwipeUp(jumpHeight);
        pendingJump_ = false;
    }
}
