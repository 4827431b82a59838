#include "player/Autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "game/EndPlatformController.hpp"
#include "game/GameManager.hpp"
#include "game/PlatformController.hpp"
#include "platform/Camera.hpp"
#include "platform/Collider.hpp"
#include "platform/Engine.hpp"
#include "player/ItemController.hpp"
#include "player/ObstacleController.hpp"
#include "player/PlayerController.hpp"

using platform::Vector3;

namespace {
constexpr float kLanes[] = {-2, 0, 2};
constexpr float kFar = 1e9f;
constexpr float kBallRadius = 0.5f;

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

    switch (gm->GameState()) {
        case GameState::Prepare:
            if (stateTime_ >= titleWait) PressEnter();
            break;
        case GameState::Revive:
        case GameState::GameOver:
            if (stateTime_ >= 1.0f) PressEnter();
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
            lo = std::min(lo, std::floor(x / 2) * 2 - 0.8f);
            hi = std::max(hi, std::ceil(x / 2) * 2 + 0.8f);
        }
        if (laneX + kBallRadius + 0.15f > lo && laneX - kBallRadius - 0.15f < hi) return false;
    }
    return true;
}

float Autopilot::BlockAhead(float laneX, float fromZ) const {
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
        if (!LaneClear(laneX, z, b.max().z)) nearest = std::max(0.0f, z - fromZ);
    }
    return nearest;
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
        floors[n++] = {start, start + 16};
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
        if (std::fabs(p.x - laneX) < 0.9f && p.z > fromZ && p.z < fromZ + length) ++count;
    }
    return count;
}

void Autopilot::Jump(float verticalSpeed) {
    PlayerController* ball = PlayerController::Instance();
    platform::Camera* camera = platform::Camera::main(engine());
    if (!ball || !camera) return;
    // The ball measures the drag at a depth of 10 in front of the camera.
    float dy = std::clamp(verticalSpeed, 0.0f, ball->maxJumpVelocity) / ball->jumpVelocity;
    Vector3 a = camera->ScreenToWorldPoint({0, 0, 10});
    Vector3 b = camera->ScreenToWorldPoint({0, static_cast<float>(engine().screen().height), 10});
    float worldPerScreen = std::max(1e-3f, b.y - a.y);
    finger_.SwipeUp(std::min(0.45f, dy / worldPerScreen * 1.02f));
    ++jumps;
}

void Autopilot::Play() {
    PlayerController* ball = PlayerController::Instance();
    if (!ball || ball->PlayerState() != PlayerState::Living || finger_.busy()) return;
    if (ball->isMovingOnXAxis) return;
    const Vector3 p = ball->transform().position();
    const float speed = std::max(0.1f, ball->movingSpeed);
    const float lead = speed * reactionFrames / 60.0f;
    const bool grounded = p.y <= 0.01f;
    const float lane = std::round(p.x / 2) * 2;
    const float g = -ball->fallingSpeed;

    // Gaps come first: jump from the edge with enough air to land past the far side.
    Interval gap{};
    if (grounded && GapAhead(p.z, gap)) {
        float toEdge = gap.from - p.z;
        if (toEdge <= lead + 0.25f) {
            float air = (gap.to - p.z + 0.8f) / speed;
            Jump(0.5f * g * air * 1.1f);
            return;
        }
        if (toEdge <= lead + speed * ball->turnTime + 1.0f) return;  // no lane change now
    }
    if (!grounded) return;

    const float danger = lead + speed * (ball->turnTime + 0.3f) + 1.2f;
    const float block = BlockAhead(lane, p.z);
    const float sideWindowEnd = p.z + lead + speed * ball->turnTime + 1.5f;

    auto laneScore = [&](float x) {
        return std::min(BlockAhead(x, p.z), speed * 3.0f) + 0.5f * static_cast<float>(CoinsAhead(x, p.z, 15));
    };
    float bestLane = lane;
    float bestScore = laneScore(lane);
    for (float x : kLanes) {
        if (std::fabs(x - lane) != 2) continue;
        if (!LaneClear(x, p.z - 1.0f, sideWindowEnd)) continue;
        float score = laneScore(x);
        if (score > bestScore + (block < danger ? 0.0f : 1.5f)) {
            bestScore = score;
            bestLane = x;
        }
    }
    if (bestLane != lane) {
        if (bestLane < lane) {
            finger_.SwipeLeft();
        } else {
            finger_.SwipeRight();
        }
        ++lanesChanged;
        return;
    }
    // Boxed in: hop over the block.
    if (block <= lead + 0.6f) Jump(22);
}
