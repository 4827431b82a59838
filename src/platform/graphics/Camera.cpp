/*
 * Lists a camera with the engine's screen while it is attached, and converts between world, screen
 * and clip space using the transform's position and rotation. The two point conversions mirror
 * each other through HalfHeight, so a change to one needs the matching change in the other. Both
 * use the engine screen's aspect, while ProjectionMatrix takes the aspect its caller passes.
 */
#include "platform/graphics/Camera.hpp"

#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"

namespace platform {

void Camera::OnAttached() {
    engine().screen().AddCamera(this);
}

void Camera::OnDetached() {
    engine().screen().RemoveCamera(this);
}

Camera* Camera::main(Engine& engine) {
    const std::vector<Camera*>& cameras = engine.screen().cameras();
    // Scenes are the outer loop, so a match in the active scene wins over a persistent camera that
    // was listed earlier.
    for (const Scene* scene : {&engine.activeScene(), &engine.scenes().persistentScene()}) {
        for (Camera* c : cameras) {
            const GameObject& o = c->gameObject();
            if (c->enabled && &o.scene() == scene && o.activeInHierarchy() &&
                o.CompareTag(kMainCameraTag)) {
                return c;
            }
        }
    }
    return nullptr;
}

float Camera::aspect() const {
    return engine().screen().aspect();
}

float Camera::HalfHeight(float distance) const {
    if (orthographic) return orthographicSize;
    // Half the angle, because the view spreads evenly about the forward axis: 60 degrees at
    // distance 10 gives 10 * tan(30 degrees), about 5.77.
    return distance * std::tan(fieldOfView * kDegToRad * 0.5f);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Screen& s = engine().screen();
    float w = s.width > 0 ? static_cast<float>(s.width) : 1.0f;
    float h = s.height > 0 ? static_cast<float>(s.height) : 1.0f;
    // Pixels become -1 to 1 across the view: x = 600 on a screen 800 wide gives 0.5, halfway from
    // the centre to the right edge.
    float nx = 2.0f * screen.x / w - 1.0f;
    float ny = 2.0f * screen.y / h - 1.0f;
    float halfH = HalfHeight(screen.z);
    Vector3 local{nx * halfH * s.aspect(), ny * halfH, screen.z};
    return transform().position() + transform().rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Screen& s = engine().screen();
    Vector3 local = transform().rotation().Conjugate() * (world - transform().position());
    float d = local.z;
    float halfH;
    if (orthographic) {
        halfH = orthographicSize;
    } else {
        // A point in the camera's plane has no screen position; keep it finite and far out.
        constexpr float kMinDepth = 1e-6f;
        // The sign of d is kept, so a point behind the camera gets a negative half height and its
        // x and y come out mirrored through the centre.
        halfH = HalfHeight(std::fabs(d) < kMinDepth ? std::copysign(kMinDepth, d) : d);
    }
    float nx = local.x / (halfH * s.aspect());
    float ny = local.y / halfH;
    return {(nx + 1.0f) * 0.5f * static_cast<float>(s.width),
            (ny + 1.0f) * 0.5f * static_cast<float>(s.height), d};
}

Matrix4 Camera::ViewMatrix() const {
    // Applied right to left: move the camera to the origin, undo its rotation, then flip z.
    return Matrix4::Scale({1, 1, -1}) * Matrix4::Rotate(transform().rotation().Conjugate()) *
           Matrix4::Translate(-transform().position());
}

Matrix4 Camera::ProjectionMatrix(float aspectRatio) const {
    if (orthographic) {
        float halfW = orthographicSize * aspectRatio;
        return Matrix4::Orthographic(-halfW, halfW, -orthographicSize, orthographicSize,
                                     nearClipPlane, farClipPlane);
    }
    return Matrix4::Perspective(fieldOfView, aspectRatio, nearClipPlane, farClipPlane);
}

}  // namespace platform
