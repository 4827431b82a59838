/*
 * Shows and hides the gameplay scene's screens as the game state changes. State changes arrive
 * through a subscription held while the component is enabled; the revive and game-over screens
 * then open from delayed sequences, while the play display switches at once. Update polls the rest
 * each frame: the wallet, the audio switches, the daily reward and whether the player has left.
 * Sequences and buttons share little state: the countdown handle, the coins still owed, and the
 * visibility of reviveUI, which doubles as the signal that the revive offer is open.
 */
#include "ui/UIManager.hpp"

#include "platform/ui/Animator.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RawImage.hpp"
#include "platform/ui/Text.hpp"

#include <algorithm>
#include <charconv>

#include "ads/AdmobManagervideo.hpp"
#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/services/Sharing.hpp"
#include "ui/CoinManager.hpp"
#include "ui/DailyRewardManager.hpp"
#include "ui/RewardedCoinsController.hpp"
#include "ui/ShareManager.hpp"
#include "ui/SoundManager.hpp"

using platform::NextFrame;

namespace {
// "Level 7": a prefix and a level number, built without allocating.
struct LevelLabel {
    LevelLabel(std::string_view prefix, std::int32_t level) {
        // Twelve bytes are kept for the number, as the longest 32-bit value, -2147483648, takes
        // eleven characters. A prefix over 36 characters is cut to fit.
        const std::size_t n = std::min(prefix.size(), sizeof data - 12);
        std::copy_n(prefix.data(), n, data);
        size =
            static_cast<std::size_t>(std::to_chars(data + n, data + sizeof data, level).ptr - data);
    }
    operator std::string_view() const { return {data, size}; }
    char data[48];
    std::size_t size = 0;
};
}  // namespace
using platform::Seconds;
using platform::Sequence;

void UIManager::Awake() {
    platform::ClaimNewest(*this);
    timesLeftSeen_ = engine().screen().timesLeft;  // departures before this scene are past
}

void UIManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void UIManager::OnEnable() {
    // The handler captures this and the event belongs to the class rather than to one manager, so
    // the token is kept for OnDisable to drop the handler.
    subscription_ = GameManager::GameStateChanged.Subscribe(
        [this](GameState state) { GameManager_GameStateChanged(state); });
}

void UIManager::OnDisable() {
    GameManager::GameStateChanged.Unsubscribe(subscription_);
    // A reward still waiting for its panel when the scene goes is paid at once.
    if (pendingRewardCoins_ > 0) {
        if (auto* wallet = Quillmoor::CoinManager::Instance())
            wallet->AddCoins(pendingRewardCoins_);
        pendingRewardCoins_ = 0;
    }
}

void UIManager::Start() {
    if (panelImage) panelImage->gameObject().SetActive(false);
    if (unPauseCountDownTxt) unPauseCountDownTxt->gameObject().SetActive(false);
    const bool restart = GameManager::IsRestart;
    SetActive(gameplayUI, false);
    SetActive(reviveUI, false);
    if (rewardedCoinsControl) rewardedCoinsControl->gameObject().SetActive(false);
    SetActive(gameOverHeading, false);
    SetActive(gameOverDim, false);
    SetActive(checkpointNote, false);
    if (restartLevelTxt) restartLevelTxt->gameObject().SetActive(false);
    // On a restart the title screen stays hidden and the in-game display waits for the Playing
    // state to show it.
    if (restart) {
        SetActive(endGameUI, false);
        return;
    }
    // The title screen.
    SetActive(endGameUI, true);
    if (shareImage) shareImage->gameObject().SetActive(false);
    SetActive(freeCoinsBtn, false);
    if (dailyRewardBtn) dailyRewardBtn->gameObject().SetActive(false);
    SetActive(restartBtn, false);
    SetActive(shareBtn, false);
    SetActive(playBtn, true);
}

void UIManager::GameManager_GameStateChanged(GameState state) {
    switch (state) {
        case GameState::Playing: {
            SetActive(gameplayUI, true);
            SetActive(endGameUI, false);
            SetActive(reviveUI, false);
            SetActive(unPauseBtn, false);
            if (levelTxt) {
                char buffer[32] = "Level: ";
                // The number is written from offset 7, over the terminating zero of "Level: ".
                // Level 12 ends at offset 9, and that length is passed on because nothing
                // terminates the text again.
                auto [end, ec] = std::to_chars(buffer + 7, buffer + sizeof buffer,
                                               GameManager::CurrentLevel.get());
                (void)ec;
                levelTxt->SetText({buffer, static_cast<std::size_t>(end - buffer)});
            }
            break;
        }
        case GameState::Revive:
            // Opens after a second, and only if a rewarded video is loaded by then.
            StartSequence(ShowReviveUI(1.0f), "ShowReviveUI");
            break;
        case GameState::GameOver:
            // Raised before the game manager sends CurrentLevel back to the checkpoint.
            levelReached_ = GameManager::CurrentLevel;
            StartSequence(ShowGameOverUI(1.0f), "ShowGameOverUI");
            break;
        default:
            break;
    }
}

