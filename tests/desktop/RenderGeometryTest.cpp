// The renderer's CPU side (culling, world matrices, effect geometry), the trail's path and the
// engine's draw hook; none of it needs a GL context.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

#include <string>
#include <vector>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/graphics/TrailRenderer.hpp"
#include "platform/render/FrameGeometry.hpp"

namespace platform {
namespace {

using render::EffectVertex;

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A camera at the origin looking along +z, as Camera::ViewMatrix builds it.
render::Frustum ForwardFrustum() {
    const Matrix4 view = Matrix4::Scale({1, 1, -1});
    return render::Frustum::FromViewProjection(Matrix4::Perspective(60, 1, 0.3f, 100) * view);
}

TEST(FrustumTest, KeepsBoxesInViewAndDropsThoseOutside) {
    const render::Frustum f = ForwardFrustum();
    EXPECT_TRUE(f.Intersects({{0, 0, 10}, {1, 1, 1}}));
    EXPECT_FALSE(f.Intersects({{0, 0, -10}, {1, 1, 1}}));   // behind
    EXPECT_FALSE(f.Intersects({{100, 0, 10}, {1, 1, 1}}));  // far to the right
    EXPECT_FALSE(f.Intersects({{0, 0, 200}, {1, 1, 1}}));   // past the far plane
    EXPECT_TRUE(f.Intersects({{0, 0, -0.5f}, {1, 1, 1}}));  // straddles the near plane
    EXPECT_TRUE(f.Intersects({{6.5f, 0, 10}, {1, 1, 1}}));  // pokes in from the edge
}

class RenderWorldTest : public ::testing::Test {
  protected:
    RenderWorldTest() {
        SceneRegistry scenes;
        scenes.Add("Empty", 0, [](Scene&) {});
        harness = std::make_unique<SceneHarness>(std::move(scenes));
        EXPECT_TRUE(harness->Load("Empty"));
    }
    Scene& scene() { return harness->scene(); }
    std::unique_ptr<SceneHarness> harness;
};

TEST_F(RenderWorldTest, WorldMatrixMatchesTheTransformChain) {
    GameObject& parent = scene().CreateObject("parent");
    parent.transform().SetLocalPosition({1, 2, 3});
    parent.transform().SetLocalEulerAngles({10, 40, 0});
    parent.transform().SetLocalScale({2, 1, 0.5f});
    GameObject& child = parent.CreateChild("child");
    child.transform().SetLocalPosition({0.5f, -1, 2});
    child.transform().SetLocalEulerAngles({0, 0, 90});
    const Matrix4& m = child.transform().localToWorldMatrix();
    // Each level scales, turns and moves what its children built.
    auto chain = [&](Vector3 p) {
        const Transform& c = child.transform();
        const Transform& t = parent.transform();
        const Vector3 inParent = c.localPosition() + c.localRotation() * Scale(c.localScale(), p);
        return t.localPosition() + t.localRotation() * Scale(t.localScale(), inParent);
    };
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.3f, -2, 5}}) {
        ExpectNear(m.MultiplyPoint3x4(p), chain(p));
    }
    EXPECT_GT(render::Determinant3x3(m), 0);
    child.transform().SetLocalScale({-1, 1, 1});
    EXPECT_LT(render::Determinant3x3(child.transform().localToWorldMatrix()), 0);
}

TEST_F(RenderWorldTest, WorldBoundsHoldEveryTurnedCorner) {
    GameObject& o = scene().CreateObject("box");
    o.transform().SetLocalPosition({4, 0, 1});
    o.transform().SetLocalEulerAngles({0, 30, 0});
    const Bounds local{{0, 0.5f, 0}, {1, 0.5f, 2}};
    const Bounds world = platform::TransformBounds(o.transform(), local);
    Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            for (float sz : {-1.0f, 1.0f}) {
                const Vector3 corner = o.transform().TransformPoint(
                    local.center + Scale(local.extents, Vector3{sx, sy, sz}));
                low = {std::min(low.x, corner.x), std::min(low.y, corner.y),
                       std::min(low.z, corner.z)};
                high = {std::max(high.x, corner.x), std::max(high.y, corner.y),
                        std::max(high.z, corner.z)};
            }
        }
    }
    ExpectNear(world.center, (low + high) * 0.5f);
    ExpectNear(world.extents, (high - low) * 0.5f);
}

