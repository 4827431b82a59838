/*
 * Runs the gameplay scene on small hand-made level tables and checks how a run picks its level,
 * changes state, stores progress and reloads. A test builds a harness from its content, sets the
 * stored level or the static CurrentLevel and IsRestart, and then starts, because start-up is what
 * reads them. From there it drives the manager directly and steps frames where a wait or a reload
 * has to play out. A StateLog records the state changes raised while it exists, so where it is
 * created decides which ones a test sees.
 */
#include <gtest/gtest.h>

#include "platform/core/Time.hpp"
#include "support/Gameplay.hpp"

namespace {

using States = std::vector<GameState>;

// With no stored progress, start-up writes level 1 itself and stops in Prepare. The log is created
// before the start so that this first change is caught.
TEST(GameManagerStart, FirstStartStoresLevelOneAndWaitsInPrepare) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    StateLog log;
    g.Start();
    EXPECT_EQ(log.states, (States{GameState::Prepare}));
    EXPECT_EQ(g.manager().GameState(), GameState::Prepare);
    EXPECT_TRUE(g.h().prefs().HasKey("MaxPassedLevel"));
    EXPECT_EQ(g.h().prefs().GetInt("MaxPassedLevel"), 1);
    EXPECT_EQ(GameManager::CurrentLevel, 1);
    EXPECT_EQ(g.manager().ReviveWaitTime(), 4.0f);
    EXPECT_FALSE(g.manager().IsRevived());
    EXPECT_EQ(g.h().time().targetFrameRate(), 60);
}

// A record holds the levels from its first bound up to, but not including, its second.
// BallTurnTime is given a different value in each record and serves as the tag that tells which
// one was chosen: level 5 lies in 3 to 6 and in 2 to 10, and the lower index gives 0.22.
TEST(GameManagerStart, ChoosesTheFirstRecordWhoseRangeHoldsTheLevel) {
    struct Case {
        int level;
        float expectedTag;
    };
    const Case cases[] = {
        {1, 0.11f},              // first record
        {2, 0.11f},              // also inside the overlapping third record: lower index wins
        {3, 0.22f},              // the first record's end is the second's start
        {5, 0.22f}, {6, 0.33f},  // only the overlapping record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameplayHarness g(
            ContentWith({TestLevel(1, 3, 0.11f), TestLevel(3, 6, 0.22f), TestLevel(2, 10, 0.33f)}));
        g.h().prefs().SetInt("MaxPassedLevel", c.level);
        g.Start();
        EXPECT_EQ(GameManager::CurrentLevel, c.level);
        EXPECT_EQ(g.manager().CurrentLevelData().BallTurnTime, c.expectedTag);
    }
}

// A level outside the table would start a run with no end: it plays the nearest covered level.
TEST(GameManagerStart, ALevelNoRecordCoversPlaysTheNearestCoveredLevel) {
    // One way of asking for a level: from the stored progress, from a testing level, where 0 means
    // none, or from CurrentLevel on a restart.
    struct Case {
        int stored;
        int testing;
        bool restart;
        int current;  // CurrentLevel before start-up when restarting
        int expected;
    };
    const Case cases[] = {
        {20, 0, false, 0, 9},               // stored beyond the table
        {0, 0, false, 0, 1},                // a game over with no stored progress
        {-7, 0, false, 0, 1},               //
        {1, 40, false, 0, 9},               // testing level beyond the table
        {1, 0, true, 10, 9},                // passed the table's last level
        {1, 0, true, 2147483647, 9},        //
        {1, -2147483647 - 1, false, 0, 1},  //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SCOPED_TRACE(c.testing);
        SCOPED_TRACE(c.current);
        // The two records cover levels 1 to 9, as the last bound, 10, is excluded. Requests above
        // that end at 9, those below 1 end at 1, and the extreme integers check that finding the
        // nearest level does not overflow.
        GameplayHarness g(
            ContentWith({TestLevel(1, 3, 0.11f), TestLevel(3, 10, 0.22f)}, {}, c.testing));
        g.h().prefs().SetInt("MaxPassedLevel", c.stored);
        GameManager::IsRestart = c.restart;
        GameManager::CurrentLevel = c.current;
        g.Start();
        EXPECT_EQ(GameManager::CurrentLevel, c.expected);
        // Both records have a turn time above zero, so zero here would mean that no record was
        // taken.
        EXPECT_NE(g.manager().CurrentLevelData().BallTurnTime, 0.0f);
        EXPECT_GT(g.manager().listPlatformControl.size(), 3u) << "the level is laid out";
        EXPECT_TRUE(g.h().log().Contains("playing level " + std::to_string(c.expected) + " instead",
                                         platform::LogLevel::Warning));
        EXPECT_FALSE(g.h().log().Contains("the track stays empty"));
    }
}

