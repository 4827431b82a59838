/*
 * Lets the autopilot play the authored levels and checks that attempts come to an end and that
 * some are passes. The first two tests step a scene harness inside the test process: game state
 * changes reach Attempts, and AutopilotRun::Play steps the harness until its counters show enough
 * ended attempts. The last test starts the built program through a shell pipe instead and compares
 * the lines it prints with its own summary.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "support/Gameplay.hpp"

namespace {

// An attempt that runs this long without ending means the game is stuck.
constexpr int kMaxFramesPerAttempt = 60 * 60 * 5;

// Level attempts as the program counts them: from the start of play to a pass or a game over.
class Attempts {
  public:
    Attempts() {
        // The callback holds `this`, so the object must keep its address while subscribed; that is
        // why copying is deleted and the destructor unsubscribes.
        token_ = GameManager::GameStateChanged.Subscribe([this](GameState s) { On(s); });
    }
    ~Attempts() { GameManager::GameStateChanged.Unsubscribe(token_); }
    Attempts(const Attempts&) = delete;
    Attempts& operator=(const Attempts&) = delete;

    int passed = 0;
    int gameOvers = 0;
    int finished() const { return passed + gameOvers; }

  private:
    void On(GameState s) {
        if (s == GameState::Playing) {
            playing_ = true;
        } else if (playing_ && (s == GameState::PassLevel || s == GameState::GameOver)) {
            (s == GameState::PassLevel ? passed : gameOvers) += 1;
            // Clearing the flag makes each attempt count once: Playing, PassLevel, GameOver adds
            // one pass and no game over.
            playing_ = false;
        }
    }
    bool playing_ = false;
    platform::Event<GameState>::Token token_ = 0;
};

GameContent AuthoredContent() {
    std::string error;
    std::optional<GameContent> content = LoadGameContent(DefaultContentDirectory(), error);
    return content ? std::move(*content) : GameContent{};
}

// The gameplay scene with the authored levels, the autopilot at the controls.
class AutopilotRun {
  public:
    explicit AutopilotRun(std::uint64_t seed)
        : harness_(MakeGameScenes(content_, SceneOptions{.autopilot = true}), Options(seed)) {
        harness_.Load("Gameplay");
    }

    bool hasContent() const { return !content_.levels.levelsData.empty(); }
    // Plays until `count` attempts have ended; false when one of them got stuck.
    bool Play(int count) {
        while (attempts.finished() < count) {
            // Taken anew each round, so the frame limit is per attempt: Play(3) on a new run may
            // take 3 x 18,000 = 54,000 frames. `count` is a total since construction, not a number
            // of further attempts.
            const int before = attempts.finished();
            if (!harness_.StepUntil([&] { return attempts.finished() > before; },
                                    kMaxFramesPerAttempt)) {
                return false;
            }
        }
        return true;
    }

    // Declared before harness_, so it is subscribed before the scene loads and unsubscribes only
    // after the harness is destroyed.
    Attempts attempts;

  private:
    static platform::SceneHarness::Options Options(std::uint64_t seed) {
        platform::SceneHarness::Options o;
        o.seed = seed;
        return o;
    }
    // Must stay above harness_: members are initialised in declaration order, and harness_ is
    // built from content_.
    GameContent content_ = AuthoredContent();
    platform::SceneHarness harness_;
};

TEST(AutopilotPlay, PlaysThreeLevelAttemptsOfTheAuthoredLevels) {
    AutopilotRun run(5);
    ASSERT_TRUE(run.hasContent());
    EXPECT_TRUE(run.Play(3)) << "an attempt got stuck";
    EXPECT_EQ(run.attempts.finished(), 3);
}

TEST(AutopilotPlay, PassesAtLeastOneLevelOverSeedsOneToThree) {
    int passed = 0, played = 0;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        AutopilotRun run(seed);
        ASSERT_TRUE(run.hasContent());
        EXPECT_TRUE(run.Play(3));
        passed += run.attempts.passed;
        played += run.attempts.finished();
    }
    EXPECT_EQ(played, 9);
    EXPECT_GE(passed, 1);
}

// The real program, as ctest runs it.
TEST(AutopilotProgram, AutoplayPrintsALinePerLevelAttemptAndASummary) {
    const char* bin = std::getenv("ROLLWAY_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    // The quotes keep a path with spaces as one shell word, and dropping stderr leaves only stdout
    // to match.
    const std::string command =
        std::string("'") + bin + "' --headless --autoplay --levels 3 --seed 5 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer{};
    // A line over 511 characters arrives in pieces, which the appending joins again.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        output += buffer.data();
    const int status = pclose(pipe);
    // pclose gives a wait status, whose exit code means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;

    const std::regex level(R"(level \d+: (passed|game over) frames=\d+ coins=\d+ deaths=\d+)");
    const std::regex summary(R"(summary: levels=3 passed=(\d+) game_overs=(\d+) coins=\d+)");
    int levels = 0, passedLines = 0, summaries = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, level)) {
            ++levels;
            passedLines += m[1] == "passed";
        } else if (std::regex_match(line, m, summary)) {
            ++summaries;
            const int passed = std::atoi(m[1].str().c_str());
            // Compared with the passes counted so far, so the summary must come after the level
            // lines.
            EXPECT_EQ(passed, passedLines);
            EXPECT_EQ(passed + std::atoi(m[2].str().c_str()), 3);
        }
    }
    EXPECT_EQ(levels, 3) << output;
    EXPECT_EQ(summaries, 1) << output;
}

}  // namespace
