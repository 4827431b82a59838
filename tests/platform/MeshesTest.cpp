/*
 * Builds each kind of mesh and checks its geometry: bounds, vertex and index counts, normals,
 * winding and the faceted flag. Shared helpers walk the index list three at a time and hand each
 * triangle to a callback, and the general checks for well-formed and outward-facing meshes are
 * built on that walk. Individual tests add what is particular to a shape, such as cap counts or
 * distance from a tube's centre line. A parameterized suite at the end compares the faceted flag
 * with the share of the surface that is curved.
 */
#include "platform/graphics/Meshes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {
namespace {

// Holds references into the mesh's vertices, so it must not be kept after the mesh is gone.
struct Triangle {
    const Vertex& a;
    const Vertex& b;
    const Vertex& c;
    // Left unnormalized: the direction follows the winding and the length is twice the area. For a
    // = (0,0,0), b = (0,0,1), c = (1,0,0) it gives (0,1,0), a face looking up.
    Vector3 Face() const { return Cross(b.position - a.position, c.position - a.position); }
    Vector3 Centroid() const { return (a.position + b.position + c.position) / 3.0f; }
};

void ForEachTriangle(const Mesh& mesh, const std::function<void(const Triangle&)>& visit) {
    const auto& v = mesh.vertices();
    const auto& idx = mesh.indices();
    // Adding to i instead of subtracting from the size keeps an empty list from wrapping round,
    // and a trailing incomplete triangle is passed over.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        visit({v[idx[i]], v[idx[i + 1]], v[idx[i + 2]]});
}

// Holds for every mesh: valid indices, unit normals, no slivers, faces agreeing with normals.
void ExpectWellFormed(const Mesh& mesh) {
    // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
    ASSERT_FALSE(mesh.vertices().empty());
    ASSERT_FALSE(mesh.indices().empty());
    EXPECT_EQ(mesh.indices().size() % 3, 0u);
    // Must come before the triangle walk, which uses the indices without checking them.
    for (std::uint32_t i : mesh.indices()) ASSERT_LT(i, mesh.vertices().size());
    for (const Vertex& v : mesh.vertices()) {
        EXPECT_NEAR(v.normal.Magnitude(), 1.0f, 1e-5f);
    }
    ForEachTriangle(mesh, [](const Triangle& t) {
        const Vector3 face = t.Face();
        EXPECT_GT(face.Magnitude(), 1e-7f);
        // Compares with the sum of the corner normals, because on a curved surface each corner
        // leans a different way.
        EXPECT_GT(Dot(face, t.a.normal + t.b.normal + t.c.normal), 0.0f);
    });
}

// Needs at least one vertex, as the sum is divided by their number. For a convex solid the average
// lies inside.
Vector3 VertexCentroid(const Mesh& mesh) {
    Vector3 sum;
    for (const Vertex& v : mesh.vertices()) sum += v.position;
    return sum / static_cast<float>(mesh.vertices().size());
}

// For convex meshes: every face looks away from the inside.
void ExpectWoundOutward(const Mesh& mesh) {
    const Vector3 inside = VertexCentroid(mesh);
    int inward = 0;
    ForEachTriangle(mesh, [&](const Triangle& t) {
        // A face seen edge-on from the inside point gives 0 and counts as wrong too. Counting
        // first yields one failure for the mesh rather than one per triangle.
        if (Dot(t.Face(), t.Centroid() - inside) <= 0) ++inward;
    });
    EXPECT_EQ(inward, 0);
}

void ExpectBounds(const Mesh& mesh, Vector3 center, Vector3 size) {
    EXPECT_EQ(mesh.bounds().center, center);
    EXPECT_EQ(mesh.bounds().size(), size);
}

TEST(MeshesTest, CubeIsTwelveFlatTriangles) {
    auto cube = MakeCube("cube");
    EXPECT_EQ(cube->name(), "cube");
    // Six faces of four vertices: corners are not shared between faces, since each face needs its
    // own flat normal. Two triangles a face make 6 * 2 * 3 = 36 indices.
    EXPECT_EQ(cube->vertices().size(), 24u);
    EXPECT_EQ(cube->indices().size(), 36u);
    ExpectBounds(*cube, {}, {1, 1, 1});
    ExpectWellFormed(*cube);
    ExpectWoundOutward(*cube);
    for (const Vertex& v : cube->vertices()) {
        // For a unit normal the absolute components add up to 1 only when it lies along an axis; a
        // slanted one gives more.
        EXPECT_EQ(std::fabs(v.normal.x) + std::fabs(v.normal.y) + std::fabs(v.normal.z), 1.0f);
    }
}

TEST(MeshesTest, CubeTakesItsSize) {
    auto cube = MakeCube("slab", {2, 0.5f, 3});
    ExpectBounds(*cube, {}, {2, 0.5f, 3});
    ExpectWellFormed(*cube);
    ExpectWoundOutward(*cube);
}

// How many up-facing triangles at the top of `mesh` hold the point (x, z) seen from above.
int TopLayersAt(const Mesh& mesh, float x, float z) {
    int layers = 0;
    ForEachTriangle(mesh, [&](const Triangle& t) {
        // Skips sides, bottom and anything not facing almost straight up.
        if (Normalized(t.Face()).y < 0.999f) return;
        auto side = [&](const Vertex& p, const Vertex& q) {
            // Signed area in the x-z plane: its sign tells which side of the edge p to q the point
            // is on.
            return (q.position.x - p.position.x) * (z - p.position.z) -
                   (q.position.z - p.position.z) * (x - p.position.x);
        };
        const float ab = side(t.a, t.b), bc = side(t.b, t.c), ca = side(t.c, t.a);
        // Equal signs on all three edges mean the point is inside, whichever way the triangle
        // winds. Zero counts as inside, so a point on a shared edge would be counted twice.
        if ((ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0)) ++layers;
    });
    return layers;
}

TEST(MeshesTest, BoxUnderLeavesOutOnlyTheCoveredTop) {
    const Vector3 size{6, 0.4f, 12};
    // Two areas, one reaching past the box's end, and one inside another's x range.
    const std::array<TopArea, 3> covered{
        {{-2.5f, -0.5f, -5, 1}, {0.5f, 2.5f, -1, 9}, {-2, -1, 3, 5}}};
    auto box = MakeBoxUnder("base", size, covered);
    ExpectBounds(*box, {}, size);
    ExpectWellFormed(*box);
    ExpectWoundOutward(*box);
    EXPECT_TRUE(box->faceted());
    // For example, (-2.47, -4.97) lies in the first area and expects no top there, while (-2.72,
    // -4.97) is just left of it and expects one layer.
    auto inside = [&](float x, float z) {
        return std::any_of(covered.begin(), covered.end(), [&](const TopArea& a) {
            return x > a.minX && x < a.maxX && z > a.minZ && z < a.maxZ;
        });
    };
    // Points off every cut: on the top once outside the areas, never inside them.
    for (float x = -2.97f; x < 3; x += 0.25f) {
        for (float z = -5.97f; z < 6; z += 0.25f) {
            EXPECT_EQ(TopLayersAt(*box, x, z), inside(x, z) ? 0 : 1) << x << ", " << z;
        }
    }
    // The other five sides are whole: a box with nothing covered is a cube's twelve triangles.
    EXPECT_EQ(MakeBoxUnder("plain", size, {})->indices().size(), 36u);
}

TEST(MeshesTest, RoundedBoxKeepsItsSizeAndRoundsItsEdges) {
    const Vector3 size{2, 1, 3};
    const float radius = 0.25f;
    auto box = MakeRoundedBox("piece", size, radius, 4);
    ExpectBounds(*box, {}, size);
    ExpectWellFormed(*box);
    ExpectWoundOutward(*box);
    EXPECT_LT(box->vertices().size(), 1000u);

    // Half the size less the radius on each axis, here (0.75, 0.25, 1.25): the inner box from
    // which the rounded surface keeps its distance.
    const Vector3 core{1 - radius, 0.5f - radius, 1.5f - radius};
    int rounded = 0;
    for (const Vertex& v : box->vertices()) {
        const Vector3 p = v.position;
        // Clamping gives the closest point of the inner box. A vertex at (1, 0.25, 1.25) maps to
        // (0.75, 0.25, 1.25), exactly one radius away along x.
        const Vector3 nearest{std::clamp(p.x, -core.x, core.x), std::clamp(p.y, -core.y, core.y),
                              std::clamp(p.z, -core.z, core.z)};
        // Every point sits on the surface at `radius` from the inner box, normal pointing away.
        EXPECT_NEAR(Distance(p, nearest), radius, 1e-5f);
        EXPECT_NEAR(Dot(v.normal, Normalized(p - nearest)), 1.0f, 1e-5f);
        const bool axisAligned =
            std::fabs(v.normal.x) == 1 || std::fabs(v.normal.y) == 1 || std::fabs(v.normal.z) == 1;
        if (!axisAligned) ++rounded;
    }
    // Guards against a plain box whose normals all lie along the axes.
    EXPECT_GT(rounded, 0);
}

// Sides left out lose their triangles and nothing else: the bounds and the vertices stay the
// whole box's, and no triangle that is left looks the way a missing side did.
TEST(MeshesTest, RoundedBoxLeavesOutTheSidesAskedFor) {
    struct Case {
        const char* name;
        unsigned sides;
        int kept;      // of six sides
        Vector3 away;  // the outward direction of a side left out
    };
    // The first two rows build the same box; each can check just one missing direction, so back
    // and bottom take a row apiece.
    const std::array<Case, 3> cases{
        {{"no back or bottom", kAllSides & ~(kSideBack | kSideBottom), 4, {0, 0, 1}},
         {"no back or bottom (bottom)", kAllSides & ~(kSideBack | kSideBottom), 4, {0, -1, 0}},
         {"no left", kAllSides & ~kSideLeft, 5, {-1, 0, 0}}}};
    const Vector3 size{1.9f, 0.5f, 3.9f};
    auto whole = MakeRoundedBox("cell", size, 0.12f, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = MakeRoundedBox("cell", size, 0.12f, 2, c.sides);
        ExpectBounds(*box, {}, size);
        ExpectWellFormed(*box);
        ExpectWoundOutward(*box);
        EXPECT_EQ(box->vertices().size(), whole->vertices().size());
        // Each side holds a sixth of the indices. Multiplying across avoids a division: with four
        // sides kept, box * 6 must equal whole * 4.
        EXPECT_EQ(box->indices().size() * 6,
                  whole->indices().size() * static_cast<std::size_t>(c.kept));
        // A dot product of 0.7 is a lean of about 45 degrees. Rounded edges belonging to
        // neighbouring sides may tilt that far towards the gap, but no further.
        ForEachTriangle(
            *box, [&](const Triangle& t) { EXPECT_LT(Dot(Normalized(t.Face()), c.away), 0.7f); });
    }
}

TEST(MeshesTest, RoundedBoxClampsAnOversizedRadius) {
    // The radius of 5 is cut to half the box, 0.5, which leaves no flat part: every vertex ends up
    // 0.5 from the centre, as on a ball.
    auto ball = MakeRoundedBox("pebble", {1, 1, 1}, 5, 6);
    ExpectBounds(*ball, {}, {1, 1, 1});
    ExpectWellFormed(*ball);
    ExpectWoundOutward(*ball);
    for (const Vertex& v : ball->vertices()) EXPECT_NEAR(v.position.Magnitude(), 0.5f, 1e-5f);
}

TEST(MeshesTest, RoundedBoxWithoutRadiusIsACube) {
    auto box = MakeRoundedBox("plain", {1, 2, 3}, 0, 4);
    // With no radius the segment count has no effect, and the result has the cube's 24 vertices.
    EXPECT_EQ(box->vertices().size(), 24u);
    ExpectBounds(*box, {}, {1, 2, 3});
    ExpectWellFormed(*box);
}

TEST(MeshesTest, SphereIsSmoothAndSmall) {
    auto sphere = MakeSphere("ball");
    ExpectBounds(*sphere, {}, {1, 1, 1});
    ExpectWellFormed(*sphere);
    ExpectWoundOutward(*sphere);
    EXPECT_LT(sphere->vertices().size(), 1000u);
    EXPECT_LT(sphere->indices().size(), 6000u);
    for (const Vertex& v : sphere->vertices()) {
        EXPECT_NEAR(v.position.Magnitude(), 0.5f, 1e-6f);
        EXPECT_NEAR(Dot(v.normal, Normalized(v.position)), 1.0f, 1e-6f);
    }
}

TEST(MeshesTest, SphereReachesItsRadiusWithOddCounts) {
    // Points spread evenly in odd numbers miss some extremes; no two of seven points round a
    // circle are opposite each other, for instance. The bounds must still reach twice the radius,
    // 4, on each axis.
    auto sphere = MakeSphere("odd", 2, 5, 7);
    ExpectBounds(*sphere, {}, {4, 4, 4});
    ExpectWellFormed(*sphere);
    ExpectWoundOutward(*sphere);
}

TEST(MeshesTest, CylinderHasFlatCapsAndSmoothSides) {
    auto cylinder = MakeCylinder("pillar");
    ExpectBounds(*cylinder, {}, {1, 1, 1});
    ExpectWellFormed(*cylinder);
    ExpectWoundOutward(*cylinder);
    int caps = 0;
    for (const Vertex& v : cylinder->vertices()) {
        // Cap normals are vertical and side normals level, so rim positions appear once for each;
        // sharing them would blur the hard edge. The sign of the cap normal also gives its height,
        // +0.5 or -0.5.
        if (std::fabs(v.normal.y) == 1) {
            ++caps;
            EXPECT_EQ(v.position.y, v.normal.y * 0.5f);
        } else {
            EXPECT_EQ(v.normal.y, 0.0f);
            EXPECT_NEAR(Dot(v.normal, Normalized({v.position.x, 0, v.position.z})), 1.0f, 1e-6f);
        }
    }
    EXPECT_EQ(caps, 2 * (24 + 1));
}

TEST(MeshesTest, CoinIsAFlatCylinder) {
    // A regular hexagon reaches its full width along one axis at most, so equal x and z bounds of
    // 0.8 show that the radius is met on both in spite of six segments.
    auto coin = MakeCylinder("coin", 0.4f, 0.08f, 6);
    ExpectBounds(*coin, {}, {0.8f, 0.08f, 0.8f});
    ExpectWellFormed(*coin);
    ExpectWoundOutward(*coin);
}

TEST(MeshesTest, TorusLiesInTheXyPlane) {
    const float big = 1, small = 0.25f;
    auto ring = MakeTorus("ring", big, small, 24, 12);
    // The outer edge lies at 1 + 0.25 from the centre, giving 2.5 across in x and y, while the
    // depth in z is the tube's own 0.5.
    ExpectBounds(*ring, {}, {2 * (big + small), 2 * (big + small), 2 * small});
    ExpectWellFormed(*ring);
    EXPECT_LT(ring->vertices().size(), 1000u);
    // Not convex: faces look away from the tube's centre line instead.
    ForEachTriangle(*ring, [&](const Triangle& t) {
        const Vector3 c = t.Centroid();
        // Dropping z and scaling to the big radius gives the nearest point on the tube's centre
        // circle, which plays the part of the inside point.
        const Vector3 axis = Normalized(Vector3{c.x, c.y, 0}) * big;
        EXPECT_GT(Dot(t.Face(), c - axis), 0.0f);
    });
    for (const Vertex& v : ring->vertices()) {
        const Vector3 axis = Normalized(Vector3{v.position.x, v.position.y, 0}) * big;
        EXPECT_NEAR(Distance(v.position, axis), small, 1e-5f);
    }
}

TEST(MeshesTest, PartialTorusIsAClosedHorseshoe) {
    const float big = 0.5f, small = 0.15f;
    // The half ring covers y from 0 to 0.65, so the bounds are centred at 0.325 in y rather than
    // at the origin.
    auto magnet = MakeTorus("magnet", big, small, 12, 8, 180);
    ExpectBounds(*magnet, {0, (big + small) * 0.5f, 0},
                 {2 * (big + small), big + small, 2 * small});
    ExpectWellFormed(*magnet);
    int capTriangles = 0;
    ForEachTriangle(*magnet, [&](const Triangle& t) {
        // Three equal normals mark a flat end cap; on the tube wall the corners' normals differ.
        const bool cap = t.a.normal == t.b.normal && t.b.normal == t.c.normal;
        if (cap) {
            ++capTriangles;
            // Both ends of a half ring open downwards.
            EXPECT_GT(Dot(t.Face(), Vector3::Down()), 0.0f);
        } else {
            const Vector3 c = t.Centroid();
            const Vector3 axis = Normalized(Vector3{c.x, c.y, 0}) * big;
            EXPECT_GT(Dot(t.Face(), c - axis), 0.0f);
        }
    });
    // Two ends, with one triangle for each of the tube's eight sides.
    EXPECT_EQ(capTriangles, 2 * 8);
}

TEST(MeshesTest, ThreeQuarterTorusStillReachesEveryExtreme) {
    // Three quarters of a turn still touches the outermost point in all four directions, so the
    // bounds match a full ring: 2 * (1 + 0.5) = 3 across and 1 deep.
    auto arc = MakeTorus("arc", 1, 0.5f, 9, 5, 270);
    ExpectBounds(*arc, {}, {3, 3, 1});
    ExpectWellFormed(*arc);
}

TEST(MeshesTest, PlaneFacesUp) {
    auto plane = MakePlane("floor", 4, 10);
    EXPECT_EQ(plane->vertices().size(), 4u);
    EXPECT_EQ(plane->indices().size(), 6u);
    ExpectBounds(*plane, {}, {4, 0, 10});
    ExpectWellFormed(*plane);
    // The outward check cannot serve here: the vertex average lies in the plane itself, so each
    // face would score about 0 and count as inward.
    ForEachTriangle(*plane, [](const Triangle& t) {
        EXPECT_GT(Dot(Normalized(t.Face()), Vector3::Up()), 0.999f);
    });
}

TEST(MeshesTest, ConeStandsOnItsBase) {
    auto cone = MakeCone("spike", 0.5f, 2, 16);
    ExpectBounds(*cone, {}, {1, 2, 1});
    ExpectWellFormed(*cone);
    ExpectWoundOutward(*cone);
    // Starts at the height of the base, half of 2 below the origin; the tip must bring it to 1.
    float top = -1;
    for (const Vertex& v : cone->vertices()) top = std::max(top, v.position.y);
    EXPECT_EQ(top, 1.0f);
}

// Share of the surface on triangles whose corners' normals differ, where light per vertex and
// per pixel part.
float CurvedShare(const Mesh& mesh) {
    float curved = 0, total = 0;
    ForEachTriangle(mesh, [&](const Triangle& t) {
        // This is twice the true area, which cancels out in the ratio returned.
        const float area = t.Face().Magnitude();
        total += area;
        // The limit of 0.9999 lets normals differ by up to about 0.8 degrees before a triangle
        // counts as curved.
        if (Dot(t.a.normal, t.b.normal) < 0.9999f || Dot(t.a.normal, t.c.normal) < 0.9999f)
            curved += area;
    });
    // A mesh with no area yields 0 instead of a division by zero.
    return total > 0 ? curved / total : 0;
}

struct FacetCase {
    const char* name;
    // A factory rather than a mesh, so nothing is built until the case itself runs.
    std::function<std::unique_ptr<Mesh>()> make;
    bool faceted;
};

class MeshFacets : public ::testing::TestWithParam<FacetCase> {};

// Faceted meshes are lit per vertex: only flat faces (and narrow rounded edges) may say so.
TEST_P(MeshFacets, OnlyFlatFacedShapesAreFaceted) {
    const FacetCase& c = GetParam();
    const std::unique_ptr<Mesh> mesh = c.make();
    EXPECT_EQ(mesh->faceted(), c.faceted);
    if (mesh->faceted()) {
        // Narrow rounded edges are allowed for, but they may not make up half of the surface.
        EXPECT_LT(CurvedShare(*mesh), 0.5f);  // mostly flat faces
    } else {
        EXPECT_GT(CurvedShare(*mesh), 0.0f);
    }
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    MeshesTest, MeshFacets,
    ::testing::Values(
        FacetCase{"cube",
                  [] {
                      return MakeCube("cube", {6.3f, 0.4f, 10});
                  },
                  true},
        FacetCase{"plane", [] { return MakePlane("plane", 4, 10); }, true},
        FacetCase{"track_base",
                  [] {
                      // The area runs to z = 6, the end of a box 12 deep, and stops 0.2 short of
                      // the other end.
                      const std::array<TopArea, 1> lane{{{-0.8f, 0.8f, -5.8f, 6}}};
                      return MakeBoxUnder("base", {6.3f, 0.4f, 12}, lane);
                  },
                  true},
        FacetCase{"track_cell",
                  [] {
                      // A radius of 0.12 on a cell this wide keeps the curved strips a small part
                      // of the whole, so it still counts as faceted.
                      return MakeRoundedBox("cell", {1.9f, 0.5f, 3.9f}, 0.12f, 2);
                  },
                  true},
        FacetCase{"block",
                  [] {
                      return MakeRoundedBox("block", {1.6f, 1.2f, 1}, 0.15f, 2);
                  },
                  true},
        FacetCase{"sphere", [] { return MakeSphere("ball", 0.5f, 16, 24); }, false},
        FacetCase{"coin", [] { return MakeCylinder("coin", 0.35f, 0.08f, 24); }, false},
        FacetCase{"torus", [] { return MakeTorus("ring", 0.3f, 0.1f, 16, 8, 180); }, false},
        FacetCase{"cone", [] { return MakeCone("spike", 0.5f, 2, 16); }, false}),
    [](const ::testing::TestParamInfo<FacetCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace platform
