#include "player/Autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "game/EndPlatformController.hpp"
#include "game/GameManager.hpp"
#include "game/PlatformController.hpp"
#include "platform/Camera.hpp"
#include "platform/Collider.hpp"
#include "platform/Engine.hpp"
#include "platform/ui/RectTransform.hpp"
#include "player/ItemController.hpp"
#include "player/ObstacleController.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"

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
            if (!ui && stateTime_ >= 1.0f) PressEnter();
            break;
        case GameState::GameOver:
            if (ui) {
                // The screen comes a second after the run ends; a person looks at it a while.
                if (stateTime_ >= 2.5f) Tap(ui->restartBtn);
            } else if (stateTime_ >= 1.0f) {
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
            lo = std::min(lo, std::floor(x / 2) * 2 - 0.8f);
            hi = std::max(hi, std::ceil(x / 2) * 2 + 0.8f);
        }
        if (laneX + kBallRadius + 0.15f > lo && laneX - kBallRadius - 0.15f < hi) return false;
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
        floors[n++] = {start, start + 40};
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
    // Land where nothing stands: jump further while the landing spot holds a block.
    const Vector3 p = ball->transform().position();
    const float lane = std::round(p.x / 2) * 2;
    const float speed = std::max(0.1f, ball->movingSpeed);
    const float g = -ball->fallingSpeed;
    for (int tries = 0; tries < 8 && verticalSpeed < ball->maxJumpVelocity; ++tries) {
        float landing = p.z + speed * (2 * verticalSpeed / g);
        if (LaneClear(lane, landing - 1.2f, landing + 1.0f)) break;
        verticalSpeed += 3;
    }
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
    const Vector3 p = ball->transform().position();
    const float speed = std::max(0.1f, ball->movingSpeed);
    const float lead = speed * reactionFrames / 60.0f;
    const bool grounded = p.y <= 0.01f;
    const float g = -ball->fallingSpeed;
    const float changeLength = lead + speed * ball->turnTime;
    // Vertical speed for a hop that lands `distance` ahead, with some margin.
    auto hopFor = [&](float distance) { return 0.5f * g * (distance + 0.8f) / speed * 1.1f; };

    Interval gap{};
    const bool gapAhead = grounded && GapAhead(p.z, gap);
    const float toEdge = gapAhead ? gap.from - p.z : kFar;

    if (!grounded) return;
    // Jump from the edge of a gap with enough air to land past its far side.
    if (gapAhead && toEdge <= lead + 0.25f) {
        Jump(hopFor(gap.to - p.z));
        return;
    }
    if (ball->isMovingOnXAxis) {
        // Mid-change: only a hop can still help if the lane being entered is blocked.
        float lo = std::floor(p.x / 2) * 2, hi = std::ceil(p.x / 2) * 2;
        float end = 0;
        float block = std::min(BlockAhead(lo, p.z, &end), BlockAhead(hi, p.z, &end));
        if (block <= lead + 1.6f) Jump(std::max(22.0f, hopFor(end - p.z + 1.0f)));
        return;
    }

    const float lane = std::round(p.x / 2) * 2;
    const float danger = changeLength + speed * 0.3f + 1.2f;
    float blockEnd = 0;
    const float block = BlockAhead(lane, p.z, &blockEnd);
    const float sideWindowEnd = p.z + changeLength + 2.0f;
    // A lane worth moving to leaves room to finish the change and think again.
    const float roomNeeded = changeLength + 2.5f;
    // A lane change must be over before the floor ends.
    const bool roomBeforeGap = toEdge > changeLength + 0.5f;

    auto laneScore = [&](float x) {
        return std::min(BlockAhead(x, p.z), speed * 3.0f) +
               0.5f * static_cast<float>(CoinsAhead(x, p.z, 15));
    };
    float bestLane = lane;
    if (roomBeforeGap) {
        float bestScore = laneScore(lane);
        for (float x : kLanes) {
            if (std::fabs(x - lane) != 2) continue;
            if (!LaneClear(x, p.z - 1.0f, sideWindowEnd)) continue;
            if (BlockAhead(x, p.z) < roomNeeded) continue;
            float score = laneScore(x);
            if (score > bestScore + (block < danger ? 0.0f : 1.5f)) {
                bestScore = score;
                bestLane = x;
            }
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
    // Boxed in: hop over the block, and over the gap behind it if there is one.
    if (block <= lead + 1.6f) {
        float landing = blockEnd - p.z + 1.2f;
        if (gapAhead && toEdge < landing + 1.0f) landing = std::max(landing, gap.to - p.z);
        Jump(std::max(22.0f, hopFor(landing)));
    }
}
