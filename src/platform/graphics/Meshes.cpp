/*
 * Generates boxes, spheres, cylinders, tori, planes and cones. Each maker adds vertices with
 * normals to a Builder, joins them into triangles by index, and lets Finish turn both lists into a
 * Mesh, whose constructor measures the bounds. Round outlines come from ArcAngles and the grid
 * lines of rounded boxes from FaceCoordinates. Vertices must be added before the triangles that
 * use them, because the Builder reads their positions and normals to choose the winding.
 */
#include "platform/graphics/Meshes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Cosine and sine of one outline angle, worked out once and reused for positions and normals.
struct CosSin {
    float c, s;
};

// Exact at quarter turns so outlines land exactly on the radius (bounds drive game arithmetic).
CosSin ExactCosSin(double degrees) {
    const double quarters = degrees / 90.0;
    const double whole = std::round(quarters);
    if (quarters == whole) {
        // Adding 4 and taking the remainder again folds negative turns into 0 to 3: 360 degrees
        // gives 4 and then case 0, -90 gives -1 and then 3, the default.
        switch (((static_cast<long long>(whole) % 4) + 4) % 4) {
            case 0:
                return {1, 0};
            case 1:
                return {0, 1};
            case 2:
                return {-1, 0};
            default:
                return {0, -1};
        }
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

// Angles from 0 to `arc` in `segments` even steps, plus every quarter turn inside the arc. A
// closed circle leaves out the final angle, which repeats the first.
std::vector<CosSin> ArcAngles(double arc, int segments, bool closed) {
    // At least one step, since the count is a divisor below.
    segments = std::max(segments, 1);
    std::vector<double> degrees;
    degrees.reserve(static_cast<std::size_t>(segments) + 5);
    for (int k = 0; k <= segments; ++k) degrees.push_back(arc * k / segments);
    // A millionth of a step: far below a visible difference, yet wide enough to catch a step that
    // missed a quarter turn by rounding.
    const double snap = arc / segments * 1e-6;
    // With arc 360 and 5 segments the steps are 0, 72, 144, 216, 288 and 360; 90, 180 and 270 are
    // inserted, and a closed circle then drops 360, leaving 8 angles. The arc's own end is already
    // in the list, hence the strict comparison.
    for (double q = 90; q < arc; q += 90) {
        auto it = std::lower_bound(degrees.begin(), degrees.end(), q);
        // A near miss on either side is moved onto the quarter turn rather than joined by a second
        // angle, which would make a sliver. The list stays sorted, as lower_bound needs.
        if (it != degrees.end() && *it - q <= snap) {
            *it = q;
        } else if (it != degrees.begin() && q - *(it - 1) <= snap) {
            *(it - 1) = q;
        } else {
            degrees.insert(it, q);
        }
    }
    if (closed) degrees.pop_back();
    std::vector<CosSin> out;
    out.reserve(degrees.size());
    for (double d : degrees) out.push_back(ExactCosSin(d));
    return out;
}

// Get and Set reach a component by number (0 is x, 1 is y, anything else z), so the box makers can
// treat all three axes in one loop.
float Get(const Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
void Set(Vector3& v, int axis, float value) {
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value;
}

// Collects the vertices and indices of one mesh. Finish moves both lists out, so a builder serves
// for a single mesh.
class Builder {
  public:
    std::uint32_t Add(Vector3 position, Vector3 normal) {
        vertices_.push_back({position, normal});
        return static_cast<std::uint32_t>(vertices_.size() - 1);
    }

    std::uint32_t count() const { return static_cast<std::uint32_t>(vertices_.size()); }

    // Wound so the face agrees with its (outward) vertex normals; callers need not track
    // handedness for each patch.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vertex& va = vertices_[a];
        const Vertex& vb = vertices_[b];
        const Vertex& vc = vertices_[c];
        Vector3 face = Cross(vb.position - va.position, vc.position - va.position);
        // A negative dot product means the corners run clockwise seen from the normals' side, and
        // swapping two of them turns the face round. At zero, as for a triangle without area, the
        // order stays as given.
        if (Dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
        indices_.insert(indices_.end(), {a, b, c});
    }
    // Corners in order around the quad.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        // Split along the a-c diagonal. Corners may run either way round the quad, but must not
        // cross it, or the two triangles would overlap.
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    std::unique_ptr<Mesh> Finish(std::string name) {
        return std::make_unique<Mesh>(std::move(name), std::move(vertices_), std::move(indices_));
    }

  private:
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
};

// Fan from a centre vertex over a ring of vertices with the same flat normal.
void AddDisc(Builder& b, Vector3 center, float radius, float y, Vector3 normal,
             const std::vector<CosSin>& around) {
    // The disc gets its own rim vertices even where a side has some at the same place: the flat
    // normal keeps the edge hard. The fan relies on the rim following the centre directly in the
    // list.
    const std::uint32_t middle = b.Add(center, normal);
    const std::uint32_t first = middle + 1;
    for (const CosSin& a : around) b.Add({radius * a.c, y, radius * a.s}, normal);
    const auto n = static_cast<std::uint32_t>(around.size());
    for (std::uint32_t j = 0; j < n; ++j) b.Triangle(middle, first + j, first + (j + 1) % n);
}

// Coordinates across one side of a rounded box face: the rounded strips are spaced so each
// step turns the normal by the same angle; the flat middle is a single span.
std::vector<float> FaceCoordinates(float half, float radius, int steps) {
    // A sharp side needs just its two ends. Returning here also keeps a step count of 0 away from
    // the division below.
    if (radius <= 0) return {-half, half};
    const float inner = half - radius;
    auto rounded = [&](int k) {
        // The outermost line is given as `half` itself, so rounding in the tangent cannot move it
        // off the box's side.
        if (k == steps) return half;
        // A face covers its half of the rounded edge, 45 degrees. With half 1, radius 0.5 and 2
        // steps, inner is 0.5 and the middle line lies at 0.5 + 0.5 * tan(22.5) = 0.707, so the
        // result is -1, -0.707, -0.5, 0.5, 0.707, 1.
        const double angle = std::numbers::pi / 4 * k / steps;
        return inner + radius * static_cast<float>(std::tan(angle));
    };
    std::vector<float> out;
    for (int k = steps; k >= 1; --k) out.push_back(-rounded(k));
    out.push_back(-inner);
    // When the radius takes up the whole half side, -inner and inner coincide; adding both would
    // make a strip of no width.
    if (inner > 0) out.push_back(inner);
    for (int k = 1; k <= steps; ++k) out.push_back(rounded(k));
    return out;
}

// Lays a grid over each face of the sharp box and pulls the points near its rim onto the rounded
// surface. Neighbouring faces meet halfway round their shared edge, each with vertices of its own.
std::unique_ptr<Mesh> MakeBox(std::string name, Vector3 size, float radius, int steps,
                              unsigned sides = kAllSides) {
    const Vector3 half{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f,
                       std::fabs(size.z) * 0.5f};
    // A radius above half the smallest side would turn the inner box below inside out, and a
    // negative one counts as sharp.
    radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    Builder b;
    for (int axis = 0; axis < 3; ++axis) {
        // The two axes across the face, taken cyclically: y and z for x, z and x for y, x and y
        // for z.
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const std::vector<float> us = FaceCoordinates(Get(half, u), radius, steps);
        const std::vector<float> vs = FaceCoordinates(Get(half, v), radius, steps);
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 faceNormal;
            Set(faceNormal, axis, sign);
            const std::uint32_t base = b.count();
            for (float pu : us) {
                for (float pv : vs) {
                    Vector3 p;
                    Set(p, axis, sign * Get(half, axis));
                    Set(p, u, pu);
                    Set(p, v, pv);
                    Vector3 position = p;
                    Vector3 normal = faceNormal;
                    if (radius > 0) {
                        Vector3 core;
                        for (int k = 0; k < 3; ++k) {
                            // The core is the nearest point of the box shrunk by the radius on
                            // every side; the rounded surface lies exactly `radius` away from it.
                            const float limit = Get(half, k) - radius;
                            Set(core, k, std::clamp(Get(p, k), -limit, limit));
                        }
                        const Vector3 offset = p - core;
                        // Points over the flat middle are offset along the face's axis alone and
                        // keep their exact position and normal. Others move: with half 1 and
                        // radius 0.5, (1, 0.707, 0.5) has core (0.5, 0.5, 0.5), normal (0.924,
                        // 0.383, 0) and ends at (0.962, 0.691, 0.5).
                        if (Get(offset, u) != 0 || Get(offset, v) != 0) {
                            normal = Normalized(offset);
                            position = core + normal * radius;
                            for (int k = 0; k < 3; ++k) {
                                // Rounding in the normal could push a point a hair past the box
                                // and so enlarge the mesh's bounds.
                                Set(position, k,
                                    std::clamp(Get(position, k), -Get(half, k), Get(half, k)));
                            }
                        }
                    }
                    b.Add(position, normal);
                }
            }
            // Matches the BoxSide bits: +y is axis 1 with a positive sign, so 1 << 3 = 8,
            // kSideTop.
            const unsigned side = 1u << (axis * 2 + (sign > 0 ? 1 : 0));
            if ((sides & side) == 0) continue;
            const auto rows = static_cast<std::uint32_t>(us.size());
            const auto cols = static_cast<std::uint32_t>(vs.size());
            for (std::uint32_t i = 0; i + 1 < rows; ++i) {
                for (std::uint32_t j = 0; j + 1 < cols; ++j) {
                    // Vertices were added with v running fastest, so a + 1 is the next point along
                    // v and a + cols the next along u.
                    const std::uint32_t a = base + i * cols + j;
                    b.Quad(a, a + cols, a + cols + 1, a + 1);
                }
            }
        }
    }
    return b.Finish(std::move(name));
}

}  // namespace

std::unique_ptr<Mesh> MakeCube(std::string name, Vector3 size) {
    // Radius 0 gives each face one quad with its own four corners: 24 vertices and 12 triangles,
    // with hard edges.
    std::unique_ptr<Mesh> mesh = MakeBox(std::move(name), size, 0, 0);
    mesh->SetFaceted(true);
    return mesh;
}

std::unique_ptr<Mesh> MakeBoxUnder(std::string name, Vector3 size,
                                   std::span<const TopArea> covered) {
    const Vector3 half{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f,
                       std::fabs(size.z) * 0.5f};
    Builder b;
    // Every side but the top, as a cube has them.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (float sign : {-1.0f, 1.0f}) {
            if (axis == 1 && sign > 0) continue;
            Vector3 normal;
            Set(normal, axis, sign);
            const std::uint32_t first = b.count();
            for (float su : {-1.0f, 1.0f}) {
                for (float sv : {-1.0f, 1.0f}) {
                    Vector3 p;
                    Set(p, axis, sign * Get(half, axis));
                    Set(p, u, su * Get(half, u));
                    Set(p, v, sv * Get(half, v));
                    b.Add(p, normal);
                }
            }
            // The loops add the corners as (-,-), (-,+), (+,-), (+,+), so 0, 2, 3, 1 walks round
            // the edge instead of crossing the face.
            b.Quad(first, first + 2, first + 3, first + 1);
        }
    }
    // The top: a grid through the edges of every area, each grid cell outside them a quad.
    std::vector<float> xs{-half.x, half.x};
    std::vector<float> zs{-half.z, half.z};
    for (const TopArea& a : covered) {
        // Clamping cuts an overhanging area at the box's edge, so the grid never grows past the
        // top.
        for (float x : {a.minX, a.maxX}) xs.push_back(std::clamp(x, -half.x, half.x));
        for (float z : {a.minZ, a.maxZ}) zs.push_back(std::clamp(z, -half.z, half.z));
    }
    for (std::vector<float>* line : {&xs, &zs}) {
        std::sort(line->begin(), line->end());
        // Areas that touch or line up repeat the same edge; a line kept twice would make cells of
        // no width. unique drops only neighbours, hence the sort.
        line->erase(std::unique(line->begin(), line->end()), line->end());
    }
    constexpr std::uint32_t kNone = ~0u;
    std::vector<std::uint32_t> corners(xs.size() * zs.size(), kNone);
    auto corner = [&](std::size_t i, std::size_t j) {
        std::uint32_t& index = corners[i * zs.size() + j];
        // A vertex is made when a visible cell first asks for its corner and shared after that, so
        // corners surrounded by hidden cells add none.
        if (index == kNone) index = b.Add({xs[i], half.y, zs[j]}, {0, 1, 0});
        return index;
    };
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < zs.size(); ++j) {
            // The centre can speak for the whole cell: every area edge within the top is a grid
            // line, so no cell is partly covered. On a 4 by 4 top with an area from -1 to 1 both
            // ways, the lines are -2, -1, 1, 2; the middle one of nine cells is dropped and eight
            // quads remain.
            const float x = (xs[i] + xs[i + 1]) * 0.5f;
            const float z = (zs[j] + zs[j + 1]) * 0.5f;
            const bool hidden = std::any_of(covered.begin(), covered.end(), [&](const TopArea& a) {
                return x > a.minX && x < a.maxX && z > a.minZ && z < a.maxZ;
            });
            if (hidden) continue;
            b.Quad(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1));
        }
    }
    std::unique_ptr<Mesh> mesh = b.Finish(std::move(name));
    mesh->SetFaceted(true);
    return mesh;
}

