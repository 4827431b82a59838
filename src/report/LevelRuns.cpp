/*
 * Plays a level without a screen in two ways: once with a ball that cannot fail, to record the
 * track, and once with the autopilot, to see how far it gets. Both build a seeded harness, enter
 * the level, begin a TrackObserver and then step and observe frame by frame until the level is
 * passed or the frames run out. The observer fills the track record as the run goes on, and its
 * game snapshot tells when the level is passed.
 */
#include "report/LevelRuns.hpp"

#include "autopilot/Autopilot.hpp"
#include "game/GameSnapshot.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "player/PlayerController.hpp"
#include "report/TrackObserver.hpp"
#include "scenes/GameScenes.hpp"

using platform::Vector3;

namespace {

// Long enough for the longest level at the slowest speed.
constexpr int kMaxFrames = 60 * 150;
// Frames recorded after a death, so the track around it is there for the solver.
constexpr int kFramesAfterDeath = 90;

platform::SceneHarness::Options HarnessOptions(std::uint64_t seed) {
    platform::SceneHarness::Options o;
    o.seed = seed;
    o.buildUi = false;
    return o;
}

// The state counts only while the snapshot has a manager to take it from.
bool Passed(const GameSnapshot& game) {
    return game.hasManager && game.state == GameState::PassLevel;
}

}  // namespace

std::string_view ToString(DeathCause c) {
    switch (c) {
        case DeathCause::None:
            return "none";
        case DeathCause::Gap:
            return "gap";
        case DeathCause::Front:
            return "frontal hit";
        case DeathCause::Side:
            return "side hit";
        case DeathCause::Sliding:
            return "sliding block";
    }
    return "?";
}

TrackRecord RecordTrack(const GameContent& content, int level, std::uint64_t seed) {
    TrackRecord record;
    record.level = level;
    record.seed = seed;
    {
        platform::SceneHarness h(MakeGameScenes(content), HarnessOptions(seed));
        EnterLevel(h.engine(), level);
        TrackObserver observer(record);
        if (PlayerController* ball = PlayerController::Instance()) {
            // Rolls over gaps and through blocks, and touches no coin or magnet.
            ball->isFlashing = true;
            if (auto* body = ball->gameObject().GetComponent<platform::SphereCollider>()) {
                body->enabled = false;
            }
        }
        observer.Begin(h.engine());
        // Observe follows each Step with the same frame number, counted from 1. After 9000 frames
        // without a pass the loop just ends and complete is not set.
        for (int frame = 1; frame <= kMaxFrames; ++frame) {
            h.Step();
            observer.Observe(frame);
            if (Passed(observer.game())) {
                record.complete = true;
                break;
            }
        }
    }
    return record;
}

namespace {

// What killed the ball, told from where it stands the moment it dies.
DeathCause CauseOfDeath(platform::Engine& engine, const PlayerController& ball,
                        const TrackObserver& observer, const TrackRecord& record) {
    const platform::PhysicsWorld& physics = engine.physics();
    const Vector3 p = ball.transform().position();
    // Rays reach 0.1 past the ball's surface: a ball of height 1 gets rays of 0.6 from its centre.
    const float length = ball.GetSize().y * 0.5f + 0.1f;
    platform::RaycastHit hit;
    const bool below = physics.Raycast(p, Vector3::Down(), length, hit);
    if (p.y == 0 && !below) return DeathCause::Gap;
    auto sliding = [&](const platform::RaycastHit& h) {
        // A negative index means the observer knows no such block, so the hit counts as not
        // sliding.
        int i = observer.BlockOf(h.collider);
        return i >= 0 && record.blocks[static_cast<std::size_t>(i)].sliding;
    };
    auto block = [](const platform::RaycastHit& h) {
        return h.collider && h.collider->gameObject().CompareTag("Finish");
    };
    // The order matters, as both rays share hit: the forward ray is cast only when the one below
    // found no block, so hit holds the block that matched. A ball on top of a block thus counts as
    // a frontal hit, unless the block slides.
    if ((below && block(hit)) ||
        (physics.Raycast(p, Vector3::Forward(), length, hit) && block(hit))) {
        return sliding(hit) ? DeathCause::Sliding : DeathCause::Front;
    }
    const Vector3 right = Vector3::Right();
    // Straight sideways first, then the forward diagonals, which catch a block's corner that the
    // earlier rays missed.
    for (Vector3 d : {right, -right, right + Vector3::Forward(), -right + Vector3::Forward()}) {
        if (physics.Raycast(p, d, length, hit) && block(hit)) {
            return sliding(hit) ? DeathCause::Sliding : DeathCause::Side;
        }
    }
    return DeathCause::Front;
}

}  // namespace

AttemptResult PlayAutopilotAttempt(const GameContent& content, int level, std::uint64_t seed) {
    AttemptResult result;
    result.track.level = level;
    result.track.seed = seed;
    {
        platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = true}),
                                 HarnessOptions(seed));
        EnterLevel(h.engine(), level);
        TrackObserver observer(result.track);
        observer.Begin(h.engine());
        bool dead = false;
        // The cause is worked out inside the event, while the ball and blocks still stand as they
        // did at death. The dead flag keeps later Die events from overwriting the first.
        const auto token = PlayerController::PlayerStateChanged.Subscribe([&](PlayerState s) {
            PlayerController* ball = PlayerController::Instance();
            if (s != PlayerState::Die || dead || !ball) return;
            dead = true;
            result.cause = CauseOfDeath(h.engine(), *ball, observer, result.track);
            result.deathZ = GameSnapshot::Take(h.engine()).ball.z - result.track.startZ;
        });
        int afterDeath = 0;
        for (int frame = 1; frame <= kMaxFrames; ++frame) {
            h.Step();
            observer.Observe(frame);
            // The step in which the ball dies is not counted: a death during step 200 leaves 199.
            if (!dead) result.frames = frame;
            if (!dead && Passed(observer.game())) {
                result.passed = true;
                result.track.complete = true;
                break;
            }
            // The step of the death is the first of the 90, so a death in step 200 ends the run
            // after step 289. A pass in that time no longer counts.
            if (dead && ++afterDeath >= kFramesAfterDeath) break;
        }
        // The event is static and outlives this run, while the handler refers to locals of this
        // block, so it must be removed before they go.
        PlayerController::PlayerStateChanged.Unsubscribe(token);
        // Neither flag is set only when the loop used up its frames.
        result.stuck = !result.passed && !dead;
        if (Autopilot* pilot = h.Find<Autopilot>()) {
            result.lanesChanged = pilot->lanesChanged;
            result.jumps = pilot->jumps;
        }
    }
    return result;
}
