/*
 * Checks ParticleSystem by playing it in a headless scene and reading its particles back between
 * steps. Harness builds a scene with one object and lets the test's Configure set the component
 * up; the test then calls Play, advances the scene with Step and compares counts, ages and motion
 * with hand-worked values. One step is 1/60 s, so 30 steps are half a second. Play emits the burst
 * itself, before any step has run.
 */
#include "platform/graphics/ParticleSystem.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Time.hpp"

namespace platform {
namespace {

using Configure = std::function<void(ParticleSystem&)>;

// A scene with one effect object at `position`, configured by the test.
std::unique_ptr<SceneHarness> Harness(const Configure& configure, Vector3 position = {}) {
    SceneRegistry scenes;
    scenes.Add("Fx", 0, [configure, position](Scene& s) {
        GameObject& o = s.CreateObject("fx");
        o.transform().SetPosition(position);
        // The component is configured inside the builder, while the scene is still loading, so
        // playOnAwake set here counts from the first activation.
        configure(o.AddComponent<ParticleSystem>());
    });
    auto h = std::make_unique<SceneHarness>(std::move(scenes));
    EXPECT_TRUE(h->Load("Fx"));
    return h;
}

// Plays the target from its first Update, ahead of the system's own Update.
struct Trigger : Behaviour {
    static constexpr int kExecutionOrder = -100;
    ParticleSystem* target = nullptr;
    void Update() override {
        if (target) target->Play();
        target = nullptr;
    }
};

Configure Burst(int count, float lifetime = 1, float multiplier = 1) {
    return [=](ParticleSystem& ps) {
        ps.emission.burstCount = count;
        // Equal ends take the randomness out of the range, so the whole burst dies in one step and
        // the count alone shows its age. With lifetime 1 and multiplier 0.5 a particle lives 0.5
        // s.
        ps.main.startLifetimeMin = ps.main.startLifetimeMax = lifetime;
        ps.main.startLifetimeMultiplier = multiplier;
    };
}

TEST(ParticleSystemTest, IdleUntilPlayed) {
    auto h = Harness(Burst(10));
    auto* ps = h->Find<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    h->Step(10);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST(ParticleSystemTest, BurstIsEmittedAtPlayAtTheObject) {
    auto h = Harness(Burst(12), {3, 1, -2});
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    ASSERT_EQ(ps->particleCount(), 12u);
    for (const auto& p : ps->particles()) {
        // Default sphere shape: inside the radius, flying outward at the start speed.
        EXPECT_LE(Distance(p.position, {3, 1, -2}), 0.5f + 1e-5f);
        EXPECT_NEAR(p.velocity.Magnitude(), 5.0f, 1e-4f);
        EXPECT_EQ(p.age, 0.0f);
        EXPECT_EQ(p.lifetime, 1.0f);
        EXPECT_EQ(p.size, 0.2f);
    }
}

TEST(ParticleSystemTest, BurstLivesExactlyLifetimeTimesMultiplier) {
    auto h = Harness(Burst(8, 1, 0.5f));
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    h->Step(29);  // 0.483 s
    EXPECT_EQ(ps->particleCount(), 8u);
    EXPECT_TRUE(ps->isPlaying());
    h->Step(1);  // 0.5 s
    EXPECT_EQ(ps->particleCount(), 0u);
    // Still within the 1 s cycle, so still playing until it ends.
    EXPECT_TRUE(ps->isEmitting());
    h->Step(30);
    EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystemTest, MultiplierIsTheLifetimeWhenTheRangeIsOne) {
    auto h = Harness(Burst(4, 1, 2));
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    h->Step(119);
    EXPECT_EQ(ps->particleCount(), 4u);
    h->Step(1);
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST(ParticleSystemTest, LifetimesSpreadOverTheirRange) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.emission.burstCount = 50;
        ps.main.startLifetimeMin = 0.5f;
        ps.main.startLifetimeMax = 1.5f;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    float shortest = 10, longest = 0;
    for (const auto& p : ps->particles()) {
        shortest = std::min(shortest, p.lifetime);
        longest = std::max(longest, p.lifetime);
    }
    EXPECT_GE(shortest, 0.5f);
    EXPECT_LE(longest, 1.5f);
    EXPECT_GT(longest - shortest, 0.5f);
    // 29 steps are 0.483 s, short of the smallest lifetime, so none may be gone; 61 more make 90
    // steps or 1.5 s, the largest, and none may be left.
    h->Step(29);
    EXPECT_EQ(ps->particleCount(), 50u);
    h->Step(61);
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST(ParticleSystemTest, PlayDuringAFrameStillGivesTheFullLifetime) {
    auto h = Harness(Burst(3));
    auto* ps = h->Find<ParticleSystem>();
    auto& trigger = h->scene().CreateObject("trigger").AddComponent<Trigger>();
    trigger.target = ps;
    h->Step(1);  // plays before the system's own Update
    EXPECT_EQ(ps->particleCount(), 3u);
    // The system's own Update has run after Play in this same frame and must not count that
    // frame's 1/60 s as age. Otherwise the burst would die one step early, after 60 steps in all
    // instead of 61.
    EXPECT_EQ(ps->particles()[0].age, 0.0f);
    h->Step(59);
    EXPECT_EQ(ps->particleCount(), 3u);
    h->Step(1);
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST(ParticleSystemTest, LoopBurstsEveryCycle) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.main.loop = true;
        ps.main.duration = 0.5f;
        // 0.2 s is 12 steps of a 30-step cycle, which leaves a gap without particles between
        // bursts; that is how the test tells a new burst from an old one.
        ps.main.startLifetimeMin = ps.main.startLifetimeMax = 0.2f;
        ps.emission.burstCount = 5;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 5u);
    h->Step(20);  // 0.33 s: the first burst is gone
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_TRUE(ps->isPlaying());
    h->Step(10);  // 0.5 s: the second cycle's burst
    EXPECT_EQ(ps->particleCount(), 5u);
    // 0.5 s plus 3 s is the start of the eighth cycle; after another 0.1 s its burst is half way
    // through its 0.2 s life.
    h->StepSeconds(3);
    EXPECT_TRUE(ps->isEmitting());
    h->StepSeconds(0.1f);
    EXPECT_GT(ps->particleCount(), 0u);
}

TEST(ParticleSystemTest, RateOverTimeEmitsRateTimesSeconds) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.main.duration = 5;
        ps.main.startLifetimeMin = ps.main.startLifetimeMax = 10;
        ps.main.maxParticles = 1000;
        ps.emission.rateOverTime = 30;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 0u);
    // 120 steps are 2 s, so 30 * 2 = 60. The later total of 360 steps is 6 s, but emission stops
    // after 5 s: 30 * 5 = 150, not 180.
    h->Step(120);
    EXPECT_NEAR(static_cast<double>(ps->particleCount()), 60.0, 1.0);
    h->Step(240);  // past the 5 s duration: emission has ended, particles live on
    EXPECT_NEAR(static_cast<double>(ps->particleCount()), 150.0, 1.0);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
}

TEST(ParticleSystemTest, MaxParticlesCaps) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.main.maxParticles = 10;
        ps.main.loop = true;
        ps.main.startLifetimeMin = ps.main.startLifetimeMax = 5;
        // Both sources overshoot: the burst asks for 50 at once and the rate for 1000 more within
        // the second. With a 5 s lifetime no slot comes free in the 60 steps.
        ps.emission.burstCount = 50;
        ps.emission.rateOverTime = 1000;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 10u);
    h->Step(60);
    EXPECT_EQ(ps->particleCount(), 10u);
}