std::unique_ptr<Mesh> MakeRoundedBox(std::string name, Vector3 size, float radius, int segments,
                                     unsigned sides) {
    // The steps are per face, and two faces share an edge: 3 segments become 2 steps each, 4
    // across the edge. At least one step is kept, as FaceCoordinates divides by it.
    std::unique_ptr<Mesh> mesh =
        MakeBox(std::move(name), size, radius, std::max(1, (segments + 1) / 2), sides);
    mesh->SetFaceted(true);
    return mesh;
}

std::unique_ptr<Mesh> MakeSphere(std::string name, float radius, int rings, int segments) {
    radius = std::fabs(radius);
    // Angles down from +y with both poles included. The quarter turn adds an equator even for odd
    // counts: 3 rings give 0, 60, 90, 120 and 180 degrees.
    const std::vector<CosSin> lat = ArcAngles(180, std::max(rings, 2), false);
    const std::vector<CosSin> lon = ArcAngles(360, std::max(segments, 3), true);
    const auto n = static_cast<std::uint32_t>(lon.size());
    Builder b;
    const std::uint32_t top = b.Add({0, radius, 0}, {0, 1, 0});
    // The first and last latitudes are the poles, which are single vertices and not rings.
    for (std::size_t i = 1; i + 1 < lat.size(); ++i) {
        for (const CosSin& a : lon) {
            const Vector3 dir{lat[i].s * a.c, lat[i].c, lat[i].s * a.s};
            b.Add({radius * dir.x, radius * dir.y, radius * dir.z}, Normalized(dir));
        }
    }
    const std::uint32_t bottom = b.Add({0, -radius, 0}, {0, -1, 0});
    // Counts the vertex rings between the poles, not the strips between them. It is at least 1, so
    // `bands - 1` cannot wrap below zero.
    const auto bands = static_cast<std::uint32_t>(lat.size() - 2);
    // Index 0 is the top pole, so rings start at 1, and j % n joins the last slice to the first.
    // With the default 16 rings and 24 segments there are 15 vertex rings, and the bottom pole is
    // 1 + 15 * 24 = 361.
    auto at = [&](std::uint32_t ring, std::uint32_t j) { return 1 + ring * n + j % n; };
    for (std::uint32_t j = 0; j < n; ++j) {
        b.Triangle(top, at(0, j), at(0, j + 1));
        for (std::uint32_t ring = 0; ring + 1 < bands; ++ring) {
            b.Quad(at(ring, j), at(ring + 1, j), at(ring + 1, j + 1), at(ring, j + 1));
        }
        b.Triangle(bottom, at(bands - 1, j + 1), at(bands - 1, j));
    }
    return b.Finish(std::move(name));
}

