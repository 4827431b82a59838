/*
 * Fills a TrackRecord from a live scene. Begin stores the ball's and camera's numbers and the
 * engine, then Observe adds what is new in each frame. Floor pieces and obstacles are reused by
 * the game, so two maps remember where each object stood when recorded, and an object found at
 * another z counts as a new entry. BlockOf uses the obstacle map to turn a collider into an index
 * in the record.
 */
#include "report/TrackObserver.hpp"

#include <algorithm>
#include <cmath>

#include "autopilot/ScreenReach.hpp"
#include "game/EndPlatformController.hpp"
#include "game/GameManager.hpp"
#include "game/PlatformController.hpp"
#include "platform/core/Engine.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/physics/Collider.hpp"
#include "player/ObstacleController.hpp"
#include "player/PlayerController.hpp"

using platform::Vector3;

void TrackObserver::Begin(platform::Engine& engine) {
    TrackRecord& r = *record_;
    r.dt = 1.0f / 60.0f;
    engine_ = &engine;
    game_ = GameSnapshot::Take(engine);
    PlayerController* ball = PlayerController::Instance();
    if (!ball) return;
    // Half the ball's height plus a margin: a height of 1 gives 0.6.
    r.probeLength = ball->GetSize().y * 0.5f + 0.1f;
    r.fallingSpeed = ball->fallingSpeed;
    r.jumpVelocity = ball->jumpVelocity;
    r.minJumpSpeed = ball->thresholdY * ball->jumpVelocity;
    r.maxJumpSpeed = ball->maxJumpVelocity;
    r.startZ = game_.ball.z;
    // A jump can be no faster than the longest drag the screen has room for. Without a camera the
    // ball's own limit stays and the visible distance is not set.
    if (platform::Camera* camera = platform::Camera::main(engine)) {
        r.maxJumpSpeed =
            std::min(ball->maxJumpVelocity,
                     LongestVerticalDrag(*camera, engine.screen()) * ball->jumpVelocity);
        r.visibleDistance = VisibleTrackDistance(*camera, engine.screen(), r.startZ, -0.5f);
    }
}

// Gives -1 for no collider, for one whose object is not a tracked obstacle, and for an obstacle
// now in the pool.
int TrackObserver::BlockOf(const platform::Collider* collider) const {
    if (!collider) return -1;
    auto* obstacle = collider->gameObject().GetComponent<ObstacleController>();
    auto it = obstacles_.find(obstacle);
    return it == obstacles_.end() ? -1 : it->second.block;
}

void TrackObserver::Observe(int frame) {
    TrackRecord& r = *record_;
    r.frames = frame + 1;
    if (engine_) game_ = GameSnapshot::Take(*engine_);
    GameManager* gm = GameManager::Instance();
    PlayerController* ball = PlayerController::Instance();
    if (!gm || !ball) return;
    if (frame <= 1) {
        // The level's draws are in place once the manager has started.
        r.speed = ball->movingSpeed;
        r.turnTime = ball->turnTime;
    }

    for (const PlatformController* piece : gm->listPlatformControl) {
        const bool active = piece->gameObject().activeInHierarchy();
        const float z = piece->transform().position().z;
        auto it = pieces_.find(piece);
        // Forgetting an inactive piece means that it is recorded again when it returns, even at
        // the same z.
        if (!active) {
            if (it != pieces_.end()) pieces_.erase(it);
            continue;
        }
        // An exact comparison is enough: a piece that has not been moved reports the same z.
        if (it != pieces_.end() && it->second == z) continue;
        pieces_[piece] = z;
        const auto* box = piece->gameObject().GetComponentInChildren<platform::BoxCollider>();
        if (!box) continue;
        platform::Bounds b = box->bounds();
        r.floors.push_back({b.min().z, b.max().z, b.extents.x, b.max().y, frame});
    }

    // The end platform is read once, on the first frame it is active. Its tagged box becomes the
    // end wall and its other boxes count as floor.
    if (EndPlatformController* end = gm->endPlatformControl;
        end && !endSeen_ && end->gameObject().activeInHierarchy()) {
        endSeen_ = true;
        std::vector<platform::BoxCollider*> boxes;
        end->gameObject().GetComponentsInChildren(boxes);
        for (const platform::BoxCollider* box : boxes) {
            platform::Bounds b = box->bounds();
            if (box->gameObject().CompareTag("EndWall")) {
                r.hasEndWall = true;
                r.endWallZ = b.min().z;
                r.endWallY0 = b.min().y;
                r.endWallY1 = b.max().y;
                r.endWallHalfWidth = b.extents.x;
                r.endWallAppearFrame = frame;
            } else {
                r.floors.push_back({b.min().z, b.max().z, b.extents.x, b.max().y, frame});
            }
        }
    }

    for (const ObstacleController* o : gm->listObstacleControl) {
        Tracked& t = obstacles_[o];
        // Resetting the index makes goneFrame be written only on the frame where the block
        // disappears, not on each later one.
        if (!o->gameObject().activeInHierarchy()) {
            if (t.block >= 0) r.blocks[static_cast<std::size_t>(t.block)].goneFrame = frame;
            t.block = -1;
            continue;
        }
        const auto* box = o->gameObject().GetComponent<platform::BoxCollider>();
        if (!box) continue;
        platform::Bounds b = box->bounds();
        // Only a change in z starts a new block; moving sideways keeps the index and just adds to
        // the block's x positions.
        if (t.block < 0 || t.z0 != b.min().z) {
            if (t.block >= 0) r.blocks[static_cast<std::size_t>(t.block)].goneFrame = frame;
            TrackRecord::Block block;
            block.z0 = b.min().z;
            block.z1 = b.max().z;
            block.y0 = b.min().y;
            block.y1 = b.max().y;
            block.halfWidth = b.extents.x;
            block.firstFrame = frame;
            // Taken before the push, so it is the index the new block is about to get.
            t.block = static_cast<int>(r.blocks.size());
            t.z0 = block.z0;
            r.blocks.push_back(std::move(block));
        }
        // Looked up after the push, which may move the vector's elements.
        TrackRecord::Block& block = r.blocks[static_cast<std::size_t>(t.block)];
        const float x = b.center.x;
        // Measured from the first position, so slow drift adds up until it counts; once set, the
        // mark stays.
        if (!block.x.empty() && std::fabs(x - block.x.front()) > 1e-5f) block.sliding = true;
        block.x.push_back(x);
    }
}
