#include "autopilot/Autopilot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "autopilot/ScreenReach.hpp"
#include "game/EndPlatformController.hpp"
#include "game/GameManager.hpp"
#include "game/PlatformController.hpp"
#include "game/TrackMeasures.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/ui/RectTransform.hpp"
#include "player/ObstacleController.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"

using platform::Vector3;

using track::kLaneWidth;

namespace {

// How a person paces the screens between runs, in seconds.
constexpr float kReviveWait = 1.0f;    // before ending the run on a revive offer with no video
constexpr float kGameOverLook = 2.5f;  // looking at the game-over screen before restarting
constexpr float kNoUiWait = 1.0f;      // before pressing Enter when there are no buttons

// Frames from the update that starts a drag to the ball's update that sees its release: the
// press is read in the next frame, the release in the one after.
constexpr int kDragFrames = 2;
// Looking again once the ball has rolled this share of the way to the end of what it planned
// over.
constexpr float kLookAgainShare = 0.5f;
// Searches give up after this many states: a few frames' worth of work at most.
constexpr std::size_t kPlanBudget = 100000;
// Room kept around blocks, world units.
constexpr float kBlockMargin = 0.05f;
// Frames between tries when no way is found.
constexpr int kRetryFrames = 6;
// How far ahead a plan reaches, in seconds of rolling: far enough to set up any jump.
constexpr float kPlanSeconds = 3.0f;
// The ball's position agrees with the plan's to this much.
constexpr float kOnPlan = 1e-3f;
// A jump drag starts at this world height (at the depth the ball measures drags).
constexpr float kJumpPressY = 0.2f;
// Kept off the longest drag the screen allows, world units.
constexpr float kDragRoom = 0.3f;
constexpr float kFloorY = -0.5f;    // the floor's surface, for what the camera shows
constexpr float kBehind = 5;        // floor and blocks this far behind the ball still count
constexpr float kSlideLanes = 1;    // a sliding block's sweep beyond its middle: half a lane
constexpr float kStillX = 1e-5f;    // a block moving less than this stands still
constexpr float kLaneSnap = 1e-4f;  // the ball this close to a lane centre rests in it
constexpr float kAbsent = 1e30f;    // where unused places of the view are kept
// Floor pieces and blocks a look ahead has room for before it needs more.
constexpr std::size_t kViewRoom = 64;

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
            Play();
            break;
        default:
            havePlan_ = false;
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
    const auto& pool = gm->listObstacleControl;
    if (seen_.size() < pool.size()) seen_.resize(pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const ObstacleController* o = pool[i];
        Seen& s = seen_[i];
        if (!o->gameObject().activeInHierarchy()) {
            s.active = false;
            continue;
        }
        const Vector3 p = o->transform().position();
        if (!s.active || s.z0 != p.z) {
            // In use again, somewhere else: it may stand still this time.
            s.active = true;
            s.sliding = false;
            s.lastX = s.minX = s.maxX = p.x;
            s.z0 = p.z;
            s.head = 0;
            s.count = 1;
            s.history[0] = p.x;
            if (havePlan_ && p.z < planGoalZ_) newSight_ = true;
            continue;
        }
        if (std::fabs(p.x - s.lastX) > kStillX && !s.sliding) {
            if (havePlan_ && p.z < planGoalZ_ + kBehind) newSight_ = true;
            // Its path from here on: the frames it stood before it set off are no part of its
            // rhythm.
            s.sliding = true;
            s.count = 0;
        }
        s.lastX = p.x;
        s.head = (s.head + 1) & (Seen::kFrames - 1);
        s.history[s.head] = p.x;
        s.count = std::min(s.count + 1, Seen::kFrames);
        s.minX = std::min(s.minX, p.x);
        s.maxX = std::max(s.maxX, p.x);
    }
}