TEST(EffectGeometryTest, BillboardIsASquareAroundItsCentre) {
    std::vector<EffectVertex> vertices;
    std::vector<std::uint32_t> indices{7};  // appends after what is there
    render::AppendBillboard(vertices, indices, {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, 0.5f,
                            {1, 0, 0, 0.5f});
    ASSERT_EQ(vertices.size(), 4u);
    ASSERT_EQ(indices.size(), 7u);
    ExpectNear(vertices[0].position, {0.75f, 1.75f, 3});
    ExpectNear(vertices[2].position, {1.25f, 2.25f, 3});
    EXPECT_EQ(vertices[2].u, 1);
    EXPECT_EQ(vertices[2].v, 1);
    EXPECT_EQ(vertices[1].color.a, 0.5f);
}

TEST(EffectGeometryTest, RibbonFollowsThePathAndNarrowsWithAge) {
    TrailRenderer trail;
    trail.time = 1;
    trail.startWidth = 1;
    trail.endWidth = 0;
    const std::vector<TrailRenderer::Point> points{
        {{0, 0, 0}, 0.0f}, {{0, 0, 1}, 0.5f}, {{0, 0, 1}, 0.5f}, {{0, 0, 2}, 0.75f}};
    std::vector<EffectVertex> vertices;
    std::vector<std::uint32_t> indices;
    // Seen from high above: the ribbon lies across x.
    render::AppendRibbon(vertices, indices, trail, points, {0, 0, 3}, 1.0f, {0, 50, 1});
    // Head plus three distinct points (the repeated one is dropped).
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_EQ(indices.size(), 18u);
    // The head at full width, the oldest (age 1) at none.
    EXPECT_NEAR(Distance(vertices[0].position, vertices[1].position), 1.0f, 1e-4f);
    EXPECT_NEAR(Distance(vertices[6].position, vertices[7].position), 0.0f, 1e-4f);
    EXPECT_NEAR(vertices[2].u, 0.25f, 1e-4f);  // the point at z = 2 is a quarter of its life old
    EXPECT_NEAR(vertices[0].position.z, 3, 1e-4f);
    EXPECT_NEAR(vertices[0].position.y, 0, 1e-3f);
    for (std::uint32_t i : indices) EXPECT_LT(i, vertices.size());
}

TEST(EffectGeometryTest, RibbonNeedsTwoDistinctPoints) {
    TrailRenderer trail;
    std::vector<EffectVertex> vertices;
    std::vector<std::uint32_t> indices;
    const std::vector<TrailRenderer::Point> still{{{0, 0, 3}, 0.0f}};
    render::AppendRibbon(vertices, indices, trail, still, {0, 0, 3}, 0.1f, {0, 5, -5});
    render::AppendRibbon(vertices, indices, trail, {}, {0, 0, 3}, 0.1f, {0, 5, -5});
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(indices.empty());
}

// Moves its object forward each frame before the trail records it.
struct Mover : Behaviour {
    static constexpr int kExecutionOrder = -10;
    float step = 0.5f;
    void Update() override { transform().Translate({0, 0, step}); }
};

TEST_F(RenderWorldTest, TrailKeepsTheRecentPathOldestFirst) {
    GameObject& o = scene().CreateObject("ball");
    Mover& mover = o.AddComponent<Mover>();
    TrailRenderer& trail = o.AddComponent<TrailRenderer>();
    trail.time = 0.25f;  // 15 frames at 60 per second
    trail.minVertexDistance = 0.1f;
    harness->Step(60);
    ASSERT_GE(trail.points().size(), 14u);
    ASSERT_LE(trail.points().size(), 16u);
    for (std::size_t i = 1; i < trail.points().size(); ++i) {
        EXPECT_LT(trail.points()[i - 1].position.z, trail.points()[i].position.z);
    }
    ExpectNear(trail.points().back().position, o.transform().position());
    EXPECT_LT(trail.NormalizedAge(trail.points().front()), 1.0f);

    // Standing still adds nothing new; the old points run out.
    mover.step = 0;
    harness->Step(30);
    EXPECT_LE(trail.points().size(), 2u);

    // Switched off and on, it forgets the old path.
    mover.step = 0.5f;
    harness->Step(10);
    o.SetActive(false);
    o.SetActive(true);
    EXPECT_TRUE(trail.points().empty());
}

TEST_F(RenderWorldTest, TrailHonoursItsPointLimit) {
    GameObject& o = scene().CreateObject("ball");
    o.AddComponent<Mover>();
    TrailRenderer& trail = o.AddComponent<TrailRenderer>();
    trail.time = 10;
    trail.maxPoints = 8;
    harness->Step(40);
    EXPECT_EQ(trail.points().size(), 8u);
}

// Notes the order of the frame's phases.
struct PhaseNotes : Behaviour {
    std::vector<std::string>* notes = nullptr;
    void Update() override {
        notes->push_back("update");
        StartSequence(AtEnd());
    }
    Sequence AtEnd() {
        co_await EndOfFrame{};
        notes->push_back("endOfFrame");
    }
};

struct NoteDrawer final : FrameDrawer {
    std::vector<std::string>* notes = nullptr;
    void DrawFrame(Engine&) override { notes->push_back("draw"); }
};

// The line below which the sky has its lowest colour all across, for a camera pitched down as
// the game's is, level, and tilted up, in portrait and landscape: every ray below the line is
// that low, and just above it some ray is not.
TEST_F(RenderWorldTest, FlatSkyLineHasOnlyTheLowestSkyBelowIt) {
    struct Case {
        float pitch;  // degrees down
        float aspect;
        bool cut;  // the screen reaches low enough
    };
    const std::array<Case, 6> cases{{{20, 720.0f / 1280, true},
                                     {35, 1280.0f / 720, true},
                                     {60, 768.0f / 1024, true},
                                     {0, 720.0f / 1280, true},
                                     {0, 1280.0f / 720, false},
                                     {-30, 720.0f / 1280, false}}};
    GameObject& eye = scene().CreateObject("eye");
    Camera& camera = eye.AddComponent<Camera>();
    eye.transform().SetLocalPosition({0, 6, -8});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " aspect " << c.aspect);
        eye.transform().SetLocalEulerAngles({c.pitch, 0, 0});
        const Matrix4 viewProj = camera.ProjectionMatrix(c.aspect) * camera.ViewMatrix();
        Matrix4 inverse = Matrix4::Identity();
        ASSERT_TRUE(viewProj.Inverse(inverse));
        // As the renderer finds it: a point far off level with the camera, ahead.
        const Vector3 ahead = eye.transform().position() + Vector3{0, 0, 1000};
        const Vector4 clip = viewProj * Vector4{ahead.x, ahead.y, ahead.z, 1};
        const float horizon = clip.y / clip.w;
        const float line = render::FlatSkyLine(inverse, horizon);
        if (!c.cut) {
            EXPECT_EQ(line, -1);
            continue;
        }
        ASSERT_GT(line, -1);
        EXPECT_LE(line, std::min(horizon, 1.0f));
        for (float y = -1; y <= line; y += 0.05f) {
            for (float x = -1; x <= 1; x += 0.125f) {
                EXPECT_LE(render::RayElevation(inverse, x, y), render::kSkyFlatBelow + 1e-4f)
                    << x << ", " << y;
            }
        }
        if (line >= 1) continue;  // all the screen is that low
        EXPECT_GT(std::max(render::RayElevation(inverse, -1, line + 0.01f),
                           render::RayElevation(inverse, 1, line + 0.01f)),
                  render::kSkyFlatBelow);
    }
}