TEST(ParticleSystemTest, NoReallocationWhilePlaying) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.main.maxParticles = 64;
        ps.main.loop = true;
        ps.main.duration = 0.25f;
        ps.main.startLifetimeMin = 0.1f;
        ps.main.startLifetimeMax = 0.6f;
        ps.emission.burstCount = 20;
        ps.emission.rateOverTime = 200;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    // The address is taken after the first burst of 20, so the buffer must already have room for
    // the full 64 by then. Short lifetimes and 0.25 s cycles keep particles dying and being born,
    // which would expose growth or a swapped buffer.
    const auto* block = ps->particles().data();
    for (int i = 0; i < 300; ++i) {
        h->Step();
        ASSERT_LE(ps->particleCount(), 64u);
        if (ps->particleCount() > 0) {
            ASSERT_EQ(ps->particles().data(), block);
        }
    }
}

TEST(ParticleSystemTest, StopLetsLiveParticlesFinish) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.main.loop = true;
        ps.emission.rateOverTime = 60;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    h->Step(90);  // past one lifetime: as many die as are born
    // Taken before Stop as the baseline. 60 per second times a 1 s lifetime settles at 60.
    const std::size_t live = ps->particleCount();
    EXPECT_NEAR(static_cast<double>(live), 60.0, 1.0);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    // Nothing is born any more while about one particle dies per step, so around 50 are left;
    // after 70 steps even the youngest is past its 1 s.
    h->Step(10);
    EXPECT_LT(ps->particleCount(), live);
    EXPECT_GT(ps->particleCount(), 0u);
    h->Step(60);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystemTest, TimeScaleZeroFreezes) {
    auto h = Harness(Burst(6));
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    h->Step(10);
    const std::vector<ParticleSystem::Particle> before(ps->particles().begin(),
                                                       ps->particles().end());
    h->time().SetTimeScale(0);
    h->Step(300);
    ASSERT_EQ(ps->particleCount(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(ps->particles()[i].position, before[i].position);
        EXPECT_EQ(ps->particles()[i].age, before[i].age);
    }
    h->time().SetTimeScale(1);
    // 10 + 50 steps make up the 1 s lifetime; the 300 frozen ones add nothing.
    h->Step(50);
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST(ParticleSystemTest, DeactivationClears) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.main.loop = true;
        ps.emission.burstCount = 7;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    h->Step(5);
    ps->gameObject().SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();  // ignored while inactive
    EXPECT_FALSE(ps->isPlaying());
    // Neither the earlier Play nor the ignored one is carried over: playOnAwake is off here, so
    // activation starts nothing.
    ps->gameObject().SetActive(true);
    h->Step(5);
    EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystemTest, PlayOnAwakePlaysWhenActivated) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.main.playOnAwake = true;
        ps.emission.burstCount = 4;
    });
    auto* ps = h->Find<ParticleSystem>();
    EXPECT_EQ(ps->particleCount(), 4u);
    ps->gameObject().SetActive(false);
    ps->gameObject().SetActive(true);
    EXPECT_EQ(ps->particleCount(), 4u);
}