void Autopilot::BuildView(const PlayerController& ball, Sight sight) {
    GameManager* gm = GameManager::Instance();
    const Vector3 p = ball.transform().position();
    const float horizon = p.z + visible_;
    TrackRecord& v = view_;
    v.speed = ball.movingSpeed;
    v.turnTime = ball.turnTime;
    v.startZ = p.z;
    // The plan's frame 0 is the ball's last update; a drag started now is released in frame 3.
    v.playFrame = 1;
    v.dt = engine().time().deltaTime() > 0 ? engine().time().deltaTime() : 1.0f / 60.0f;
    v.probeLength = ball.GetSize().y * 0.5f + 0.1f;
    v.fallingSpeed = ball.fallingSpeed;
    v.jumpVelocity = ball.jumpVelocity;
    v.minJumpSpeed = ball.thresholdY * ball.jumpVelocity;
    v.maxJumpSpeed = ball.maxJumpVelocity;
    if (platform::Camera* camera = platform::Camera::main(engine())) {
        const float drag = LongestVerticalDrag(*camera, engine().screen()) - kDragRoom;
        v.maxJumpSpeed = std::min(ball.maxJumpVelocity, drag * ball.jumpVelocity);
    }
    v.laneWidth = kLaneWidth;
    v.visibleDistance = visible_;

    // As far as a plan reaches, and a little more for the frames a plan lasts.
    const int frames = static_cast<int>(kPlanSeconds * 1.5f / v.dt);
    if (v.floors.capacity() < kViewRoom) v.floors.reserve(kViewRoom);
    if (v.blocks.empty()) {
        // Places for blocks, each with room for a sliding block's path; those not in use are
        // kept far away (below).
        v.blocks.resize(kViewRoom);
        for (TrackRecord::Block& blk : v.blocks)
            blk.x.reserve(static_cast<std::size_t>(frames) + 3);
    }
    v.floors.clear();
    const auto& floorPool = gm->listPlatformControl;
    if (pieces_.size() < floorPool.size()) pieces_.resize(floorPool.size());
    for (std::size_t i = 0; i < floorPool.size(); ++i) {
        const PlatformController* piece = floorPool[i];
        if (!piece->gameObject().activeInHierarchy()) continue;
        Piece& known = pieces_[i];
        if (known.owner != piece) {
            known.owner = piece;
            known.box = piece->gameObject().GetComponentInChildren<platform::BoxCollider>();
        }
        const platform::BoxCollider* box = known.box;
        if (!box) continue;
        const platform::Bounds b = box->bounds();
        if (b.min().z > horizon || b.max().z < p.z - kBehind) continue;
        v.floors.push_back({b.min().z, std::min(b.max().z, horizon), b.extents.x, b.max().y, 0});
    }
    v.hasEndWall = false;
    if (const EndPlatformController* end = gm->endPlatformControl;
        end && end->gameObject().activeInHierarchy()) {
        endBoxes_.clear();
        end->gameObject().GetComponentsInChildren(endBoxes_);
        for (const platform::BoxCollider* box : endBoxes_) {
            const platform::Bounds b = box->bounds();
            if (b.min().z > horizon) continue;
            if (box->gameObject().CompareTag("EndWall")) {
                v.hasEndWall = true;
                v.endWallZ = b.min().z;
                v.endWallY0 = b.min().y;
                v.endWallY1 = b.max().y;
                v.endWallHalfWidth = b.extents.x;
            } else {
                v.floors.push_back(
                    {b.min().z, std::min(b.max().z, horizon), b.extents.x, b.max().y, 0});
            }
        }
    }

    // The blocks in sight; places of the view left over are kept far away, so that the view
    // keeps its buffers from one look to the next.
    std::size_t n = 0;
    const auto& pool = gm->listObstacleControl;
    for (std::size_t i = 0; i < pool.size() && i < seen_.size(); ++i) {
        Seen& s = seen_[i];
        if (!s.active) continue;
        if (s.owner != pool[i]) {
            s.owner = pool[i];
            s.box = pool[i]->gameObject().GetComponent<platform::BoxCollider>();
        }
        const platform::BoxCollider* box = s.box;
        if (!box) continue;
        const platform::Bounds b = box->bounds();
        if (b.min().z > horizon || b.max().z < p.z - kBehind) continue;
        if (n == v.blocks.size()) {
            v.blocks.emplace_back();
            v.blocks.back().x.reserve(static_cast<std::size_t>(frames) + 3);
        }
        TrackRecord::Block& blk = v.blocks[n++];
        blk.z0 = b.min().z;
        blk.z1 = b.max().z;
        blk.y0 = b.min().y;
        blk.y1 = b.max().y;
        blk.halfWidth = b.extents.x;
        blk.firstFrame = 0;
        blk.goneFrame = -1;
        blk.sliding = false;
        float x = b.center.x;
        blk.x.clear();
        const int rhythm = s.sliding ? Rhythm(s) : 0;
        if (rhythm > 0) {
            // Where its rhythm takes it in every frame of the plan.
            blk.sliding = true;
            // In frame f it is where it was the last time f frames ago was a whole number of
            // rhythms: (-f) mod rhythm frames back.
            int back = 0;
            for (int f = 0; f <= frames + 2; ++f) {
                blk.x.push_back(s.Back(static_cast<std::size_t>(back)));
                back = back == 0 ? rhythm - 1 : back - 1;
            }
            continue;
        }
        if (s.sliding && sight == Sight::Cautious) {
            // Between its two lanes, wherever it is on the way.
            const float lo = track::LaneAtOrLeftOf(s.minX + kLaneSnap);
            x = lo + kLaneWidth * 0.5f;
            blk.halfWidth += kSlideLanes;
        }
        blk.x.push_back(x);
    }
    for (std::size_t i = n; i < v.blocks.size(); ++i) {
        TrackRecord::Block& blk = v.blocks[i];
        blk.z0 = blk.z1 = kAbsent;
        blk.firstFrame = std::numeric_limits<int>::max();
        if (blk.x.empty()) blk.x.push_back(0);
    }
    viewBlocks_ = n;
    v.complete = false;
    v.frames = 0;
}

