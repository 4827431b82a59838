#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/ResourceId.hpp"
#include "platform/math/Math.hpp"

namespace platform {

struct Vertex {
    Vector3 position;
    Vector3 normal;
};

// Triangle geometry in the object's local space.
class Mesh {
  public:
    Mesh(std::string name, std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);
    // A mesh known only by its extent (enough for bounds and hit tests).
    Mesh(std::string name, Bounds bounds) : name_(std::move(name)), bounds_(bounds) {}

    const std::string& name() const { return name_; }
    // Never another mesh's, even one at this address after this one has gone.
    std::uint64_t id() const { return id_.value(); }
    const Bounds& bounds() const { return bounds_; }
    // Distance from the bounds' centre to the farthest vertex (0 for a mesh known by its box).
    float boundingRadius() const { return boundingRadius_; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }

    // Mostly flat faces, their edges rounded in a few steps at most: light per vertex is exact
    // on the faces and looks the same on the edges, so the renderer lights it per vertex.
    bool faceted() const { return faceted_; }
    void SetFaceted(bool faceted) { faceted_ = faceted; }

    // Whatever looks into its bounds from outside meets it or what the scene stands on it (a
    // track's base with its cells): the renderer draws no sky where a solid mesh will cover it.
    bool solid() const { return solid_; }
    void SetSolid(bool solid) { solid_ = solid; }

    // What the scene stands on (a track's cells and base): convex pieces side by side in layers,
    // each layer's bottom at or above the top of the one under it. While the camera and all
    // else drawn are above the ground's top, nothing can be behind it, so the renderer paints
    // the ground first, lowest layer first and far to near, with no depth test.
    bool ground() const { return ground_; }
    void SetGround(bool ground) { ground_ = ground; }

    // A plainer mesh that looks the same from afar, drawn in this one's place from `distance`
    // on (where the detail it leaves out is a pixel or two). Culling and the `solid` and
    // `ground` flags still go by this mesh. Not owned: it must live as long as this mesh is
    // drawn.
    void SetFarDetail(const Mesh* far, float distance) {
        far_ = far;
        farDistance_ = distance;
    }
    const Mesh* farDetail() const { return far_; }
    float farDistance() const { return farDistance_; }

  private:
    std::string name_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    Bounds bounds_;
    float boundingRadius_ = 0;
    bool faceted_ = false;
    bool solid_ = false;
    bool ground_ = false;
    const Mesh* far_ = nullptr;
    float farDistance_ = 0;
    ResourceId id_;
};

}  // namespace platform
