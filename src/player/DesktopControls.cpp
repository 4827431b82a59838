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
        // Two keys of one side in one frame are two presses.
        if (input.GetKeyDown(Key::Left)) QueueLane(-1);
        if (input.GetKeyDown(Key::A)) QueueLane(-1);
        if (input.GetKeyDown(Key::Right)) QueueLane(+1);
        if (input.GetKeyDown(Key::D)) QueueLane(+1);
        if (input.GetKeyDown(Key::Up) || input.GetKeyDown(Key::W) || input.GetKeyDown(Key::Space)) {
            pendingJump_ = true;
        }
    } else {
        pendingLaneCount_ = 0;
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
    const bool wasBusy = finger_.busy();
    finger_.Feed(input, engine().screen());
    if (wasBusy && !finger_.busy() && laneReleasePending_) {
        laneReleasedAt_ = engine().time().frameCount();
        laneReleasePending_ = false;
    }
}

void DesktopControls::QueueLane(int direction) {
    if (pendingLaneCount_ < kLaneQueue) pendingLanes_[pendingLaneCount_++] = direction;
}

// The ball has read the last lane drag's release (it runs after this component, in the frame
// after the release was queued) and no lane change is running.
bool DesktopControls::LaneChangeDue() const {
    if (engine().time().frameCount() <= laneReleasedAt_ + 1) return false;
    const PlayerController* ball = PlayerController::Instance();
    return !ball || !ball->isMovingOnXAxis;
}

// A key pressed while the finger is still dragging, or a lane key while the ball is still
// changing lane (its drag would be dropped), waits for its turn instead of being lost.
void DesktopControls::SendPendingKeys() {
    if (finger_.busy()) return;
    if (pendingLaneCount_ > 0) {
        if (!LaneChangeDue()) return;
        if (pendingLanes_[0] < 0) {
            finger_.SwipeLeft();
        } else {
            finger_.SwipeRight();
        }
        laneReleasePending_ = true;
        --pendingLaneCount_;
        for (int i = 0; i < pendingLaneCount_; ++i) pendingLanes_[i] = pendingLanes_[i + 1];
        return;
    }
    if (pendingJump_) {
        finger_.SwipeUp(jumpHeight);
        pendingJump_ = false;
    }
}
