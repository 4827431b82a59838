#include "platform/MeshRenderer.hpp"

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
    return TransformBounds(transform(), filter->mesh->bounds());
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
