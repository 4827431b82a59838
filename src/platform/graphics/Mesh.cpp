/*
 * Stores the geometry and derives the local box and the bounding radius from it, in two passes
 * because the radius is measured from the finished box's centre.
 */
#include "platform/graphics/Mesh.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

Mesh::Mesh(std::string name, std::vector<Vertex> vertices, std::vector<std::uint32_t> indices)
    : name_(std::move(name)), vertices_(std::move(vertices)), indices_(std::move(indices)) {
    // Without vertices front() would be undefined, so bounds and radius keep their defaults.
    if (vertices_.empty()) return;
    Vector3 lo = vertices_.front().position, hi = lo;
    for (const Vertex& v : vertices_) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
              std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
              std::max(hi.z, v.position.z)};
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
    float r2 = 0;
    for (const Vertex& v : vertices_)
        r2 = std::max(r2, (v.position - bounds_.center).SqrMagnitude());
    boundingRadius_ = std::sqrt(r2);
}

}  // namespace platform
