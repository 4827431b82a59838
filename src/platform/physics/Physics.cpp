#include "platform/physics/Physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace platform {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

float Axis(Vector3 v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The ray's first contact with a box, in the box's local space where it is axis-aligned; the
// map keeps distances along the ray as they are in the world.
bool RayBox(const BoxCollider& box, Vector3 origin, Vector3 dir, float maxDistance, float& t,
            Vector3& normal) {
    Affine3 toWorld = LocalToWorld(box.transform());
    Affine3 toLocal;
    if (!toWorld.Inverse(toLocal)) return false;
    Vector3 o = toLocal.Vector(origin - toWorld.t);  // subtract first: far from the origin
    Vector3 v = toLocal.Vector(dir);
    Vector3 half{std::fabs(box.size.x) * 0.5f, std::fabs(box.size.y) * 0.5f,
                 std::fabs(box.size.z) * 0.5f};
    Vector3 lo = box.center - half, hi = box.center + half;
    float enter = -kInfinity, exit = kInfinity;
    int enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        float oi = Axis(o, axis), vi = Axis(v, axis);
        float loi = Axis(lo, axis), hii = Axis(hi, axis);
        if (vi == 0) {
            if (oi < loi || oi > hii) return false;
            continue;
        }
        float t1 = (loi - oi) / vi, t2 = (hii - oi) / vi;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
            enter = t1;
            enterAxis = axis;
        }
        exit = std::min(exit, t2);
        if (enter > exit) return false;
    }
    // A negative entry means the origin is inside (or the box is behind).
    if (enterAxis < 0 || enter < 0 || enter > maxDistance) return false;
    t = enter;
    // The face's outward normal is minus the gradient of the local coordinate.
    Vector3 gradient{Axis(toLocal.x, enterAxis), Axis(toLocal.y, enterAxis),
                     Axis(toLocal.z, enterAxis)};
    normal = Normalized(Axis(v, enterAxis) > 0 ? -gradient : gradient);
    return true;
}

bool RaySphere(const SphereCollider& sphere, Vector3 origin, Vector3 dir, float maxDistance,
               float& t, Vector3& normal) {
    Vector3 c = sphere.worldCenter();
    float r = sphere.worldRadius();
    Vector3 m = origin - c;
    float b = Dot(m, dir);
    float cc = Dot(m, m) - r * r;
    if (cc < 0) return false;  // origin inside
    if (b > 0) return false;   // pointing away
    float disc = b * b - cc;
    if (disc < 0) return false;
    float hit = std::max(0.0f, -b - std::sqrt(disc));
    if (hit > maxDistance) return false;
    t = hit;
    normal = Normalized(m + dir * hit);
    return true;
}

bool RayShape(const Collider& c, Vector3 origin, Vector3 dir, float maxDistance, float& t,
              Vector3& normal) {
    if (c.shape() == ColliderShape::Box) {
        return RayBox(static_cast<const BoxCollider&>(c), origin, dir, maxDistance, t, normal);
    }
    return RaySphere(static_cast<const SphereCollider&>(c), origin, dir, maxDistance, t, normal);
}

// Sphere against an oriented box: the closest point of the box to the centre.
bool SphereTouchesBox(const Bounds& sphere, const BoxCollider& box) {
    Affine3 m = LocalToWorld(box.transform());
    Vector3 half{std::fabs(box.size.x) * 0.5f, std::fabs(box.size.y) * 0.5f,
                 std::fabs(box.size.z) * 0.5f};
    Vector3 boxCenter = m.Point(box.center);
    Vector3 d = sphere.center - boxCenter;
    Vector3 closest = boxCenter;
    for (Vector3 axis : {m.x * half.x, m.y * half.y, m.z * half.z}) {
        float length = axis.Magnitude();
        if (!(length > 0)) continue;
        Vector3 u = axis / length;
        closest += u * std::clamp(Dot(d, u), -length, length);
    }
    float r = sphere.extents.x;
    return (sphere.center - closest).SqrMagnitude() <= r * r;
}

bool PairLess(std::uint64_t a1, std::uint64_t a2, std::uint64_t b1, std::uint64_t b2) {
    return a1 != b1 ? a1 < b1 : a2 < b2;
}

}  // namespace

namespace {
// Room reserved up front, so colliders joining as pooled pieces and pickups come into play (a
// new peak of them at once) do not grow the lists in a frame.
constexpr std::size_t kExpectedColliders = 512;
constexpr std::size_t kExpectedPairs = 128;
}  // namespace

PhysicsWorld::PhysicsWorld(Log& log) : log_(&log) {
    slots_.reserve(kExpectedColliders);
    order_.reserve(kExpectedColliders);
    activeTriggers_.reserve(kExpectedColliders);
    activeSolids_.reserve(kExpectedColliders);
    overlaps_.reserve(kExpectedPairs);
    current_.reserve(kExpectedPairs);
    entered_.reserve(kExpectedPairs);
}