void UIManager::Update() {
    FollowPlayerAway();
    UpdateMusicButtons();
    UpdateMuteButtons();
    auto* wallet = Quillmoor::CoinManager::Instance();
    if (coinsTxt) coinsTxt->SetNumber(wallet ? wallet->Coins() : 0);
    if (balanceTxt) balanceTxt->SetNumber(wallet ? wallet->Coins() : 0);
    UpdateDailyReward();
}

void UIManager::FollowPlayerAway() {
    const platform::Screen& screen = engine().screen();
    // The counter catches a departure and return that both fall between two updates, when inView
    // is true again by the time it is read.
    const bool left = !screen.inView || screen.timesLeft != timesLeftSeen_;
    timesLeftSeen_ = screen.timesLeft;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // Only a run in play sets pausedWhileAway_. A run the player paused by hand has no countdown
    // running, so it matches neither branch and stays paused on the return.
    if (left && gm->GameState() == GameState::Playing) {
        PauseBtn();
        pausedWhileAway_ = true;
    } else if (left && gm->GameState() == GameState::Pause && IsRunning(countdown_)) {
        // Gone during the countdown: it starts over on the return.
        StopSequence(countdown_);
        if (panelImage) panelImage->gameObject().SetActive(false);
        if (unPauseCountDownTxt) unPauseCountDownTxt->gameObject().SetActive(false);
        SetActive(pauseBtn, false);
        SetActive(unPauseBtn, true);
        pausedWhileAway_ = true;
    }
    // Tested after the branches above, so a short absence that is already over pauses the run and
    // starts its countdown in the same update.
    if (screen.inView && pausedWhileAway_) {
        pausedWhileAway_ = false;
        UnPauseBtn();
    }
}

void UIManager::UpdateMusicButtons() {
    auto* sound = Quillmoor::SoundManager::Instance();
    if (!sound) return;
    bool off = sound->IsMusicOff();
    // The switch is read anew every frame, so the pair of buttons follows a change made anywhere,
    // and one of the two shows at a time.
    SetActive(musicOffBtn, off);
    SetActive(musicOnBtn, !off);
}

void UIManager::UpdateMuteButtons() {
    auto* sound = Quillmoor::SoundManager::Instance();
    if (!sound) return;
    bool muted = sound->IsMuted();
    SetActive(soundOffBtn, muted);
    SetActive(soundOnBtn, !muted);
}

void UIManager::UpdateDailyReward() {
    auto* daily = Quillmoor::DailyRewardManager::Instance();
    if (!daily || !dailyRewardText || !dailyRewardBtn) return;
    // Asked once a frame: the due moment is read from the store and the zone looked up once.
    const Quillmoor::TimeSpan left = daily->TimeUntilNextReward();
    // Zero or a negative span means the reward is due; the button accepts presses only from then
    // on.
    if (left.ticks <= 0) {
        dailyRewardText->SetText("Grap");
        dailyRewardBtn->interactable = true;
        return;
    }
    // Hours of the day part, minutes and seconds, without leading zeros: 1:2:3.
    char buffer[32];
    char* p = buffer;
    char* const end = buffer + sizeof buffer;
    p = std::to_chars(p, end, left.Hours()).ptr;
    *p++ = ':';
    p = std::to_chars(p, end, left.Minutes()).ptr;
    *p++ = ':';
    p = std::to_chars(p, end, left.Seconds()).ptr;
    dailyRewardText->SetText({buffer, static_cast<std::size_t>(p - buffer)});
    dailyRewardBtn->interactable = false;
}

// --- Operations other parts call -------------------------------------------------------------

void UIManager::StartReward(float delay, int coins) {
    StartSequence(RewardingCoins(delay, coins), "RewardingCoins");
}

void UIManager::FadeInPanel(float time) {
    StartSequence(FadingInPanel(time), "FadingInPanel");
}

void UIManager::ShowRR() {
    engine().log().Info("ui: ball died");
}

void UIManager::ShowCheckpointNote() {
    SetActive(checkpointNote, true);
}

// --- Buttons ---------------------------------------------------------------------------------

void UIManager::PlayBtn() {
    if (GameManager* gm = GameManager::Instance()) gm->PlayingGame();
}

void UIManager::PauseBtn() {
    // Only a run in play pauses: the resume would bring back a run that has ended or passed.
    GameManager* gm = GameManager::Instance();
    // This also makes a press during the resume countdown harmless to the run, since the state is
    // still Pause then.
    if (!gm || gm->GameState() != GameState::Playing) return;
    gm->PauseGame();
    SetActive(pauseBtn, false);
    SetActive(unPauseBtn, true);
}

