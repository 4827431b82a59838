/*
 * Plays the gameplay scene through the buttons a player taps and checks which parts show, what
 * they say and which game state follows. ScreensRun brings up the scene: Start shows the title,
 * Play enters a run, and StepSeconds lets timed steps happen. Timed steps are checked shortly
 * before and shortly after they are due, so a changed delay in the game means changed numbers
 * here. After a scene reload the UI has to be fetched again through run.ui(), because a reference
 * taken earlier belongs to the scene before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/core/Screen.hpp"
#include "platform/core/Sequence.hpp"
#include "support/Screens.hpp"

namespace {

using platform::GameObject;

constexpr std::int64_t kMicrosPerHour = 3'600'000'000;

// --- Title and play --------------------------------------------------------------------------

TEST(GameplayScreensTitle, FirstLoadShowsTheTitleAndThePlayButtonEntersPlay) {
    ScreensRun run;
    run.Start();
    UIManager& ui = run.ui();
    EXPECT_EQ(run.state(), GameState::Prepare);
    EXPECT_TRUE(Shown(ui.endGameUI));
    EXPECT_TRUE(Shown(ui.gameNameTxt));
    EXPECT_TRUE(Shown(ui.playBtn));
    // The daily reward button, the panel and the countdown text are components, so their game
    // objects are taken to fit the list. The name in the message tells which widget was wrongly
    // shown.
    for (const GameObject* hidden :
         {ui.restartBtn, ui.shareBtn, &ui.dailyRewardBtn->gameObject(), ui.freeCoinsBtn,
          ui.gameplayUI, ui.reviveUI, &ui.panelImage->gameObject(),
          &ui.unPauseCountDownTxt->gameObject()}) {
        EXPECT_FALSE(Shown(hidden)) << hidden->name();
    }

    run.Play();
    EXPECT_EQ(run.state(), GameState::Playing);
    EXPECT_TRUE(Shown(ui.gameplayUI));
    EXPECT_FALSE(Shown(ui.endGameUI));
    EXPECT_EQ(GameManager::CurrentLevel, 1);
    EXPECT_EQ(ui.levelTxt->text, "Level: 1");
    EXPECT_TRUE(Shown(ui.pauseBtn));
    EXPECT_FALSE(Shown(ui.unPauseBtn));
}

TEST(GameplayScreensTitle, AReloadAfterARunSkipsTheTitleAndGoesStraightIntoPlay) {
    ScreensRun run;
    // The passed level is stored before the scene starts, so the run at level 3 finds it there.
    run.h().prefs().SetInt("MaxPassedLevel", 3);
    run.StartLevel(3);
    UIManager& ui = run.ui();
    EXPECT_EQ(run.state(), GameState::Playing);
    EXPECT_FALSE(Shown(ui.endGameUI));
    EXPECT_TRUE(Shown(ui.gameplayUI));
    EXPECT_EQ(ui.levelTxt->text, "Level: 3");
    EXPECT_TRUE(Shown(ui.pauseBtn));
    EXPECT_FALSE(Shown(ui.unPauseBtn));
}

// --- Pause -----------------------------------------------------------------------------------

TEST(GameplayScreensPause, ResumeCountsDownThreeSecondsOverTheDimmedPanelBeforePlay) {
    ScreensRun run;
    run.Start();
    run.Play();
    UIManager& ui = run.ui();
    // Taken before the pause, since the dimming may change only the alpha; red, green and blue are
    // compared with this later.
    const platform::Color authored = ui.panelImage->color;

    run.Tap(ui.pauseBtn);
    EXPECT_EQ(run.state(), GameState::Pause);
    EXPECT_FALSE(Shown(ui.pauseBtn));
    EXPECT_TRUE(Shown(ui.unPauseBtn));

    run.Tap(ui.unPauseBtn);
    ASSERT_TRUE(Shown(ui.panelImage));
    const platform::Color dim = ui.panelImage->color;
    EXPECT_FLOAT_EQ(dim.a, 0.65f);
    EXPECT_EQ(dim.r, authored.r);
    EXPECT_EQ(dim.g, authored.g);
    EXPECT_EQ(dim.b, authored.b);

    // Half a second moves each check to the middle of a number's second: 3 at 0.5 s, 2 at 1.5 s, 1
    // at 2.5 s and 0 at 3.5 s. The 0 has its own second too, so play starts four seconds after the
    // tap.
    run.h().StepSeconds(0.5f);
    for (const char* count : {"3", "2", "1", "0"}) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(Shown(ui.unPauseCountDownTxt));
        EXPECT_EQ(ui.unPauseCountDownTxt->text, count);
        EXPECT_TRUE(Shown(ui.panelImage));
        EXPECT_EQ(run.state(), GameState::Pause);
        run.h().StepSeconds(1);
    }
    // Now 4.5 s after the tap.
    EXPECT_FALSE(Shown(ui.unPauseCountDownTxt));
    EXPECT_FALSE(Shown(ui.panelImage));
    EXPECT_EQ(run.state(), GameState::Playing);
}

// The player leaves the game (page hidden, window iconified) and comes back, or turns the phone.
TEST(GameplayScreensPause, LeavingPausesARunAndTheReturnResumesItThroughTheCountdown) {
    struct Case {
        const char* name;
        bool turned;      // left and back within one frame, as a rotation
        bool framesAway;  // frames keep running while away
        bool leaveAgain;  // gone again in the middle of the countdown
    };
    // Each row is a separate run. The rows differ in whether frames run while the player is away
    // and whether the player leaves a second time, but they end in the same countdown.
    for (const Case c :
         {Case{"hidden", false, true, false}, Case{"no frames away", false, false, false},
          Case{"turned", true, false, false}, Case{"gone again", false, true, true}}) {
        SCOPED_TRACE(c.name);
        ScreensRun run;
        run.Start();
        run.Play();
        UIManager& ui = run.ui();
        platform::Screen& screen = run.h().engine().screen();
        screen.Leave();
        // No frame has run since Leave, so code that only looks at inView once a frame would miss
        // this absence. The run has to be paused all the same.
        if (c.turned) screen.inView = true;
        if (c.framesAway) {
            run.h().StepSeconds(2);
            EXPECT_EQ(run.state(), GameState::Pause);
            EXPECT_TRUE(Shown(ui.unPauseBtn));
        }
        screen.inView = true;
        // A single frame after the return is enough for the countdown to be on screen, with the
        // game still paused.
        run.h().Step();
        EXPECT_EQ(run.state(), GameState::Pause);
        EXPECT_TRUE(Shown(ui.unPauseCountDownTxt));
        if (c.leaveAgain) {
            // Leaves 1.5 s into the countdown, when the text has moved on from 3, so that a
            // countdown which merely went on would show a lower number after the return.
            run.h().StepSeconds(1.5f);
            screen.Leave();
            run.h().StepSeconds(5);
            EXPECT_EQ(run.state(), GameState::Pause) << "no countdown runs while away";
            EXPECT_FALSE(Shown(ui.unPauseCountDownTxt));
            screen.inView = true;
            run.h().Step();
            EXPECT_TRUE(Shown(ui.unPauseCountDownTxt));
            EXPECT_EQ(ui.unPauseCountDownTxt->text, "3") << "the countdown starts over";
        }
        // At 3.5 s the 0 is still up and the run is paused; by 4.5 s the four seconds are over and
        // it plays.
        run.h().StepSeconds(3.5f);
        EXPECT_EQ(run.state(), GameState::Pause);
        run.h().StepSeconds(1);
        EXPECT_EQ(run.state(), GameState::Playing);
        EXPECT_TRUE(Shown(ui.pauseBtn));
        EXPECT_FALSE(Shown(ui.unPauseBtn));
    }
}

TEST(GameplayScreensPause, LeavingOutsideARunChangesNothingAndAPauseOfThePlayersOwnWaitsForThem) {
    ScreensRun run;
    run.Start();
    platform::Screen& screen = run.h().engine().screen();
    // On the title there is no run to pause, so leaving and coming back must not start one or
    // bring up a countdown.
    screen.Leave();
    run.h().Step(3);
    screen.inView = true;
    run.h().Step(3);
    EXPECT_EQ(run.state(), GameState::Prepare);
    EXPECT_TRUE(Shown(run.ui().playBtn));

    run.Play();
    // This time the player has paused before leaving, and the return must not undo that.
    run.Tap(run.ui().pauseBtn);
    screen.Leave();
    run.h().Step(3);
    screen.inView = true;
    // Six seconds are longer than the four of a countdown, so one started by mistake would have
    // ended in play by now.
    run.h().StepSeconds(6);
    EXPECT_EQ(run.state(), GameState::Pause) << "the player resumes it";
    EXPECT_FALSE(Shown(run.ui().unPauseCountDownTxt));
}

// Pause acts only on a run in play: after a death the resume must not bring the run back.
TEST(GameplayScreensPause, PausingDuringTheDeathWaitDoesNotReviveTheRun) {
    // The three ways a run can stop, each set straight through the manager. The pause button is
    // still on screen for a while after each of them, so a tap on it is possible.
    for (GameState ended : {GameState::Revive, GameState::GameOver, GameState::PassLevel}) {
        SCOPED_TRACE(static_cast<int>(ended));
        ScreensRun run;
        run.Start();
        run.Play();
        if (ended == GameState::Revive) run.manager().Revive();
        if (ended == GameState::GameOver) run.manager().GameOver();
        if (ended == GameState::PassLevel) run.manager().PassLevel();
        ASSERT_TRUE(Shown(run.ui().pauseBtn)) << "still on screen";
        run.Tap(run.ui().pauseBtn);
        EXPECT_NE(run.state(), GameState::Pause);
        EXPECT_TRUE(Shown(run.ui().pauseBtn));
        EXPECT_FALSE(Shown(run.ui().unPauseBtn));
        run.h().StepSeconds(0.3f);
        // Called directly, because the resume button is hidden and can't be tapped. It must do
        // nothing when the game isn't paused.
        run.ui().UnPauseBtn();
        run.h().StepSeconds(0.5f);
        if (ended == GameState::PassLevel) continue;  // the scene has reloaded
        // Five seconds after the resume call: enough for a wrongly started countdown to finish and
        // set the run back to Playing, and for the game-over screen to come up after a Revive as
        // well.
        run.h().StepSeconds(4.5f);
        EXPECT_EQ(run.state(), GameState::GameOver);
        EXPECT_TRUE(Shown(run.ui().endGameUI));
        EXPECT_TRUE(Shown(run.ui().restartBtn));
    }
}

// --- Revive and game over --------------------------------------------------------------------

TEST(GameplayScreensRevive, WithoutAVideoTheRunEndsAfterASecondAndTheScreenASecondLater) {
    ScreensRun run;
    run.Start();
    run.Play();
    UIManager& ui = run.ui();
    bool offerShown = false;
    // Goes frame by frame instead of using StepSeconds, so that an offer shown for even one frame
    // is noticed. The added 0.5 rounds to the nearest frame: 0.9 s is 54 frames even if the float
    // product comes out just under that.
    auto stepFor = [&](float seconds) {
        const int frames = static_cast<int>(seconds * 60 + 0.5f);
        for (int i = 0; i < frames; ++i) {
            run.h().Step();
            offerShown = offerShown || Shown(ui.reviveUI);
        }
    };

    // The run passes through two waits of a second each: Revive to GameOver, then GameOver to its
    // screen. The checks at 0.9 and 1.1 s and at 1.9 and 2.1 s stand on either side of them.
    run.manager().Revive();
    stepFor(0.9f);
    EXPECT_EQ(run.state(), GameState::Revive);
    stepFor(0.2f);
    EXPECT_EQ(run.state(), GameState::GameOver);
    stepFor(0.8f);  // 1.9 s after Revive
    EXPECT_FALSE(Shown(ui.endGameUI));
    stepFor(0.2f);  // 2.1 s
    EXPECT_TRUE(Shown(ui.endGameUI));
    EXPECT_TRUE(Shown(ui.restartBtn));
    EXPECT_TRUE(Shown(ui.dailyRewardBtn));
    EXPECT_TRUE(Shown(ui.shareBtn));
    EXPECT_FALSE(Shown(ui.playBtn));
    EXPECT_FALSE(Shown(ui.gameNameTxt));
    EXPECT_FALSE(Shown(ui.gameplayUI));
    EXPECT_FALSE(offerShown);
}

// The offer as it runs once a video can be shown: started by hand, since none ever loads yet.
class GameplayScreensReviveOffer : public ::testing::Test {
  protected:
    GameplayScreensReviveOffer() {
        run.Start();
        run.Play();
    }
    // Does by hand the two things the offer needs: shows its panel and starts the countdown on the
    // UI manager. The handle is kept so that a test can ask whether the countdown still runs. The
    // game state stays Playing, since the manager is not told of a death.
    void Offer() {
        run.ui().reviveUI->SetActive(true);
        countdown = run.ui().StartSequence(run.ui().ReviveCountDown(), "ReviveCountDown");
    }
    float fill() { return run.ui().reviveCoverImg->fillAmount; }

    ScreensRun run;
    platform::SequenceHandle countdown;
};

TEST_F(GameplayScreensReviveOffer, TheCoverDrainsLinearlyOverTheWaitThenTheRunEnds) {
    // The numbers below rest on a wait of four seconds, in which the cover loses a quarter each
    // second. With another wait they would have to change, so the test stops here first.
    ASSERT_EQ(run.manager().ReviveWaitTime(), 4.0f);
    // Created before the offer, so it records the state changes from then on; the last check wants
    // a single GameOver and nothing else.
    StateLog log;
    Offer();
    for (float expected : {0.75f, 0.5f, 0.25f}) {
        run.h().StepSeconds(1);
        EXPECT_NEAR(fill(), expected, 0.01f);
        EXPECT_TRUE(Shown(run.ui().reviveUI));
    }
    run.h().StepSeconds(0.9f);  // 3.9 s
    EXPECT_TRUE(Shown(run.ui().reviveUI));
    EXPECT_EQ(run.state(), GameState::Playing);
    // From 3.9 to 4.1 s: the wait ends in between, and with it the offer and the run.
    run.h().StepSeconds(0.2f);
    EXPECT_FALSE(Shown(run.ui().reviveUI));
    EXPECT_EQ(run.state(), GameState::GameOver);
    EXPECT_NEAR(fill(), 0.0f, 0.01f);
    EXPECT_EQ(log.states, std::vector<GameState>{GameState::GameOver});
}

TEST_F(GameplayScreensReviveOffer, HidingTheOfferEndsTheCountdownAndOnlySkipEndsTheRun) {
    struct Case {
        const char* button;
        GameState after;
    };
    // The order matters because both cases use the same run. ReviveBtn leaves it in play for the
    // second offer, while SkipBtn ends it and so has to come last.
    const Case cases[] = {{"ReviveBtn", GameState::Playing}, {"SkipBtn", GameState::GameOver}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Offer();
        run.h().StepSeconds(1);
        StateLog log;
        run.Tap(c.button);
        EXPECT_FALSE(Shown(run.ui().reviveUI));
        EXPECT_EQ(run.state(), c.after);
        // The tap hides the panel at once; the countdown gets one frame to stop.
        run.h().Step();
        EXPECT_FALSE(run.ui().IsRunning(countdown));
        // One second of four is gone, so about 0.75 is left. Later the value is compared exactly,
        // because nothing may write it any more.
        const float frozen = fill();
        EXPECT_NEAR(frozen, 0.75f, 0.02f) << "held where the tap found it";
        // With the second before the tap this makes five, past the end of the wait. A countdown
        // that was still alive would have emptied the cover and ended the run.
        run.h().StepSeconds(4);
        EXPECT_EQ(fill(), frozen);
        EXPECT_EQ(run.state(), c.after);
        // Counts the GameOver changes, so that a skip followed by a late countdown would show up
        // as 2 even though the final state looks right.
        const int gameOvers =
            static_cast<int>(std::count(log.states.begin(), log.states.end(), GameState::GameOver));
        EXPECT_EQ(gameOvers, c.after == GameState::GameOver ? 1 : 0);
    }
}

TEST(GameplayScreensGameOver, RestartReloadsStraightIntoPlayAfterHalfASecond) {
    ScreensRun run;
    run.Start();
    run.Play();
    run.EndRunToGameOverScreen();
    ASSERT_TRUE(Shown(run.ui().restartBtn));

    run.Tap(run.ui().restartBtn);
    // The reload is due half a second after the tap, so nothing has changed at 0.4 s and the new
    // scene is there at 0.6 s.
    run.h().StepSeconds(0.4f);
    EXPECT_FALSE(run.SceneReloaded());
    EXPECT_EQ(run.state(), GameState::GameOver);
    run.h().StepSeconds(0.2f);
    ASSERT_TRUE(run.SceneReloaded());
    // Fetched only now, so that it is the new scene's UI.
    UIManager& ui = run.ui();
    EXPECT_EQ(run.state(), GameState::Playing);
    EXPECT_TRUE(Shown(ui.gameplayUI));
    EXPECT_FALSE(Shown(ui.endGameUI));
    EXPECT_EQ(ui.levelTxt->text, "Level: 1");
}

// --- Level fade ------------------------------------------------------------------------------

TEST(GameplayScreensLevelFade, PassingALevelFadesThePanelInOverASecondThenLoadsTheNext) {
    ScreensRun run;
    run.Start();
    run.Play();
    const platform::Color authored = run.ui().panelImage->color;

    run.manager().PassLevel();
    // This panel belongs to the scene that is about to be replaced. The loop may read it only as
    // long as that scene is there.
    platform::Image* panel = run.ui().panelImage;
    ASSERT_TRUE(Shown(panel));
    EXPECT_LT(panel->color.a, 0.05f);
    float last = panel->color.a;
    int frames = 0;
    // Twice the frames the fade should take, so a fade that never ends fails the checks below
    // instead of hanging the test.
    while (frames < 120) {
        run.h().Step();
        // Has to come before the checks on the panel, which is the old scene's. It also keeps the
        // frame of the reload out of the count.
        if (run.SceneReloaded()) break;
        ++frames;
        SCOPED_TRACE(frames);
        ASSERT_TRUE(Shown(panel));
        EXPECT_GE(panel->color.a, last);
        EXPECT_EQ(panel->color.r, authored.r);
        EXPECT_EQ(panel->color.g, authored.g);
        EXPECT_EQ(panel->color.b, authored.b);
        // Half of the fade's 60 frames, so the alpha should be about a half.
        if (frames == 30) {
            EXPECT_NEAR(panel->color.a, 0.5f, 0.03f);
        }
        // After the loop this holds the alpha of the last frame before the reload, which shows
        // that the panel was fully opaque when the scene changed.
        last = panel->color.a;
    }
    EXPECT_GE(frames, 60) << "the fade is not cut short";
    EXPECT_LE(frames, 63);
    EXPECT_NEAR(last, 1.0f, 0.001f);

    // The new scene gets one frame before its state, level text and cleared panel are checked.
    run.h().Step();
    EXPECT_EQ(run.state(), GameState::Playing);
    EXPECT_EQ(GameManager::CurrentLevel, 2);
    EXPECT_EQ(run.ui().levelTxt->text, "Level: 2");
    EXPECT_FALSE(Shown(run.ui().panelImage));
    EXPECT_FALSE(Shown(run.ui().endGameUI));
}

// --- Audio switches --------------------------------------------------------------------------

TEST(GameplayScreensSettings, TheSwitchesAreStoredAndSwapTheirFacesAndBackRestoresTheRows) {
    ScreensRun run;
    run.Start();
    UIManager& ui = run.ui();
    run.Tap("SettingBtn");
    EXPECT_EQ(ui.servicesAnim->currentState(), "ServicesHide");
    EXPECT_EQ(ui.settingAnim->currentState(), "SettingsShow");
    // The buttons have to be in their places before they are tapped.
    run.h().StepSeconds(0.5f);  // the row slides in

    struct Case {
        const char* key;
        // Pointers to members let the table name the buttons; `ui.*c.on` then reads the one that
        // belongs to this screen.
        GameObject* UIManager::*on;
        GameObject* UIManager::*off;
        // The two keys count in opposite directions: MutePreference is 1 when the sound is off,
        // MusicPreference is 0 when the music is off.
        int offValue, onValue;
    };
    const Case cases[] = {
        {"MutePreference", &UIManager::soundOnBtn, &UIManager::soundOffBtn, 1, 0},
        {"MusicPreference", &UIManager::musicOnBtn, &UIManager::musicOffBtn, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(Shown(ui.*c.on));
        EXPECT_FALSE(Shown(ui.*c.off));
        run.Tap(ui.*c.on);
        // The default of -1 is neither of the stored values, so a key that was never written fails
        // the check.
        EXPECT_EQ(run.h().prefs().GetInt(c.key, -1), c.offValue);
        // The preference is stored by the tap itself, while the two faces get a frame to swap.
        run.h().Step();
        EXPECT_FALSE(Shown(ui.*c.on));
        EXPECT_TRUE(Shown(ui.*c.off));

        run.Tap(ui.*c.off);
        EXPECT_EQ(run.h().prefs().GetInt(c.key, -1), c.onValue);
        run.h().Step();
        EXPECT_TRUE(Shown(ui.*c.on));
        EXPECT_FALSE(Shown(ui.*c.off));
    }

    run.Tap("BackBtn");
    EXPECT_EQ(ui.settingAnim->currentState(), "SettingsHide");
    EXPECT_EQ(ui.servicesAnim->currentState(), "ServicesShow");
}

// --- Coins and the daily reward --------------------------------------------------------------

TEST(GameplayScreensCoins, TheCoinTextFollowsTheWalletEveryFrame) {
    ScreensRun run;
    run.h().prefs().SetInt("QUILLMOOR_COINS", 40);
    run.Start();
    run.Play();
    EXPECT_EQ(run.ui().coinsTxt->text, "40");
    struct Change {
        void (*apply)(Quillmoor::CoinManager&);
        const char* shows;
    };
    // The changes build on each other: 40 + 25 = 65, 65 - 60 = 5, and the 100 coins of a video
    // make 105.
    const Change changes[] = {
        {[](Quillmoor::CoinManager& w) { w.AddCoins(25); }, "65"},
        {[](Quillmoor::CoinManager& w) { w.RemoveCoins(60); }, "5"},
        {[](Quillmoor::CoinManager& w) { w.AdsCoins(); }, "105"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.shows);
        c.apply(run.wallet());
        run.h().Step();
        EXPECT_EQ(run.ui().coinsTxt->text, c.shows);
    }
}

TEST(GameplayScreensDailyReward, AGrabCountsCoinsInAndTheButtonWaitsSixHours) {
    ScreensRun run;
    run.Start();
    run.Play();
    run.EndRunToGameOverScreen();
    UIManager& ui = run.ui();
    platform::Button& daily = *ui.dailyRewardBtn;
    ASSERT_TRUE(Shown(&daily));
    EXPECT_EQ(ui.dailyRewardText->text, "Grap");
    EXPECT_TRUE(daily.interactable);
    // The reward is random, so it is measured as the difference from this balance.
    const int before = run.wallet().Coins();

    run.Tap(&daily);
    // 0.3 s after the press 5 h 59 min 59.7 s are left, and the text drops the fraction.
    run.h().clock().Advance(300'000);
    run.h().Step();
    EXPECT_FALSE(daily.interactable);
    EXPECT_EQ(ui.dailyRewardText->text, "5:59:59");

    run.h().StepSeconds(0.35f);  // 0.38 s after the tap
    EXPECT_FALSE(Shown(ui.rewardedCoinsControl));
    EXPECT_EQ(run.wallet().Coins(), before);
    run.h().StepSeconds(0.2f);
    EXPECT_TRUE(Shown(ui.rewardedCoinsControl));
    // The counting has begun but need not be done: the full reward is known only when the panel
    // has gone, which the next step waits for.
    EXPECT_GT(run.wallet().Coins(), before);
    ASSERT_TRUE(run.h().StepUntil([&] { return !Shown(ui.rewardedCoinsControl); }, 60 * 12));
    const int reward = run.wallet().Coins() - before;
    EXPECT_EQ(reward % 5, 0) << reward;
    EXPECT_GE(reward, 50);
    EXPECT_LE(reward, 100);

    // While it waits a tap changes nothing.
    const std::string due = run.h().prefs().GetString("QUILLMOOR_DAILY_REWARD_TIME");
    run.Tap(&daily);
    run.h().StepSeconds(1);
    EXPECT_FALSE(Shown(ui.rewardedCoinsControl));
    EXPECT_EQ(run.wallet().Coins(), before + reward);
    EXPECT_EQ(run.h().prefs().GetString("QUILLMOOR_DAILY_REWARD_TIME"), due);

    // With the 0.3 s from before this is a little past the six hours, so the gift can be taken
    // again.
    run.h().clock().Advance(6 * kMicrosPerHour);
    run.h().Step();
    EXPECT_EQ(ui.dailyRewardText->text, "Grap");
    EXPECT_TRUE(daily.interactable);
}

}  // namespace
