/*
 * Measures, along the screen's vertical centre line, how far past the ball the view reaches and
 * how much world height it spans.
 */
#include "autopilot/ScreenReach.hpp"

#include <cmath>

#include "platform/core/Screen.hpp"
#include "platform/graphics/Camera.hpp"

using platform::Vector3;

float VisibleTrackDistance(const platform::Camera& camera, const platform::Screen& screen,
                           float ballZ, float floorY) {
    const float cx = static_cast<float>(screen.width) * 0.5f;
    const float top = static_cast<float>(screen.height);
    Vector3 a = camera.ScreenToWorldPoint({cx, top, camera.nearClipPlane});
    Vector3 b = camera.ScreenToWorldPoint({cx, top, camera.farClipPlane});
    float farZ = b.z;
    // With a.y 10, b.y -90 and floorY 0, the ray meets the floor a tenth of the way along; without
    // a crossing the far plane is the limit.
    if (b.y < floorY && a.y > floorY) farZ = a.z + (b.z - a.z) * (a.y - floorY) / (a.y - b.y);
    return farZ - ballZ;
}

float LongestVerticalDrag(const platform::Camera& camera, const platform::Screen& screen) {
    const float cx = static_cast<float>(screen.width) * 0.5f;
    // Both ends share depth 10, because under perspective the span grows with depth.
    float y0 = camera.ScreenToWorldPoint({cx, 0, 10}).y;
    float y1 = camera.ScreenToWorldPoint({cx, static_cast<float>(screen.height), 10}).y;
    return std::fabs(y1 - y0);
}
