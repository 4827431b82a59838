// Physics figures on a full track: a trigger step with the ball running, and ray casts from it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace {

using platform::Vector3;

constexpr float kPieceLength = 10;
constexpr float kBallSpeed = 0.25f;  // per step: 15 units a second at 60 frames

// Collected on touch, as the game's coins are.
class BenchCoin : public platform::Behaviour {
  public:
    void OnTriggerEnter(platform::Collider& other) override {
        if (!other.isTrigger) gameObject().SetActive(false);  // the ball, not the recycler
    }
};

// One sits on the ball and one on the recycler; the trigger step adds the two counts together.
class BenchCounter : public platform::Behaviour {
  public:
    std::int64_t entries = 0;
    void OnTriggerEnter(platform::Collider&) override { ++entries; }
};

platform::BoxCollider& AddBox(platform::GameObject& o, Vector3 size, bool trigger = false) {
    auto& box = o.AddComponent<platform::BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return box;
}

// Pieces along z, each with 3 lanes of ground cells, a "Respawn" box, an obstacle and three
// coins; the ball with its rigidbody and, behind it, the recycler volume.
struct Track {
    // The scene owns the objects; these are plain pointers, and Build clears the list first so
    // that a rebuilt scene leaves no old ones in it.
    std::vector<platform::GameObject*> coins;
    platform::GameObject* ball = nullptr;
    platform::GameObject* recycler = nullptr;
    // Must be set before the scene loads, because Build reads it.
    int pieces = 0;

    // Each piece adds 35 colliders: 30 ground cells, the Respawn box, the obstacle and 3 coins.
    // With the ball and the recycler, 10 pieces make 352 colliders and 40 make 1,402.
    void Build(platform::Scene& s) {
        coins.clear();
        for (int p = 0; p < pieces; ++p) {
            float z0 = static_cast<float>(p) * kPieceLength;
            platform::GameObject& piece = s.CreateObject("piece" + std::to_string(p));
            piece.transform().SetPosition({0, 0, z0});
            for (int lane = -1; lane <= 1; ++lane) {
                for (int cell = 0; cell < 10; ++cell) {
                    platform::GameObject& ground = piece.CreateChild("cell");
                    // A cell is half a unit high and centred at -0.25, so its top is at y = 0.
                    // Centres at z 0.5 to 9.5 fill the 10-unit piece without gaps, and the three
                    // lanes cover x from -1.5 to 1.5.
                    ground.transform().SetLocalPosition(
                        {static_cast<float>(lane), -0.25f, static_cast<float>(cell) + 0.5f});
                    AddBox(ground, {1, 0.5f, 1});
                }
            }
            platform::GameObject& respawn = piece.CreateChild("Respawn");
            respawn.SetTag("Respawn");
            // Half a unit deep and centred at 0.25, the box starts exactly at the piece's edge and
            // spans all three lanes.
            respawn.transform().SetLocalPosition({0, 0.5f, 0.25f});
            AddBox(respawn, {3, 1, 0.5f});
            platform::GameObject& obstacle = piece.CreateChild("obstacle");
            // The lane cycles with the piece number: 0 gives -1, 1 gives 0, 2 gives 1, and 3 is
            // back at -1.
            obstacle.transform().SetLocalPosition({static_cast<float>(p % 3 - 1), 0.5f, 7});
            AddBox(obstacle, {0.8f, 1, 0.8f});
            for (int c = 0; c < 3; ++c) {
                platform::GameObject& coin = piece.CreateChild("coin");
                // One lane on from the obstacle, wrapping round, so the two never share a lane:
                // piece 0 has its obstacle at -1 and coins at 0, piece 2 has them at 1 and -1. The
                // coins lie at z 2, 3.5 and 5, short of the obstacle at 7.
                coin.transform().SetLocalPosition({static_cast<float>((p + 1) % 3 - 1), 0.5f,
                                                   2.0f + 1.5f * static_cast<float>(c)});
                auto& sphere = coin.AddComponent<platform::SphereCollider>();
                sphere.radius = 0.3f;
                sphere.isTrigger = true;
                coin.AddComponent<BenchCoin>();
                coins.push_back(&coin);
            }
        }
        ball = &s.CreateObject("ball");
        ball->AddComponent<platform::SphereCollider>();
        ball->AddComponent<platform::Rigidbody>();
        ball->AddComponent<BenchCounter>();
        recycler = &s.CreateObject("recycler");
        // Six units wide, so it reaches past all three lanes. It is a trigger, which is how
        // BenchCoin tells it from the ball and stays active when it passes.
        AddBox(*recycler, {6, 4, 1}, true);
        recycler->AddComponent<platform::Rigidbody>();
        recycler->AddComponent<BenchCounter>();
        // Comes last because Place uses both the ball and the recycler.
        Place(0.5f);
    }

