/*
 * Holds the camera at the distances from the ball that Start measured. While the game is Playing,
 * Update turns them into a target each frame and steps towards it with SmoothDamp, whose speed
 * carries over between frames in velocity. Move starts Moving, which glides to x 0 and the
 * starting height at an unchanged z; outside Playing, Update leaves the position alone.
 */
#include "player/CameraController.hpp"

#include <algorithm>
#include <cmath>

#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "player/PlayerController.hpp"

using platform::Vector3;

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float k = omega * dt;
    // Approximates exp(-k) with a polynomial: dt 0.01 and smoothTime 0.1 give k 0.2 and a decay of
    // about 0.819.
    float decay = 1.0f / (1.0f + k + 0.48f * k * k + 0.235f * k * k * k);
    Vector3 change = current - target;
    Vector3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * decay;
    Vector3 result = target + (change + temp) * decay;
    // Never overshoot the target.
    if (platform::Dot(target - current, result - target) > 0) {
        result = target;
        velocity = {};
    }
    return result;
}

void CameraController::Start() {
    PlayerController* ball = PlayerController::Instance();
    if (!ball) return;
    Vector3 c = transform().position();
    Vector3 b = ball->transform().position();
    originalZDistance = std::fabs(std::fabs(c.z) - std::fabs(b.z));
    originalY = c.y;
    originalYDistance = c.y - b.y;
}

void CameraController::Update() {
    GameManager* gm = GameManager::Instance();
    PlayerController* ball = PlayerController::Instance();
    if (!gm || !ball || gm->GameState() != GameState::Playing) return;
    Vector3 b = ball->transform().position();
    Vector3 c = transform().position();
    // The target height is b.y + originalYDistance. A z gap of 12 against an original 10 puts the
    // target 2 units further along z.
    Vector3 offset{b.x - c.x, originalYDistance - (c.y - b.y),
                   std::fabs(originalZDistance - std::fabs(b.z - c.z))};
    transform().SetPosition(
        SmoothDamp(c, c + offset, velocity, smoothTime, engine().time().deltaTime()));
}

void CameraController::Move(float time) {
    StartSequence(Moving(time), "Moving");
}

platform::Sequence CameraController::Moving(float time) {
    Vector3 start = transform().position();
    Vector3 end{0, originalY, start.z};
    float t = 0;
    // A time of zero or less skips the loop, so t / time never divides by zero.
    while (t < time) {
        t += engine().time().deltaTime();
        transform().SetPosition(platform::Lerp(start, end, t / time));
        co_await platform::NextFrame{};
    }
}
