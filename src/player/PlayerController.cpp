/*
 * Runs the ball frame by frame: Update turns a released drag into a lane change or a jump, moves
 * the ball, then casts short rays from the new position to find a death or a passed level. Lane
 * changes, death scenes, the magnet countdown and the flashing after a revival run as sequences
 * beside Update and share its transform and flags. Update works only while the state is Living,
 * which comes with the game's Playing event, so setting Die is what stops the roll. Deaths found
 * by the rays go through Die, whose sequences ask ReviveOrEnd a frame later whether the run goes
 * on.
 */
#include "player/PlayerController.hpp"

#include <cmath>

#include "ads/AdmobManagerInt.hpp"
#include "characters/CharacterManager.hpp"
#include "game/EndPlatformController.hpp"
#include "game/GameManager.hpp"
#include "game/TrackMeasures.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "player/MobileInputSwipe.hpp"
#include "ui/ShareManager.hpp"
#include "ui/SoundManager.hpp"
#include "ui/UIManager.hpp"

using platform::NextFrame;
using platform::Seconds;
using platform::Vector3;

namespace {
// Takes a pointer to a member instead of a sound, so the sound is looked up only once the manager
// is known to exist; without a manager the effect is skipped.
void PlayEffect(Quillmoor::SoundManager::Sound Quillmoor::SoundManager::*which) {
    if (auto* sound = Quillmoor::SoundManager::Instance()) sound->PlaySound(sound->*which, true, 1);
}
}  // namespace

void PlayerController::Awake() {
    platform::ClaimNewest(*this);
}

void PlayerController::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void PlayerController::OnEnable() {
    // The handler holds a bare `this`, so the token is kept and OnDisable must give it back before
    // the object goes.
    subscription_ = GameManager::GameStateChanged.Subscribe(
        [this](GameState state) { GameManager_GameStateChanged(state); });
}

void PlayerController::OnDisable() {
    GameManager::GameStateChanged.Unsubscribe(subscription_);
}

void PlayerController::Start() {
    engine().time().SetTimeScale(1);
    // The field starts as Die, so this counts as a change and the listeners hear Prepare.
    SetPlayerState(::PlayerState::Prepare);
    WearSelectedCharacter();
    if (playerExplode) playerExplode->gameObject().SetActive(false);
    if (magnet) magnet->SetActive(false);
    currentJumpVelocity = 0;
}

void PlayerController::WearSelectedCharacter() {
    const CharacterManager* characters = CharacterManager::Instance();
    // An empty roster has to leave here, before the index below is used. The ball then keeps the
    // look it has.
    if (!characters || characters->characters.empty()) return;
    const platform::GameObject& look =
        *characters->characters[static_cast<std::size_t>(characters->ClampedSelectedIndex())];
    const auto* filter = look.GetComponent<platform::MeshFilter>();
    const auto* renderer = look.GetComponent<platform::MeshRenderer>();
    // Mesh and material are guarded separately: a character that lacks one of them changes only
    // the other.
    if (meshFilter && filter) meshFilter->mesh = filter->mesh;
    if (meshRender && renderer) meshRender->SetSharedMaterial(renderer->sharedMaterial());
}

// Raises the event only on a real change, and after the field is written, so a listener that asks
// PlayerState() already gets the new value.
void PlayerController::SetPlayerState(::PlayerState state) {
    if (state == playerState) return;
    playerState = state;
    PlayerStateChanged.Raise(state);
}

void PlayerController::GameManager_GameStateChanged(GameState state) {
    if (state != GameState::Playing) return;
    SetPlayerState(::PlayerState::Living);
    GameManager* gm = GameManager::Instance();
    // After a revival the flashing sequence starts as well; while it runs, CanDie refuses every
    // death.
    if (gm && gm->IsRevived()) StartSequence(EnablePlayer(), "EnablePlayer");
}

Vector3 PlayerController::GetSize() const {
    return meshRender ? meshRender->bounds().size() : Vector3{};
}

// Reaches 0.1 past half the ball's height: a ball 1 high gets rays of 0.6 from its centre. Without
// a renderer the size is zero and the rays are 0.1 long.
float PlayerController::ProbeLength() const {
    return GetSize().y * 0.5f + 0.1f;
}

