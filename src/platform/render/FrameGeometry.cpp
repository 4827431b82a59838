/*
 * Works out geometry for a frame on the CPU: culling planes, billboard and ribbon vertices, the
 * height up to which the sky counts as flat, screen outlines of boxes, box merging and a check on
 * ground layers. The functions keep no state between calls; results go back by value or into the
 * caller's storage. ProjectBox makes the point set that HullRow slices, and HullBand combines two
 * slices, while FlatSkyLine searches using RayElevation.
 */
#include "platform/render/FrameGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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
        // The even plane keeps w + x >= 0 and the odd one w - x >= 0, and likewise for y and z.
        // They are not normalised, because Intersects only needs the sign.
        f.planes_[static_cast<std::size_t>(axis * 2)] = Add(w, Row(m, axis), 1);
        f.planes_[static_cast<std::size_t>(axis * 2 + 1)] = Add(w, Row(m, axis), -1);
    }
    return f;
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const Vector4& p : planes_) {
        // Reach is how far the box extends along the plane's normal. With plane (1, 0, 0, 5), a
        // box centred at x = -6 with extent 2 has distance -1 and reach 2, so it stays. Only a box
        // wholly behind one plane is refused; one just past a frustum corner can still pass.
        const float reach = std::fabs(p.x) * box.extents.x + std::fabs(p.y) * box.extents.y +
                            std::fabs(p.z) * box.extents.z;
        const float distance = p.x * box.center.x + p.y * box.center.y + p.z * box.center.z + p.w;
        if (distance + reach < 0) return false;
    }
    return true;
}

// Expands along the first row of the upper-left block, so translation plays no part. A negative
// result means the map mirrors.
float Determinant3x3(const Matrix4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

void AppendBillboard(std::vector<EffectVertex>& vertices, std::vector<std::uint32_t>& indices,
                     Vector3 center, Vector3 right, Vector3 up, float size, Color color) {
    // Indices count from the vertices already in the list, so several billboards can share one
    // buffer. The two triangles share the diagonal from corner 0 to corner 2.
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
        // The side is perpendicular to both the path and the line to the camera, which turns the
        // ribbon's face to the viewer. When the path runs straight at the camera the cross product
        // vanishes, and a fixed side stands in; a proper unit side has squared length 1, well
        // above 0.5.
        Vector3 side = Normalized(Cross(along, cameraPosition - at.position));
        if (side.SqrMagnitude() < 0.5f) side = Vector3::Right();
        const float halfWidth = Lerp(trail.startWidth, trail.endWidth, at.age) * 0.5f;
        const Color color = LerpColor(trail.startColor, trail.endColor, at.age);
        vertices.push_back({at.position - side * halfWidth, at.age, 0, color});
        vertices.push_back({at.position + side * halfWidth, at.age, 1, color});
        ++count;
    };
    // A trail time of zero or less would break the division that turns a point's time into an age
    // from 0 to 1.
    const float life = trail.time > 0 ? trail.time : 1;
    // Newest first, from the head; each point's direction is taken across its neighbours.
    PathPoint previous;
    PathPoint current{head, 0};
    bool hasPrevious = false;
    for (std::size_t i = points.size(); i-- > 0;) {
        // Points within 0.001 of the current one are skipped, as they give no usable direction.
        if ((points[i].position - current.position).SqrMagnitude() < 1e-6f) continue;
        const PathPoint next{points[i].position, Clamp01((now - points[i].time) / life)};
        // Emission runs one point behind the walk, because a point's direction needs its older
        // neighbour. The head has no newer neighbour, so it uses its own position instead.
        emit(current, (hasPrevious ? previous.position : current.position) - next.position);
        previous = current;
        hasPrevious = true;
        current = next;
    }
    // Nothing has been emitted in this case, so the lists are unchanged.
    if (!hasPrevious) return;
    emit(current, previous.position - current.position);
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const std::uint32_t a = first + i * 2;
        // Each path point owns two vertices, so a and a + 1 belong to this point and a + 2 and a +
        // 3 to the next. Three points make two quads.
        for (std::uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) indices.push_back(a + k);
    }
}

// Unprojects the screen point at the near and far depths and returns the y part of the unit
// direction between them, the sine of the ray's elevation. A degenerate ray gives 0, which reads
// as level.
float RayElevation(const Matrix4& inverse, float x, float y) {
    const Vector4 n = inverse * Vector4{x, y, -1, 1};
    const Vector4 f = inverse * Vector4{x, y, 1, 1};
    if (n.w == 0 || f.w == 0) return 0;
    const Vector3 d{f.x / f.w - n.x / n.w, f.y / f.w - n.y / n.w, f.z / f.w - n.z / n.w};
    const float length = d.Magnitude();
    return length > 0 ? d.y / length : 0;
}

// Bisects for the highest row still flat, with -1 meaning none. This relies on rays getting
// steeper up the screen.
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
    // Twenty halvings shrink a range of at most 2 to about 2e-6. Low has passed the test at every
    // stage, so the returned row is itself flat.
    for (int i = 0; i < 20; ++i) {
        const float mid = (low + high) * 0.5f;
        (flat(mid) ? low : high) = mid;
    }
    return low;
}

