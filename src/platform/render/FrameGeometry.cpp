#include "platform/render/FrameGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace platform::render {

namespace {

Vector4 Row(const Matrix4& m, int row) {
    return {m(row, 0), m(row, 1), m(row, 2), m(row, 3)};
}

Vector4 Add(Vector4 a, Vector4 b, float sign) {
    return {a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z, a.w + sign * b.w};
}

Color LerpColor(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace

Frustum Frustum::FromViewProjection(const Matrix4& m) {
    // Each plane is the last row plus or minus another (clip-space -w <= x, y, z <= w).
    Frustum f;
    const Vector4 w = Row(m, 3);
    for (int axis = 0; axis < 3; ++axis) {
        f.planes_[static_cast<std::size_t>(axis * 2)] = Add(w, Row(m, axis), 1);
        f.planes_[static_cast<std::size_t>(axis * 2 + 1)] = Add(w, Row(m, axis), -1);
    }
    return f;
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const Vector4& p : planes_) {
        const float reach = std::fabs(p.x) * box.extents.x + std::fabs(p.y) * box.extents.y +
                            std::fabs(p.z) * box.extents.z;
        const float distance = p.x * box.center.x + p.y * box.center.y + p.z * box.center.z + p.w;
        if (distance + reach < 0) return false;
    }
    return true;
}

float Determinant3x3(const Matrix4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

void AppendBillboard(std::vector<EffectVertex>& vertices, std::vector<std::uint32_t>& indices,
                     Vector3 center, Vector3 right, Vector3 up, float size, Color color) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const Vector3 r = right * (size * 0.5f);
    const Vector3 u = up * (size * 0.5f);
    vertices.push_back({center - r - u, 0, 0, color});
    vertices.push_back({center + r - u, 1, 0, color});
    vertices.push_back({center + r + u, 1, 1, color});
    vertices.push_back({center - r + u, 0, 1, color});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

void AppendRibbon(std::vector<EffectVertex>& vertices, std::vector<std::uint32_t>& indices,
                  const TrailRenderer& trail, std::span<const TrailRenderer::Point> points,
                  Vector3 head, float now, Vector3 cameraPosition) {
    struct PathPoint {
        Vector3 position;
        float age = 0;
    };
    const auto first = static_cast<std::uint32_t>(vertices.size());
    std::uint32_t count = 0;
    auto emit = [&](const PathPoint& at, Vector3 along) {
        Vector3 side = Normalized(Cross(along, cameraPosition - at.position));
        if (side.SqrMagnitude() < 0.5f) side = Vector3::Right();
        const float halfWidth = Lerp(trail.startWidth, trail.endWidth, at.age) * 0.5f;
        const Color color = LerpColor(trail.startColor, trail.endColor, at.age);
        vertices.push_back({at.position - side * halfWidth, at.age, 0, color});
        vertices.push_back({at.position + side * halfWidth, at.age, 1, color});
        ++count;
    };
    const float life = trail.time > 0 ? trail.time : 1;
    // Newest first, from the head; each point's direction is taken across its neighbours.
    PathPoint previous;
    PathPoint current{head, 0};
    bool hasPrevious = false;
    for (std::size_t i = points.size(); i-- > 0;) {
        if ((points[i].position - current.position).SqrMagnitude() < 1e-6f) continue;
        const PathPoint next{points[i].position, Clamp01((now - points[i].time) / life)};
        emit(current, (hasPrevious ? previous.position : current.position) - next.position);
        previous = current;
        hasPrevious = true;
        current = next;
    }
    if (!hasPrevious) return;
    emit(current, previous.position - current.position);
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const std::uint32_t a = first + i * 2;
        for (std::uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) indices.push_back(a + k);
    }
}

float RayElevation(const Matrix4& inverse, float x, float y) {
    const Vector4 n = inverse * Vector4{x, y, -1, 1};
    const Vector4 f = inverse * Vector4{x, y, 1, 1};
    if (n.w == 0 || f.w == 0) return 0;
    const Vector3 d{f.x / f.w - n.x / n.w, f.y / f.w - n.y / n.w, f.z / f.w - n.z / n.w};
    const float length = d.Magnitude();
    return length > 0 ? d.y / length : 0;
}

float FlatSkyLine(const Matrix4& inverse, float horizon) {
    // The screen's sides are the last to get there: the same height is a shallower ray there.
    auto flat = [&](float y) {
        return RayElevation(inverse, -1, y) <= kSkyFlatBelow &&
               RayElevation(inverse, 1, y) <= kSkyFlatBelow &&
               RayElevation(inverse, 0, y) <= kSkyFlatBelow;
    };
    if (!flat(-1) || horizon <= -1) return -1;
    float low = -1, high = std::min(horizon, 1.0f);
    if (flat(high)) return high;  // as far as the screen or the horizon goes
    for (int i = 0; i < 20; ++i) {
        const float mid = (low + high) * 0.5f;
        (flat(mid) ? low : high) = mid;
    }
    return low;
}

}  // namespace platform::render
