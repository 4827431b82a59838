/*
 * Draws a texture as one tinted quad over its rectangle, adding nothing when the final colour is
 * clear.
 */
#include "platform/ui/RawImage.hpp"

namespace platform {

void RawImage::Populate(UiMeshBuilder& out, const UiPlacement& placement, float alpha) {
    const Color col = FinalColor(alpha);
    if (col.a <= 0) return;
    out.Use(texture);
    out.AddQuad(placement.toScreen, placement.rect, uvRect.min(), uvRect.max(), col);
}

}  // namespace platform