// With no records there is no nearest level to fall back on. The requested level 20 is kept, the
// three start pieces are all that is laid, the end piece stays inactive and the log holds an error
// instead of a warning.
TEST(GameManagerStart, AnEmptyTableLeavesTheTrackEmptyWithAnError) {
    GameplayHarness g(ContentWith({}));
    g.h().prefs().SetInt("MaxPassedLevel", 20);
    g.Start();
    EXPECT_EQ(GameManager::CurrentLevel, 20);
    EXPECT_EQ(g.manager().listPlatformControl.size(), 3u) << "only the empty start pieces";
    EXPECT_FALSE(g.manager().endPlatformControl->gameObject().activeSelf());
    EXPECT_TRUE(g.h().log().Contains("no level record covers level 20", platform::LogLevel::Error));
}

// Three sources disagree here: 2 is stored, 3 is current and 7 is the testing level. 7 must win
// with and without a restart, and its record is the one from 5 to 9, hence the turn time of 0.5.
TEST(GameManagerStart, TestingLevelWinsOverProgressAndRestart) {
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart);
        GameplayHarness g(ContentWith({TestLevel(1, 5, 0.1f), TestLevel(5, 9, 0.5f)}, {}, 7));
        g.h().prefs().SetInt("MaxPassedLevel", 2);
        GameManager::IsRestart = restart;
        GameManager::CurrentLevel = 3;
        g.Start();
        EXPECT_EQ(GameManager::CurrentLevel, 7);
        EXPECT_EQ(g.manager().CurrentLevelData().BallTurnTime, 0.5f);
    }
}

// The stored level is 1, so ending on 4 shows that a restart does not read the progress back.
// Prepare is still passed through before Playing, and the restart flag is used up on the way.
TEST(GameManagerStart, RestartKeepsTheCurrentLevelAndGoesStraightIntoPlay) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    g.h().prefs().SetInt("MaxPassedLevel", 1);
    StateLog log;
    g.StartLevel(4);
    EXPECT_EQ(GameManager::CurrentLevel, 4);
    EXPECT_EQ(log.states, (States{GameState::Prepare, GameState::Playing}));
    EXPECT_FALSE(GameManager::IsRestart);
}

// Equal bounds take the chance out of a draw, so the three seeds must agree. Of 12 platforms, 3
// are left to lay.
TEST(GameManagerStart, EqualBoundsGiveExactlyThatCountAndSpeed) {
    LevelData d = TestLevel(1, 100);
    d.MinPlatformNumber = d.MaxPlatformNumber = 12;
    d.MinBallSpeed = d.MaxBallSpeed = 9.5f;
    d.BallTurnTime = 0.3f;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        GameplayHarness g(ContentWith({d}), seed);
        g.Start();
        // The start of the track has used up nine of them.
        EXPECT_EQ(g.manager().platformCount, 12 - 9);
        EXPECT_EQ(g.manager().ballSpeed(), 9.5f);
        EXPECT_EQ(g.manager().ballTurnTime(), 0.3f);
    }
}

// Repeats the draws on a second generator with the same seed. The order is part of the contract:
// count, ground colour, obstacle colour, speed. A draw added, dropped or moved at start-up shifts
// the values after it and fails here, even if each one still lies in its range.
TEST(GameManagerStart, DrawsCountColoursAndSpeedInOrderFromTheSharedGenerator) {
    LevelData d = TestLevel(1, 100);
    GameplayHarness g(ContentWith({d}), 99);
    g.Start();

    platform::Random expected(99);
    int count = expected.Range(d.MinPlatformNumber, d.MaxPlatformNumber);
    int ground = expected.Range(0, static_cast<int>(d.GroundColors.size()));
    int obstacle = expected.Range(0, static_cast<int>(d.ObstacleColors.size()));
    float speed = expected.Range(d.MinBallSpeed, d.MaxBallSpeed);

    EXPECT_EQ(g.manager().platformCount, count - 9);
    EXPECT_EQ(g.manager().groundMaterial->color(), d.GroundColors[ground]);
    EXPECT_EQ(g.manager().obstacleMaterial->color(), d.ObstacleColors[obstacle]);
    EXPECT_EQ(g.manager().ballSpeed(), speed);
}

TEST(GameManagerStart, EmptyColourListsKeepTheMaterialsColourWithAWarning) {
    LevelData d = TestLevel(1, 100);
    d.GroundColors.clear();
    d.ObstacleColors.clear();
    GameplayHarness g(ContentWith({d}));
    // Loading and stepping are kept apart so that the material's own colour can be read before
    // start-up has a chance to change it.
    g.Load();
    platform::Color authored = g.manager().groundMaterial->color();
    g.h().Step();
    EXPECT_EQ(g.manager().groundMaterial->color(), authored);
    EXPECT_TRUE(g.h().log().Contains("no ground colour", platform::LogLevel::Warning));
    EXPECT_TRUE(g.h().log().Contains("no obstacle colour", platform::LogLevel::Warning));
}