// Puts the pointer at one fixed depth before the camera, so that the press and the release can be
// compared and the thresholds are world lengths. Without a main camera the raw pointer position
// comes back.
Vector3 PlayerController::PointerWorld() const {
    Vector3 pointer = engine().input().mousePosition();
    platform::Camera* camera = platform::Camera::main(engine());
    if (!camera) return pointer;
    return camera->ScreenToWorldPoint({pointer.x, pointer.y, 10});
}

void PlayerController::Update() {
    GameManager* gm = GameManager::Instance();
    // Also settles that gm is not null for the rest of the method.
    if (playerState != ::PlayerState::Living || !gm || gm->GameState() == GameState::Pause) return;
    const platform::Input& input = engine().input();
    const float dt = engine().time().deltaTime();

    if (input.GetMouseButtonDown(0)) {
        isTouchDown = true;
        mouseDownPos = PointerWorld();
    }
    // A release counts only if its press was seen here, so a press made before the ball was Living
    // starts nothing.
    if (input.GetMouseButtonUp(0) && isTouchDown) {
        isTouchDown = false;
        Vector3 up = PointerWorld();
        // Measures the change of the distance from x = 0, not the drag's length: from 0.5 to 1.2
        // gives 0.7, from -0.4 to 0.4 gives 0.
        float dx = std::fabs(std::fabs(up.x) - std::fabs(mouseDownPos.x));
        // Sideways wins over upward: a drag that meets thresholdX never becomes a jump, even if
        // its lane change is dropped.
        if (dx >= thresholdX) {
            // A request while a lane change runs is dropped, not queued.
            if (!isMovingOnXAxis) {
                Vector3 dir = up.x < mouseDownPos.x ? -Vector3::Right() : Vector3::Right();
                StartSequence(MovingOnXAxis(dir), "MovingOnXAxis");
            }
        } else {
            MobileInputSwipe* swipe = MobileInputSwipe::Instance();
            if (transform().position().y == 0 || (swipe && swipe->SwipeUP())) {
                // The drag's own height. Folding both ends onto their distance from y = 0, as
                // the sideways measure does, would shrink every drag that crosses the height
                // where the pointer plane meets y = 0, a line across the lower half of the
                // screen for a camera looking down at the track.
                float dy = std::fabs(up.y - mouseDownPos.y);
                if (dy >= thresholdY) {
                    PlayEffect(&Quillmoor::SoundManager::jump);
                    // With the header's values a drag of 0.1 gives a speed of 1, and one of 3.5 or
                    // more gets the full 35.
                    currentJumpVelocity = std::min(dy * jumpVelocity, maxJumpVelocity);
                }
            }
        }
    }

    // Never falls slower than the pull itself.
    const float g = fallingSpeed;
    // With a pull of -50 and frames of 0.02 s, a jump at 35 goes on to 34, 33 and so on until it
    // reaches the pull. On the ground the value sinks the same way, and the clamp on p.y below
    // hides it until a jump overwrites it.
    currentJumpVelocity = currentJumpVelocity > g ? currentJumpVelocity + g * dt : g;
    Vector3 p = transform().position();
    p.y = p.y + currentJumpVelocity * dt + 0.5f * g * dt * dt;
    // Landing has to give exactly 0: the jump test above and the gap test below both compare with
    // ==.
    if (p.y <= 0) p.y = 0;
    p.z += movingSpeed * dt;
    transform().SetPosition(p);

    // The turn follows the distance rolled, 20 per unit of track, so a ball without speed does not
    // spin.
    modelAngles.x += movingSpeed * 20 * dt;
    if (meshRender) meshRender->transform().SetEulerAngles(modelAngles);

    const float length = ProbeLength();
    const platform::PhysicsWorld& physics = engine().physics();
    platform::RaycastHit hit;
    bool hitSomething = physics.Raycast(p, Vector3::Down(), length, hit);
    // Only a ball on the ground can fall into a gap; in a jump p.y is above 0 and missing floor is
    // ignored. When CanDie refuses, the clamp carries the ball across at height 0.
    if (p.y == 0 && !hitSomething) {
        if (CanDie()) Die(Death::Fall);
        return;
    }
    // Ordinary floor under the ball is forgotten here, or the forward ray would never be cast. A
    // "Finish" collider below is kept and counts as a front hit: that tag marks what kills, while
    // "EndWall" marks the goal.
    if (hitSomething && !hit.collider->gameObject().CompareTag("Finish")) hitSomething = false;
    if (!hitSomething) hitSomething = physics.Raycast(p, Vector3::Forward(), length, hit);
    if (hitSomething && hit.collider->gameObject().CompareTag("Finish")) {
        if (CanDie()) Die(Death::Front);
        return;
    }
    // Passing needs Playing, while the deaths above are tested in other unpaused states too.
    if (gm->GameState() != GameState::Playing) return;
    // The wall's plane counts as the wall at any height: a jump over the gate is a pass, not a
    // run off the end of the finish floor.
    const bool atEndWall =
        (hitSomething && hit.collider->gameObject().CompareTag("EndWall")) ||
        (gm->endPlatformControl && gm->endPlatformControl->ReachesEndWallPlane(p, length));
    if (atEndWall) gm->PassLevel();
}

