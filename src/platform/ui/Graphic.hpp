#pragma once

#include "platform/core/GameObject.hpp"
#include "platform/math/Math.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/UiMeshBuilder.hpp"

namespace platform {

// Something a Canvas draws over its object's RectTransform (Image, RawImage, Text). Drawn in
// tree order, only while its object is active in the hierarchy and `enabled` is set. Adding one
// adds a RectTransform to the object if it has none.
class Graphic : public Component {
  public:
    Color color;
    // Takes pointer presses over its rectangle (and so hides them from what lies beneath).
    bool raycastTarget = true;
    bool enabled = true;

    RectTransform& rectTransform() const { return *rt_; }
    // The colour a Button multiplies in (white when no button drives this graphic).
    Color tint() const { return tint_; }
    // colour * tint, with `alpha` (the canvas groups' product) multiplied into the alpha.
    Color FinalColor(float alpha) const { return WithAlpha(color * tint_, alpha); }

    // Appends this graphic's triangles; `placement` maps its local units to pixels.
    virtual void Populate(UiMeshBuilder& out, const UiPlacement& placement, float alpha) = 0;

  protected:
    Graphic() = default;
    void OnAttached() override;
    void OnDetached() override;

  private:
    friend class Button;
    RectTransform* rt_ = nullptr;
    Color tint_;
};

}  // namespace platform
