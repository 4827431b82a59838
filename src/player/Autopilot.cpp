#include "player/Autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "game/EndPlatformController.hpp"
#include "game/GameManager.hpp"
#include "game/PlatformController.hpp"
#include "game/TrackMeasures.hpp"
#include "platform/Camera.hpp"
#include "platform/Collider.hpp"
#include "platform/Engine.hpp"
#include "platform/ui/RectTransform.hpp"
#include "player/ItemController.hpp"
#include "player/ObstacleController.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"

using platform::Vector3;

using track::kBallRadius;
using track::kLaneWidth;

namespace {
constexpr float kFar = 1e9f;

// How a person paces the screens between runs, in seconds.
constexpr float kReviveWait = 1.0f;    // before ending the run on a revive offer with no video
constexpr float kGameOverLook = 2.5f;  // looking at the game-over screen before restarting
constexpr float kNoUiWait = 1.0f;      // before pressing Enter when there are no buttons

// Distances are world units along the track, speeds units per second.
constexpr float kLaneSafety = 0.15f;         // kept between the ball and a block beside it
constexpr float kSlideSweep = 0.8f;          // how far past its two lanes a sliding block reaches
constexpr float kCoinCatch = 0.9f;           // a coin this close across counts as in the lane
constexpr float kJumpPush = 3;               // added vertical speed per retry of a blocked landing
constexpr int kJumpTries = 8;                // retries before jumping anyway
constexpr float kLandingBefore = 1.2f;       // a landing spot needs this much clear before it
constexpr float kLandingAfter = 1.0f;        // and this much after
constexpr float kMaxSwipe = 0.45f;           // the longest upward drag, as a share of the screen
constexpr float kSwipeMargin = 1.02f;        // a drag a little longer than the exact one
constexpr float kHopOvershoot = 0.8f;        // a hop lands this far past what it clears
constexpr float kHopSpeedMargin = 1.1f;      // with this much more speed than the exact one
constexpr float kEdgeJumpReach = 0.25f;      // jump off a gap's edge this close past the lead
constexpr float kBlockHopReach = 1.6f;       // hop a block this close past the lead
constexpr float kMinBlockHop = 22;           // the least vertical speed that clears a block
constexpr float kHopPastChange = 1.0f;       // past a block met in the middle of a lane change
constexpr float kHopPastBlock = 1.2f;        // past a block met in the ball's own lane
constexpr float kGapAfterBlock = 1.0f;       // a gap this close behind a block is hopped too
constexpr float kDangerSeconds = 0.3f;       // rolling time added to a change for "danger"
constexpr float kDangerMargin = 1.2f;        // and distance
constexpr float kSideWindowMargin = 2.0f;    // a side lane must be clear past the change by this
constexpr float kSideClearBehind = 1.0f;     // and behind the ball by this
constexpr float kRoomMargin = 2.5f;          // room past the change to think again
constexpr float kGapChangeMargin = 0.5f;     // a change ends this far before the floor does
constexpr float kLookAheadSeconds = 3.0f;    // rolling time a lane's score looks ahead
constexpr float kCoinWeight = 0.5f;          // score of a coin against a unit of free lane
constexpr float kCoinLookAhead = 15;         // how far ahead coins count
constexpr float kStayBonus = 1.5f;           // a better lane must win by this unless in danger
constexpr float kGroundedHeight = 0.01f;     // the ball is on the floor below this height
constexpr float kEndPlatformLength = 40;     // the finish's floor
constexpr float kFingerFrames = 2;           // a drag's press and release
constexpr float kJumpStep = 1;               // between the jump speeds weighed for a landing
constexpr float kLandingFloorBefore = 0.3f;  // floor needed before a landing spot

const platform::BoxCollider* BoxOf(const ObstacleController& o) {
    return o.gameObject().GetComponent<platform::BoxCollider>();
}
}  // namespace

void Autopilot::Update() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const int state = static_cast<int>(gm->GameState());
    stateTime_ = state == lastState_ ? stateTime_ + engine().time().unscaledDeltaTime() : 0;
    lastState_ = state;

    platform::Input& input = engine().input();
    if (enterFrames_ > 0 && --enterFrames_ == 0) input.QueueKey(platform::Key::Enter, false);

    UIManager* ui = UIManager::Instance();
    switch (gm->GameState()) {
        case GameState::Prepare:
            if (stateTime_ >= titleWait) {
                if (ui) {
                    Tap(ui->playBtn);
                } else {
                    PressEnter();
                }
            }
            break;
        case GameState::Revive:
            // The offer ends the run by itself when there is no video to watch.
            if (!ui && stateTime_ >= kReviveWait) PressEnter();
            break;
        case GameState::GameOver:
            if (ui) {
                // The screen comes a second after the run ends; a person looks at it a while.
                if (stateTime_ >= kGameOverLook) Tap(ui->restartBtn);
            } else if (stateTime_ >= kNoUiWait) {
                PressEnter();
            }
            break;
        case GameState::Playing:
            WatchObstacles();
            Play();
            break;
        default:
            break;
    }
    finger_.Feed(input, engine().screen());
}

