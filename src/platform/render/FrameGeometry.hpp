#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/GameObject.hpp"
#include "platform/graphics/TrailRenderer.hpp"
#include "platform/math/Math.hpp"
#include "platform/math/Matrix4.hpp"
#include "platform/math/Vector2.hpp"

// CPU-side geometry the renderer builds each frame. No GL here, so it is testable headless.
namespace platform::render {

// One corner of an unlit world-space quad (particle, ribbon, glyph).
struct EffectVertex {
    Vector3 position;
    float u = 0, v = 0;
    Color color;
};

// The six planes of a view-projection matrix, normals pointing inward.
class Frustum {
  public:
    static Frustum FromViewProjection(const Matrix4& viewProjection);
    // False only when the box is certainly outside.
    bool Intersects(const Bounds& box) const;

  private:
    std::array<Vector4, 6> planes_{};
};

// Determinant of the upper 3x3 (negative for a mirroring transform).
float Determinant3x3(const Matrix4& matrix);

// A camera-facing square of side `size` around `center`, uv 0..1.
void AppendBillboard(std::vector<EffectVertex>& vertices, std::vector<std::uint32_t>& indices,
                     Vector3 center, Vector3 right, Vector3 up, float size, Color color);

// A camera-facing ribbon through the trail's points, oldest first, ending at `head`. Width and
// colour run from the trail's start values at the head to its end values at the oldest point,
// by age. v is 0 on one edge and 1 on the other.
void AppendRibbon(std::vector<EffectVertex>& vertices, std::vector<std::uint32_t>& indices,
                  const TrailRenderer& trail, std::span<const TrailRenderer::Point> points,
                  Vector3 head, float now, Vector3 cameraPosition);

// How far below the horizon (the sine of the angle) the sky's gradient has reached its lowest
// colour: skyColor in the shaders mixes with sqrt(min(-e * 2.5, 1)). Below that line the sky is
// one colour, which the clear gives for nothing.
inline constexpr float kSkyFlatBelow = -0.4f;

// The sine of the angle above the horizon of the view ray through a screen point (-1 to 1 both
// ways), given the inverse of the view-projection matrix.
float RayElevation(const Matrix4& inverseViewProjection, float x, float y);

// The screen height (-1 to 1) below which the whole width of the sky has its lowest colour:
// -1 when no part of the screen is that low, 1 when all of it is. `horizon` is the horizon's
// screen height ahead.
float FlatSkyLine(const Matrix4& inverseViewProjection, float horizon);

// What a world-space box covers on the screen (-1 to 1 both ways): the projections of its
// corners in front of the near plane and of the points where its edges cross that plane, whose
// convex hull is the box's outline. No points when none of the box is in front.
struct ScreenHull {
    std::array<Vector2, 20> points{};
    int count = 0;
};
ScreenHull ProjectBox(const Bounds& box, const Matrix4& viewProjection);

// The screen x range a hull covers along the row at height y; false when it misses the row.
bool HullRow(const ScreenHull& hull, float y, float& left, float& right);

// The x range the hull covers along every row from y0 to y1 (its outline is convex, so the two
// rows at the ends bound it); false when it covers none of the band.
bool HullBand(const ScreenHull& hull, float y0, float y1, float& left, float& right);

// Puts boxes that together make one box (the same extent on two axes, touching or overlapping
// on the third) into one, in place; returns how many are left at the front of `boxes`.
std::size_t MergeBoxes(std::span<Bounds> boxes);

// How high a piece of ground reaches, bottom to top.
struct HeightRange {
    float bottom = 0, top = 0;
};

// Whether pieces of ground, sorted by their tops, may be painted with no depth test, lowest
// layer first (a layer: the pieces with one top): the camera is above all of them, nothing else
// drawn reaches below their top, and no piece reaches down into a lower layer. Then no line of
// sight from the camera to a point of the ground or above it passes through a lower layer.
bool GroundPaintable(std::span<const HeightRange> byTop, float cameraY, float lowestOther);

}  // namespace platform::render
