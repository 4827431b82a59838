#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/SlotPool.hpp"

namespace platform {

class Canvas;
class Drawable;
class DrawContext;

// The engine's list of what is drawn, kept up to date by the objects themselves, so a frame's
// drawing walks only drawables (never every object) and allocates nothing once warm. Canvases
// are also listed apart, in drawing order, for the UI's pointer handling.
class DrawRegistry {
  public:
    DrawRegistry();

    // Drawn from now on (its object became active); the first Add gives it its handle.
    void Add(Drawable& drawable);
    // Not drawn while its object is inactive; it keeps its handle.
    void Remove(Drawable& drawable);
    // Its component is being destroyed: not drawn, and its handle goes stale.
    void Forget(Drawable& drawable);
    // The drawable the handle names, or null once its component is destroyed.
    Drawable* Resolve(DrawHandle handle) const;
    // Drawables with a live handle, drawn or not.
    std::size_t handleCount() const { return handles_.liveCount(); }
    // Every registered drawable draws into `out`.
    void DrawAll(DrawContext& out) const;
    std::size_t drawableCount() const { return drawables_.size(); }

    // Active and enabled canvases, in the order they were enabled (Canvas::CollectCanvases gives
    // drawing order).
    std::span<Canvas* const> canvases() const { return canvases_; }
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    // Creation order for canvases (and anything else drawn in screen layers).
    std::uint64_t NextOrder() { return nextOrder_++; }

  private:
    std::vector<Drawable*> drawables_;
    SlotPool<Drawable*> handles_;
    std::vector<Canvas*> canvases_;
    std::uint64_t nextOrder_ = 1;
};

}  // namespace platform
