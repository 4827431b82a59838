/*
 * Keeps a time-ordered list of past positions and submits itself to the draw context as a ribbon.
 * Each Update first drops expired points, then, while emitting, either moves the newest point or
 * appends another. With emitting off the remaining points simply age out.
 */
#include "platform/graphics/TrailRenderer.hpp"

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/core/Time.hpp"

namespace platform {

void TrailRenderer::Awake() {
    points_.reserve(static_cast<std::size_t>(std::max(maxPoints, 2)));
}

void TrailRenderer::OnEnable() {
    // A trail switched back on starts afresh instead of bridging the jump.
    points_.clear();
}

float TrailRenderer::NormalizedAge(const Point& point) const {
    if (time <= 0) return 1;
    return Clamp01((engine().time().time() - point.time) / time);
}

void TrailRenderer::DropExpired(float now) {
    // Points are in time order, so the first live one ends the expired run.
    auto alive = std::find_if(points_.begin(), points_.end(),
                              [&](const Point& p) { return now - p.time < time; });
    points_.erase(points_.begin(), alive);
}

void TrailRenderer::Update() {
    const float now = engine().time().time();
    DropExpired(now);
    if (!emitting) return;
    const Vector3 here = transform().position();
    const float minDistance = std::max(minVertexDistance, 0.0f);
    // Distance is taken from the second newest point because the newest follows the object;
    // measured from that one, slow movement would never add a point. With 0.15, being 0.14 away
    // slides the newest point and 0.16 appends.
    if (points_.size() >= 2 &&
        (here - points_[points_.size() - 2].position).SqrMagnitude() < minDistance * minDistance) {
        // Not far enough from the last kept point: slide the newest one along.
        points_.back() = Point{here, now};
        return;
    }
    const auto cap = static_cast<std::size_t>(std::max(maxPoints, 2));
    if (points_.size() >= cap) points_.erase(points_.begin());
    points_.push_back(Point{here, now});
}

void TrailRenderer::Draw(DrawContext& out) {
    if (isActiveAndEnabled()) out.DrawRibbon(*this, transform().position());
}

}  // namespace platform