// --- States ----------------------------------------------------------------------------------

TEST(GameManagerStates, EventIsRaisedOncePerRealChange) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    g.Start();
    // Created after the start, so Prepare is not in it. The second PauseGame and the final request
    // for Playing ask for the state already held and must raise nothing, which leaves three
    // entries from five calls.
    StateLog log;
    g.manager().PlayingGame();
    g.manager().PauseGame();
    g.manager().PauseGame();
    g.manager().UnPauseGame();
    g.manager().SetGameState(GameState::Playing);
    EXPECT_EQ(log.states, (States{GameState::Playing, GameState::Pause, GameState::Playing}));
}

// Fixes the order inside a state change: the new state is set, subscribers are told, and then the
// restart flag is cleared, the ball centred and time set running. A subscriber may therefore still
// read IsRestart to tell a restart from a first start.
TEST(GameManagerStates, SubscribersSeeTheNewStateButTheOldRestartFlagAndBallPosition) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    g.Start();
    platform::GameObject& ball = g.h().scene().CreateObject("ball");
    ball.transform().SetPosition({2, 0, 5});
    g.manager().player = &ball.transform();
    GameManager::IsRestart = true;

    GameState seenState{};
    bool seenRestart = false;
    float seenX = 0;
    // Copies what a subscriber can see at the moment of the call, to be compared afterwards with
    // what holds once PlayingGame has returned.
    auto token = GameManager::GameStateChanged.Subscribe([&](GameState) {
        seenState = g.manager().GameState();
        seenRestart = GameManager::IsRestart;
        seenX = ball.transform().position().x;
    });
    g.h().time().SetTimeScale(0);
    g.manager().PlayingGame();
    GameManager::GameStateChanged.Unsubscribe(token);

    EXPECT_EQ(seenState, GameState::Playing);
    EXPECT_TRUE(seenRestart);
    EXPECT_EQ(seenX, 2.0f);
    EXPECT_FALSE(GameManager::IsRestart);
    // Only x goes back to the middle; the distance rolled, z, is kept.
    EXPECT_EQ(ball.transform().position(), (platform::Vector3{0, 0, 5}));
    EXPECT_EQ(g.h().time().timeScale(), 1.0f);
}

TEST(GameManagerStates, ReviveIsUsedOncePerScene) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    g.Start();
    g.manager().PlayingGame();
    g.manager().Revive();
    EXPECT_EQ(g.manager().GameState(), GameState::Revive);
    // Continuing is what marks the revive as used and returns to play; Revive alone just enters
    // its state.
    g.manager().SetContinueGame();
    EXPECT_TRUE(g.manager().IsRevived());
    EXPECT_EQ(g.manager().GameState(), GameState::Playing);
}

// --- Progress --------------------------------------------------------------------------------

TEST(GameManagerProgress, PassingLevelsStoresOnlyNewCheckpoints) {
    // One level passed: the progress before it, the level played, the testing level, and the
    // progress expected after.
    struct Case {
        int stored;
        int level;
        int testingLevel;
        int storedAfter;
    };
    const Case cases[] = {
        {1, 2, 0, 1},  // not a checkpoint
        {1, 3, 0, 3},  // a checkpoint above the stored level
        {5, 3, 0, 5},  // replaying a lower checkpoint never lowers it
        {3, 3, 0, 3},  // nor does an equal one
        {1, 3, 3, 1},  // a testing level never writes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored << " level " << c.level);
        // Checkpoints are 3, 5 and 8. Passing 3 with 1 stored writes 3, while passing 2 leaves the
        // 1 alone.
        GameplayHarness g(ContentWith({TestLevel(1, 100)}, {3, 5, 8}, c.testingLevel));
        g.h().prefs().SetInt("MaxPassedLevel", c.stored);
        g.StartLevel(c.level);
        g.manager().PassLevel();
        EXPECT_EQ(g.manager().GameState(), GameState::PassLevel);
        EXPECT_TRUE(GameManager::IsRestart);
        EXPECT_EQ(g.h().prefs().GetInt("MaxPassedLevel"), c.storedAfter);
        // The next level is set in every case, whether or not progress was written.
        EXPECT_EQ(GameManager::CurrentLevel, c.level + 1);
    }
}