bool PlayerController::CanDie() const {
    if (isFlashing) return false;
    // A passed level stays passed: the ball rolls on until the reload.
    GameManager* gm = GameManager::Instance();
    return !gm || gm->GameState() != GameState::PassLevel;
}

// Does not ask CanDie itself; callers must do so first. The order differs by cause: in a fall the
// listeners hear Die before ShowRR, at a front hit after it.
void PlayerController::Die(Death how) {
    UIManager* ui = UIManager::Instance();
    auto* share = Quillmoor::ShareManager::Instance();
    if (how == Death::Fall) {
        SetPlayerState(::PlayerState::Die);
        if (ui) ui->ShowRR();
        if (share) share->CreateScreenshot();
        PlayEffect(&Quillmoor::SoundManager::fall);
        StartSequence(HandleFallDown(), "HandleFallDown");
        StartSequence(AdsLoad(), "AdsLoad");
    } else {
        if (how == Death::Front) {
            if (ui) ui->ShowRR();
            StartSequence(AdsLoad(), "AdsLoad");
        }
        SetPlayerState(::PlayerState::Die);
        if (share) share->CreateScreenshot();
        PlayEffect(&Quillmoor::SoundManager::obstacle);
        StartSequence(HandleHitObstacle(), "HandleHitObstacle");
    }
}

platform::Sequence PlayerController::MovingOnXAxis(Vector3 direction) {
    isMovingOnXAxis = true;
    float t = 0;
    const float startX = transform().position().x;
    // In an outer lane a request further outward leaves endX at startX: the sequence still takes
    // turnTime and blocks other requests, but x stays.
    float endX = startX;
    if (direction.x < 0 && startX > -track::kOuterLaneX) endX = startX - track::kLaneWidth;
    if (direction.x > 0 && startX < track::kOuterLaneX) endX = startX + track::kLaneWidth;
    const Vector3 side = endX > startX ? Vector3::Right() : -Vector3::Right();
    const Vector3 diagonal = platform::Normalized(side + Vector3::Forward());

    // Paused frames add no time. turnTime must be above 0, or the body never runs and the ball
    // keeps its lane.
    while (t < turnTime) {
        GameManager* gm = GameManager::Instance();
        if (gm && gm->GameState() == GameState::Pause) {
            co_await NextFrame{};
            continue;
        }
        t += engine().time().deltaTime();
        // Read again each frame with only x replaced, because Update moves y and z during the
        // change.
        Vector3 p = transform().position();
        p.x = platform::Lerp(startX, endX, t / turnTime);
        transform().SetPosition(p);

        const float length = ProbeLength();
        platform::RaycastHit hit;
        const platform::PhysicsWorld& physics = engine().physics();
        // Update looks only down and ahead, so a block met from the side needs these two rays.
        bool hitSomething =
            physics.Raycast(p, side, length, hit) || physics.Raycast(p, diagonal, length, hit);
        if (hitSomething && hit.collider->gameObject().CompareTag("Finish") && CanDie()) {
            Die(Death::Side);
            // This exit must clear the flag too, or every later lane change would be dropped.
            isMovingOnXAxis = false;
            co_return;
        }
        co_await NextFrame{};
    }
    isMovingOnXAxis = false;
}

