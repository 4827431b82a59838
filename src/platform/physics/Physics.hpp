#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/SlotPool.hpp"
#include "platform/math/Math.hpp"
#include "platform/physics/Collider.hpp"

namespace platform {

class Log;
class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;  // unit, facing the ray's origin
    float distance = 0;

    Transform& transform() const { return collider->transform(); }
};

// The colliders of the active objects: ray casts and trigger-entry reports.
//
// Colliders are kept sorted by the low z of their world box (the track is long and thin), so a
// step sweeps along z and only tests neighbours, and a ray cast skips colliders whose z range
// misses the ray's. World boxes are read at each step (and again after its trigger callbacks);
// a ray cast tests shapes where they are now, but chooses candidates by those boxes, so an
// object moved far along z since then is found at its new place only after the next step or
// SyncTransforms(). Colliders that joined since then are always tested.
class PhysicsWorld {
  public:
    explicit PhysicsWorld(Log& log);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The frame's step: re-reads the colliders' places, then calls OnTriggerEnter on both sides
    // of every trigger overlap that began since the last step, in the order the colliders
    // joined the world. A pair reports only if a rigidbody is attached to at least one side and
    // not the same one to both.
    void Step();

    // The nearest enabled, non-trigger collider along the ray within maxDistance. A shape the
    // origin is inside of is not hit. The direction need not be unit; zero hits nothing.
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit) const;
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance) const;

    // Re-reads every collider's place now, for ray casts after objects moved along z.
    void SyncTransforms();

    std::size_t colliderCount() const { return live_; }
    // Trigger pairs that overlapped at the last step.
    std::size_t overlapCount() const { return overlaps_.size(); }
    // Bytes reserved by the world's own storage; it stops changing once warm.
    std::size_t capacityBytes() const;

  private:
    friend class Collider;

    enum class SlotState : std::uint8_t { Free, Live, Left };

    // One collider's record; its index is stable while the collider stays in the world. A
    // leaving collider's slot is kept (Left) until the next refresh drops it from order_.
    struct Slot {
        Collider* collider = nullptr;
        std::uint64_t serial = 0;  // join order; a collider that rejoins gets a new one
        Bounds bounds;
        float minZ = 0, maxZ = 0;
        const Rigidbody* body = nullptr;
        bool bodyKnown = false;
        SlotState state = SlotState::Free;
    };

    // Sides ordered by serial.
    struct Pair {
        std::uint64_t first, second;
        std::uint32_t firstSlot, secondSlot;
    };

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Refresh();
    void Sweep();
    void TestPair(std::uint32_t a, std::uint32_t b);
    const Rigidbody* BodyOf(Slot& slot);
    bool Alive(std::uint32_t slot, std::uint64_t serial) const;
    void Dispatch(const Pair& pair);

    Log* log_;
    SlotPool<Slot> slots_;
    // Slots by min z; those from sortedCount_ on joined since the last refresh, unsorted.
    std::vector<std::uint32_t> order_;
    std::size_t sortedCount_ = 0;
    float longest_ = 0;  // the largest z length among the sorted colliders
    std::vector<std::uint32_t> activeTriggers_;
    std::vector<std::uint32_t> activeSolids_;
    std::vector<Pair> overlaps_;  // at the last step, sorted
    std::vector<Pair> current_;
    std::vector<Pair> entered_;
    std::uint64_t nextSerial_ = 1;
    std::size_t live_ = 0;
    bool stepping_ = false;
};

}  // namespace platform