void UIManager::UnPauseBtn() {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->GameState() != GameState::Pause) return;
    // The run itself resumes only when the sequence ends. The handle is kept so that
    // FollowPlayerAway can stop the countdown if the player leaves during it.
    countdown_ = StartSequence(CountingDownUnPauseGame(), "CountingDownUnPauseGame");
    SetActive(pauseBtn, true);
    // Hiding the button keeps a second press from starting another countdown beside the first.
    SetActive(unPauseBtn, false);
}

void UIManager::RestartBtn(float delay) {
    if (GameManager* gm = GameManager::Instance()) {
        gm->LoadScene(engine().activeScene().name(), delay);
    }
}

void UIManager::CharacterBtn() {
    if (GameManager* gm = GameManager::Instance()) gm->LoadScene("Character", 0.5f);
}

void UIManager::SettingBtn() {
    if (servicesAnim) servicesAnim->Play(servicesBtns_Hide);
    if (settingAnim) settingAnim->Play(settingBtns_Show);
}

void UIManager::BackBtn() {
    if (settingAnim) settingAnim->Play(settingBtns_Hide);
    if (servicesAnim) servicesAnim->Play(servicesBtns_Show);
}

void UIManager::ToggleSound() {
    if (auto* sound = Quillmoor::SoundManager::Instance()) sound->ToggleMute();
}

void UIManager::ToggleMusic() {
    if (auto* sound = Quillmoor::SoundManager::Instance()) sound->ToggleMusic();
}

void UIManager::PlayButtonSound() {
    // Volume scaling is on, so quick repeated presses get quieter instead of piling up.
    if (auto* sound = Quillmoor::SoundManager::Instance()) sound->PlaySound(sound->button, true, 1);
}

void UIManager::NativeShareBtn() {
    if (auto* share = Quillmoor::ShareManager::Instance()) share->NativeShare();
}

void UIManager::FacebookShareBtn() {
    if (auto* share = Quillmoor::ShareManager::Instance()) share->FacebookShare();
}

void UIManager::RateAppBtn() {
    const platform::AppIdentity& app = engine().sharing().app();
    engine().log().Info("ui: rate ", app.packageIdentifier);
    engine().sharing().OpenAddress(app.storeWebPage + platform::QueryValue(app.packageIdentifier));
}

void UIManager::DailyRewardBtn() {
    auto* daily = Quillmoor::DailyRewardManager::Instance();
    if (!daily) return;
    daily->ResetNextRewardTime();
    // The amount is drawn at the press and paid half a second later; until then it counts as owed,
    // and OnDisable can still pay it.
    StartSequence(RewardingCoins(0.5f, daily->GetRandomReward()), "RewardingCoins");
}

void UIManager::FreeCoinsBtn() {
    if (AdmobManagervideo* video = AdmobManagervideo::Instance()) video->ShowRewardAdd();
    SetActive(freeCoinsBtn, false);
}

void UIManager::ReviveBtn() {
    // ReviveCountDown watches this object and stops when it finds it inactive, so the offer closes
    // before the video is asked for.
    SetActive(reviveUI, false);
    engine().log().Info("ui: revive pressed");
    if (AdmobManagervideo* video = AdmobManagervideo::Instance()) video->ShowRewardAdd();
    engine().time().SetTimeScale(1);
}

// Also the way out when no video is loaded: ShowReviveUI calls it without having shown the offer.
void UIManager::SkipBtn() {
    engine().log().Info("ui: revive skipped");
    SetActive(reviveUI, false);
    if (GameManager* gm = GameManager::Instance()) gm->GameOver();
}

bool UIManager::RewardedVideoLoaded() const {
    const AdmobManagervideo* video = AdmobManagervideo::Instance();
    return video && video->rewardBasedVideo && video->rewardBasedVideo->IsLoaded();
}

// --- Sequences -------------------------------------------------------------------------------

Sequence UIManager::ShowReviveUI(float delay) {
    engine().log().Info("ui: revive offer");
    co_await Seconds{delay};
    if (RewardedVideoLoaded()) {
        SetActive(reviveUI, true);
        StartSequence(ReviveCountDown(), "ReviveCountDown");
    } else {
        SkipBtn();
    }
}

