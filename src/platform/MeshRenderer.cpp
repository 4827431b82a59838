#include "platform/MeshRenderer.hpp"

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

Bounds TransformBounds(const Transform& transform, const Bounds& local) {
    // The box's centre moves with the point transform; its half sizes through |M|.
    Vector3 center = transform.TransformPoint(local.center);
    Vector3 ax = transform.TransformPoint(local.center + Vector3{local.extents.x, 0, 0}) - center;
    Vector3 ay = transform.TransformPoint(local.center + Vector3{0, local.extents.y, 0}) - center;
    Vector3 az = transform.TransformPoint(local.center + Vector3{0, 0, local.extents.z}) - center;
    Vector3 extents{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                    std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                    std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    return {center, extents};
}

}  // namespace platform