PhysicsWorld::~PhysicsWorld() {
    for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
        if (slots_[i].state == SlotState::Live) slots_[i].collider->world_ = nullptr;
    }
}

void PhysicsWorld::Add(Collider& collider) {
    Slot slot;
    slot.collider = &collider;
    slot.serial = nextSerial_++;
    slot.state = SlotState::Live;
    const std::uint32_t index = slots_.Add(slot).slot;
    // Placed at the next refresh; ray casts test it fully until then.
    order_.push_back(index);
    collider.world_ = this;
    collider.slot_ = index;
    ++live_;
}

void PhysicsWorld::Remove(Collider& collider) {
    Slot& slot = slots_[collider.slot_];
    slot.collider = nullptr;
    // Not reusable until the refresh drops it from order_, which would otherwise list it twice.
    slot.state = SlotState::Left;
    collider.world_ = nullptr;
    --live_;
}

bool PhysicsWorld::Alive(std::uint32_t slot, std::uint64_t serial) const {
    return slot < slots_.slotCount() && slots_[slot].state == SlotState::Live &&
           slots_[slot].serial == serial;
}

void PhysicsWorld::SyncTransforms() {
    Refresh();
}

void PhysicsWorld::Refresh() {
    std::erase_if(order_, [this](std::uint32_t s) { return slots_[s].state != SlotState::Live; });
    for (std::uint32_t i = 0; i < slots_.slotCount(); ++i) {
        if (slots_[i].state == SlotState::Left) slots_.Remove(slots_.HandleAt(i));
    }
    for (std::uint32_t s : order_) {
        Slot& slot = slots_[s];
        slot.bounds = slot.collider->bounds();
        slot.minZ = slot.bounds.center.z - slot.bounds.extents.z;
        slot.maxZ = slot.bounds.center.z + slot.bounds.extents.z;
        // A broken transform sorts last and meets nothing.
        if (!(slot.minZ <= slot.maxZ)) slot.minZ = slot.maxZ = kInfinity;
        slot.bodyKnown = false;
    }
    // Insertion sort: the order barely changes between steps.
    for (std::size_t i = 1; i < order_.size(); ++i) {
        std::uint32_t s = order_[i];
        float key = slots_[s].minZ;
        std::size_t j = i;
        while (j > 0 && slots_[order_[j - 1]].minZ > key) {
            order_[j] = order_[j - 1];
            --j;
        }
        order_[j] = s;
    }
    sortedCount_ = order_.size();
    longest_ = 0;
    for (std::uint32_t s : order_) {
        if (slots_[s].maxZ < kInfinity)
            longest_ = std::max(longest_, slots_[s].maxZ - slots_[s].minZ);
    }
}

const Rigidbody* PhysicsWorld::BodyOf(Slot& slot) {
    if (!slot.bodyKnown) {
        slot.body = slot.collider->attachedRigidbody();
        slot.bodyKnown = true;
    }
    return slot.body;
}

void PhysicsWorld::TestPair(std::uint32_t a, std::uint32_t b) {
    Slot& sa = slots_[a];
    Slot& sb = slots_[b];
    if (!sa.bounds.Intersects(sb.bounds)) return;
    const Rigidbody* ba = BodyOf(sa);
    const Rigidbody* bb = BodyOf(sb);
    if (ba == bb) return;  // neither has one, or both belong to the same body
    const Collider& ca = *sa.collider;
    const Collider& cb = *sb.collider;
    bool sphereA = ca.shape() == ColliderShape::Sphere;
    bool sphereB = cb.shape() == ColliderShape::Sphere;
    if (sphereA && sphereB) {
        float r = sa.bounds.extents.x + sb.bounds.extents.x;
        if ((sa.bounds.center - sb.bounds.center).SqrMagnitude() > r * r) return;
    } else if (sphereA) {
        if (!SphereTouchesBox(sa.bounds, static_cast<const BoxCollider&>(cb))) return;
    } else if (sphereB) {
        if (!SphereTouchesBox(sb.bounds, static_cast<const BoxCollider&>(ca))) return;
    }
    if (sa.serial < sb.serial) {
        current_.push_back(Pair{sa.serial, sb.serial, a, b});
    } else {
        current_.push_back(Pair{sb.serial, sa.serial, b, a});
    }
}

