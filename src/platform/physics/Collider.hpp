#pragma once

#include <cstdint>

#include "platform/core/GameObject.hpp"
#include "platform/math/Math.hpp"

namespace platform {

class PhysicsWorld;
class Rigidbody;

// A transform chain's local-to-world map: the images of the local axes and the origin.
// Non-uniform scale under a rotated child gives a sheared map, which this keeps exactly.
struct Affine3 {
    Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    Vector3 t;

    Vector3 Vector(Vector3 v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 Point(Vector3 p) const { return t + Vector(p); }
    // False when the map flattens some axis (a zero scale).
    bool Inverse(Affine3& out) const;
};

// The transform's cached world map, in this form.
Affine3 LocalToWorld(const Transform& transform);

enum class ColliderShape { Box, Sphere };

// A shape that ray casts hit and trigger volumes detect. It is in the physics world while its
// object is active in the hierarchy; `enabled` is read at each query and step.
class Collider : public Component {
  public:
    ~Collider() override;

    bool isTrigger = false;
    bool enabled = true;

    ColliderShape shape() const { return shape_; }
    // World-space box around the shape.
    virtual Bounds bounds() const = 0;
    // The rigidbody on this object or on its nearest ancestor that has one.
    Rigidbody* attachedRigidbody() const;
    bool inWorld() const { return world_ != nullptr; }

  protected:
    explicit Collider(ColliderShape shape) : shape_(shape) {}

    void OnAttached() override;
    void OnActiveInHierarchyChanged(bool active) override;
    void OnDetached() override;

  private:
    friend class PhysicsWorld;

    void Join();
    void Leave();

    ColliderShape shape_;
    PhysicsWorld* world_ = nullptr;
    std::uint32_t slot_ = 0;  // the world's record of this collider
};

// A box in the object's local space; the transform chain's rotation and scale apply.
class BoxCollider final : public Collider {
  public:
    BoxCollider() : Collider(ColliderShape::Box) {}

    Vector3 center{};
    Vector3 size{1, 1, 1};

    Bounds bounds() const override;
};

// A sphere whose world radius is `radius` times the largest absolute component of the
// object's lossy scale.
class SphereCollider final : public Collider {
  public:
    SphereCollider() : Collider(ColliderShape::Sphere) {}

    Vector3 center{};
    float radius = 0.5f;

    Vector3 worldCenter() const { return transform().TransformPoint(center); }
    float worldRadius() const;
    Bounds bounds() const override;
};

}  // namespace platform
