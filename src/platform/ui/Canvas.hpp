#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/UiDrawList.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

class Button;
class Engine;
class UiMeshBuilder;

// The root of a UI tree drawn over the screen. Its children are laid out in canvas units: the
// reference resolution scaled to the screen area (see screenArea) by one factor, blended between
// fitting the width (matchWidthOrHeight 0) and the height (1) in log space, or the smaller of the
// two (Expand), so the canvas is the area's size divided by that factor and its origin is the
// area's bottom-left.
//
// Each frame, after game code (execution order 1000), it hands this frame's pointer press and
// release to its buttons; its draw list is rebuilt when the renderer asks for it. A Canvas inside
// another canvas's tree is its own root: the outer one skips it.
class Canvas : public Behaviour, public Drawable {
  public:
    static constexpr int kExecutionOrder = 1000;

    // How the reference resolution meets the screen: a blend between fitting the width and the
    // height, or expanded so the whole reference area is always on screen (the canvas only
    // grows beyond it, so a layout that holds at the reference holds at any shape).
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand };

    Vector2 referenceResolution{1080, 1920};
    // When set (both sides above 0), a screen area wider than tall is matched to this one instead
    // and the tree lays out in its objects' landscape layouts.
    Vector2 landscapeReferenceResolution{0, 0};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;  // canvases draw in increasing order; later ones are on top
    // Lay out in the part of the screen above a shown banner ad, as if that were the screen, so
    // no button sits under the strip.
    bool keepClearOfBanner = false;
    // Lay out in the screen's safe area (Screen::safeArea), so nothing sits under a notch or a
    // rounded corner; backdrops that must reach the screen's edges say so
    // (RectTransform::toScreenEdges).
    bool keepInSafeArea = false;

    struct Hit {
        bool hit = false;                    // a raycast target is under the point
        const GameObject* object = nullptr;  // the topmost one
        Button* button = nullptr;            // the button it belongs to (itself or above it)
    };

    Canvas();
    // What a spare canvas hands the next one made in its place: its draw list's storage.
    struct Room {
        UiDrawList drawList;
        std::vector<Canvas*> scratch;
    };
    explicit Canvas(Room room);
    Room TakeRoom();

    // Screen pixels per canvas unit for the current screen (the area above the banner when the
    // canvas keeps clear of it).
    float scaleFactor() const;
    // The canvas in canvas units.
    Vector2 size() const;
    // Laid out in landscape now (see landscapeReferenceResolution).
    bool landscape() const;
    // The part of the screen the canvas lays out in, in pixels.
    Rect screenArea() const;
    // The part it covers edge to edge, in pixels: the whole screen, or the part above the banner
    // band when it keeps clear of the banner; the screen area without the safe area's cut.
    Rect edgeArea() const;
    // The root rectangle (origin bottom-left, canvas units) and its map to pixels.
    UiPlacement rootPlacement() const;
    RectTransform& rectTransform() const { return *rt_; }

    // This frame's triangles in screen pixels, back to front. Built when first asked for in a
    // frame, so a run without a picture (headless) never builds them.
    const UiDrawList& drawList() {
        if (drawListStale_) Rebuild();
        return drawList_;
    }
    // Rebuilds the draw list now (drawList() does it once a frame when asked).
    void Rebuild();
    // The topmost raycast target of this canvas under a screen pixel.
    Hit Raycast(Vector3 pixel) const;

    // Active and enabled canvases of the active and persistent scenes, in drawing order
    // (sortOrder, then creation). Clears `out` first; allocates nothing when it has room.
    static void CollectCanvases(Engine& engine, std::vector<Canvas*>& out);
    // Whether the pointer is over a raycast target of any canvas now.
    static bool PointerOverUi(Engine& engine);

    void Update() override;
    // Hands this frame's draw list over as a screen layer.
    void Draw(DrawContext& out) override;

  protected:
    void OnAttached() override;
    void OnDetached() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class Button;
    friend bool UiConsumedPointer(Engine& engine);

    void HandlePointer();
    bool CoveredFromAbove(Vector3 pixel);
    void CancelPress();
    void RaycastNode(const GameObject& object, const UiPlacement& parent, Vector2 point,
                     Button* button, bool root, Hit& best) const;
    void BuildNode(GameObject& object, const UiPlacement& parent, float alpha, bool interactable,
                   bool root, UiMeshBuilder& out);

    RectTransform* rt_ = nullptr;
    std::uint64_t order_ = 0;  // creation order among canvases
    UiDrawList drawList_;
    bool drawListStale_ = true;
    std::vector<Canvas*> scratch_;
    Button* pressed_ = nullptr;
    std::uint64_t pressFrame_ = 0;  // frame of the last press this canvas saw
    bool pressOnUi_ = false;        // that press landed on one of its raycast targets
    Vector2 pointer_;
    bool pointerHeld_ = false;
};

// True while the primary pointer's current press (pressed this frame, held, or released this
// frame) began over a UI raycast target, so game code can ignore taps and drags that started
// on a button. Correct on the press frame whichever order game code runs in.
bool UiConsumedPointer(Engine& engine);

}  // namespace platform