int Autopilot::Rhythm(const Seen& s) {
    // The shortest period over which all it was seen doing repeats frame for frame, seen at
    // least twice over.
    const std::size_t most = s.count / 2;
    for (std::size_t period = 2; period <= most; ++period) {
        bool same = true;
        for (std::size_t k = 0; k + period < s.count && same; ++k) {
            same = s.Back(k) == s.Back(k + period);
        }
        if (same) return static_cast<int>(period);
    }
    return 0;
}

bool Autopilot::CurrentState(const PlayerController& ball, BallState& state) {
    const Vector3 p = ball.transform().position();
    if (frame_ - 1 == jumpRelease_) {
        // The speed the jump got, from its height after the first frame.
        const float dt = view_.dt, g = ball.fallingSpeed;
        jumpSpeed_ = (p.y - 0.5f * g * dt * dt) / dt - g * dt;
    }
    if (havePlan_) {
        const int k = frame_ - 1 - planBase_;
        if (k >= 0 && static_cast<std::size_t>(k) < plan_.path.size()) {
            const BallState& s = plan_.path[static_cast<std::size_t>(k)];
            if (std::fabs(search_.XOf(s) - p.x) < kOnPlan &&
                std::fabs(search_.YOf(s) - p.y) < kOnPlan) {
                state = s;
                state.frame = 0;
                return true;
            }
        }
        // Off the plan: the rest of it no longer fits.
        havePlan_ = false;
    }
    const int sinceRelease = frame_ - 1 - lastRelease_;
    const float lane = track::NearestLane(p.x);
    const bool inLane = std::fabs(p.x - lane) <= kLaneSnap && !ball.isMovingOnXAxis;
    state = BallState{};
    state.lane = static_cast<std::int8_t>(std::lround(lane / kLaneWidth) + 1);
    state.moved = sinceRelease == 0;
    if (p.y == 0) return inLane;
    // In the air on a jump that came out other than meant (the camera moved under the drag):
    // the height after the first frame tells the speed it got.
    if (!inLane || jumpRelease_ < 0 || ball.movingSpeed <= 0) return false;
    const int air = frame_ - jumpRelease_;
    state.jump = static_cast<std::int16_t>(search_.FlightOf(jumpSpeed_));
    state.air = static_cast<std::int16_t>(air);
    return std::fabs(search_.YOf(state) - p.y) < kOnPlan;
}

bool Autopilot::Plan(const PlayerController& ball, const BallState& start) {
    ++plans;
    options_.nodeBudget = kPlanBudget;
    options_.blockMargin = kBlockMargin;
    options_.insideBlockKills = true;
    options_.human = false;
    options_.firstRelease = 1 + kDragFrames;
    const float z = ball.transform().position().z;
    if (!reserved_) {
        // All a look ahead needs, once: the searches of the run then allocate nothing.
        reserved_ = true;
        const float dt =
            engine().time().deltaTime() > 0 ? engine().time().deltaTime() : 1.0f / 60.0f;
        const std::size_t frames =
            search_.Reserve(kViewRoom, kViewRoom, ball.movingSpeed * kPlanSeconds, ball.movingSpeed,
                            dt, kPlanBudget);
        for (SearchOutcome* o : {&plan_, &trial_}) {
            o->moves.reserve(frames);
            o->path.reserve(frames);
        }
    }
    for (Sight sight : {Sight::Cautious, Sight::AsSeen}) {
        BuildView(ball, sight);
        // As far as the track is in sight and built: past that nothing is known yet.
        float built = z;
        for (const TrackRecord::Floor& f : view_.floors) built = std::max(built, f.z1);
        // With the end wall in sight only touching it is through (not jumping over it).
        const float reach = std::min({z + visible_, built, z + ball.movingSpeed * kPlanSeconds});
        const float goal = view_.hasEndWall && view_.endWallZ < reach ? view_.endWallZ : reach;
        options_.goalZ = view_.hasEndWall && view_.endWallZ < reach ? 0 : goal;
        search_.Prepare(view_, options_);
        search_.Run(start, trial_);
        searchedStates += trial_.nodes;
        if (trial_.verdict == Verdict::Passable) {
            std::swap(plan_, trial_);
            havePlan_ = true;
            cautious_ = sight == Sight::Cautious;
            planBase_ = frame_ - 1;
            nextMove_ = 0;
            planGoalZ_ = goal;
            planStartZ_ = z;
            newSight_ = false;
            return true;
        }
    }
    // Keep to the way found before, if there is one: it still holds as far as it was seen.
    ++failedPlans;
    retryAt_ = frame_ + kRetryFrames;
    return false;
}