void PlayerController::EnableMagnetMode() {
    // A second magnet during the countdown is ignored; it does not lengthen the time.
    if (isOnMagnetMode_) return;
    isOnMagnetMode_ = true;
    if (magnet) magnet->SetActive(true);
    StartSequence(CountDownMagnetMode(), "CountDownMagnetMode");
}

platform::Sequence PlayerController::CountDownMagnetMode() {
    PlayEffect(&Quillmoor::SoundManager::magnet);
    float t = 0;
    while (t < magnetModeTime) {
        float dt = engine().time().deltaTime();
        t += dt;
        if (magnet) magnet->transform().Rotate({0, 250 * dt, 0});
        co_await NextFrame{};
    }
    // Lets EnableMagnetMode start a new countdown. A death hides the magnet earlier but leaves the
    // flag to this line.
    isOnMagnetMode_ = false;
    if (magnet) magnet->SetActive(false);
}

// The first death revives; a death with IsRevived already true ends the game.
void PlayerController::ReviveOrEnd() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (gm->IsRevived()) {
        gm->GameOver();
    } else {
        gm->Revive();
    }
}

platform::Sequence PlayerController::HandleFallDown() {
    co_await NextFrame{};
    ReviveOrEnd();
    const Vector3 startPos = transform().position();
    const Vector3 endPos{startPos.x, -10, startPos.z};
    float t = 0;
    // Sinks to y = -10 at rolling speed: at 20 units a second a fall from 0 takes 0.5 s. Without
    // speed the time is 0, which skips the loop and its division.
    const float moveTime = movingSpeed > 0 ? platform::Distance(startPos, endPos) / movingSpeed : 0;
    while (t < moveTime) {
        t += engine().time().deltaTime();
        transform().SetPosition(platform::Lerp(startPos, endPos, t / moveTime));
        co_await NextFrame{};
    }
    if (meshRender) meshRender->enabled = false;
    if (magnet) magnet->SetActive(false);
    if (trail) trail->SetActive(false);
    // The hidden ball goes back to track height; EnablePlayer shows mesh and trail again after a
    // revival.
    transform().SetPosition({startPos.x, 0, startPos.z});
}

platform::Sequence PlayerController::HandleHitObstacle() {
    co_await NextFrame{};
    ReviveOrEnd();
    if (meshRender) meshRender->enabled = false;
    if (magnet) magnet->SetActive(false);
    if (trail) trail->SetActive(false);
    if (!playerExplode) co_return;
    playerExplode->gameObject().SetActive(true);
    playerExplode->Play();
    co_await Seconds{playerExplode->main.startLifetimeMultiplier};
    playerExplode->gameObject().SetActive(false);
    // A hit can come in mid-jump, so only the height is reset.
    Vector3 p = transform().position();
    transform().SetPosition({p.x, 0, p.z});
}

platform::Sequence PlayerController::AdsLoad() {
    co_await Seconds{0.5f};
    // Looked up after the wait, so the manager asked is the one present now.
    if (AdmobManagerInt* ads = AdmobManagerInt::Instance()) ads->ShowAd();
}

platform::Sequence PlayerController::EnablePlayer() {
    if (trail) trail->SetActive(true);
    float time2 = flashingTime;
    isFlashing = true;
    const float decreaseAmount = 0.03f;
    // Each round takes off 0.03 twice, once for each wait: a flashingTime of 1 gives 17 rounds,
    // about 1.02 s. A round ends with the mesh shown. flashingTime must be above 0, since this
    // loop is also what shows the mesh that a death has hidden.
    while (time2 > 0) {
        time2 -= decreaseAmount;
        if (meshRender) meshRender->enabled = false;
        co_await Seconds{decreaseAmount};
        if (meshRender) meshRender->enabled = true;
        co_await Seconds{decreaseAmount};
        time2 -= decreaseAmount;
    }
    isFlashing = false;
}
