// Headless runs: a fixed number of frames, or the autopilot playing level attempts.

#include <cstdio>
#include <optional>

#include "Runs.hpp"
#include "game/GameManager.hpp"
#include "game/GameSnapshot.hpp"
#include "player/PlayerController.hpp"

namespace {

// The step does not follow the clock, so game time depends on the frame count alone: 600 frames
// are 10 s.
constexpr float kStep = 1.0f / 60.0f;
// An attempt that runs this long without ending means the game is stuck.
constexpr long kMaxFramesPerAttempt = 60 * 60 * 5;

// Follows the run through the game's own events and prints a line per level attempt.
class AttemptLog {
  public:
    // Both handlers capture this, so the object has to stay at one address while subscribed. The
    // destructor takes them off again with the stored tokens.
    explicit AttemptLog(platform::Engine& engine) : engine_(&engine) {
        stateToken_ = GameManager::GameStateChanged.Subscribe([this](GameState s) { OnState(s); });
        playerToken_ = PlayerController::PlayerStateChanged.Subscribe([this](PlayerState s) {
            if (s == PlayerState::Die && inAttempt_) ++deaths_;
        });
    }
    ~AttemptLog() {
        GameManager::GameStateChanged.Unsubscribe(stateToken_);
        PlayerController::PlayerStateChanged.Unsubscribe(playerToken_);
    }

    // After each frame: what ended in it is printed only now, once the frame has stored what
    // it stores (a passed checkpoint is saved after the state change that ends the attempt).
    void Frame() {
        // State changes arrive during the step, before this call. An attempt that starts in step
        // 10 and ends in step 15 is counted after steps 10 to 14, so it reports 5 frames.
        if (inAttempt_) ++frames_;
        PrintEnded();
    }
    int finished() const { return passed_ + gameOvers_; }
    long framesInAttempt() const { return frames_; }
    bool inAttempt() const { return inAttempt_; }

    void Summary(int levels) const {
        std::printf("summary: levels=%d passed=%d game_overs=%d coins=%d\n", levels, passed_,
                    gameOvers_, totalCoins_);
    }

  private:
    void OnState(GameState s) {
        const GameSnapshot game = GameSnapshot::Take(*engine_);
        // Should Playing come again within an attempt, the inAttempt_ test keeps it from resetting
        // the counts.
        if (s == GameState::Playing && !inAttempt_) {
            // If the last attempt ended earlier in this same frame, its line is still pending. It
            // goes out now, before another result can overwrite ended_.
            PrintEnded();
            inAttempt_ = true;
            level_ = game.level;
            frames_ = 0;
            deaths_ = 0;
            coinsAtStart_ = game.coins;
        } else if (inAttempt_ && (s == GameState::PassLevel || s == GameState::GameOver)) {
            bool passed = s == GameState::PassLevel;
            // The attempt's share is the difference between two snapshots: 120 coins at the start
            // and 150 at the end count as 30.
            int coins = game.coins - coinsAtStart_;
            totalCoins_ += coins;
            (passed ? passed_ : gameOvers_) += 1;
            ended_ = Ended{level_, passed, frames_, coins, deaths_};
            inAttempt_ = false;
        }
    }

    platform::Engine* engine_;

    void PrintEnded() {
        if (!ended_) return;
        std::printf("level %d: %s frames=%ld coins=%d deaths=%d\n", ended_->level,
                    ended_->passed ? "passed" : "game over", ended_->frames, ended_->coins,
                    ended_->deaths);
        std::fflush(stdout);
        ended_.reset();
    }

    struct Ended {
        int level;
        bool passed;
        long frames;
        int coins;
        int deaths;
    };
    std::optional<Ended> ended_;

    platform::Event<GameState>::Token stateToken_ = 0;
    platform::Event<PlayerState>::Token playerToken_ = 0;
    bool inAttempt_ = false;
    int level_ = 0;
    long frames_ = 0;
    int deaths_ = 0;
    int coinsAtStart_ = 0;
    int totalCoins_ = 0;
    int passed_ = 0;
    int gameOvers_ = 0;
};

// Steps until --levels attempts have ended, passed or not, then prints the summary and returns 0.
// A stuck run returns 3 without a summary.
int RunAutoplay(platform::Engine& engine, const Options& options) {
    AttemptLog log(engine);
    long idle = 0;
    while (log.finished() < options.levels) {
        engine.Step(kStep);
        log.Frame();
        // Counts frames in a row outside an attempt, so a game that hangs between levels is caught
        // as well as an endless attempt. Either limit is 18000 frames, five minutes of game time.
        idle = log.inAttempt() ? 0 : idle + 1;
        if (log.framesInAttempt() > kMaxFramesPerAttempt || idle > kMaxFramesPerAttempt) {
            std::fprintf(stderr, "rollway: the run is stuck (level %d)\n",
                         GameSnapshot::Take(engine).level);
            return 3;
        }
    }
    log.Summary(options.levels);
    return 0;
}

}  // namespace

int RunHeadless(platform::Engine& engine, const Options& options) {
    if (options.autoplay) return RunAutoplay(engine, options);
    long frames = options.frames >= 0 ? options.frames : 600;
    long frame = 0;
    for (; frame < frames && !engine.quitRequested(); ++frame) engine.Step(kStep);
    // The game may ask to quit before the count is reached, so the line printed below gives the
    // frames actually stepped.
    frames = frame;
    const GameSnapshot game = GameSnapshot::Take(engine);
    std::printf("rollway: %ld frames, level %d, state %s\n", frames, game.level, game.stateName());
    return 0;
}
