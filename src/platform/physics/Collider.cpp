/*
 * Gives colliders their world-space boxes and keeps them registered with the physics world while
 * their object is active. Attachment, activation, detachment and destruction all end in Join or
 * Leave, which treat world_ as the record of membership, so a repeated call does nothing. Bounds
 * are worked out from the current transform on each call and not stored here.
 */
#include "platform/physics/Collider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace platform {

bool Affine3::Inverse(Affine3& out) const {
    Vector3 r0 = Cross(y, z), r1 = Cross(z, x), r2 = Cross(x, y);
    float det = Dot(x, r0);
    // A uniform scale s has determinant s cubed, so the cutoff sits near a scale of 1e-8. On
    // failure out is left untouched.
    if (!(std::fabs(det) > 1e-24f)) return false;  // also refuses NaN
    float k = 1.0f / det;
    r0 *= k;
    r1 *= k;
    r2 *= k;
    // The rows of the inverse are r0..r2; store them as columns.
    out.x = {r0.x, r1.x, r2.x};
    out.y = {r0.y, r1.y, r2.y};
    out.z = {r0.z, r1.z, r2.z};
    // Needs out's axes already set, since the offset is t sent through the inverse and negated.
    out.t = -out.Vector(t);
    return true;
}

Affine3 LocalToWorld(const Transform& transform) {
    const Matrix4& m = transform.localToWorldMatrix();
    return {{m(0, 0), m(1, 0), m(2, 0)},
            {m(0, 1), m(1, 1), m(2, 1)},
            {m(0, 2), m(1, 2), m(2, 2)},
            {m(0, 3), m(1, 3), m(2, 3)}};
}

// --- Collider --------------------------------------------------------------------------------

Collider::~Collider() {
    Leave();
}

Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent()) {
        for (const auto& component : t->gameObject().components()) {
            if (Rigidbody* body = component->AsRigidbody()) return body;
        }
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
    Vector3 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
    Vector3 ax = m.x * h.x, ay = m.y * h.y, az = m.z * h.z;
    // Each extent sums the absolute reach of all three axes: a unit cube turned 45 degrees about y
    // reaches 0.354 + 0.354 = 0.707 along x.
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
