#pragma once

#include <optional>

#include "platform/core/GameObject.hpp"
#include "platform/math/Math.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

class Button;
class Canvas;
class CanvasGroup;
class Graphic;
class RectTransform;

// Where a UI node sits: `toScreen` maps the node's local canvas units (origin at its pivot) to
// screen pixels; `rect` is the node's rectangle in those local units. `landscape`: the tree is
// laid out in its landscape layouts (its canvas is wider than tall and has a landscape
// reference). `screenEdges`: the pixels its canvas covers edge to edge, past the safe area the
// canvas lays out in (see RectTransform::toScreenEdges).
struct UiPlacement {
    Affine2 toScreen;
    Rect rect;
    bool landscape = false;
    Rect screenEdges;
};

// Where a rectangle sits in its parent (the RectTransform's fields below), and a uniform scale of
// it and its children about its pivot on top of the transform's own.
struct RectLayout {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    float scale = 1;
};

// The layout of a UI object inside its parent's rectangle. The object's Transform still holds
// the tree, its local rotation and its local scale (both applied about the pivot); its local
// position is not used. Sizes are canvas units.
//
// The anchors are fractions of the parent rectangle. The pivot (a fraction of this rectangle)
// sits at `anchoredPosition` from the anchor point, which is the point between anchorMin and
// anchorMax given by the pivot. The size is the anchors' span plus `sizeDelta`, so with both
// anchors equal sizeDelta is the size, and with stretched anchors it is how much larger than
// the span the rectangle is.
class RectTransform : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    // Where the object sits instead while its canvas lays out in landscape; none keeps the
    // fields above in both shapes (an animator moving the object moves those).
    std::optional<RectLayout> landscape;
    // Laid out in the canvas's whole screen, to its edges, instead of in the parent's rectangle:
    // a backdrop that must also cover what a notch or a rounded corner leaves of the screen
    // around a canvas kept in the safe area. Its children lay out in it as usual.
    bool toScreenEdges = false;

    // The rectangle in local units, its origin at the pivot. On a Canvas's own object: the whole
    // canvas, origin at its bottom-left.
    Rect rect() const;
    // Pixel bounds of the rectangle as drawn (after rotation and scale, axis-aligned).
    Rect screenRect() const;
    // Inside the rotated and scaled rectangle, in screen pixels (z ignored).
    bool ContainsScreenPoint(Vector3 pixel) const;
    // Local units to pixels and the local rectangle, computed up through the parents.
    UiPlacement placement() const;
    // The nearest Canvas on this object or above it; null outside any canvas.
    Canvas* canvas() const;

    // Both anchors at one point of the parent, e.g. {1, 1} for the top-right corner.
    void SetAnchor(Vector2 point) { anchorMin = anchorMax = point; }
    // Fills the parent, inset by `inset` canvas units on each side.
    void Stretch(float inset = 0);
    // The offsets of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsets(Vector2 min, Vector2 max);
    // A landscape layout anchored at one point of the parent, with this pivot; returned for
    // further changes.
    RectLayout& SetLandscape(Vector2 anchor, Vector2 position, Vector2 size, float scale = 1);

    // The UI components on this object, registered by themselves (no lookups while drawing).
    Graphic* graphic() const { return graphic_; }
    Button* button() const { return button_; }
    CanvasGroup* canvasGroup() const { return group_; }
    Canvas* ownCanvas() const { return canvas_; }

    // A child placement from its parent's; `extraScale` scales it about its pivot on top of the
    // transform's own scale (a pressed button's shrink).
    static UiPlacement Place(const UiPlacement& parent, const RectTransform& child,
                             float extraScale = 1);
    // The placement children of `object` lay out in (the screen's pixels outside any canvas).
    static UiPlacement PlacementOf(const GameObject& object);
    // The RectTransform of `object`, added when it has none.
    static RectTransform& Require(GameObject& object);

  private:
    friend class Graphic;
    friend class Button;
    friend class Canvas;
    friend class CanvasGroup;

    Graphic* graphic_ = nullptr;
    Button* button_ = nullptr;
    CanvasGroup* group_ = nullptr;
    Canvas* canvas_ = nullptr;
};

// Local rotation and scale of a UI object's transform as a 2D map: the projections of its
// rotated, scaled x and y axes onto the screen plane (so a flip about x or y also reads right).
Affine2 UiLocalLinear(const Transform& transform, float extraScale = 1);

}  // namespace platform