    // Sets positions directly, with the recycler always 6 units behind. The ball keeps to the
    // middle lane at x = 0, so it runs through the coins of every third piece, starting with piece
    // 0.
    void Place(float z) {
        ball->transform().SetPosition({0, 0.5f, z});
        recycler->transform().SetPosition({0, 0.5f, z - 6});
    }
    float length() const { return static_cast<float>(pieces) * kPieceLength; }
};

// The scene's builder keeps a reference to track, so track must outlive the harness. Callers
// declare the track first, which destroys it last.
std::unique_ptr<platform::SceneHarness> Open(Track& track, int pieces) {
    track.pieces = pieces;
    platform::SceneRegistry scenes;
    scenes.Add("Track", 0, [&track](platform::Scene& s) { track.Build(s); });
    auto h = std::make_unique<platform::SceneHarness>(std::move(scenes));
    h->Load("Track");
    return h;
}

// One physics step per iteration while the ball runs down the track, collecting coins; at the
// end it starts over and the coins come back.
void BM_PhysicsTriggerStep(benchmark::State& state) {
    Track track;
    auto h = Open(track, static_cast<int>(state.range(0)));
    platform::PhysicsWorld& physics = h->engine().physics();
    float z = 0.5f;
    // Switches every coin back on at the wrap, since BenchCoin turns off those the ball touched;
    // otherwise later runs would have fewer colliders to test.
    auto advance = [&] {
        z += kBallSpeed;
        if (z > track.length()) {
            z = 0.5f;
            for (platform::GameObject* coin : track.coins) coin->SetActive(true);
        }
        track.Place(z);
    };
    // Warm: two runs down the track.
    for (int i = 0; i < 2 * static_cast<int>(track.length() / kBallSpeed); ++i) {
        advance();
        physics.Step();
    }
    // Taken after the warm-up, so capacityGrew tells whether the timed steps alone changed the
    // world's storage.
    const std::size_t capacity = physics.capacityBytes();
    std::size_t allocations = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        advance();
        // Read after advance, so allocations made by moving objects or switching coins on are not
        // charged to the step, although their time is.
        std::size_t before = HeapAllocations();
        physics.Step();
        allocations += HeapAllocations() - before;
        ++steps;
    }
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
    state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(steps);
    state.counters["capacityGrew"] = physics.capacityBytes() != capacity ? 1 : 0;
    state.counters["entries/step"] =
        static_cast<double>(track.ball->GetComponent<BenchCounter>()->entries +
                            track.recycler->GetComponent<BenchCounter>()->entries) /
        static_cast<double>(steps);
}
BENCHMARK(BM_PhysicsTriggerStep)->Arg(10)->Arg(40);

// Re-reading every collider's place, which each step starts with.
void BM_PhysicsSyncTransforms(benchmark::State& state) {
    Track track;
    auto h = Open(track, static_cast<int>(state.range(0)));
    h->Step(2);
    platform::PhysicsWorld& physics = h->engine().physics();
    for (auto _ : state) physics.SyncTransforms();
}
BENCHMARK(BM_PhysicsSyncTransforms)->Arg(10)->Arg(40);

// Ray casts from the ball's centre at places along the track: down for the ground, ahead for
// obstacles.
void RaycastBench(benchmark::State& state, Vector3 direction, float maxDistance) {
    Track track;
    auto h = Open(track, static_cast<int>(state.range(0)));
    h->Step(2);
    platform::PhysicsWorld& physics = h->engine().physics();
    std::vector<Vector3> origins;
    // Steps of 0.37 do not line up with the one-unit cells, so the rays start at varying offsets
    // within them. A 100-unit track gives 270 origins, from 0.3 to about 99.83. They are made
    // before the loop, so casting reuses them.
    for (float z = 0.3f; z < track.length(); z += 0.37f) origins.push_back({0, 0.5f, z});
    std::size_t next = 0;
    std::int64_t hits = 0, casts = 0;
    std::size_t before = HeapAllocations();
    for (auto _ : state) {
        platform::RaycastHit hit;
        bool found = physics.Raycast(origins[next], direction, maxDistance, hit);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(hit);
        hits += found ? 1 : 0;
        ++casts;
        // Goes back to the first origin after the last, so the index stays valid for any number of
        // iterations.
        next = next + 1 == origins.size() ? 0 : next + 1;
    }
    state.counters["allocs/cast"] =
        static_cast<double>(HeapAllocations() - before) / static_cast<double>(casts);
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(casts);
}

void BM_PhysicsRaycastGround(benchmark::State& state) {
    // The ground's top is 0.5 below the origins, well within the reach of 2.
    RaycastBench(state, Vector3::Down(), 2);
}
BENCHMARK(BM_PhysicsRaycastGround)->Arg(10)->Arg(40);

void BM_PhysicsRaycastAhead(benchmark::State& state) {
    // Twenty units cover two pieces. The next piece's Respawn box crosses the middle lane at most
    // 10 units ahead, except from the last piece, which has none after it.
    RaycastBench(state, Vector3::Forward(), 20);
}
BENCHMARK(BM_PhysicsRaycastAhead)->Arg(10)->Arg(40);

}  // namespace
