#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Handles.hpp"
#include "platform/math/Math.hpp"

namespace platform {

class Material;
class Mesh;
class TrailRenderer;

struct Matrix4;
struct UiDrawList;

enum class TextAlign { Left, Center, Right };

// What a drawable hands to whoever draws the frame: a renderer, or a headless counter. World
// primitives are in world space and drawn only when a camera sees the world; UI lists are in
// screen pixels and drawn on top, in increasing (layer, order).
class DrawContext {
  public:
    // A mesh under a world matrix; null material draws in a loud magenta.
    virtual void DrawMesh(const Mesh& mesh, const Matrix4& world, const Material* material) = 0;
    // A round spot of `size` world units facing the camera.
    virtual void DrawBillboard(Vector3 center, float size, Color color) = 0;
    // The trail's fading ribbon, ending at `head`.
    virtual void DrawRibbon(const TrailRenderer& trail, Vector3 head) = 0;
    // A line of text in the matrix's xy plane; `lineHeight` in world units.
    virtual void DrawText(const Matrix4& world, std::string_view text, float lineHeight,
                          TextAlign align, Color color) = 0;
    // Screen-space triangles drawn over the world.
    virtual void DrawUi(const UiDrawList& list, int layer, std::uint64_t order) = 0;

  protected:
    ~DrawContext() = default;
};

// A component that shows something. The engine keeps it in its draw registry while its object
// is active in the hierarchy (as colliders are kept in the physics world) and asks it once per
// drawn frame for what to draw; whether it is enabled it decides itself. A new kind of drawable
// only derives from this next to its component base.
class Drawable {
  public:
    virtual void Draw(DrawContext& out) = 0;

    // Names it in the draw registry from the first time it is drawn until its component is
    // destroyed; stale from then on, even once another drawable takes its slot, so caches of
    // what was made for a drawable (GPU buffers, say) can be keyed by it. None before.
    DrawHandle drawHandle() const { return drawHandle_; }

  protected:
    Drawable() = default;
    ~Drawable() = default;
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

  private:
    friend class DrawRegistry;
    static constexpr std::uint32_t kNotDrawn = 0xffffffffu;
    std::uint32_t drawSlot_ = kNotDrawn;  // index in the registry's list while drawn
    DrawHandle drawHandle_;
};

}  // namespace platform
