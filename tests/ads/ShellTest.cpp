/*
 * Drives scenes frame by frame through a harness and checks what a player would notice: the
 * screen's sleep setting, the scene that is open, the dialogs, the time scale and the quit
 * request. Key presses and scene changes take effect while frames are stepped, so the checks
 * follow a Step, a StepSeconds or a Tap. The BackKey fixture holds one running game per test and
 * finds dialogs and their buttons by name under the canvas. The last two tests use a small scene
 * list of their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Screen.hpp"
#include "platform/core/Time.hpp"
#include "shell/BackKeyDialog.hpp"
#include "shell/ReStartGame.hpp"
#include "shell/Rotatimg.hpp"
#include "support/Screens.hpp"

namespace {

using platform::Key;

// Turn about z of an object, in degrees within [0, 360).
float TurnZ(const platform::GameObject& o) {
    // fmod keeps the sign of its first argument, so a turn of -30 comes out as -30 and the next
    // line makes it 330.
    float z = std::fmod(o.transform().localEulerAngles().z, 360.0f);
    return z < 0 ? z + 360 : z;
}

// --- The splash ------------------------------------------------------------------------------

TEST(Splash, ItKeepsTheScreenAwakeSpinsTheBallAndOpensTheGameAfterThreeSeconds) {
    ScreensRun run;
    platform::SceneHarness& h = run.h();
    ASSERT_TRUE(h.Load(0));
    EXPECT_EQ(h.scene().name(), "Splash");
    EXPECT_EQ(h.engine().screen().sleepTimeout, platform::Screen::kSystemSetting);
    // The setting is made by the first frame, not by the load, hence the check on both sides of
    // this step.
    h.Step();
    EXPECT_EQ(h.engine().screen().sleepTimeout, platform::Screen::kNeverSleep);
    EXPECT_NE(h.scene().Find("Banner"), nullptr);

    auto* ball = h.Find<Rotatimg>();
    ASSERT_NE(ball, nullptr);
    const float before = TurnZ(ball->gameObject());
    h.Step(10);
    // Ten frames at 3 degrees each give 30; the fmod brings a start of 345 to 15 rather than 375.
    EXPECT_NEAR(TurnZ(ball->gameObject()), std::fmod(before + 30, 360.0f), 0.01f);

    h.StepSeconds(2.7f);  // 2.88 s since the splash opened
    EXPECT_EQ(h.scene().name(), "Splash");
    h.StepSeconds(0.2f);
    EXPECT_EQ(h.scene().name(), "Gameplay");
    EXPECT_EQ(h.engine().screen().sleepTimeout, platform::Screen::kNeverSleep) << "for the run";
}

TEST(Splash, TheWaitIsInGameTimeWhileTheBallSpinsPerFrameWhateverTheTimeScale) {
    ScreensRun run;
    platform::SceneHarness& h = run.h();
    h.Load(0);
    // At scale 0 no game time passes, so five seconds of frames leave the wait where it was, while
    // one frame still turns the ball by 3 degrees.
    h.time().SetTimeScale(0);
    h.StepSeconds(5);
    EXPECT_EQ(h.scene().name(), "Splash");
    auto* ball = h.Find<Rotatimg>();
    const float before = TurnZ(ball->gameObject());
    h.Step();
    EXPECT_NEAR(TurnZ(ball->gameObject()), std::fmod(before + 3, 360.0f), 0.01f);

    h.time().SetTimeScale(0.5f);
    // At half scale 5.9 s of frames are 2.95 s of game time, still short of three; the next 0.2 s
    // add 0.1 s and pass it.
    h.StepSeconds(5.9f);
    EXPECT_EQ(h.scene().name(), "Splash");
    h.StepSeconds(0.2f);
    EXPECT_EQ(h.scene().name(), "Gameplay");
}

// Opened past the splash (--skip-splash, --scene), the game keeps the screen awake as well.
TEST(Splash, EverySceneOpenedFirstKeepsTheScreenAwake) {
    for (const char* scene : {"Gameplay", "Character"}) {
        SCOPED_TRACE(scene);
        // A fresh run for each scene, so that kNeverSleep from the first cannot carry over into
        // the starting check of the second.
        ScreensRun run;
        platform::SceneHarness& h = run.h();
        ASSERT_TRUE(h.Load(scene));
        EXPECT_EQ(h.engine().screen().sleepTimeout, platform::Screen::kSystemSetting);
        h.Step();
        EXPECT_EQ(h.engine().screen().sleepTimeout, platform::Screen::kNeverSleep);
        h.StepSeconds(1);
        EXPECT_EQ(h.engine().screen().sleepTimeout, platform::Screen::kNeverSleep);
    }
}

// --- The quit scene --------------------------------------------------------------------------

TEST(QuitScene, ItQuitsTheAppInItsFirstFrame) {
    ScreensRun run;
    run.h().Load(3);
    EXPECT_FALSE(run.h().engine().quitRequested());
    run.h().Step();
    EXPECT_TRUE(run.h().engine().quitRequested());
    EXPECT_TRUE(run.h().log().Contains("Apk Quit"));
}

// --- The back key ----------------------------------------------------------------------------

class BackKey : public ::testing::Test {
  protected:
    void SetUp() override { run_.Start(); }
    // The key goes down in the first frame and up in the next.
    void Press(Key key) {
        h().input().Key(key);
        // Two frames cover both halves of the press, so a following Press starts with the key up.
        h().Step(2);
    }
    void Back() { Press(Key::Escape); }
    platform::SceneHarness& h() { return run_.h(); }
    // Looks the dialog up by name under the canvas, whether it is open or hidden, and gives null
    // when the canvas or the dialog is not there.
    platform::GameObject* Dialog(const char* name) {
        platform::GameObject* canvas = h().scene().Find("Canvas");
        platform::Transform* dialog = canvas ? canvas->transform().Find(name) : nullptr;
        return dialog ? &dialog->gameObject() : nullptr;
    }
    // The dialog must not be null, as it is followed at once; a missing button gives null.
    static platform::GameObject* ButtonOf(platform::GameObject* dialog, const char* name) {
        platform::Transform* b = dialog->transform().Find(std::string("Card/") + name);
        return b ? &b->gameObject() : nullptr;
    }
    float timeScale() { return h().time().timeScale(); }

    ScreensRun run_;
};

TEST_F(BackKey, OnTheTitleItAsksToQuitAndStopsTimeAndNoResumes) {
    platform::GameObject* dialog = Dialog("QuitDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Shown(dialog));
    Back();
    EXPECT_TRUE(Shown(dialog));
    EXPECT_EQ(timeScale(), 0);
    EXPECT_EQ(run_.state(), GameState::Prepare) << "no pause, no play";

    // Again while it is open: the same again.
    Back();
    EXPECT_TRUE(Shown(dialog));
    EXPECT_EQ(timeScale(), 0);

    // Keys behind the dialog wait for its answer.
    Press(Key::Enter);
    EXPECT_EQ(run_.state(), GameState::Prepare);

    run_.Tap(ButtonOf(dialog, "NoBtn"));
    EXPECT_FALSE(Shown(dialog));
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(h().scene().name(), "Gameplay");
}

TEST_F(BackKey, YesOnTheQuitDialogQuitsThroughTheQuitScene) {
    Back();
    run_.Tap(ButtonOf(Dialog("QuitDialog"), "YesBtn"));
    EXPECT_EQ(h().scene().name(), "Quit");
    EXPECT_EQ(h().scene().buildIndex(), 3);
    EXPECT_EQ(timeScale(), 0) << "not reset on the way out";
    // One frame is enough to quit although the time scale is still 0: the quit scene does not wait
    // on game time.
    h().Step();
    EXPECT_TRUE(h().engine().quitRequested());
}

TEST_F(BackKey, InPlayItAsksToRestartAndYesReloadsWithTimeRunning) {
    run_.Play();
    platform::GameObject* dialog = Dialog("RestartDialog");
    ASSERT_NE(dialog, nullptr);
    const float z = PlayerController::Instance()->transform().position().z;
    Back();
    EXPECT_TRUE(Shown(dialog));
    EXPECT_FALSE(Shown(Dialog("QuitDialog")));
    EXPECT_EQ(timeScale(), 0);
    h().Step(30);
    // z was read before the press, so the 0.2 leaves room for the little the ball rolls until the
    // dialog stops time.
    EXPECT_NEAR(PlayerController::Instance()->transform().position().z, z, 0.2f)
        << "the ball stands still";
    EXPECT_EQ(run_.state(), GameState::Playing) << "a held game is not a paused one";

    // The reloaded scene has the same name, so the scene is marked before the tap and
    // SceneReloaded tells the old one from the new.
    run_.MarkScene();
    run_.Tap(ButtonOf(dialog, "YesBtn"));
    EXPECT_TRUE(run_.SceneReloaded());
    EXPECT_EQ(h().scene().name(), "Gameplay");
    EXPECT_EQ(timeScale(), 1);
}

TEST_F(BackKey, NoOnTheRestartDialogGoesOnWithTheRun) {
    run_.Play();
    Back();
    platform::GameObject* dialog = Dialog("RestartDialog");
    run_.MarkScene();
    run_.Tap(ButtonOf(dialog, "NoBtn"));
    EXPECT_FALSE(Shown(dialog));
    EXPECT_EQ(timeScale(), 1);
    EXPECT_FALSE(run_.SceneReloaded());
    const float z = PlayerController::Instance()->transform().position().z;
    h().Step(10);
    EXPECT_GT(PlayerController::Instance()->transform().position().z, z);
}

TEST_F(BackKey, PausesOnlyWithPAndNeverWithTheBackKey) {
    run_.Play();
    Back();
    EXPECT_EQ(run_.state(), GameState::Playing);
    run_.Tap(ButtonOf(Dialog("RestartDialog"), "NoBtn"));
    Press(Key::P);
    EXPECT_EQ(run_.state(), GameState::Pause);
}

TEST_F(BackKey, TheGameOverScreenAsksToQuitToo) {
    run_.Play();
    run_.EndRunToGameOverScreen();
    Back();
    EXPECT_TRUE(Shown(Dialog("QuitDialog")));
    EXPECT_FALSE(Shown(Dialog("RestartDialog")));
}

// A small scene list for the components no authored screen of the gameplay scene carries.
platform::SceneRegistry ShellTestScenes() {
    platform::SceneRegistry scenes;
    scenes.Add("Gameplay", 1, [](platform::Scene& s) { s.CreateObject("GameplayMarker"); });
    scenes.Add("Character", 2, [](platform::Scene& s) {
        s.CreateObject("Back").AddComponent<CharacterEscap>();
        s.CreateObject("Restart").AddComponent<ReStartGame>();
    });
    return scenes;
}

TEST(CharacterBackKey, ReturnsToTheGameAtOnceWithoutADialog) {
    platform::SceneHarness h(ShellTestScenes());
    h.Load("Character");
    h.Step(3);
    EXPECT_EQ(h.scene().name(), "Character");
    h.input().Key(Key::Escape);
    h.Step();
    EXPECT_EQ(h.scene().name(), "Gameplay") << "at the end of the frame of the press";
    EXPECT_EQ(h.time().timeScale(), 1);
}

TEST(ReStartGameReload, ReloadsTheActiveSceneAndLeavesTheTimeScale) {
    platform::SceneHarness h(ShellTestScenes());
    h.Load("Character");
    h.Step();
    // Marker is made by hand and not by the scene's builder, so a fresh load of the same scene is
    // known by its absence.
    h.scene().CreateObject("Marker");
    // Scale 0 shows that Reload does not set the scale back; the restart dialog's Yes, by
    // contrast, ends with it at 1.
    h.time().SetTimeScale(0);
    h.Find<ReStartGame>()->Reload();
    h.Step();
    EXPECT_EQ(h.scene().name(), "Character");
    EXPECT_EQ(h.scene().Find("Marker"), nullptr) << "a fresh load";
    EXPECT_EQ(h.time().timeScale(), 0);
}

}  // namespace