ScreenHull ProjectBox(const Bounds& box, const Matrix4& viewProjection) {
    std::array<Vector4, 8> clip{};
    const Vector3 lo = box.min(), hi = box.max();
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 5 is high x, low y, high z.
        const Vector3 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        clip[static_cast<std::size_t>(i)] = viewProjection * Vector4{c.x, c.y, c.z, 1};
    }
    // In front of the near plane: z >= -w in clip space.
    auto front = [](const Vector4& p) { return p.z + p.w; };
    ScreenHull hull;
    auto add = [&hull](const Vector4& p) {
        // Dividing by a w of zero or less would give no point or a mirrored one.
        if (p.w <= 0) return;
        hull.points[static_cast<std::size_t>(hull.count++)] = {p.x / p.w, p.y / p.w};
    };
    for (const Vector4& p : clip) {
        if (front(p) >= 0) add(p);
    }
    for (int i = 0; i < 8; ++i) {
        for (int bit : {1, 2, 4}) {
            // Setting a clear bit steps along one box edge, so each of the 12 edges is visited
            // once, from its lower corner.
            const int j = i | bit;
            if (j == i) continue;
            const Vector4& a = clip[static_cast<std::size_t>(i)];
            const Vector4& b = clip[static_cast<std::size_t>(j)];
            const float fa = front(a), fb = front(b);
            if ((fa < 0) == (fb < 0)) continue;
            // An edge crossing the near plane adds its cut point: front values of -1 and 3 give t
            // = 0.25.
            const float t = fa / (fa - fb);
            add(Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                        a.w + (b.w - a.w) * t});
        }
    }
    return hull;
}

bool HullRow(const ScreenHull& hull, float y, float& left, float& right) {
    // The hull's cross-section runs between points on segments joining two of its points.
    bool any = false;
    auto take = [&](float x) {
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, x) : x;
        any = true;
    };
    // Every pair of points is tried, so the points need no order. Segments through the interior
    // cannot widen the result.
    for (int i = 0; i < hull.count; ++i) {
        const Vector2 a = hull.points[static_cast<std::size_t>(i)];
        if (a.y == y) take(a.x);
        for (int j = i + 1; j < hull.count; ++j) {
            const Vector2 b = hull.points[static_cast<std::size_t>(j)];
            // Strict comparisons leave points exactly on the row to the test above and keep b.y -
            // a.y from being zero.
            if ((a.y < y && b.y > y) || (a.y > y && b.y < y)) {
                take(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
            }
        }
    }
    return any;
}

bool HullBand(const ScreenHull& hull, float y0, float y1, float& left, float& right) {
    float l0 = 0, r0 = 0, l1 = 0, r1 = 0;
    if (!HullRow(hull, y0, l0, r0) || !HullRow(hull, y1, l1, r1)) return false;
    // A convex hull covers, at each row between the two, whatever x range both ends share. Rows of
    // -0.5 to 0.5 and -0.2 to 0.8 give -0.2 to 0.5.
    left = std::max(l0, l1);
    right = std::min(r0, r1);
    return left < right;
}

// Merges in place and returns the new count; entries past it are leftovers, and the order may
// change. Each merge restarts the search, since the grown box may now fit one that was passed over
// before.
std::size_t MergeBoxes(std::span<Bounds> boxes) {
    constexpr float kTouch = 1e-3f;
    auto same = [](float a, float b) { return std::fabs(a - b) <= kTouch; };
    std::size_t count = boxes.size();
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < count && !merged; ++i) {
            for (std::size_t j = i + 1; j < count && !merged; ++j) {
                const Vector3 alo = boxes[i].min(), ahi = boxes[i].max();
                const Vector3 blo = boxes[j].min(), bhi = boxes[j].max();
                const std::array<bool, 3> sameSpan{same(alo.x, blo.x) && same(ahi.x, bhi.x),
                                                   same(alo.y, blo.y) && same(ahi.y, bhi.y),
                                                   same(alo.z, blo.z) && same(ahi.z, bhi.z)};
                const std::array<bool, 3> touch{alo.x <= bhi.x + kTouch && blo.x <= ahi.x + kTouch,
                                                alo.y <= bhi.y + kTouch && blo.y <= ahi.y + kTouch,
                                                alo.z <= bhi.z + kTouch && blo.z <= ahi.z + kTouch};
                for (int axis = 0; axis < 3 && !merged; ++axis) {
                    const auto k = static_cast<std::size_t>(axis);
                    const auto u = static_cast<std::size_t>((axis + 1) % 3);
                    const auto v = static_cast<std::size_t>((axis + 2) % 3);
                    // Matching spans on two axes and contact on the third make the union a box: x
                    // from 0 to 1 and from 1 to 3 become 0 to 3.
                    if (!sameSpan[u] || !sameSpan[v] || !touch[k]) continue;
                    // The union of the two is the box around both.
                    const Vector3 lo{std::min(alo.x, blo.x), std::min(alo.y, blo.y),
                                     std::min(alo.z, blo.z)};
                    const Vector3 hi{std::max(ahi.x, bhi.x), std::max(ahi.y, bhi.y),
                                     std::max(ahi.z, bhi.z)};
                    boxes[i] = Bounds::FromMinMax(lo, hi);
                    boxes[j] = boxes[--count];
                    merged = true;
                }
            }
        }
    }
    return count;
}

// Expects pieces sorted by ascending top, since the last is taken as the highest.
bool GroundPaintable(std::span<const HeightRange> byTop, float cameraY, float lowestOther) {
    if (byTop.empty()) return false;
    // What rests on the ground touches its top; float rounding must not tip it below.
    constexpr float kTouch = 1e-3f;
    const float top = byTop.back().top;
    if (cameraY <= top || lowestOther < top - kTouch) return false;
    float layerTop = byTop.front().top;
    float under = -std::numeric_limits<float>::infinity();  // the top of the layer below
    for (const HeightRange& piece : byTop) {
        if (piece.top != layerTop) {
            under = layerTop;
            layerTop = piece.top;
        }
        // A piece may not reach below the next lower distinct top. With tops 0, 0 and 1, the third
        // must have its bottom at 0 or above, within kTouch, while the lowest layer may go down to
        // any depth.
        if (piece.bottom < under - kTouch) return false;
    }
    return true;
}

}  // namespace platform::render
