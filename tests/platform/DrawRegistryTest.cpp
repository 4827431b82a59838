/*
 * Checks which components reach the frame's drawing and how long the handles naming them stay
 * valid. A component defined here issues one billboard per draw, so the harness's drawn counts can
 * be compared with the objects that should be visible. The drawing tests change the scene by
 * hiding, destroying or instantiating, then call Step before they read the counts. The handle
 * tests ask the engine's registry directly and need no Step.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/graphics/DrawRegistry.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/graphics/Meshes.hpp"

using platform::GameObject;
using platform::SceneHarness;

namespace {

// A kind of drawable the engine has never heard of, as a game or a service would add one.
class Marker : public platform::Behaviour, public platform::Drawable {
  public:
    // Adds up over the frames, while h.drawn() covers the last Step alone: after the parent is
    // hidden this stays at 1 and the billboard count falls to 0.
    int draws = 0;
    void Draw(platform::DrawContext& out) override {
        ++draws;
        out.DrawBillboard(transform().position(), 1, platform::Color{});
    }
};

class DrawRegistryTest : public ::testing::Test {
  protected:
    // The scene registry is empty, so the tests build their objects straight into h.scene()
    // without a Load.
    DrawRegistryTest() : h(platform::SceneRegistry{}) {}
    SceneHarness h;
    platform::Scene& scene() { return h.scene(); }
};

TEST_F(DrawRegistryTest, ANewKindIsDrawnWhileItsObjectIsActive) {
    GameObject& parent = scene().CreateObject("parent");
    Marker& marker = parent.CreateChild("marker").AddComponent<Marker>();
    h.Step();
    EXPECT_EQ(marker.draws, 1);
    EXPECT_EQ(h.drawn().billboards, 1);

    parent.SetActive(false);
    h.Step();
    EXPECT_EQ(marker.draws, 1) << "an inactive parent hides it";
    EXPECT_EQ(h.drawn().billboards, 0);

    parent.SetActive(true);
    h.Step();
    EXPECT_EQ(marker.draws, 2);
}

TEST_F(DrawRegistryTest, DestroyedAndTemplateObjectsAreNotDrawn) {
    GameObject& a = scene().CreateObject("a");
    a.AddComponent<Marker>();
    GameObject& b = scene().CreateObject("b");
    b.AddComponent<Marker>();
    const GameObject& templ =
        scene().CreateTemplate("marker", [](GameObject& o) { o.AddComponent<Marker>(); });
    h.Step();
    // Three objects carry a Marker by now, but the template's does not count: 2 comes from a and
    // b.
    EXPECT_EQ(h.drawn().billboards, 2);
    EXPECT_EQ(h.engine().drawables().drawableCount(), 2u);

    scene().Destroy(a);
    h.Step();
    EXPECT_EQ(h.drawn().billboards, 1);
    // Destroying a left 1 billboard; the instance made from the template is an ordinary object and
    // brings the count back to 2.
    scene().Instantiate(templ, {0, 0, 0});
    h.Step();
    EXPECT_EQ(h.drawn().billboards, 2);
}

TEST_F(DrawRegistryTest, MeshesAreHandedOverOnlyWhenTheirRendererIsEnabled) {
    GameObject& o = scene().CreateObject("box");
    platform::Mesh& mesh = scene().AddMesh(platform::MakeCube("cube"));
    o.AddComponent<platform::MeshFilter>().mesh = &mesh;
    auto& renderer = o.AddComponent<platform::MeshRenderer>();
    h.Step();
    EXPECT_EQ(h.drawn().meshes, 1);
    // The object stays active here, so the fall to 0 comes from the component's own flag.
    renderer.enabled = false;
    h.Step();
    EXPECT_EQ(h.drawn().meshes, 0);
}

TEST_F(DrawRegistryTest, AHandleLastsWhileItsComponentLivesAndNamesNothingAfter) {
    platform::DrawRegistry& registry = h.engine().drawables();
    GameObject& parent = scene().CreateObject("parent");
    Marker& marker = parent.CreateChild("marker").AddComponent<Marker>();
    const platform::DrawHandle handle = marker.drawHandle();
    EXPECT_EQ(registry.Resolve(handle), &marker);

    parent.SetActive(false);
    EXPECT_EQ(marker.drawHandle(), handle) << "hidden, not gone";
    EXPECT_EQ(registry.Resolve(handle), &marker);
    parent.SetActive(true);
    EXPECT_EQ(marker.drawHandle(), handle);

    scene().Destroy(parent);
    // The child's Marker goes with its parent at once: no Step runs before the handle has to
    // resolve to null.
    EXPECT_EQ(registry.Resolve(handle), nullptr);
    EXPECT_EQ(registry.handleCount(), 0u);
    Marker& next = scene().CreateObject("next").AddComponent<Marker>();
    // Both handles share the slot number, so something else in them must differ for Resolve to
    // tell old from new.
    EXPECT_EQ(next.drawHandle().slot, handle.slot) << "the slot is reused";
    EXPECT_EQ(registry.Resolve(handle), nullptr) << "but the old handle stays stale";
    EXPECT_EQ(registry.Resolve(next.drawHandle()), &next);
}

TEST_F(DrawRegistryTest, AScenesDrawablesHandlesGoStaleWhenTheSceneIsReplaced) {
    platform::SceneRegistry scenes;
    scenes.Add("one", 0, [](platform::Scene& s) { s.CreateObject("m").AddComponent<Marker>(); });
    SceneHarness run(std::move(scenes));
    ASSERT_TRUE(run.Load("one"));
    Marker* first = run.Find<Marker>();
    ASSERT_NE(first, nullptr);
    const platform::DrawHandle handle = first->drawHandle();
    // The reload replaces the scene's objects, so `first` must not be dereferenced from here on;
    // the handle was copied out beforehand.
    ASSERT_TRUE(run.Load("one"));
    EXPECT_EQ(run.engine().drawables().Resolve(handle), nullptr);
    EXPECT_NE(run.engine().drawables().Resolve(run.Find<Marker>()->drawHandle()), nullptr);
}

}  // namespace
