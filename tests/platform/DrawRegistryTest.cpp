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
    int draws = 0;
    void Draw(platform::DrawContext& out) override {
        ++draws;
        out.DrawBillboard(transform().position(), 1, platform::Color{});
    }
};

class DrawRegistryTest : public ::testing::Test {
  protected:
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
    EXPECT_EQ(h.drawn().billboards, 2);
    EXPECT_EQ(h.engine().drawables().drawableCount(), 2u);

    scene().Destroy(a);
    h.Step();
    EXPECT_EQ(h.drawn().billboards, 1);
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
    renderer.enabled = false;
    h.Step();
    EXPECT_EQ(h.drawn().meshes, 0);
}

}  // namespace