TEST(ParticleSystemTest, ParticlesFollowVelocityAndGravity) {
    const Vector3 origin{1, 2, 3};
    auto h = Harness(
        [](ParticleSystem& ps) {
            ps.emission.burstCount = 3;
            ps.main.gravityModifier = 1;
            ps.main.startLifetimeMin = ps.main.startLifetimeMax = 5;
            ps.shape.kind = ParticleSystem::Shape::Cone;
            // A cone with no angle and no radius is a single upward ray: particles start at the
            // object with velocity (0, 5, 0), which makes their path easy to compute.
            ps.shape.angle = 0;
            ps.shape.radius = 0;
        },
        origin);
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    h->Step(30);
    const float t = 0.5f;
    const float g = ParticleSystem::kGravity;
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.position.x, origin.x, 1e-4f);
        EXPECT_NEAR(p.position.z, origin.z, 1e-4f);
        // Height is 2 + 2.5 - g / 8 at 0.5 s. Adding velocity times step length frame by frame
        // would miss this by g * t * dt / 2 = g / 240, more than the tolerance once g exceeds
        // 0.24.
        EXPECT_NEAR(p.position.y, origin.y + 5 * t - 0.5f * g * t * t, 1e-3f);
        EXPECT_NEAR(p.velocity.y, 5 - g * t, 1e-3f);
    }
}

