#include "platform/graphics/MeshRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

Material& MeshRenderer::material() {
    if (!instance_) {
        instance_ = shared_ ? std::make_unique<Material>(*shared_)
                            : std::make_unique<Material>("default", Color{});
    }
    return *instance_;
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return Bounds{transform().position(), {}};
    const Mesh& mesh = *filter->mesh;
    Bounds box = TransformBounds(transform(), mesh.bounds());
    if (mesh.boundingRadius() <= 0) return box;
    // A turning round mesh keeps its size: the box around its bounding sphere is tighter than
    // the turned box on the axes where the turn widens it.
    Vector3 s = transform().lossyScale();
    float r = mesh.boundingRadius() * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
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
