/*
 * Turns a tree of anchored rectangles into maps to screen pixels. PlacementOf climbs through
 * ParentPlacement until it meets a canvas or the root, and Place then adds one level at a time on
 * the way back down. Nothing computed is kept, so each query climbs again and sees the current
 * fields.
 */
#include "platform/ui/RectTransform.hpp"

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/core/Screen.hpp"
#include "platform/ui/Canvas.hpp"

namespace platform {

namespace {

// Pixels serve as local units here: the map is the identity and the screen is its own edge
// rectangle.
UiPlacement ScreenPlacement(const GameObject& object) {
    const Screen& s = object.engine().screen();
    const Rect whole{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    return {Affine2{}, whole, false, whole};
}

// A rectangle of screen pixels in a placement's local units (its bounds there, should the
// placement turn); the placement's own rectangle when its map squashes the plane.
Rect LocalBounds(const UiPlacement& placement, const Rect& pixels) {
    // A transform scaled to zero on an axis has no inverse.
    Affine2 inverse;
    if (!placement.toScreen.Inverse(inverse)) return placement.rect;
    const Vector2 corners[4] = {
        inverse.Apply(pixels.min()), inverse.Apply({pixels.xMax(), pixels.yMin()}),
        inverse.Apply(pixels.max()), inverse.Apply({pixels.xMin(), pixels.yMax()})};
    Vector2 lo = corners[0], hi = corners[0];
    for (Vector2 c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Calls PlacementOf, which calls back here, so the two recurse one object further up each time.
UiPlacement ParentPlacement(const GameObject& object) {
    const Transform* parent = object.transform().parent();
    return parent ? RectTransform::PlacementOf(parent->gameObject()) : ScreenPlacement(object);
}

}  // namespace

// The z parts of the turned axes are dropped: a 60 degree turn about y leaves the x axis half as
// long.
Affine2 UiLocalLinear(const Transform& transform, float extraScale) {
    Quaternion q = transform.localRotation();
    Vector3 s = transform.localScale();
    Vector3 ax = q * Vector3::Right() * (s.x * extraScale);
    Vector3 ay = q * Vector3::Up() * (s.y * extraScale);
    return {ax.x, ax.y, ay.x, ay.y, 0, 0};
}

UiPlacement RectTransform::Place(const UiPlacement& parent, const RectTransform& child,
                                 float extraScale) {
    // A child without a landscape layout keeps its ordinary fields, yet the flag still passes
    // down, so its descendants can use theirs.
    const bool wide = parent.landscape && child.landscape;
    const Vector2 anchorMin = wide ? child.landscape->anchorMin : child.anchorMin;
    const Vector2 anchorMax = wide ? child.landscape->anchorMax : child.anchorMax;
    const Vector2 pivot = wide ? child.landscape->pivot : child.pivot;
    const Vector2 position = wide ? child.landscape->anchoredPosition : child.anchoredPosition;
    const Vector2 sizeDelta = wide ? child.landscape->sizeDelta : child.sizeDelta;
    const float scale = wide ? extraScale * child.landscape->scale : extraScale;
    // The edges are brought into the parent's units because the result is still mapped through
    // parent.toScreen.
    const Rect p = child.toScreenEdges ? LocalBounds(parent, parent.screenEdges) : parent.rect;
    Vector2 aMin = p.min() + Scale(anchorMin, p.size());
    Vector2 aMax = p.min() + Scale(anchorMax, p.size());
    // With a 200 by 100 parent at (0, 0), anchors {0, 0} and {1, 1}, sizeDelta {-20, -20} and a
    // central pivot, the size is 180 by 80, the pivot lands at (100, 50) and the rectangle starts
    // at (-90, -40).
    Vector2 size = (aMax - aMin) + sizeDelta;
    Vector2 pivotAt = Lerp(aMin, aMax, pivot) + position;
    Affine2 local = Affine2::Translate(pivotAt) * UiLocalLinear(child.transform(), scale);
    return {parent.toScreen * local, Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y},
            parent.landscape, parent.screenEdges};
}

UiPlacement RectTransform::PlacementOf(const GameObject& object) {
    const RectTransform* rt = object.GetComponent<RectTransform>();
    // An object without a RectTransform passes its parent's placement on; its own Transform has no
    // effect.
    if (!rt) return ParentPlacement(object);
    if (rt->canvas_) return rt->canvas_->rootPlacement();
    return Place(ParentPlacement(object), *rt);
}

RectTransform& RectTransform::Require(GameObject& object) {
    if (RectTransform* rt = object.GetComponent<RectTransform>()) return *rt;
    return object.AddComponent<RectTransform>();
}

UiPlacement RectTransform::placement() const {
    return PlacementOf(gameObject());
}

Rect RectTransform::rect() const {
    return placement().rect;
}

Rect RectTransform::screenRect() const {
    UiPlacement pl = placement();
    const Rect& r = pl.rect;
    // Once turned, any corner may be outermost: a 100 unit square at 45 degrees spans about 141
    // pixels.
    Vector2 corners[4] = {pl.toScreen.Apply(r.min()), pl.toScreen.Apply({r.xMax(), r.yMin()}),
                          pl.toScreen.Apply(r.max()), pl.toScreen.Apply({r.xMin(), r.yMax()})};
    Vector2 lo = corners[0], hi = corners[0];
    for (Vector2 c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsScreenPoint(Vector3 pixel) const {
    UiPlacement pl = placement();
    Affine2 inverse;
    if (!pl.toScreen.Inverse(inverse)) return false;
    return pl.rect.Contains(inverse.Apply({pixel.x, pixel.y}));
}

Canvas* RectTransform::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (const RectTransform* rt = t->gameObject().GetComponent<RectTransform>()) {
            if (rt->canvas_) return rt->canvas_;
        }
    }
    return nullptr;
}

void RectTransform::Stretch(float inset) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {-2 * inset, -2 * inset};
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition - Scale(sizeDelta, pivot);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + Scale(sizeDelta, Vector2{1, 1} - pivot);
}

// The inverse of offsetMin and offsetMax. The size comes first since the position uses it: {10,
// 10} and {-10, -10} with a central pivot give sizeDelta {-20, -20} and position {0, 0}.
void RectTransform::SetOffsets(Vector2 min, Vector2 max) {
    sizeDelta = max - min;
    anchoredPosition = min + Scale(sizeDelta, pivot);
}

// Takes the pivot as it is now; later changes to it don't reach the landscape layout. A second
// call overwrites the first.
RectLayout& RectTransform::SetLandscape(Vector2 anchor, Vector2 position, Vector2 size,
                                        float scale) {
    landscape = RectLayout{anchor, anchor, pivot, position, size, scale};
    return *landscape;
}

}  // namespace platform
