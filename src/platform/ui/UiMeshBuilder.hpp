#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/math/Math.hpp"
#include "platform/ui/UiDrawList.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

constexpr Color operator*(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color WithAlpha(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}

// Appends triangles to a draw list, merging consecutive triangles that share a texture into one
// batch. Only appends: the list's storage is reused from frame to frame.
class UiMeshBuilder {
  public:
    explicit UiMeshBuilder(UiDrawList& list) : list_(&list) {}

    // The texture of the triangles added next (null: plain colour).
    void Use(const Texture* texture) { texture_ = texture; }
    std::uint32_t Vertex(Vector2 pixel, Vector2 uv, Color color) {
        UiVertex& v = list_->vertices.emplace_back();
        v.x = pixel.x;
        v.y = pixel.y;
        v.u = uv.x;
        v.v = uv.y;
        v.color = color;
        return static_cast<std::uint32_t>(list_->vertices.size() - 1);
    }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (list_->batches.empty() || list_->batches.back().texture != texture_) {
            list_->batches.push_back(UiBatch{texture_,
                                             static_cast<std::uint32_t>(list_->indices.size()), 0,
                                             false, texture_ == nullptr});
        }
        UiBatch& batch = list_->batches.back();
        if (batch.opaque) {
            const std::vector<UiVertex>& v = list_->vertices;
            batch.opaque = v[a].color.a >= 1 && v[b].color.a >= 1 && v[c].color.a >= 1;
        }
        list_->indices.push_back(a);
        list_->indices.push_back(b);
        list_->indices.push_back(c);
        batch.indexCount += 3;
    }
    // Corners counter-clockwise from the bottom-left.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // The local rectangle `r` under `toScreen`, its top-left corner showing `uvTopLeft` of the
    // texture and its bottom-right `uvBottomRight`.
    void AddQuad(const Affine2& toScreen, Rect r, Vector2 uvTopLeft, Vector2 uvBottomRight,
                 Color color) {
        std::uint32_t a = Vertex(toScreen.Apply(r.min()), {uvTopLeft.x, uvBottomRight.y}, color);
        std::uint32_t b = Vertex(toScreen.Apply({r.xMax(), r.yMin()}), uvBottomRight, color);
        std::uint32_t c = Vertex(toScreen.Apply(r.max()), {uvBottomRight.x, uvTopLeft.y}, color);
        std::uint32_t d = Vertex(toScreen.Apply({r.xMin(), r.yMax()}), uvTopLeft, color);
        Quad(a, b, c, d);
    }

    // A glyph and its outline in one quad: the glyph's rectangle `r` and its box in the texture,
    // both grown by `reach` (in r's units) on every side for the outline to show in, which is
    // worked out per pixel as the glyph drawn in `outline` at eight points around it.
    void AddOutlinedGlyph(const Affine2& toScreen, Rect r, Vector2 uvTopLeft, Vector2 uvBottomRight,
                          Color color, Color outline, float reach) {
        const float reachU =
            r.width > 0 ? std::fabs(uvBottomRight.x - uvTopLeft.x) / r.width * reach : 0;
        const float reachV =
            r.height > 0 ? std::fabs(uvBottomRight.y - uvTopLeft.y) / r.height * reach : 0;
        const float du = uvBottomRight.x >= uvTopLeft.x ? reachU : -reachU;
        const float dv = uvBottomRight.y >= uvTopLeft.y ? reachV : -reachV;
        const Rect grown{r.x - reach, r.y - reach, r.width + 2 * reach, r.height + 2 * reach};
        const Vector2 topLeft{uvTopLeft.x - du, uvTopLeft.y - dv};
        const Vector2 bottomRight{uvBottomRight.x + du, uvBottomRight.y + dv};
        const std::size_t first = list_->vertices.size();
        AddQuad(toScreen, grown, topLeft, bottomRight, color);
        for (std::size_t i = first; i < list_->vertices.size(); ++i) {
            UiVertex& v = list_->vertices[i];
            v.outline = outline;
            v.reachU = reachU;
            v.reachV = reachV;
            v.boxU0 = std::min(uvTopLeft.x, uvBottomRight.x);
            v.boxV0 = std::min(uvTopLeft.y, uvBottomRight.y);
            v.boxU1 = std::max(uvTopLeft.x, uvBottomRight.x);
            v.boxV1 = std::max(uvTopLeft.y, uvBottomRight.y);
        }
        list_->batches.back().outlined = true;
    }

    UiDrawList& list() { return *list_; }

  private:
    UiDrawList* list_;
    const Texture* texture_ = nullptr;
};

}  // namespace platform
