#include "player/ItemController.hpp"

#include <cmath>

#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/physics/Collider.hpp"
#include "player/PlayerController.hpp"
#include "ui/CoinManager.hpp"
#include "ui/SoundManager.hpp"

using platform::NextFrame;
using platform::Vector3;

platform::MeshRenderer* ItemController::Renderer() {
    if (!meshRender) meshRender = gameObject().GetComponentInChildren<platform::MeshRenderer>(true);
    return meshRender;
}

Vector3 ItemController::GetSize() {
    platform::MeshRenderer* r = Renderer();
    return r ? r->bounds().size() : Vector3{};
}

void ItemController::OnEnable() {
    if (itemType == ItemType::COIN) StartSequence(MovingToPlayer(), "MovingToPlayer");
}

void ItemController::Start() {
    rotatingSpeed = engine().random().Range(minRotatingSpeed, maxRotatingSpeed);
    // The spin is kept as an angle about y, turned onto the rotation the spun part came with:
    // one sine and cosine a frame instead of taking the rotation apart into angles and back.
    spun_ = &SpunTransform();
    start_ = spun_->localRotation();
    spin_ = 0;
}

// The model under the item turns, rather than the item, when that looks the same: the item
// itself only turned about y, the model is its one child, and the rest of it is sphere triggers
// on its axis, which no turn changes. Physics then finds the item's transform as it was.
platform::Transform& ItemController::SpunTransform() {
    platform::Transform& self = transform();
    const platform::Quaternion r = self.localRotation();
    platform::MeshRenderer* model = Renderer();
    if (!model || r.x != 0 || r.z != 0 || self.childCount() != 1 ||
        &self.GetChild(0) != &model->transform()) {
        return self;
    }
    for (const auto& component : gameObject().components()) {
        if (component.get() == this) continue;
        const auto* sphere = dynamic_cast<const platform::SphereCollider*>(component.get());
        if (!sphere || sphere->center.x != 0 || sphere->center.z != 0) return self;
    }
    return model->transform();
}

void ItemController::Update() {
    spin_ += rotatingSpeed * engine().time().deltaTime();
    if (spin_ >= 360.0f || spin_ < 0.0f) spin_ -= 360.0f * std::floor(spin_ / 360.0f);
    // The turn about y (what AngleAxis gives for the up axis) times the start rotation, with
    // the turn's zero terms left out.
    const float half = spin_ * platform::kDegToRad * 0.5f;
    const float s = std::sin(half), c = std::cos(half);
    const platform::Quaternion& q = start_;
    spun_->SetLocalRotation(
        {c * q.x + s * q.z, c * q.y + s * q.w, c * q.z - s * q.x, c * q.w - s * q.y});
}

void ItemController::OnTriggerEnter(platform::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    if (itemType == ItemType::MAGNET) {
        if (PlayerController* ball = PlayerController::Instance()) ball->EnableMagnetMode();
    } else {
        if (GameManager* gm = GameManager::Instance()) {
            gm->CreateCoinExplode(transform().position() + Vector3::Up() * (GetSize().y * 0.5f));
        }
        if (auto* wallet = Quillmoor::CoinManager::Instance()) wallet->AddCoins(1);
        if (auto* sound = Quillmoor::SoundManager::Instance()) {
            sound->PlaySound(sound->coin, true, 1);
        }
    }
    gameObject().SetActive(false);
}

platform::Sequence ItemController::MovingToPlayer() {
    co_await NextFrame{};
    // Watch until the ball in magnet mode is close behind.
    for (;;) {
        PlayerController* ball = PlayerController::Instance();
        if (ball && ball->IsOnMagnetMode()) {
            float d = transform().position().z - ball->transform().position().z;
            if (d > 0 && d <= kMagnetReach) break;
        }
        co_await NextFrame{};
    }
    // Fly at the ball while play goes on; vanish uncounted as soon as it stops.
    for (;;) {
        GameManager* gm = GameManager::Instance();
        PlayerController* ball = PlayerController::Instance();
        if (!gm || !ball || gm->GameState() != GameState::Playing) {
            gameObject().SetActive(false);
            co_return;
        }
        Vector3 to = ball->transform().position() - transform().position();
        transform().Translate(platform::Normalized(to) * kMagnetPullSpeed *
                              engine().time().deltaTime());
        co_await NextFrame{};
    }
}
