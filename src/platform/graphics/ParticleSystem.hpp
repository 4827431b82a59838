#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Random.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/math/Math.hpp"

namespace platform {

// Simple effects (bursts, trails, confetti) simulated on the CPU in world space; a renderer
// draws particles(). Settings are plain fields, read when particles are emitted.
class ParticleSystem : public Behaviour, public Drawable {
  public:
    struct Particle {
        Vector3 position, velocity;
        Color color;
        float size = 0, age = 0, lifetime = 0;
        // As emitted; size and alpha over life are derived from these.
        float startSize = 0;
        float startAlpha = 1;
    };

    struct Main {
        float duration = 1;
        bool loop = false;
        float startLifetimeMin = 1, startLifetimeMax = 1;
        float startLifetimeMultiplier = 1;
        float startSpeedMin = 5, startSpeedMax = 5;
        float startSizeMin = 0.2f, startSizeMax = 0.2f;
        Color startColor;
        float gravityModifier = 0;
        int maxParticles = 100;
        bool playOnAwake = false;  // plays each time the object becomes active
    };

    struct Emission {
        float rateOverTime = 0;  // particles per second while emitting
        int burstCount = 0;      // emitted at time 0 of each cycle
    };

    // Where particles start and which way they fly, in the object's rotation (scale is ignored).
    struct Shape {
        enum Kind {
            Sphere,  // inside the radius, flying outward
            Cone,    // from a disc of the radius, within `angle` degrees of the object's up
            Box,     // inside boxSize, flying along the object's up
        };
        Kind kind = Sphere;
        float radius = 0.5f;
        float angle = 25;
        Vector3 boxSize{1, 1, 1};
    };

    static constexpr float kGravity = 9.81f;

    Main main;
    Emission emission;
    Shape shape;
    float sizeOverLifetimeEnd = 1;  // size factor at the end of life, linear from 1
    bool fadeOut = true;            // alpha falls linearly to 0 over life

    // Restarts the cycle and emits the burst at once. Ignored while the object is inactive.
    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Removes the live particles (emission goes on if playing).
    void Clear();

    bool isEmitting() const { return emitting_; }
    // Emitting, or particles still alive.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    std::size_t particleCount() const { return particles_.size(); }
    std::span<const Particle> particles() const { return particles_; }

    // Replaces the automatic seed (fixed base plus the system's place in its scene).
    void SetSeed(std::uint64_t seed);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void Draw(DrawContext& out) override;

  private:
    void Prepare();
    void Simulate(float dt, bool agePlayBurst);
    void Emit(int count);
    void EmitOne();
    Vector3 RandomDirection();

    std::vector<Particle> particles_;
    Random random_;
    bool seeded_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float rateCarry_ = 0;  // fractional particles owed by rateOverTime
    // A burst played earlier in a frame is not aged by that same frame's Update.
    std::uint64_t playFrame_ = 0;
    std::size_t playBurstFrom_ = 0;
    bool playedThisFrame_ = false;
};

}  // namespace platform
