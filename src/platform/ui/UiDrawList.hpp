#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Texture.hpp"
#include "platform/math/Math.hpp"

namespace platform {

struct UiVertex {
    float x, y;  // screen pixels, origin bottom-left
    float u, v;  // texture coordinates, (0, 0) top-left of the texture
    Color color;
};

// Consecutive indices drawn with one texture (null: plain colour).
struct UiBatch {
    const Texture* texture = nullptr;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// Everything the UI draws in one frame, back to front, as textured triangles. Built by the UI
// each frame into reused storage; drawn by the renderer in order.
// Triangles may wind either way (a flipped or mirrored element), so draw without face culling.
// Vertex colours and texels are straight (not premultiplied) alpha; a texel is multiplied by its
// vertex colour.
struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiBatch> batches;

    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

}  // namespace platform
