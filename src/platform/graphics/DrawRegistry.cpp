/*
 * Keeps a dense list of what to draw beside a pool of handles that outlast a drawable's time on
 * that list. Each drawable stores its own index, which makes adding and removing constant time but
 * means the list and drawSlot_ must change together. Only bare pointers are held, so a drawable
 * has to pass through Forget, and a canvas through RemoveCanvas, before it dies.
 */
#include "platform/graphics/DrawRegistry.hpp"

#include <algorithm>

#include "platform/graphics/Drawable.hpp"

namespace platform {

namespace {
constexpr std::size_t kExpectedDrawables = 1024;
constexpr std::size_t kExpectedCanvases = 8;
}  // namespace

DrawRegistry::DrawRegistry() {
    drawables_.reserve(kExpectedDrawables);
    handles_.reserve(kExpectedDrawables);
    canvases_.reserve(kExpectedCanvases);
}

void DrawRegistry::Add(Drawable& drawable) {
    if (drawable.drawSlot_ != Drawable::kNotDrawn) return;
    if (!handles_.Get(drawable.drawHandle_)) drawable.drawHandle_ = handles_.Add(&drawable);
    drawable.drawSlot_ = static_cast<std::uint32_t>(drawables_.size());
    drawables_.push_back(&drawable);
}

void DrawRegistry::Remove(Drawable& drawable) {
    const std::uint32_t slot = drawable.drawSlot_;
    if (slot == Drawable::kNotDrawn) return;
    // The last one takes the leaver's place: drawing order among drawables carries no meaning
    // (meshes are sorted, screen layers carry their own order).
    Drawable* last = drawables_.back();
    drawables_[slot] = last;
    last->drawSlot_ = slot;
    drawables_.pop_back();
    // Must come last: when the leaver is itself the last entry, the swap above writes its old slot
    // back into it.
    drawable.drawSlot_ = Drawable::kNotDrawn;
}

void DrawRegistry::Forget(Drawable& drawable) {
    Remove(drawable);
    handles_.Remove(drawable.drawHandle_);
    drawable.drawHandle_ = {};
}

Drawable* DrawRegistry::Resolve(DrawHandle handle) const {
    Drawable* const* drawable = handles_.Get(handle);
    return drawable ? *drawable : nullptr;
}

void DrawRegistry::DrawAll(DrawContext& out) const {
    // Draw must not add or remove drawables, since that would change the vector during this walk.
    for (Drawable* drawable : drawables_) drawable->Draw(out);
}

void DrawRegistry::AddCanvas(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) {
        canvases_.push_back(&canvas);
    }
}

void DrawRegistry::RemoveCanvas(Canvas& canvas) {
    std::erase(canvases_, &canvas);
}

}  // namespace platform
