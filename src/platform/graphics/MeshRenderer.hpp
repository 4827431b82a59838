#pragma once

#include <memory>

#include "platform/core/GameObject.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/graphics/Material.hpp"
#include "platform/graphics/Mesh.hpp"

namespace platform {

// Which mesh an object shows.
class MeshFilter : public Component {
  public:
    Mesh* mesh = nullptr;  // owned by the scene
};

// Draws the object's mesh with a material. The shared material belongs to the scene; asking for
// `material()` gives this renderer a copy of its own, as a per-instance colour needs.
class MeshRenderer : public Component, public Drawable {
  public:
    bool enabled = true;

    Material* sharedMaterial() const { return shared_; }
    void SetSharedMaterial(Material* material) {
        shared_ = material;
        instance_.reset();
    }
    Material& material();
    bool hasInstanceMaterial() const { return instance_ != nullptr; }
    // What the renderer draws with: its own copy if it made one, else the shared material.
    const Material* drawnMaterial() const { return instance_ ? instance_.get() : shared_; }

    // World-space box around the mesh, from its local bounds and the object's transform (and,
    // for round meshes, their bounding sphere, so a spinning ball keeps its height).
    Bounds bounds() const;

    void Draw(DrawContext& out) override;

  private:
    const MeshFilter* filter_ = nullptr;  // found at the first draw; lives as long as this
    Material* shared_ = nullptr;
    std::unique_ptr<Material> instance_;
};

// World-space box of a local box under a transform.
inline Bounds TransformBounds(const Transform& transform, const Bounds& local) {
    return TransformBounds(transform.localToWorldMatrix(), local);
}

// World-space box of a mesh drawn with `world`. A turning round mesh (the ball, a spinning coin)
// keeps its size: on the axes where the turn widens its box, the box around its bounding sphere
// is tighter.
Bounds MeshWorldBounds(const Mesh& mesh, const Matrix4& world);

}  // namespace platform
