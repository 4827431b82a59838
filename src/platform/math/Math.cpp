/*
 * Builds quaternions from angles, combines them, rotates vectors and recovers the angles. Euler
 * and ToEuler share one rotation order, so a change to either must be matched in the other. The
 * rotation formulas hold for unit quaternions, which AngleAxis yields for any axis long enough to
 * normalize.
 */
#include "platform/math/Math.hpp"

namespace platform {

Quaternion Quaternion::Euler(Vector3 d) {
    // q = qy * qx * qz, so z is applied first.
    Quaternion qx = AngleAxis(d.x, Vector3::Right());
    Quaternion qy = AngleAxis(d.y, Vector3::Up());
    Quaternion qz = AngleAxis(d.z, Vector3::Forward());
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = Normalized(axis);
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    // Expands q v q* into two cross products, which is valid only at unit length.
    Vector3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
}

namespace {
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -1e-9 rounds to exactly 360 after the addition above; this brings it
    // back to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Vector3 Quaternion::ToEuler() const {
    // Inverse of Euler(): rotation matrix R = Ry * Rx * Rz.
    float m12 = 2.0f * (y * z - w * x);  // element (row 1, col 2)
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    // Near x = 90 or -90 degrees, cos(x) scales all four atan2 inputs towards 0, leaving mostly
    // rounding noise.
    if (std::fabs(sx) < 0.9999f) {
        float m02 = 2.0f * (x * z + w * y);
        float m22 = 1.0f - 2.0f * (x * x + y * y);
        float m10 = 2.0f * (x * y + w * z);
        float m11 = 1.0f - 2.0f * (x * x + z * z);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: put everything into y.
        float m20 = 2.0f * (x * z - w * y);
        float m00 = 1.0f - 2.0f * (y * y + z * z);
        // At x = 90, y = 30, z = 10 only y - z affects the rotation, so this returns y = 20 with z
        // = 0.
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

}  // namespace platform
