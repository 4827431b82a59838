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
    // A glyph drawn with its outline in one quad (in an outlined batch): the outline's colour
    // (clear: none), how far it reaches in texture coordinates, and the glyph's box in the
    // texture, outside which the texture holds other glyphs. Anything else shows the whole
    // texture without an outline.
    Color outline{0, 0, 0, 0};
    float reachU = 0, reachV = 0;
    float boxU0 = 0, boxV0 = 0, boxU1 = 1, boxV1 = 1;
};

// Consecutive indices drawn with one texture (null: plain colour).
struct UiBatch {
    const Texture* texture = nullptr;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    // Holds outlined glyphs: drawn with the shading that works each outline out per pixel (the
    // batch's other triangles look the same with it).
    bool outlined = false;
    // Untextured with every vertex fully opaque: drawn without blending, which changes nothing
    // for such triangles but costs a software rasterizer a read of every pixel.
    bool opaque = false;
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
