/*
 * Places colliders in the world and keeps the physics world's list of them current. LocalToWorld
 * folds a transform and its parents into one affine map, from which the box takes its world
 * bounds; the sphere uses the lossy scale instead. Attaching, activation, detaching and
 * destruction all go through Join and Leave, which test world_ so that repeated calls do no harm.
 */
#include "platform/Collider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Physics.hpp"
#include "platform/Rigidbody.hpp"

namespace platform {

bool Affine3::Inverse(Affine3& out) const {
    // The cross products of the columns are the inverse's rows times the determinant. On refusal
    // `out` is left as it was.
    Vector3 r0 = Cross(y, z), r1 = Cross(z, x), r2 = Cross(x, y);
    float det = Dot(x, r0);
    if (!(std::fabs(det) > 1e-24f)) return false;  // also refuses NaN
    float k = 1.0f / det;
    r0 *= k;
    r1 *= k;
    r2 *= k;
    // The rows of the inverse are r0..r2; store them as columns.
    out.x = {r0.x, r1.x, r2.x};
    out.y = {r0.y, r1.y, r2.y};
    out.z = {r0.z, r1.z, r2.z};
    // Undoes the translation after the rotation and scale, so it needs the three columns set
    // above.
    out.t = -out.Vector(t);
    return true;
}

namespace {
// Scales first, then rotates, then moves. A quarter turn about y (q.y = q.w = 0.707) sends the x
// axis to (0, 0, -1).
Affine3 LocalMap(const Transform& level) {
    Quaternion q = level.localRotation();
    Vector3 s = level.localScale();
    Vector3 c0{1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z),
               2 * (q.x * q.z - q.w * q.y)};
    Vector3 c1{2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z),
               2 * (q.y * q.z + q.w * q.x)};
    Vector3 c2{2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x),
               1 - 2 * (q.x * q.x + q.y * q.y)};
    return {c0 * s.x, c1 * s.y, c2 * s.z, level.localPosition()};
}
}  // namespace

Affine3 LocalToWorld(const Transform& transform) {
    Affine3 m = LocalMap(transform);
    // Leaf to root: each level's map is applied on top of what its children built.
    for (const Transform* level = transform.parent(); level; level = level->parent()) {
        Affine3 local = LocalMap(*level);
        // Axes go through Vector and the origin through Point, so a parent's position shifts only
        // the origin.
        m = Affine3{local.Vector(m.x), local.Vector(m.y), local.Vector(m.z), local.Point(m.t)};
    }
    return m;
}

// --- Collider --------------------------------------------------------------------------------

Collider::~Collider() {
    Leave();
}

Rigidbody* Collider::attachedRigidbody() const {
    // The search starts at the collider's own object, so the nearest body wins.
    for (Transform* t = &transform(); t; t = t->parent()) {
        if (Rigidbody* body = t->gameObject().GetComponent<Rigidbody>()) return body;
    }
    return nullptr;
}

void Collider::OnAttached() {
    if (gameObject().activeInHierarchy()) Join();
}

void Collider::OnActiveInHierarchyChanged(bool active) {
    if (active) {
        Join();
    } else {
        Leave();
    }
}

void Collider::OnDetached() {
    Leave();
}

void Collider::Join() {
    if (!world_) engine().physics().Add(*this);
}

void Collider::Leave() {
    if (world_) world_->Remove(*this);
}

// --- Shapes ----------------------------------------------------------------------------------

Bounds BoxCollider::bounds() const {
    Affine3 m = LocalToWorld(transform());
    // Turned 45 degrees about y, a 2-unit cube reaches 0.707 + 0.707 = 1.414 along x.
    Vector3 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
    Vector3 ax = m.x * h.x, ay = m.y * h.y, az = m.z * h.z;
    return {m.Point(center),
            {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
             std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
             std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)}};
}

float SphereCollider::worldRadius() const {
    Vector3 s = transform().lossyScale();
    return std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

Bounds SphereCollider::bounds() const {
    float r = worldRadius();
    return {worldCenter(), {r, r, r}};
}

}  // namespace platform