void PhysicsWorld::Sweep() {
    activeTriggers_.clear();
    activeSolids_.clear();
    for (std::uint32_t s : order_) {
        const Slot& slot = slots_[s];
        const Collider& c = *slot.collider;
        if (!c.enabled) continue;
        auto passed = [this, &slot](std::uint32_t t) { return slots_[t].maxZ < slot.minZ; };
        std::erase_if(activeTriggers_, passed);
        std::erase_if(activeSolids_, passed);
        // Only pairs with a trigger matter, so solids never meet solids.
        for (std::uint32_t t : activeTriggers_) TestPair(t, s);
        if (c.isTrigger) {
            for (std::uint32_t t : activeSolids_) TestPair(t, s);
            activeTriggers_.push_back(s);
        } else {
            activeSolids_.push_back(s);
        }
    }
}

void PhysicsWorld::Step() {
    if (stepping_) {
        log_->Error("physics step from inside a trigger callback ignored");
        return;
    }
    stepping_ = true;
    Refresh();
    current_.clear();
    Sweep();
    std::sort(current_.begin(), current_.end(), [](const Pair& x, const Pair& y) {
        return PairLess(x.first, x.second, y.first, y.second);
    });
    // Collected before any callback, which may change the world.
    entered_.clear();
    std::size_t old = 0;
    for (const Pair& p : current_) {
        while (old < overlaps_.size() &&
               PairLess(overlaps_[old].first, overlaps_[old].second, p.first, p.second)) {
            ++old;
        }
        bool known = old < overlaps_.size() && overlaps_[old].first == p.first &&
                     overlaps_[old].second == p.second;
        if (!known) entered_.push_back(p);
    }
    overlaps_.swap(current_);
    for (const Pair& p : entered_) Dispatch(p);
    // Ray casts later in the frame should see what the callbacks moved.
    if (!entered_.empty()) Refresh();
    stepping_ = false;
}

void PhysicsWorld::Dispatch(const Pair& pair) {
    for (int side = 0; side < 2; ++side) {
        std::uint32_t self = side == 0 ? pair.firstSlot : pair.secondSlot;
        std::uint32_t other = side == 0 ? pair.secondSlot : pair.firstSlot;
        // Re-checked before every call: a callback may take either side out of the world.
        for (std::size_t i = 0;; ++i) {
            if (!Alive(pair.firstSlot, pair.first) || !Alive(pair.secondSlot, pair.second)) {
                return;
            }
            const GameObject& object = slots_[self].collider->gameObject();
            if (i >= object.components().size()) break;
            Behaviour* b = object.components()[i]->AsBehaviour();
            if (b && b->isActiveAndEnabled()) b->OnTriggerEnter(*slots_[other].collider);
        }
    }
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                           RaycastHit& hit) const {
    Vector3 dir = Normalized(direction);
    if (dir == Vector3{} || !(maxDistance >= 0)) return false;
    float best = maxDistance;
    Collider* found = nullptr;
    Vector3 foundNormal;
    auto consider = [&](std::uint32_t s) {
        const Slot& slot = slots_[s];
        if (slot.state != SlotState::Live) return;
        Collider& c = *slot.collider;
        if (!c.enabled || c.isTrigger) return;
        float t;
        Vector3 normal;
        if (RayShape(c, origin, dir, best, t, normal) && (!found || t < best)) {
            best = t;
            found = &c;
            foundNormal = normal;
        }
    };
    // Slack for rounding between the cached boxes and the exact tests.
    float slack = 1e-3f + 1e-5f * std::fabs(origin.z);
    // Nothing that starts further back than the longest collider can reach the ray.
    float reach = std::min(origin.z, dir.z == 0 ? origin.z : origin.z + dir.z * best) - slack;
    auto first = std::partition_point(
        order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(sortedCount_),
        [this, reach](std::uint32_t s) { return slots_[s].minZ < reach - longest_; });
    for (auto i = static_cast<std::size_t>(first - order_.begin()); i < sortedCount_; ++i) {
        std::uint32_t s = order_[i];
        // The ray's z range shrinks as nearer hits are found.
        float far = dir.z == 0 ? origin.z : origin.z + dir.z * best;
        float zLo = std::min(origin.z, far) - slack, zHi = std::max(origin.z, far) + slack;
        if (slots_[s].minZ > zHi) break;
        if (slots_[s].maxZ < zLo) continue;
        consider(s);
    }
    for (std::size_t i = sortedCount_; i < order_.size(); ++i) consider(order_[i]);
    if (!found) return false;
    hit.collider = found;
    hit.distance = best;
    hit.point = origin + dir * best;
    hit.normal = foundNormal;
    return true;
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance) const {
    RaycastHit hit;
    return Raycast(origin, direction, maxDistance, hit);
}

std::size_t PhysicsWorld::capacityBytes() const {
    return slots_.capacityBytes() +
           (order_.capacity() + activeTriggers_.capacity() + activeSolids_.capacity()) *
               sizeof(std::uint32_t) +
           (overlaps_.capacity() + current_.capacity() + entered_.capacity()) * sizeof(Pair);
}

}  // namespace platform