void Autopilot::JumpDrag(float speed) {
    platform::Camera* camera = platform::Camera::main(engine());
    PlayerController* ball = PlayerController::Instance();
    if (!camera || !ball) return;
    // The ball measures the drag between the world points under the press and the release, at
    // a depth of 10, each with the camera of its own frame: the camera's motion meanwhile
    // (going on as in the last frame) is taken off.
    const float w = static_cast<float>(engine().screen().width);
    const float h = static_cast<float>(engine().screen().height);
    const float bottom = camera->ScreenToWorldPoint({w * 0.5f, 0, 10}).y;
    const float top = camera->ScreenToWorldPoint({w * 0.5f, h, 10}).y;
    if (std::fabs(top - bottom) < 1e-3f) return;
    auto row = [&](float y) { return (y - bottom) / (top - bottom); };
    // The camera settles geometrically: its step between the press and the release frames
    // follows from its last two steps.
    const float last = cameraY_[0] - cameraY_[1], before = cameraY_[1] - cameraY_[2];
    const float ratio = std::fabs(before) > 1e-6f ? std::clamp(last / before, 0.0f, 1.0f) : 0.0f;
    const float drift = last * ratio * ratio;
    const float lift = std::min(speed, ball->maxJumpVelocity) / ball->jumpVelocity +
                       (speed >= ball->maxJumpVelocity ? 0.01f : 0.0f);
    finger_.Drag({0.5f, row(kJumpPressY), 0}, {0.5f, row(kJumpPressY + lift - drift), 0});
}

void Autopilot::Drag(const SolverMove& m) {
    switch (m.kind) {
        case SolverMove::Kind::Left:
            finger_.SwipeLeft();
            ++lanesChanged;
            break;
        case SolverMove::Kind::Right:
            finger_.SwipeRight();
            ++lanesChanged;
            break;
        case SolverMove::Kind::Jump:
            JumpDrag(m.jumpSpeed);
            ++jumps;
            break;
    }
}

// Plans a way through what is in sight and plays it; looks again when the ball has used up half
// of it, when a block in it turns out to slide, or when the ball is not where the plan said.
void Autopilot::Play() {
    ++frame_;
    platform::Camera* camera = platform::Camera::main(engine());
    cameraY_[2] = cameraY_[1];
    cameraY_[1] = cameraY_[0];
    cameraY_[0] = camera ? camera->transform().position().y : 0;
    PlayerController* ball = PlayerController::Instance();
    GameManager* gm = GameManager::Instance();
    if (!ball || !gm || ball->PlayerState() != PlayerState::Living) {
        havePlan_ = false;
        return;
    }
    if (visible_ <= 0 && camera) {
        visible_ = VisibleTrackDistance(*camera, engine().screen(), ball->transform().position().z,
                                        kFloorY);
    }
    WatchObstacles();

    const float z = ball->transform().position().z;
    if (!finger_.busy() && frame_ > lastRelease_) {
        BallState start;
        const bool known = CurrentState(*ball, start);
        const bool stale = !havePlan_ || newSight_ || !cautious_ ||
                           z > planStartZ_ + (planGoalZ_ - planStartZ_) * kLookAgainShare;
        if (known && stale && frame_ >= retryAt_) Plan(*ball, start);
    }
    if (!havePlan_ || nextMove_ >= plan_.moves.size()) return;
    const SolverMove& m = plan_.moves[nextMove_];
    const int release = planBase_ + m.frame;
    if (release - kDragFrames > frame_) return;
    if (release - kDragFrames < frame_ || finger_.busy()) {
        havePlan_ = false;  // too late for it
        return;
    }
    Drag(m);
    lastRelease_ = release;
    if (m.kind == SolverMove::Kind::Jump) jumpRelease_ = release;
    ++nextMove_;
}