Sequence UIManager::ReviveCountDown() {
    float t = 0;
    GameManager* gm = GameManager::Instance();
    // Without a game manager the wait is 0, so the first pass closes the offer and the division by
    // wait below is not reached.
    const float wait = gm ? gm->ReviveWaitTime() : 0;
    for (;;) {
        if (t >= wait) {
            SetActive(reviveUI, false);
            if (gm) gm->GameOver();
            co_return;
        }
        // A button has closed the offer, and that button decides what follows; calling GameOver
        // here as well would end a run being revived.
        if (!reviveUI || !reviveUI->activeSelf()) co_return;
        t += engine().time().deltaTime();
        // The cover empties as time runs: with a wait of 5 seconds, 2 seconds in, it is filled to
        // 0.6.
        if (reviveCoverImg) reviveCoverImg->fillAmount = platform::Lerp(1.0f, 0.0f, t / wait);
        co_await NextFrame{};
    }
}

Sequence UIManager::ShowGameOverUI(float delay) {
    co_await Seconds{delay};
    SetActive(gameplayUI, false);
    SetActive(endGameUI, true);
    if (gameNameTxt) gameNameTxt->gameObject().SetActive(false);
    SetActive(playBtn, false);
    SetActive(restartBtn, true);
    engine().log().Info("ui: game over screen");
    SetActive(freeCoinsBtn, false);
    if (dailyRewardBtn) dailyRewardBtn->gameObject().SetActive(true);
    SetActive(shareBtn, true);
    SetActive(gameOverHeading, true);
    SetActive(gameOverDim, true);
    // The two texts differ on purpose: a run that ended on level 7 after a checkpoint at 5 reads
    // "Level 7" and "Restart from level 5".
    if (levelReachedTxt) levelReachedTxt->SetText(LevelLabel("Level ", levelReached_));
    if (restartLevelTxt) {
        restartLevelTxt->gameObject().SetActive(true);
        // A start-up never plays below level 1.
        restartLevelTxt->SetText(
            LevelLabel("Restart from level ", std::max(GameManager::CurrentLevel.get(), 1)));
    }
}

Sequence UIManager::CountingDownUnPauseGame() {
    if (panelImage) {
        panelImage->gameObject().SetActive(true);
        platform::Color c = panelImage->color;
        // Only the alpha is changed, so the panel keeps its colour while the track shows through
        // it.
        c.a = 0.65f;
        panelImage->color = c;
    }
    if (unPauseCountDownTxt) unPauseCountDownTxt->gameObject().SetActive(true);
    int n = 3;
    if (unPauseCountDownTxt) unPauseCountDownTxt->SetNumber(n);
    co_await Seconds{1};
    // The zero is shown for a second too: 3, 2, 1, 0 take about four seconds before the run
    // resumes.
    while (n > 0) {
        --n;
        if (unPauseCountDownTxt) unPauseCountDownTxt->SetNumber(n);
        co_await Seconds{1};
    }
    if (unPauseCountDownTxt) unPauseCountDownTxt->gameObject().SetActive(false);
    if (panelImage) panelImage->gameObject().SetActive(false);
    // The manager is looked up after the waits rather than held across them.
    if (GameManager* gm = GameManager::Instance()) gm->UnPauseGame();
}

Sequence UIManager::FadingInPanel(float time) {
    // The same panel serves the pause countdown, so its alpha is set anew here instead of being
    // taken as it was left.
    if (!panelImage) co_return;
    panelImage->gameObject().SetActive(true);
    platform::Color start = panelImage->color, end = panelImage->color;
    start.a = 0;
    end.a = 1;
    panelImage->color = start;
    float t = 0;
    while (t < time) {
        t += engine().time().deltaTime();
        // The last step usually overshoots the time; the clamp holds it at 1, so the fade ends on
        // full alpha. With a time of 0.5, 0.25 seconds in gives an alpha of 0.5.
        float k = platform::Clamp01(t / time);
        panelImage->color = {platform::Lerp(start.r, end.r, k), platform::Lerp(start.g, end.g, k),
                             platform::Lerp(start.b, end.b, k), platform::Lerp(start.a, end.a, k)};
        co_await NextFrame{};
    }
}

Sequence UIManager::RewardingCoins(float delay, int coins) {
    // A negative amount counts as nothing owed, so it cannot reduce another reward that is
    // waiting.
    const int owed = std::max(coins, 0);
    // Added up rather than set, because rewards can overlap: 40 and 15 waiting together make 55,
    // and 15 remain once the first has been handed over.
    pendingRewardCoins_ += owed;
    co_await Seconds{delay};
    // Taken off before the coins are handed on, so a later OnDisable does not pay them a second
    // time.
    pendingRewardCoins_ -= owed;
    if (!rewardedCoinsControl) {
        // A scene without the reward panel still pays, straight into the wallet in one sum.
        if (auto* wallet = Quillmoor::CoinManager::Instance()) wallet->AddCoins(owed);
        co_return;
    }
    rewardedCoinsControl->gameObject().SetActive(true);
    rewardedCoinsControl->StartReward(coins);
}
