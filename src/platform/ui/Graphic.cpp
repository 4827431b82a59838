/*
 * Attaching records a component in its object's RectTransform only if that slot is free, and
 * detaching clears the slot only if it holds that same component.
 */
#include "platform/ui/Graphic.hpp"

#include "platform/ui/CanvasGroup.hpp"

namespace platform {

void Graphic::OnAttached() {
    rt_ = &RectTransform::Require(gameObject());
    if (!rt_->graphic_) rt_->graphic_ = this;
}

void Graphic::OnDetached() {
    if (rt_ && rt_->graphic_ == this) rt_->graphic_ = nullptr;
}

void CanvasGroup::OnAttached() {
    rt_ = &RectTransform::Require(gameObject());
    if (!rt_->group_) rt_->group_ = this;
}

void CanvasGroup::OnDetached() {
    if (rt_ && rt_->group_ == this) rt_->group_ = nullptr;
}

}  // namespace platform
