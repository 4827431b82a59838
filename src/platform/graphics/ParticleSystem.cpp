#include "platform/graphics/ParticleSystem.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Time.hpp"

namespace platform {

namespace {

constexpr std::uint64_t kSeedBase = 0x5EED'0F'9A27'1C1Eull;
constexpr std::uint64_t kSeedStride = 0x9E37'79B9'7F4A'7C15ull;
// Float sums of frame steps land a hair short of whole seconds; an age (or cycle) this close to
// its end counts as finished, so a 1 s particle lives exactly 60 frames at 60 Hz.
constexpr float kAgeSlack = 1e-4f;
// Guards a looping cycle against a zero duration bursting without end.
constexpr float kMinDuration = 1e-3f;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Adds to `passed` the systems of `object`'s tree up to `target`, depth first with an object's
// own components before its children's; true once `target` is reached.
bool CountSystemsBefore(const GameObject& object, const ParticleSystem* target,
                        std::uint64_t& passed) {
    for (const auto& component : object.components()) {
        if (const auto* system = dynamic_cast<const ParticleSystem*>(component.get())) {
            if (system == target) return true;
            ++passed;
        }
    }
    const Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        if (CountSystemsBefore(t.GetChild(i).gameObject(), target, passed)) return true;
    }
    return false;
}

}  // namespace

void ParticleSystem::SetSeed(std::uint64_t seed) {
    random_.Seed(seed);
    seeded_ = true;
}

void ParticleSystem::Prepare() {
    if (!seeded_) {
        // The system's place among its scene's systems keeps copies apart without touching the
        // shared generator, which lays out the track. Counted in the order a search of the roots
        // and their children lists them (all of them when it is in none), with no list built: a
        // burst copied into a pool in play asks nothing of the heap for it.
        std::uint64_t ordinal = 0;
        gameObject().scene().AnyRoot(
            [&](const GameObject& root) { return CountSystemsBefore(root, this, ordinal); });
        SetSeed(kSeedBase + ordinal * kSeedStride + engine().time().frameCount());
    }
    const auto capacity = static_cast<std::size_t>(std::max(main.maxParticles, 0));
    if (particles_.capacity() < capacity) particles_.reserve(capacity);
}

void ParticleSystem::Awake() {
    Prepare();
}

void ParticleSystem::OnEnable() {
    if (main.playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    emitting_ = false;
    Clear();
}

void ParticleSystem::Play() {
    if (!gameObject().activeInHierarchy()) return;
    Prepare();
    const std::uint64_t frame = engine().time().frameCount();
    if (!playedThisFrame_ || playFrame_ != frame) playBurstFrom_ = particles_.size();
    playFrame_ = frame;
    playedThisFrame_ = true;
    emitting_ = true;
    cycleTime_ = 0;
    rateCarry_ = 0;
    Emit(emission.burstCount);
}

void ParticleSystem::Stop() {
    emitting_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Update() {
    const bool playedNow = playedThisFrame_ && playFrame_ == engine().time().frameCount();
    playedThisFrame_ = false;
    Simulate(engine().time().deltaTime(), !playedNow);
}

void ParticleSystem::Simulate(float dt, bool agePlayBurst) {
    if (dt <= 0) return;

    const Vector3 gravity{0, -kGravity * main.gravityModifier, 0};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        if (agePlayBurst || i < playBurstFrom_) {
            p.age += dt;
            if (p.age >= p.lifetime - kAgeSlack) continue;
            // Exact for constant acceleration, so paths do not depend on the frame rate.
            p.position += p.velocity * dt + gravity * (0.5f * dt * dt);
            p.velocity += gravity * dt;
            const float t = p.age / p.lifetime;
            p.size = p.startSize * Lerp(1.0f, sizeOverLifetimeEnd, t);
            p.color.a = fadeOut ? p.startAlpha * (1 - t) : p.startAlpha;
        }
        particles_[kept++] = p;
    }
    particles_.erase(particles_.begin() + static_cast<std::ptrdiff_t>(kept), particles_.end());

    // A Play earlier in this frame already started the cycle.
    if (!emitting_ || !agePlayBurst) return;
    const float duration = std::max(main.duration, kMinDuration);
    const float emitting = main.loop ? dt : std::clamp(duration - cycleTime_, 0.0f, dt);
    rateCarry_ += std::max(emission.rateOverTime, 0.0f) * emitting;
    cycleTime_ += dt;
    if (main.loop) {
        while (cycleTime_ >= duration - kAgeSlack) {
            cycleTime_ -= duration;
            Emit(emission.burstCount);
        }
    } else if (cycleTime_ >= duration - kAgeSlack) {
        emitting_ = false;
    }
    const float whole = std::floor(rateCarry_);
    rateCarry_ -= whole;
    Emit(static_cast<int>(whole));
}

void ParticleSystem::Emit(int count) {
    // Never past the reserved block: steady play must not allocate.
    const std::size_t limit =
        std::min(static_cast<std::size_t>(std::max(main.maxParticles, 0)), particles_.capacity());
    for (int i = 0; i < count && particles_.size() < limit; ++i) EmitOne();
}

Vector3 ParticleSystem::RandomDirection() {
    const float z = 2 * random_.Value() - 1;
    const float phi = kTwoPi * random_.Value();
    const float ring = std::sqrt(std::max(0.0f, 1 - z * z));
    return {ring * std::cos(phi), ring * std::sin(phi), z};
}

void ParticleSystem::EmitOne() {
    // Draws are sequenced one statement at a time so every compiler gives the same particles.
    Vector3 offset;
    Vector3 direction{0, 1, 0};
    switch (shape.kind) {
        case Shape::Sphere: {
            direction = RandomDirection();
            const float depth = std::cbrt(random_.Value());
            offset = direction * (shape.radius * depth);
            break;
        }
        case Shape::Cone: {
            const float spread = std::clamp(shape.angle, 0.0f, 90.0f) * kDegToRad;
            const float cosTheta = 1 - random_.Value() * (1 - std::cos(spread));
            const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
            const float phi = kTwoPi * random_.Value();
            direction = {sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
            const float reach = shape.radius * std::sqrt(random_.Value());
            const float psi = kTwoPi * random_.Value();
            offset = {reach * std::cos(psi), 0, reach * std::sin(psi)};
            break;
        }
        case Shape::Box: {
            const Vector3 unit{random_.Value() - 0.5f, random_.Value() - 0.5f,
                               random_.Value() - 0.5f};
            offset = Scale(shape.boxSize, unit);
            break;
        }
    }
    const float speed = random_.Range(main.startSpeedMin, main.startSpeedMax);
    const float size = random_.Range(main.startSizeMin, main.startSizeMax);
    const float lifetime =
        random_.Range(main.startLifetimeMin, main.startLifetimeMax) * main.startLifetimeMultiplier;
    if (lifetime <= kAgeSlack) return;

    const Transform& t = transform();
    const Quaternion rotation = t.rotation();
    Particle p;
    p.position = t.position() + rotation * offset;
    p.velocity = rotation * direction * speed;
    p.color = main.startColor;
    p.size = size;
    p.startSize = size;
    p.startAlpha = main.startColor.a;
    p.age = 0;
    p.lifetime = lifetime;
    particles_.push_back(p);
}

void ParticleSystem::Draw(DrawContext& out) {
    if (!isActiveAndEnabled()) return;
    for (const Particle& p : particles_) {
        if (p.size <= 0 || p.color.a <= 0) continue;
        out.DrawBillboard(p.position, p.size, p.color);
    }
}

}  // namespace platform
