#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/math/Math.hpp"

namespace platform {

// Remembers where its object has been over the last `time` seconds (game time) so a renderer
// can draw a fading ribbon behind it. Points are recorded after every other Update, oldest
// first; the ribbon's newest end is the object's current position. Drawn while active and
// enabled.
class TrailRenderer : public Behaviour, public Drawable {
  public:
    // After movement, so the newest point is this frame's position.
    static constexpr int kExecutionOrder = 10000;

    struct Point {
        Vector3 position;
        float time = 0;  // game time when recorded
    };

    float time = 0.35f;               // seconds a point lives
    float minVertexDistance = 0.15f;  // closer moves update the newest point instead
    float startWidth = 0.6f;          // at the object
    float endWidth = 0;               // at the oldest point
    Color startColor{1, 1, 1, 0.75f};
    Color endColor{1, 1, 1, 0};
    bool emitting = true;
    int maxPoints = 64;  // older points are dropped past this

    std::span<const Point> points() const { return points_; }
    // Forgets the path, e.g. after a teleport.
    void Clear() { points_.clear(); }

    // Age in [0, 1] of a point relative to `time`, at the current game time.
    float NormalizedAge(const Point& point) const;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void Draw(DrawContext& out) override;

  private:
    void DropExpired(float now);

    std::vector<Point> points_;
};

}  // namespace platform