void Autopilot::Tap(const platform::GameObject* button) {
    if (!button || !button->activeInHierarchy() || finger_.busy()) return;
    auto* rt = button->GetComponent<platform::RectTransform>();
    if (!rt) return;
    platform::Vector2 c = rt->screenRect().center();
    const platform::Screen& screen = engine().screen();
    Vector3 at{c.x / static_cast<float>(screen.width), c.y / static_cast<float>(screen.height), 0};
    finger_.Drag(at, at);
    stateTime_ = -1e6f;  // once per state
}

void Autopilot::PressEnter() {
    if (enterFrames_ > 0) return;
    engine().input().QueueKey(platform::Key::Enter, true);
    enterFrames_ = 2;
    stateTime_ = -1e6f;  // once per state
}

void Autopilot::WatchObstacles() {
    GameManager* gm = GameManager::Instance();
    for (const ObstacleController* o : gm->listObstacleControl) {
        if (!o->gameObject().activeInHierarchy()) continue;
        float x = o->transform().position().x;
        std::size_t i = 0;
        while (i < seenCount_ && seen_[i].obstacle != o) ++i;
        if (i == seenCount_) {
            if (seenCount_ == seen_.size()) continue;
            seen_[seenCount_++] = Seen{o, x, false};
            continue;
        }
        if (std::fabs(x - seen_[i].lastX) > 1e-4f) seen_[i].sliding = true;
        seen_[i].lastX = x;
    }
    // Forget blocks that went back to the pool: a reused one may stand still.
    for (std::size_t i = 0; i < seenCount_;) {
        if (!seen_[i].obstacle->gameObject().activeInHierarchy()) {
            seen_[i] = seen_[--seenCount_];
        } else {
            ++i;
        }
    }
}

bool Autopilot::Sliding(const ObstacleController& o) const {
    for (std::size_t i = 0; i < seenCount_; ++i) {
        if (seen_[i].obstacle == &o) return seen_[i].sliding;
    }
    return false;
}

bool Autopilot::LaneClear(float laneX, float z0, float z1) const {
    GameManager* gm = GameManager::Instance();
    for (const ObstacleController* o : gm->listObstacleControl) {
        if (!o->gameObject().activeInHierarchy()) continue;
        const platform::BoxCollider* box = BoxOf(*o);
        if (!box) continue;
        platform::Bounds b = box->bounds();
        if (b.max().z < z0 || b.min().z > z1) continue;
        float lo = b.min().x, hi = b.max().x;
        if (Sliding(*o)) {
            // A sliding block sweeps its lane and the next one.
            float x = o->transform().position().x;
            lo = std::min(lo, track::LaneAtOrLeftOf(x) - kSlideSweep);
            hi = std::max(hi, track::LaneAtOrRightOf(x) + kSlideSweep);
        }
        if (laneX + kBallRadius + kLaneSafety > lo && laneX - kBallRadius - kLaneSafety < hi) {
            return false;
        }
    }
    return true;
}

float Autopilot::BlockAhead(float laneX, float fromZ, float* blockEnd) const {
    GameManager* gm = GameManager::Instance();
    float nearest = kFar;
    for (const ObstacleController* o : gm->listObstacleControl) {
        if (!o->gameObject().activeInHierarchy()) continue;
        const platform::BoxCollider* box = BoxOf(*o);
        if (!box) continue;
        platform::Bounds b = box->bounds();
        if (b.max().z < fromZ - kBallRadius) continue;
        float z = b.min().z;
        if (z - fromZ >= nearest) continue;
        if (!LaneClear(laneX, z, b.max().z)) {
            nearest = std::max(0.0f, z - fromZ);
            if (blockEnd) *blockEnd = std::max(*blockEnd, b.max().z);
        }
    }
    return nearest;
}

bool Autopilot::FloorUnder(float z0, float z1) const {
    Interval gap{};
    // Floor runs from z0 on past z1 (or to the end of what is built).
    if (!GapAhead(z0, gap)) return OnFloor(z0);
    return gap.from >= z1;
}

