#pragma once

#include "platform/graphics/Texture.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

// A texture shown over the whole rectangle, e.g. a screenshot. `uvRect` picks the part of the
// texture shown, in texture coordinates with (0, 0) at its top-left.
class RawImage : public Graphic {
  public:
    const Texture* texture = nullptr;  // null: a plain rectangle
    Rect uvRect{0, 0, 1, 1};

    void Populate(UiMeshBuilder& out, const UiPlacement& placement, float alpha) override;
};

}  // namespace platform