TEST(GameManagerProgress, PassLevelReloadsStraightIntoTheNextLevelAfterTheFade) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}, {2}));
    g.Start();
    g.manager().PlayingGame();
    // The load serial identifies a loaded scene, so a changed number proves that the reload has
    // happened.
    const std::uint64_t before = g.h().scene().loadSerial();
    g.manager().PassLevel();
    g.h().Step(59);
    EXPECT_EQ(g.h().scene().loadSerial(), before) << "waits out uIFadingTime";
    g.h().Step(3);  // the wait ends, then the load waits 0 s, then it applies at the frame's end
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_NE(g.h().scene().loadSerial(), before);
    // The new scene needs a frame of its own before its manager has started and entered play.
    g.h().Step();
    EXPECT_EQ(GameManager::CurrentLevel, 2);
    EXPECT_EQ(g.manager().GameState(), GameState::Playing);
    EXPECT_EQ(g.h().prefs().GetInt("MaxPassedLevel"), 1) << "level 1 is no checkpoint";
}

// Play reached level 5 but the last checkpoint stored is 3, so a game over falls back to 3. The
// restart flag set with it makes the reload go straight into play instead of waiting in Prepare.
TEST(GameManagerProgress, GameOverReturnsToTheLastCheckpoint) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}, {3}));
    g.h().prefs().SetInt("MaxPassedLevel", 3);
    g.StartLevel(5);
    g.manager().GameOver();
    EXPECT_EQ(g.manager().GameState(), GameState::GameOver);
    EXPECT_TRUE(GameManager::IsRestart);
    EXPECT_EQ(GameManager::CurrentLevel, 3);

    g.manager().LoadScene("Gameplay", 0.5f);  // the restart button
    // At 60 frames a second the half second takes 30 frames; two more leave room for the load and
    // the new scene's start.
    g.h().Step(32);
    EXPECT_EQ(GameManager::CurrentLevel, 3);
    EXPECT_EQ(g.manager().GameState(), GameState::Playing);
}

TEST(GameManagerProgress, GameOverWithoutStoredProgressGoesToLevelZero) {
    GameplayHarness g(ContentWith({TestLevel(0, 100)}));
    g.Start();
    // Start-up has just stored level 1, so the key is removed afterwards; the game over then finds
    // no progress and falls to 0.
    g.h().prefs().DeleteKey("MaxPassedLevel");
    g.manager().GameOver();
    EXPECT_EQ(GameManager::CurrentLevel, 0);
}

// Unlike passing a level, this has no fade to wait out: one frame is enough for the new scene to
// be in place.
TEST(GameManagerScenes, ReStartReloadsTheActiveSceneByIndex) {
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    g.Start();
    // A reload may make its manager in the last one's memory: the scene's serial tells them apart.
    const std::uint64_t before = g.h().scene().loadSerial();
    g.manager().ReStart();
    g.h().Step();
    EXPECT_NE(g.h().scene().loadSerial(), before);
    EXPECT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(g.h().scene().buildIndex(), SceneIndex::Gameplay);
}

// Plays the content that ships instead of a test table. Even a warning fails it, so a fallback to
// the nearest level or a missing colour list in that data shows up here.
TEST(GameManagerScenes, TheAuthoredContentStartsCleanly) {
    std::string error;
    std::optional<GameContent> content = LoadGameContent(DefaultContentDirectory(), error);
    ASSERT_TRUE(content) << error;
    GameplayHarness g(std::move(*content));
    g.Start();
    EXPECT_EQ(g.h().log().Count(platform::LogLevel::Error), 0u);
    EXPECT_EQ(g.h().log().Count(platform::LogLevel::Warning), 0u);
    EXPECT_GT(g.manager().platformCount, g.manager().emptyPlatformNumber);
}

}  // namespace

// CurrentLevel and IsRestart read like globals but belong to the innermost live harness. The inner
// scope matters: its harness must be gone before the outer values, 5 and true, can be read again,
// and a harness made after both starts from 0 and false.
TEST(GameManagerRun, LevelAndRestartBelongToTheRunNotTheProcess) {
    {
        GameplayHarness g(ContentWith({TestLevel(1, 100)}));
        g.Start();
        GameManager::CurrentLevel = 5;
        GameManager::IsRestart = true;
        {
            // A second engine inside the first has its own values and leaves the first's alone.
            GameplayHarness inner(ContentWith({TestLevel(1, 100)}));
            EXPECT_EQ(GameManager::CurrentLevel, 0);
            EXPECT_FALSE(GameManager::IsRestart);
            GameManager::CurrentLevel = 9;
        }
        EXPECT_EQ(GameManager::CurrentLevel, 5);
        EXPECT_TRUE(GameManager::IsRestart);
    }
    GameplayHarness next(ContentWith({TestLevel(1, 100)}));
    EXPECT_EQ(GameManager::CurrentLevel, 0);
    EXPECT_FALSE(GameManager::IsRestart);
}
