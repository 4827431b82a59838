/*
 * Builds small object trees straight into a headless scene and checks the world positions,
 * directions and bounds that follow from local values. The transform tests share a fixture holding
 * the harness; they change one object, then read another that depends on it, so a stale cached
 * value would show as a wrong number. Two further tests use an event on its own, without a scene,
 * and change its handlers while it is being raised.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Event.hpp"
#include "platform/graphics/MeshRenderer.hpp"

using platform::Quaternion;
using platform::Vector3;

namespace {

// Compares axis by axis, so a failure names the axis that is off. The tolerance absorbs the
// rounding that rotations bring.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
  protected:
    // The registry is empty: no test here loads a scene, each creates its objects in `h.scene()`.
    // GoogleTest makes a new fixture per test, so nothing carries over.
    TransformTest() : h(platform::SceneRegistry{}) {}
    platform::SceneHarness h;
    platform::Scene& scene() { return h.scene(); }
};

TEST_F(TransformTest, ChildrenFollowTheirParentsPositionRotationAndScale) {
    auto& parent = scene().CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    auto& child = parent.CreateChild("child");
    child.transform().SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +z into +x; scale doubles the offset.
    ExpectNear(child.transform().position(), {12, 0, 0});
    // Going back to local undoes the parent's steps: {10, 4, 0} less {10, 0, 0} is {0, 4, 0}, the
    // yaw leaves y alone, and the scale of 2 halves it to {0, 2, 0}.
    child.transform().SetPosition({10, 4, 0});
    ExpectNear(child.transform().localPosition(), {0, 2, 0});
    EXPECT_EQ(parent.transform().childCount(), 1);
    EXPECT_EQ(&parent.transform().GetChild(0), &child.transform());
    EXPECT_EQ(parent.transform().Find("child"), &child.transform());
    EXPECT_EQ(parent.transform().Find("nobody"), nullptr);
}

TEST_F(TransformTest, SetParentKeepsTheWorldPlaceUnlessAskedNotTo) {
    auto& a = scene().CreateObject("a");
    a.transform().SetPosition({5, 0, 0});
    auto& b = scene().CreateObject("b");
    b.transform().SetPosition({1, 1, 1});
    // By default the world place is kept and the local one recomputed: {1, 1, 1} less {5, 0, 0} is
    // {-4, 1, 1}.
    b.transform().SetParent(&a.transform());
    ExpectNear(b.transform().position(), {1, 1, 1});
    ExpectNear(b.transform().localPosition(), {-4, 1, 1});
    // With false the local {-4, 1, 1} is kept instead, and without a parent it becomes the world
    // place, so the object moves.
    b.transform().SetParent(nullptr, false);
    ExpectNear(b.transform().position(), {-4, 1, 1});
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
    const Vector3 cases[] = {{0, 0, 0},    {30, 0, 0},    {0, 45, 0},    {0, 0, 60},
                             {10, 20, 30}, {350, 180, 5}, {80, 300, 270}};
    for (Vector3 e : cases) {
        SCOPED_TRACE(::testing::Message() << e.x << "," << e.y << "," << e.z);
        Quaternion q = Quaternion::Euler(e);
        // Different angles can describe the same rotation, so the test compares where both
        // rotations send a probe and not the angles themselves.
        Quaternion back = Quaternion::Euler(q.ToEuler());
        Vector3 probe{0.3f, -0.7f, 1.1f};
        ExpectNear(q * probe, back * probe);
    }
    // Order: z, then x, then y.
    ExpectNear(Quaternion::Euler({90, 90, 0}) * Vector3{0, 0, 1}, {0, -1, 0});
    // The z turn takes +x to +y, which the yaw then leaves alone. Yaw first would have given {0,
    // 0, -1}.
    ExpectNear(Quaternion::Euler({0, 90, 90}) * Vector3{1, 0, 0}, {0, 1, 0});
}

TEST_F(TransformTest, CachedWorldPlaceFollowsEveryChangeAboveIt) {
    auto& root = scene().CreateObject("root");
    auto& middle = root.CreateChild("middle");
    auto& leaf = middle.CreateChild("leaf");
    leaf.transform().SetLocalPosition({0, 0, 1});
    ExpectNear(leaf.transform().position(), {0, 0, 1});  // read once: now cached
    // Each kind of change, at each level above, reaches the leaf's next read.
    root.transform().SetLocalPosition({5, 0, 0});
    ExpectNear(leaf.transform().position(), {5, 0, 1});
    // The leaf's offset {0, 0, 1} turns into {1, 0, 0}, added to the root's 5. The root's scale
    // below doubles that offset, giving 7.
    middle.transform().SetLocalEulerAngles({0, 90, 0});
    ExpectNear(leaf.transform().position(), {6, 0, 0});
    root.transform().SetLocalScale({2, 2, 2});
    ExpectNear(leaf.transform().position(), {7, 0, 0});
    ExpectNear(leaf.transform().lossyScale(), {2, 2, 2});
    // Adds to the 90 already there: after a half turn the doubled offset is {0, 0, -2}.
    middle.transform().Rotate({0, 90, 0});
    ExpectNear(leaf.transform().position(), {5, 0, -2});
    // Moving to another parent, keeping the world place or not.
    auto& other = scene().CreateObject("other");
    other.transform().SetLocalPosition({0, 10, 0});
    leaf.transform().SetParent(&other.transform());
    ExpectNear(leaf.transform().position(), {5, 0, -2});
    ExpectNear(leaf.transform().localPosition(), {5, -10, -2});
    leaf.transform().SetParent(&root.transform(), false);  // same local place, under root
    // The kept local {5, -10, -2} is doubled by the root's scale and moved by its 5: x is 5 + 10,
    // y is -20, z is -4.
    ExpectNear(leaf.transform().position(), {15, -20, -4});
    // The leaf has left `other`, so moving it must not reach the leaf any more.
    other.transform().SetPosition({0, 0, 0});
    ExpectNear(leaf.transform().position(), {15, -20, -4});
    // It kept the half turn it had in the world when it moved under `other`.
    ExpectNear(leaf.transform().forward(), {0, 0, -1});
}

TEST_F(TransformTest, RendererBoundsComeFromTheMeshAndTheTransform) {
    auto& mesh = scene().AddMesh(
        std::make_unique<platform::Mesh>("box", platform::Bounds{{0, 0.5f, 0}, {1, 0.5f, 2}}));
    auto& o = scene().CreateObject("o");
    o.AddComponent<platform::MeshFilter>().mesh = &mesh;
    auto& r = o.AddComponent<platform::MeshRenderer>();
    o.transform().SetPosition({2, 0, 10});
    o.transform().SetLocalScale({1, 2, 1});
    o.transform().SetLocalEulerAngles({0, 90, 0});
    platform::Bounds b = r.bounds();
    // The mesh bounds are a centre and half sizes, so the box measures {2, 1, 4}. Scaling y by 2
    // gives {2, 2, 4} and lifts the centre to y 1; the yaw then swaps x and z, giving {4, 2, 2}.
    ExpectNear(b.center, {2, 1, 10});
    ExpectNear(b.size(), {4, 2, 2});
}

TEST_F(TransformTest, SharedMaterialColoursEveryUserUntilOneTakesItsOwnCopy) {
    auto& shared = scene().CreateMaterial("ground", {1, 0, 0, 1});
    auto& a = scene().CreateObject("a").AddComponent<platform::MeshRenderer>();
    auto& b = scene().CreateObject("b").AddComponent<platform::MeshRenderer>();
    a.SetSharedMaterial(&shared);
    b.SetSharedMaterial(&shared);
    shared.SetColor({0, 1, 0, 1});
    EXPECT_EQ(a.drawnMaterial()->color(), (platform::Color{0, 1, 0, 1}));
    // Asking for `material()` gives b its own copy, so the next change to the shared one reaches a
    // and not b.
    b.material().SetColor({0, 0, 1, 1});
    shared.SetColor({1, 1, 1, 1});
    EXPECT_EQ(a.drawnMaterial()->color(), (platform::Color{1, 1, 1, 1}));
    EXPECT_EQ(b.drawnMaterial()->color(), (platform::Color{0, 0, 1, 1}));
}

TEST(EventTest, HandlersMayUnsubscribeAndSubscribeWhileRaising) {
    platform::Event<int> e;
    std::vector<std::string> calls;
    platform::Event<int>::Token second = 0;
    platform::Event<int>::Token added = 0;
    auto first = e.Subscribe([&](int v) {
        calls.push_back("first" + std::to_string(v));
        // Runs before `second` had its turn in this raise, so that handler must be skipped. On the
        // next raise the token is already gone and the call must do nothing.
        e.Unsubscribe(second);
        // Without this guard each raise would add one more handler. The one added during Raise(1)
        // first runs in Raise(2).
        if (!added)
            added = e.Subscribe([&](int w) { calls.push_back("added" + std::to_string(w)); });
    });
    second = e.Subscribe([&](int v) { calls.push_back("second" + std::to_string(v)); });
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1"}));
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "first2", "added2"}));
    e.Unsubscribe(first);
    e.Unsubscribe(added);
    EXPECT_EQ(e.HandlerCount(), 0u);
    e.Raise(3);  // no handlers: still fine
    EXPECT_EQ(calls.size(), 3u);
}

TEST(EventTest, AHandlerMayRemoveItselfWhileRunning) {
    platform::Event<> e;
    int runs = 0;
    // Captured by reference, because the token is known only once Subscribe has returned.
    platform::Event<>::Token self = 0;
    self = e.Subscribe([&] {
        ++runs;
        e.Unsubscribe(self);
    });
    e.Raise();
    e.Raise();
    EXPECT_EQ(runs, 1);
}

}  // namespace