bool Autopilot::OnFloor(float z) const {
    GameManager* gm = GameManager::Instance();
    for (const PlatformController* p : gm->listPlatformControl) {
        if (!p->gameObject().activeInHierarchy()) continue;
        const float start = p->transform().position().z;
        if (z >= start && z <= start + gm->platformZSize) return true;
    }
    const EndPlatformController* end = gm->endPlatformControl;
    if (end && end->gameObject().activeInHierarchy()) {
        const float start = end->transform().position().z;
        if (z >= start && z <= start + kEndPlatformLength) return true;
    }
    return false;
}

bool Autopilot::GapAhead(float z, Interval& gap) const {
    GameManager* gm = GameManager::Instance();
    std::array<Interval, 40> floors{};
    std::size_t n = 0;
    for (const PlatformController* p : gm->listPlatformControl) {
        if (!p->gameObject().activeInHierarchy() || n == floors.size()) continue;
        float start = p->transform().position().z;
        floors[n++] = {start, start + gm->platformZSize};
    }
    if (gm->endPlatformControl && gm->endPlatformControl->gameObject().activeInHierarchy() &&
        n < floors.size()) {
        float start = gm->endPlatformControl->transform().position().z;
        floors[n++] = {start, start + kEndPlatformLength};
    }
    // Walk along the floor from z until it stops.
    float end = z;
    bool onFloor = false;
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (floors[i].from <= end + 1e-3f && floors[i].to > end) {
                end = floors[i].to;
                grew = onFloor = true;
            }
        }
    }
    if (!onFloor) return false;
    float next = kFar;
    for (std::size_t i = 0; i < n; ++i) {
        if (floors[i].from > end) next = std::min(next, floors[i].from);
    }
    if (next == kFar) return false;  // the track ends (or is not built yet)
    gap = {end, next};
    return true;
}

int Autopilot::CoinsAhead(float laneX, float fromZ, float length) const {
    GameManager* gm = GameManager::Instance();
    int count = 0;
    for (const ItemController* c : gm->listCoinControl) {
        if (!c->gameObject().activeInHierarchy()) continue;
        Vector3 p = c->transform().position();
        if (std::fabs(p.x - laneX) < kCoinCatch && p.z > fromZ && p.z < fromZ + length) ++count;
    }
    return count;
}

void Autopilot::Jump(float verticalSpeed) {
    PlayerController* ball = PlayerController::Instance();
    platform::Camera* camera = platform::Camera::main(engine());
    if (!ball || !camera) return;
    // Land where nothing stands: jump further while the landing spot holds a block.
    const Vector3 p = ball->transform().position();
    const float lane = track::NearestLane(p.x);
    const float speed = std::max(0.1f, ball->movingSpeed);
    const float g = -ball->fallingSpeed;
    // The drag reaches the ball two frames from now. Of the speeds from the one asked for up to
    // the cap, take the first that comes down on floor with nothing standing there: a longer
    // jump over a block must not land in the gap behind it.
    const float takeOff = p.z + speed * kFingerFrames / 60.0f;
    bool found = false;
    for (float v = verticalSpeed; v <= ball->maxJumpVelocity && !found; v += kJumpStep) {
        const float landing = takeOff + speed * (2 * v / g);
        if (FloorUnder(landing - kLandingFloorBefore, landing + kLandingAfter) &&
            LaneClear(lane, landing - kLandingBefore, landing + kLandingAfter)) {
            verticalSpeed = v;
            found = true;
        }
    }
    for (int tries = 0; !found && tries < kJumpTries && verticalSpeed < ball->maxJumpVelocity;
         ++tries) {
        float landing = p.z + speed * (2 * verticalSpeed / g);
        if (LaneClear(lane, landing - kLandingBefore, landing + kLandingAfter)) break;
        verticalSpeed += kJumpPush;
    }
    // The ball measures the drag at a depth of 10 in front of the camera.
    float dy = std::clamp(verticalSpeed, 0.0f, ball->maxJumpVelocity) / ball->jumpVelocity;
    Vector3 a = camera->ScreenToWorldPoint({0, 0, 10});
    Vector3 b = camera->ScreenToWorldPoint({0, static_cast<float>(engine().screen().height), 10});
    float worldPerScreen = std::max(1e-3f, b.y - a.y);
    finger_.SwipeUp(std::min(kMaxSwipe, dy / worldPerScreen * kSwipeMargin));
    ++jumps;
}