std::unique_ptr<Mesh> MakeCylinder(std::string name, float radius, float height, int segments) {
    radius = std::fabs(radius);
    const float h = std::fabs(height) * 0.5f;
    const std::vector<CosSin> around = ArcAngles(360, std::max(segments, 3), true);
    const auto n = static_cast<std::uint32_t>(around.size());
    Builder b;
    for (const CosSin& a : around) {
        // Each angle adds its bottom vertex and then its top one, so they are 2 * j and 2 * j + 1;
        // the side quads below depend on this order.
        b.Add({radius * a.c, -h, radius * a.s}, {a.c, 0, a.s});
        b.Add({radius * a.c, h, radius * a.s}, {a.c, 0, a.s});
    }
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t k = (j + 1) % n;
        b.Quad(2 * j, 2 * k, 2 * k + 1, 2 * j + 1);
    }
    AddDisc(b, {0, h, 0}, radius, h, {0, 1, 0}, around);
    AddDisc(b, {0, -h, 0}, radius, -h, {0, -1, 0}, around);
    return b.Finish(std::move(name));
}

std::unique_ptr<Mesh> MakeTorus(std::string name, float majorRadius, float minorRadius,
                                int majorSegments, int minorSegments, float arcDegrees) {
    const float big = std::fabs(majorRadius);
    const float small = std::fabs(minorRadius);
    // Keeps a zero or negative arc from collapsing the ring, and makes anything above 360 one
    // full, closed turn.
    const double arc = std::clamp(static_cast<double>(arcDegrees), 1e-3, 360.0);
    const bool closed = arc >= 360.0;
    const std::vector<CosSin> along = ArcAngles(arc, std::max(majorSegments, 3), closed);
    const std::vector<CosSin> tube = ArcAngles(360, std::max(minorSegments, 3), true);
    const auto rows = static_cast<std::uint32_t>(along.size());
    const auto cols = static_cast<std::uint32_t>(tube.size());
    Builder b;
    auto ringPoint = [&](const CosSin& u, const CosSin& v) {
        // Distance from the z axis: with radii 2 and 0.5 the tube runs from 2.5 on its outside to
        // 1.5 on its inside.
        const float reach = big + small * v.c;
        return Vector3{reach * u.c, reach * u.s, small * v.s};
    };
    for (const CosSin& u : along) {
        for (const CosSin& v : tube) b.Add(ringPoint(u, v), {v.c * u.c, v.c * u.s, v.s});
    }
    // A closed ring joins its last row back to the first; an open one has a span fewer than rows,
    // so the wrap in `next` is never reached.
    const std::uint32_t spans = closed ? rows : rows - 1;
    for (std::uint32_t i = 0; i < spans; ++i) {
        const std::uint32_t next = (i + 1) % rows;
        for (std::uint32_t j = 0; j < cols; ++j) {
            const std::uint32_t k = (j + 1) % cols;
            b.Quad(i * cols + j, next * cols + j, next * cols + k, i * cols + k);
        }
    }
    if (!closed) {
        // Flat caps facing along the arc, away from the tube.
        for (const bool start : {true, false}) {
            const CosSin& u = start ? along.front() : along.back();
            // The arc runs towards (-u.s, u.c), so the end cap faces that way and the start cap
            // the opposite. For a 180 degree arc both face -y.
            const Vector3 normal = start ? Vector3{u.s, -u.c, 0} : Vector3{-u.s, u.c, 0};
            const std::uint32_t middle = b.Add({big * u.c, big * u.s, 0}, normal);
            for (const CosSin& v : tube) b.Add(ringPoint(u, v), normal);
            for (std::uint32_t j = 0; j < cols; ++j) {
                b.Triangle(middle, middle + 1 + j, middle + 1 + (j + 1) % cols);
            }
        }
    }
    return b.Finish(std::move(name));
}

