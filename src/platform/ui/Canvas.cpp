/*
 * Lays a tree of UI objects out on the screen, routes the pointer to its buttons and turns its
 * graphics into a draw list. Update handles the pointer first and then just marks the list stale,
 * so the tree is walked for drawing when drawList() is next asked for. Raycasts and builds visit
 * parents before children and siblings in order, which is why the last hit is the topmost one. A
 * press is a two-way link between the canvas's pressed_ and the button's pressedBy_, and both ends
 * are cleared together.
 */
#include "platform/ui/Canvas.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/DrawRegistry.hpp"
#include "platform/services/ads/AdKits.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UiMeshBuilder.hpp"

namespace platform {

namespace {

constexpr std::size_t kExpectedCanvases = 8;

// Every active and enabled canvas, from the engine's list.
template <class Visit>
void ForEachCanvas(Engine& engine, Visit visit) {
    for (Canvas* c : engine.drawables().canvases()) visit(*c);
}

// Takes the point back into the element's own space, so a rotated or scaled rectangle is tested by
// its true outline. A placement that cannot be inverted contains no point.
bool Inside(const UiPlacement& placement, Vector2 point) {
    Affine2 inverse;
    return placement.toScreen.Inverse(inverse) && placement.rect.Contains(inverse.Apply(point));
}

}  // namespace

Canvas::Canvas() {
    scratch_.reserve(kExpectedCanvases);
}

Canvas::Canvas(Room room) : drawList_(std::move(room.drawList)), scratch_(std::move(room.scratch)) {
    // The storage handed over may still hold the previous canvas's contents; clearing drops those
    // before this canvas uses it.
    drawList_.Clear();
    scratch_.clear();
    scratch_.reserve(kExpectedCanvases);
}

Canvas::Room Canvas::TakeRoom() {
    return Room{std::move(drawList_), std::move(scratch_)};
}

void Canvas::OnAttached() {
    rt_ = &RectTransform::Require(gameObject());
    rt_->canvas_ = this;
    // Taken once on attaching, this number settles the order of canvases that share a sortOrder.
    order_ = engine().drawables().NextOrder();
}

void Canvas::OnEnable() {
    engine().drawables().AddCanvas(*this);
}

void Canvas::Draw(DrawContext& out) {
    if (isActiveAndEnabled()) out.DrawUi(drawList(), sortOrder, order_);
}

void Canvas::OnDetached() {
    if (rt_ && rt_->canvas_ == this) rt_->canvas_ = nullptr;
}

void Canvas::OnDisable() {
    engine().drawables().RemoveCanvas(*this);
    // Without this the pressed button would go on pointing at a canvas that no longer handles the
    // pointer.
    CancelPress();
    drawList_.Clear();
}

Rect Canvas::edgeArea() const {
    const Screen& s = engine().screen();
    const Rect whole{0, 0, static_cast<float>(std::max(s.width, 0)),
                     static_cast<float>(std::max(s.height, 0))};
    if (!keepClearOfBanner) return whole;
    // On a screen 1920 high, a banner reaching up to 150 leaves an area that starts at 150 and is
    // 1770 high. The clamp keeps that height from going negative, and needs whole.height to be at
    // least 0, which the std::max above ensures.
    const float band = std::clamp(engine().ads().reservedBannerArea(s).yMax(), 0.0f, whole.height);
    return {0, band, whole.width, whole.height - band};
}

Rect Canvas::screenArea() const {
    const Rect edges = edgeArea();
    if (!keepInSafeArea) return edges;
    // The banner's band may already lie over the bottom inset, or the inset over the band.
    const Rect safe = engine().screen().safeArea();
    // Intersecting the two areas avoids counting the bottom twice: a band up to 150 and an inset
    // of 90 start the area at 150, not 240. Areas that do not meet give a size of 0.
    const float x0 = std::max(edges.xMin(), safe.xMin()), y0 = std::max(edges.yMin(), safe.yMin());
    const float x1 = std::min(edges.xMax(), safe.xMax()), y1 = std::min(edges.yMax(), safe.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Canvas::landscape() const {
    const Rect area = screenArea();
    return landscapeReferenceResolution.x > 0 && landscapeReferenceResolution.y > 0 &&
           area.width > area.height;
}

float Canvas::scaleFactor() const {
    const Rect area = screenArea();
    const Vector2 reference = landscape() ? landscapeReferenceResolution : referenceResolution;
    // Returning 1 keeps the divisions and logarithms below defined, and also the divisions by this
    // factor in size() and rootPlacement().
    if (area.width <= 0 || area.height <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
    const float byWidth = area.width / reference.x;
    const float byHeight = area.height / reference.y;
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(byWidth, byHeight);
    // Blending logarithms treats doubling and halving as equal and opposite: factors 2 and 0.5 at
    // a match of 0.5 give exp2(0) = 1, where a plain average would give 1.25.
    return std::exp2(Lerp(std::log2(byWidth), std::log2(byHeight), matchWidthOrHeight));
}

Vector2 Canvas::size() const {
    const Rect area = screenArea();
    const float k = scaleFactor();
    return {area.width / k, area.height / k};
}

UiPlacement Canvas::rootPlacement() const {
    const Rect area = screenArea();
    const float k = scaleFactor();
    return {Affine2::Translate(area.min()) * Affine2::Scale(k),
            Rect{0, 0, area.width / k, area.height / k}, landscape(), edgeArea()};
}

void Canvas::CollectCanvases(Engine& engine, std::vector<Canvas*>& out) {
    out.clear();
    auto drawsAfter = [](const Canvas& a, const Canvas& b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder > b.sortOrder : a.order_ > b.order_;
    };
    ForEachCanvas(engine, [&](Canvas& c) {
        // Insertion sort: std::stable_sort may allocate.
        out.push_back(&c);
        // The new canvas moves down past those that draw after it: with sort orders 0 and 5 in
        // place, 2 passes 5 and stops at 0. `c` names the canvas itself, not a slot, so the swaps
        // do not disturb the comparison.
        for (std::size_t i = out.size() - 1; i > 0 && drawsAfter(*out[i - 1], c); --i) {
            std::swap(out[i - 1], out[i]);
        }
    });
}

bool Canvas::PointerOverUi(Engine& engine) {
    const Vector3 p = engine.input().mousePosition();
    bool over = false;
    // Once one canvas is hit, the short circuit spares the others their raycast.
    ForEachCanvas(engine, [&](Canvas& c) { over = over || c.Raycast(p).hit; });
    return over;
}

bool UiConsumedPointer(Engine& engine) {
    const Input& in = engine.input();
    if (!in.GetMouseButton(0) && !in.GetMouseButtonUp(0)) return false;
    std::uint64_t latest = 0;
    bool onUi = false;
    ForEachCanvas(engine, [&](Canvas& c) {
        // Canvases that were off during the latest press still hold the verdict of an older one,
        // so the newest frame wins. Those that saw the same press have equal frames, and a hit on
        // any of them counts.
        if (c.pressFrame_ > latest) {
            latest = c.pressFrame_;
            onUi = c.pressOnUi_;
        } else if (c.pressFrame_ == latest && latest != 0) {
            onUi = onUi || c.pressOnUi_;
        }
    });
    // Game code running before the canvases this frame: judge the press now.
    if (in.GetMouseButtonDown(0) && latest != engine.time().frameCount()) {
        return Canvas::PointerOverUi(engine);
    }
    return onUi;
}

Canvas::Hit Canvas::Raycast(Vector3 pixel) const {
    Hit best;
    if (!isActiveAndEnabled()) return best;
    RaycastNode(gameObject(), rootPlacement(), {pixel.x, pixel.y}, nullptr, true, best);
    return best;
}

void Canvas::RaycastNode(const GameObject& object, const UiPlacement& parent, Vector2 point,
                         Button* button, bool root, Hit& best) const {
    // Checking the object's own flag is enough, because an inactive parent ends the walk before
    // its children are reached.
    if (!object.activeSelf()) return;
    UiPlacement placement = parent;
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) {
        if (!root && rt->ownCanvas()) return;
        // Leaves out the whole subtree, so whatever was hit earlier, further back, stays the best
        // hit.
        if (rt->canvasGroup() && !rt->canvasGroup()->blocksRaycasts) return;
        placement = root ? rootPlacement() : RectTransform::Place(parent, *rt);
        Button* own = rt->button();
        const bool ownButton = own && own->isActiveAndEnabled();
        // Passed on to the children, so a press on a label inside a button reports that button. A
        // disabled button is passed over, and the nearest enabled one above it stays in charge.
        if (ownButton) button = own;
        const Graphic* g = rt->graphic();
        const bool target = ownButton || (g && g->enabled && g->raycastTarget);
        // Later in the tree is drawn later, so on top: the last hit wins.
        if (target && Inside(placement, point)) best = Hit{true, &object, button};
    }
    const Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        RaycastNode(t.GetChild(i).gameObject(), placement, point, button, false, best);
    }
}

// Walks the canvases in drawing order and raycasts just those that come after this one. They are
// asked directly rather than through their stored press, which may not be updated yet this frame.
bool Canvas::CoveredFromAbove(Vector3 pixel) {
    CollectCanvases(engine(), scratch_);
    bool above = false;
    for (Canvas* c : scratch_) {
        if (above && c->Raycast(pixel).hit) return true;
        if (c == this) above = true;
    }
    return false;
}

void Canvas::CancelPress() {
    if (pressed_) {
        pressed_->pressedBy_ = nullptr;
        pressed_ = nullptr;
    }
}

void Canvas::HandlePointer() {
    const Input& in = engine().input();
    const Vector3 p = in.mousePosition();
    pointer_ = {p.x, p.y};
    pointerHeld_ = in.GetMouseButton(0);
    if (in.GetMouseButtonDown(0)) {
        CancelPress();
        const Hit hit = Raycast(p);
        pressFrame_ = engine().time().frameCount();
        // Recorded before the button is considered, so a press on a plain graphic or a disabled
        // button still counts as landing on the UI.
        pressOnUi_ = hit.hit;
        if (hit.button && hit.button->IsInteractable() && !CoveredFromAbove(p)) {
            pressed_ = hit.button;
            pressed_->pressedBy_ = this;
        }
    }
    if (!pressed_) return;
    // Tested in the same pass as the press, so a tap that goes down and up within one frame still
    // clicks.
    if (in.GetMouseButtonUp(0)) {
        Button* button = pressed_;
        // The link is let go before Click, whose handlers may disable or destroy the button or
        // this canvas; neither pointer is used after that call.
        CancelPress();
        if (button->rectTransform().ContainsScreenPoint(p)) button->Click();
    } else if (!pointerHeld_) {
        CancelPress();  // the release was missed (e.g. focus lost)
    }
}

void Canvas::Update() {
    HandlePointer();
    // A click handler may have switched this canvas off or destroyed it.
    if (!isActiveAndEnabled() || gameObject().destroyed()) {
        // An empty list that is not stale keeps drawList() from walking a tree that is off or
        // being destroyed.
        drawList_.Clear();
        drawListStale_ = false;
        return;
    }
    drawListStale_ = true;
}

void Canvas::Rebuild() {
    drawListStale_ = false;
    drawList_.Clear();
    UiMeshBuilder out(drawList_);
    BuildNode(gameObject(), rootPlacement(), 1, true, true, out);
}

void Canvas::BuildNode(GameObject& object, const UiPlacement& parent, float alpha,
                       bool interactable, bool root, UiMeshBuilder& out) {
    if (!object.activeSelf()) return;
    UiPlacement placement = parent;
    if (RectTransform* rt = object.GetComponent<RectTransform>()) {
        if (!root && rt->ownCanvas()) return;
        if (const CanvasGroup* group = rt->canvasGroup()) {
            // Both values are passed down by copy, so a group affects its own subtree and not its
            // siblings. Nested groups multiply: 0.5 inside 0.5 draws at 0.25.
            alpha *= group->alpha;
            interactable = interactable && group->interactable;
        }
        placement = root ? rootPlacement() : RectTransform::Place(parent, *rt);
        Button* button = rt->button();
        if (button && button->isActiveAndEnabled()) {
            Button::State state = Button::State::Normal;
            if (!button->interactable || !interactable) {
                state = Button::State::Disabled;
            } else if (button->pressedBy_ && pointerHeld_ && Inside(placement, pointer_)) {
                state = Button::State::Pressed;
            }
            button->ApplyState(state);
            if (state == Button::State::Pressed && button->pressedScale != 1 && !root) {
                // Replacing the placement here scales the children along with the button. Raycasts
                // keep using the unscaled one.
                placement = RectTransform::Place(parent, *rt, button->pressedScale);
            }
        }
        // Comes after ApplyState, so this object's button still gets its state, while buttons
        // further down keep their last one. Raycasts do not look at alpha, so a faded-out subtree
        // takes presses unless its group stops blocking them.
        if (alpha <= 0) return;
        // Fully clear, it would change no pixel yet cost the whole rectangle's fill.
        if (Graphic* g = rt->graphic(); g && g->enabled && g->FinalColor(alpha).a > 0)
            g->Populate(out, placement, alpha);
    }
    Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        BuildNode(t.GetChild(i).gameObject(), placement, alpha, interactable, false, out);
    }
}

}  // namespace platform
