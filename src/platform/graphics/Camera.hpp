#pragma once

#include <string_view>

#include "platform/core/GameObject.hpp"
#include "platform/math/Math.hpp"
#include "platform/math/Matrix4.hpp"

namespace platform {

class Engine;

// A view into the world from its object's position and rotation (scale is ignored). The world
// is left-handed: x right, y up, z forward. Screen points are pixels with the origin at the
// bottom left; their z is the distance in front of the camera along its forward axis.
class Camera : public Component {
  public:
    static constexpr std::string_view kMainCameraTag = "MainCamera";

    bool enabled = true;
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    float depth = 0;             // cameras draw in increasing depth
    Color backgroundColor{0.55f, 0.78f, 0.95f, 1};

    // The first enabled camera on an active object tagged "MainCamera", in the active scene,
    // else in the persistent one; null when there is none. Allocates nothing.
    static Camera* main(Engine& engine);

    // The engine screen's width over height.
    float aspect() const;

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // z of the result is the depth in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 world) const;

    // World to OpenGL eye space: right-handed, looking down -z. Only the depth axis flips, so
    // the picture is not mirrored and on-screen winding is what it was in the world.
    Matrix4 ViewMatrix() const;
    // Eye space to OpenGL clip space (depth -1 at the near plane, 1 at the far one).
    Matrix4 ProjectionMatrix(float aspect) const;
    Matrix4 ProjectionMatrix() const { return ProjectionMatrix(aspect()); }

  protected:
    void OnAttached() override;
    void OnDetached() override;

  private:
    // Half the view's height at this distance; the same at every distance when orthographic.
    float HalfHeight(float distance) const;
};

}  // namespace platform