TEST(ParticleSystemTest, ShapesFollowTheObjectsRotation) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.emission.burstCount = 20;
        ps.shape.kind = ParticleSystem::Shape::Box;
        ps.shape.boxSize = {2, 0, 2};
    });
    auto* ps = h->Find<ParticleSystem>();
    // A quarter turn about z lays the object's up axis along the world x axis, so a system that
    // ignored rotation would fail both dot products.
    ps->transform().SetEulerAngles({0, 0, 90});
    ps->Play();
    const Vector3 up = ps->transform().up();
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(Dot(Normalized(p.velocity), up), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(p.position, up), 0.0f, 1e-5f);  // a flat box lies across the up axis
        EXPECT_LE(p.position.Magnitude(), std::sqrt(2.0f) + 1e-5f);
    }
}

TEST(ParticleSystemTest, ConeSpreadsWithinItsAngle) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.emission.burstCount = 100;
        ps.shape.kind = ParticleSystem::Shape::Cone;
        ps.shape.angle = 30;
        ps.shape.radius = 0.2f;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    float widest = 0;
    for (const auto& p : ps->particles()) {
        // The y part of a unit vector is the cosine of its angle from the cone's axis. Rounding
        // can push it just past 1, where acos gives NaN, hence the clamp.
        const float angle = std::acos(std::clamp(Normalized(p.velocity).y, -1.0f, 1.0f));
        widest = std::max(widest, angle * kRadToDeg);
        EXPECT_NEAR(p.position.y, 0.0f, 1e-6f);
        EXPECT_LE(std::hypot(p.position.x, p.position.z), 0.2f + 1e-6f);
    }
    EXPECT_LE(widest, 30.0f + 1e-3f);
    // The lower bound shows that 100 directions fill the cone; a narrow beam would pass the upper
    // bound alone.
    EXPECT_GT(widest, 20.0f);
}

TEST(ParticleSystemTest, SizeAndAlphaChangeOverLife) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.emission.burstCount = 1;
        ps.main.startSizeMin = ps.main.startSizeMax = 0.4f;
        ps.main.startColor = {1, 0.5f, 0, 0.8f};
        ps.sizeOverLifetimeEnd = 0;
    });
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    // Half of the 1 s life. Size runs from 0.4 to 0, giving 0.2, and alpha from 0.8 to 0, giving
    // 0.4, while green is unchanged.
    h->Step(30);
    ASSERT_EQ(ps->particleCount(), 1u);
    const auto& p = ps->particles()[0];
    EXPECT_NEAR(p.size, 0.2f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.4f, 1e-4f);
    EXPECT_EQ(p.color.g, 0.5f);
}

TEST(ParticleSystemTest, LeavesTheSharedRandomAlone) {
    auto h = Harness([](ParticleSystem& ps) {
        ps.main.loop = true;
        ps.emission.burstCount = 30;
        ps.emission.rateOverTime = 50;
    });
    const Random::State before = h->random().GetState();
    auto* ps = h->Find<ParticleSystem>();
    ps->Play();
    h->Step(120);
    EXPECT_EQ(h->random().GetState(), before);
}

TEST(ParticleSystemTest, SameSceneGivesSameParticles) {
    auto positions = [] {
        auto h = Harness(Burst(10));
        h->Step(3);
        auto* ps = h->Find<ParticleSystem>();
        ps->Play();
        h->Step(5);
        std::vector<Vector3> out;
        for (const auto& p : ps->particles()) out.push_back(p.position);
        return out;
    };
    // Both runs load, wait and play in the same steps, so the random choices behind the positions
    // must repeat.
    EXPECT_EQ(positions(), positions());
}

TEST(ParticleSystemTest, SystemsInOneSceneDiffer) {
    SceneRegistry scenes;
    scenes.Add("Two", 0, [](Scene& s) {
        for (const char* name : {"a", "b"}) {
            s.CreateObject(name).AddComponent<ParticleSystem>().emission.burstCount = 5;
        }
    });
    SceneHarness h(std::move(scenes));
    ASSERT_TRUE(h.Load("Two"));
    auto* a = h.scene().Find("a")->GetComponent<ParticleSystem>();
    auto* b = h.scene().Find("b")->GetComponent<ParticleSystem>();
    a->Play();
    b->Play();
    // Both systems have the same settings and play in the same frame, so only their random streams
    // can set them apart. Equal streams would make two effects look like copies.
    EXPECT_NE(a->particles()[0].velocity, b->particles()[0].velocity);
}

}  // namespace
}  // namespace platform
