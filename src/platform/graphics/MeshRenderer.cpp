/*
 * Gives an object's mesh to the draw context with its matrix and material, and works out its world
 * box. The mesh comes from the MeshFilter beside it.
 */
#include "platform/graphics/MeshRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

Material& MeshRenderer::material() {
    // Copied once, at the first call; later changes to the shared material do not reach the copy.
    if (!instance_) {
        instance_ = shared_ ? std::make_unique<Material>(*shared_)
                            : std::make_unique<Material>("default", Color{});
    }
    return *instance_;
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return Bounds{transform().position(), {}};
    return MeshWorldBounds(*filter->mesh, transform().localToWorldMatrix());
}

Bounds MeshWorldBounds(const Mesh& mesh, const Matrix4& world) {
    Bounds box = TransformBounds(world, mesh.bounds());
    if (mesh.boundingRadius() <= 0) return box;
    float scale2 = 0;
    for (int col = 0; col < 3; ++col) {
        // The columns are the local axes after the transform, so the longest holds the largest
        // scale: radius 0.5 under scale (1, 2, 1) gives r = 1.
        const Vector3 axis{world(0, col), world(1, col), world(2, col)};
        scale2 = std::max(scale2, axis.SqrMagnitude());
    }
    const float r = mesh.boundingRadius() * std::sqrt(scale2);
    box.extents = {std::min(box.extents.x, r), std::min(box.extents.y, r),
                   std::min(box.extents.z, r)};
    return box;
}

void MeshRenderer::Draw(DrawContext& out) {
    if (!enabled) return;
    if (!filter_) filter_ = gameObject().GetComponent<MeshFilter>();
    if (!filter_ || !filter_->mesh) return;
    out.DrawMesh(*filter_->mesh, transform().localToWorldMatrix(), drawnMaterial());
}

}  // namespace platform