std::unique_ptr<Mesh> MakePlane(std::string name, float width, float depth) {
    const float x = std::fabs(width) * 0.5f;
    const float z = std::fabs(depth) * 0.5f;
    const Vector3 up{0, 1, 0};
    Builder b;
    b.Add({-x, 0, -z}, up);
    b.Add({x, 0, -z}, up);
    b.Add({x, 0, z}, up);
    b.Add({-x, 0, z}, up);
    // In this order the face points down: for a 2 by 2 plane the first cross product is (0, -4,
    // 0), against the up normals, so Triangle swaps two corners.
    b.Quad(0, 1, 2, 3);
    std::unique_ptr<Mesh> mesh = b.Finish(std::move(name));
    mesh->SetFaceted(true);
    return mesh;
}

std::unique_ptr<Mesh> MakeCone(std::string name, float radius, float height, int segments) {
    radius = std::fabs(radius);
    const float h = std::fabs(height) * 0.5f;
    const std::vector<CosSin> around = ArcAngles(360, std::max(segments, 3), true);
    const auto n = static_cast<std::uint32_t>(around.size());
    // The side leans back by radius over height: its normal is (height * radial, radius).
    auto sideNormal = [&](float c, float s) {
        // 2 * h is the full height. With radius 3 and height 4 the normal is (0.8 * c, 0.6, 0.8 *
        // s).
        return Normalized(Vector3{2 * h * c, radius, 2 * h * s});
    };
    Builder b;
    for (const CosSin& a : around) b.Add({radius * a.c, -h, radius * a.s}, sideNormal(a.c, a.s));
    for (std::uint32_t j = 0; j < n; ++j) {
        // One apex vertex per slice, normal halfway across it, so shading has no seam.
        const CosSin& a = around[j];
        const CosSin& c = around[(j + 1) % n];
        // The sum of two neighbouring directions points halfway between them. It cannot be zero,
        // because the quarter turns from ArcAngles keep neighbours at most 90 degrees apart even
        // with 3 segments.
        const Vector3 mid = Normalized(Vector3{a.c + c.c, 0, a.s + c.s});
        const std::uint32_t apex = b.Add({0, h, 0}, sideNormal(mid.x, mid.z));
        // The base ring was added first, so j is also its vertex index.
        b.Triangle(j, (j + 1) % n, apex);
    }
    AddDisc(b, {0, -h, 0}, radius, -h, {0, -1, 0}, around);
    return b.Finish(std::move(name));
}

}  // namespace platform