// Whether the view ray through a screen point meets the box between the near and far planes.
bool RayMeetsBox(const Matrix4& inverse, float x, float y, const Bounds& box) {
    const Vector4 n = inverse * Vector4{x, y, -1, 1};
    const Vector4 f = inverse * Vector4{x, y, 1, 1};
    const Vector3 from{n.x / n.w, n.y / n.w, n.z / n.w};
    const Vector3 to{f.x / f.w, f.y / f.w, f.z / f.w};
    float enter = 0, leave = 1;
    const std::array<float, 3> o{from.x, from.y, from.z};
    const std::array<float, 3> d{to.x - from.x, to.y - from.y, to.z - from.z};
    const std::array<float, 3> lo{box.min().x, box.min().y, box.min().z};
    const std::array<float, 3> hi{box.max().x, box.max().y, box.max().z};
    for (std::size_t k = 0; k < 3; ++k) {
        if (d[k] == 0) {
            if (o[k] < lo[k] || o[k] > hi[k]) return false;
            continue;
        }
        float a = (lo[k] - o[k]) / d[k], b = (hi[k] - o[k]) / d[k];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    return enter <= leave;
}

// The sky is left out where a solid box covers a whole band of the screen: every ray through
// that part must meet the box, for a track running from under the camera into the distance, a
// box ahead, one off to the side and one behind (which covers nothing).
TEST_F(RenderWorldTest, BoxOutlineBandsLookOnlyAtTheBox) {
    struct Case {
        Bounds box;
        bool covers;  // some band is covered
    };
    const std::array<Case, 4> cases{{{Bounds::FromMinMax({-3, -1, -20}, {3, -0.6f, 80}), true},
                                     {Bounds::FromMinMax({-1, 0, 10}, {1, 2, 12}), true},
                                     {Bounds::FromMinMax({6, -1, 5}, {9, 1, 30}), true},
                                     {Bounds::FromMinMax({-3, -1, -30}, {3, 1, -20}), false}}};
    GameObject& eye = scene().CreateObject("eye");
    Camera& camera = eye.AddComponent<Camera>();
    eye.transform().SetLocalPosition({0, 4, -6});
    for (float aspect : {720.0f / 1280, 1280.0f / 720}) {
        eye.transform().SetLocalEulerAngles({20, 0, 0});
        const Matrix4 viewProj = camera.ProjectionMatrix(aspect) * camera.ViewMatrix();
        Matrix4 inverse = Matrix4::Identity();
        ASSERT_TRUE(viewProj.Inverse(inverse));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "aspect " << aspect << " box at " << c.box.center.x
                                            << ", " << c.box.center.z);
            const render::ScreenHull hull = render::ProjectBox(c.box, viewProj);
            bool covered = false;
            for (float y0 = -1; y0 < 1; y0 += 0.1f) {
                float left = 0, right = 0;
                if (!render::HullBand(hull, y0, y0 + 0.1f, left, right)) continue;
                covered = true;
                for (float t = 0; t <= 1; t += 0.125f) {
                    for (float s = 0.001f; s < 1; s += 0.0624f) {
                        const float x = left + (right - left) * s;
                        const float y = y0 + 0.1f * t;
                        EXPECT_TRUE(RayMeetsBox(inverse, x, y, c.box)) << x << ", " << y;
                    }
                }
            }
            EXPECT_EQ(covered, c.covers);
        }
    }
}

