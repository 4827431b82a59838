#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/graphics/Mesh.hpp"
#include "platform/math/Math.hpp"

namespace platform {

// Procedural meshes in local space: counter-clockwise triangles seen from outside, outward unit
// normals, flat on hard edges and smooth on curved surfaces. Every round outline also gets a
// vertex at each quarter turn its arc covers, so the local bounds reach the true radius on every
// axis whatever the segment count.

// A box centred on the origin.
std::unique_ptr<Mesh> MakeCube(std::string name, Vector3 size = {1, 1, 1});

// A rectangle on the top of a box, in the box's local x and z.
struct TopArea {
    float minX, maxX, minZ, maxZ;
};

// A box centred on the origin whose top face leaves out the `covered` areas: what stands there
// hides them, and a rasterizer pays for every pixel of a face even where it is hidden. The top
// is cut along every area's edges (no vertex on another triangle's edge, so no cracks).
std::unique_ptr<Mesh> MakeBoxUnder(std::string name, Vector3 size,
                                   std::span<const TopArea> covered);

// A box's sides, so that those nothing ever looks at can be left out.
enum BoxSide : unsigned {
    kSideLeft = 1,    // -x
    kSideRight = 2,   // +x
    kSideBottom = 4,  // -y
    kSideTop = 8,     // +y
    kSideFront = 16,  // -z
    kSideBack = 32,   // +z
};
inline constexpr unsigned kAllSides = 63;

// A box centred on the origin whose edges and corners are rounded with `radius` (clamped to half
// the smallest side). `segments` is the number of steps across each rounded edge, rounded up to
// an even count. A side not in `sides` has no triangles, each of its neighbours rounds only its
// own half of their edge, and its vertices stay, so the bounds are still the whole box's.
std::unique_ptr<Mesh> MakeRoundedBox(std::string name, Vector3 size, float radius, int segments,
                                     unsigned sides = kAllSides);

// A sphere centred on the origin: `rings` bands from pole to pole (y), `segments` around.
std::unique_ptr<Mesh> MakeSphere(std::string name, float radius = 0.5f, int rings = 16,
                                 int segments = 24);

// A capped cylinder along y, centred on the origin.
std::unique_ptr<Mesh> MakeCylinder(std::string name, float radius = 0.5f, float height = 1,
                                   int segments = 24);

// A ring in the xy plane around the z axis, starting on +x and turning towards +y. An arc below
// 360 degrees is closed with flat caps (a horseshoe).
std::unique_ptr<Mesh> MakeTorus(std::string name, float majorRadius, float minorRadius,
                                int majorSegments, int minorSegments, float arcDegrees = 360);

// A single quad in the xz plane facing +y, centred on the origin.
std::unique_ptr<Mesh> MakePlane(std::string name, float width, float depth);

// A capped cone along y, centred on the origin: base at -height/2, apex at +height/2.
std::unique_ptr<Mesh> MakeCone(std::string name, float radius, float height, int segments);

}  // namespace platform