Autopilot::Situation Autopilot::Look(const PlayerController& ball) const {
    Situation s;
    s.position = ball.transform().position();
    s.speed = std::max(0.1f, ball.movingSpeed);
    s.lead = s.speed * reactionFrames / 60.0f;
    s.gravity = -ball.fallingSpeed;
    s.changeLength = s.lead + s.speed * ball.turnTime;
    s.gapAhead = GapAhead(s.position.z, s.gap);
    s.toEdge = s.gapAhead ? s.gap.from - s.position.z : kFar;
    return s;
}

float Autopilot::HopSpeed(const Situation& s, float distance) {
    // Vertical speed for a hop that lands `distance` ahead, with some margin.
    return 0.5f * s.gravity * (distance + kHopOvershoot) / s.speed * kHopSpeedMargin;
}

bool Autopilot::JumpOffEdge(const Situation& s) {
    // Jump from the edge of a gap with enough air to land past its far side.
    if (!s.gapAhead || s.toEdge > s.lead + kEdgeJumpReach) return false;
    Jump(HopSpeed(s, s.gap.to - s.position.z));
    return true;
}

void Autopilot::HopWhileChanging(const Situation& s) {
    // Mid-change: only a hop can still help if the lane being entered is blocked.
    const float x = s.position.x;
    float end = 0;
    const float block = std::min(BlockAhead(track::LaneAtOrLeftOf(x), s.position.z, &end),
                                 BlockAhead(track::LaneAtOrRightOf(x), s.position.z, &end));
    if (block <= s.lead + kBlockHopReach) {
        Jump(std::max(kMinBlockHop, HopSpeed(s, end - s.position.z + kHopPastChange)));
    }
}

float Autopilot::ChooseLane(const Situation& s, float lane, float block) const {
    // A lane change must be over before the floor ends.
    if (s.toEdge <= s.changeLength + kGapChangeMargin) return lane;
    const Vector3 p = s.position;
    const float danger = s.changeLength + s.speed * kDangerSeconds + kDangerMargin;
    const float sideWindowEnd = p.z + s.changeLength + kSideWindowMargin;
    // A lane worth moving to leaves room to finish the change and think again.
    const float roomNeeded = s.changeLength + kRoomMargin;
    auto score = [&](float x) {
        return std::min(BlockAhead(x, p.z), s.speed * kLookAheadSeconds) +
               kCoinWeight * static_cast<float>(CoinsAhead(x, p.z, kCoinLookAhead));
    };
    float bestLane = lane;
    float bestScore = score(lane);
    for (float x : track::kLaneXs) {
        if (std::fabs(x - lane) != kLaneWidth) continue;
        if (!LaneClear(x, p.z - kSideClearBehind, sideWindowEnd)) continue;
        if (BlockAhead(x, p.z) < roomNeeded) continue;
        const float xScore = score(x);
        if (xScore > bestScore + (block < danger ? 0.0f : kStayBonus)) {
            bestScore = xScore;
            bestLane = x;
        }
    }
    return bestLane;
}

void Autopilot::HopBlock(const Situation& s, float block, float blockEnd) {
    // Boxed in: hop over the block, and over the gap behind it if there is one.
    if (block > s.lead + kBlockHopReach) return;
    float landing = blockEnd - s.position.z + kHopPastBlock;
    if (s.gapAhead && s.toEdge < landing + kGapAfterBlock) {
        landing = std::max(landing, s.gap.to - s.position.z);
    }
    Jump(std::max(kMinBlockHop, HopSpeed(s, landing)));
}

// One look at the track while rolling: jump a gap at its edge, hop what a lane change cannot
// avoid any more, else move to the best lane, else hop the block ahead.
void Autopilot::Play() {
    PlayerController* ball = PlayerController::Instance();
    if (!ball || ball->PlayerState() != PlayerState::Living || finger_.busy()) return;
    if (ball->transform().position().y > kGroundedHeight) return;
    const Situation s = Look(*ball);
    if (JumpOffEdge(s)) return;
    if (ball->isMovingOnXAxis) {
        HopWhileChanging(s);
        return;
    }
    const float lane = track::NearestLane(s.position.x);
    float blockEnd = 0;
    const float block = BlockAhead(lane, s.position.z, &blockEnd);
    const float bestLane = ChooseLane(s, lane, block);
    if (bestLane != lane) {
        if (bestLane < lane) {
            finger_.SwipeLeft();
        } else {
            finger_.SwipeRight();
        }
        ++lanesChanged;
        return;
    }
    HopBlock(s, block, blockEnd);
}
