#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.hpp"

namespace platform {

// A CPU-side RGBA8 picture for the UI (font atlas, shape sprites, a decoded screenshot). The
// renderer uploads it when `version` changes.
struct UiTexture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows from the top
    std::uint32_t version = 1;
    bool linearFilter = true;
};

struct UiVertex {
    float x, y;  // screen pixels, origin bottom-left
    float u, v;  // texture coordinates, (0, 0) top-left of the texture
    Color color;
};

// Consecutive indices drawn with one texture (null: plain colour).
struct UiBatch {
    const UiTexture* texture = nullptr;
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
