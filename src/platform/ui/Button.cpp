/*
 * Ties a button to its object's RectTransform, tints its graphic by state and raises clicks, while
 * the Canvas starts and ends presses and chooses the state as it builds its draw list.
 */
#include "platform/ui/Button.hpp"

#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace platform {

void Button::OnAttached() {
    rt_ = &RectTransform::Require(gameObject());
    // The first button on an object keeps the slot; a second one neither replaces it here nor
    // clears it in OnDetached.
    if (!rt_->button_) rt_->button_ = this;
}

void Button::OnDetached() {
    if (rt_ && rt_->button_ == this) rt_->button_ = nullptr;
}

void Button::OnDisable() {
    CancelPress();
    if (Graphic* g = target()) g->tint_ = Color{};
    state_ = State::Normal;
}

void Button::CancelPress() {
    if (pressedBy_) {
        pressedBy_->pressed_ = nullptr;
        pressedBy_ = nullptr;
    }
}

Graphic* Button::target() const {
    return targetGraphic ? targetGraphic : (rt_ ? rt_->graphic() : nullptr);
}

void Button::ApplyState(State state) {
    state_ = state;
    if (Graphic* g = target()) {
        g->tint_ = state == State::Pressed    ? pressedColor
                   : state == State::Disabled ? disabledColor
                                              : normalColor;
    }
}

bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const RectTransform* rt = t->gameObject().GetComponent<RectTransform>();
        if (!rt) continue;
        if (rt->canvasGroup() && !rt->canvasGroup()->interactable) return false;
        // The canvas's own group has been tested by now. Groups further out do not count, just as
        // Canvas::Rebuild starts each canvas afresh.
        if (rt->ownCanvas()) break;
    }
    return true;
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    onClick.Raise();
    return true;
}

}  // namespace platform