// Boxes that make one box together become it; others stay as they are.
TEST(SkyCoverTest, MergesBoxesThatMakeOneBox) {
    struct Case {
        const char* name;
        std::vector<Bounds> boxes;
        std::vector<Bounds> merged;
    };
    const Bounds a = Bounds::FromMinMax({-3, -1, 0}, {3, 0, 12});
    const Bounds b = Bounds::FromMinMax({-3, -1, 12}, {3, 0, 24});
    const Bounds c = Bounds::FromMinMax({-3, -1, 24}, {3, 0, 36});
    const std::vector<Case> cases{
        {"touching along z", {a, b}, {Bounds::FromMinMax({-3, -1, 0}, {3, 0, 24})}},
        {"three out of order", {c, a, b}, {Bounds::FromMinMax({-3, -1, 0}, {3, 0, 36})}},
        {"apart", {a, c}, {a, c}},
        {"narrower",
         {a, Bounds::FromMinMax({-2, -1, 12}, {2, 0, 24})},
         {a, Bounds::FromMinMax({-2, -1, 12}, {2, 0, 24})}},
        {"one", {a}, {a}},
    };
    for (Case k : cases) {
        SCOPED_TRACE(k.name);
        const std::size_t left = render::MergeBoxes(std::span<Bounds>(k.boxes));
        ASSERT_EQ(left, k.merged.size());
        for (const Bounds& want : k.merged) {
            const bool found =
                std::any_of(k.boxes.begin(), k.boxes.begin() + static_cast<std::ptrdiff_t>(left),
                            [&](const Bounds& got) {
                                return (got.min() - want.min()).SqrMagnitude() < 1e-6f &&
                                       (got.max() - want.max()).SqrMagnitude() < 1e-6f;
                            });
            EXPECT_TRUE(found) << want.center.z;
        }
    }
}

// The ground goes without depth only while nothing can be seen behind any of it.
TEST(GroundPaintTest, PaintsOnlyWhatNothingCanBeSeenBehind) {
    using Range = render::HeightRange;
    struct Case {
        const char* name;
        std::vector<Range> byTop;
        float cameraY;
        float lowestOther;
        bool paintable;
    };
    const Range base{-1.4f, -1.0f};
    const Range cell{-1.0f, -0.5f};
    const std::vector<Case> cases{
        {"cells on bases, the ball on them", {base, base, cell, cell}, 4.2f, -0.5f, true},
        {"a ball resting a hair below the top", {base, cell}, 4.2f, -0.5005f, true},
        {"the ball falling into a gap", {base, cell}, 4.2f, -0.8f, false},
        {"nothing else drawn", {base, cell}, 4.2f, std::numeric_limits<float>::infinity(), true},
        {"the camera below the top", {base, cell}, -0.7f, 0.0f, false},
        {"a piece reaching down into the layer under it",
         {base, cell, Range{-1.2f, -0.5f}},
         4.2f,
         0.0f,
         false},
        {"one layer", {cell, cell}, 4.2f, 0.0f, true},
        {"no ground", {}, 4.2f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render::GroundPaintable(c.byTop, c.cameraY, c.lowestOther), c.paintable);
    }
}

TEST_F(RenderWorldTest, EngineDrawsAfterUpdateAndBeforeEndOfFrame) {
    std::vector<std::string> notes;
    scene().CreateObject("notes").AddComponent<PhaseNotes>().notes = &notes;
    NoteDrawer drawer;
    drawer.notes = &notes;
    harness->engine().SetFrameDrawer(&drawer);
    harness->Step();
    harness->engine().SetFrameDrawer(nullptr);
    harness->Step();
    EXPECT_EQ(notes,
              (std::vector<std::string>{"update", "draw", "endOfFrame", "update", "endOfFrame"}));
}

}  // namespace
}  // namespace platform
