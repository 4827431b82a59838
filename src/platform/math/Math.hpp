/*
 * Small value types for vectors, rotations, colours and boxes, with the arithmetic the rest of the
 * maths code builds on. Nearly everything is inline and free of shared state; only the quaternion
 * operations that need more work are defined elsewhere. Angles cross the interface in degrees and
 * are converted to radians inside, through the two constants. Boxes are stored as centre and half
 * sizes, and their corners are computed on demand.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

// x across the track, y up, z forward.
struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    // Exact comparison per component, so values that differ only by rounding are unequal.
    constexpr bool operator==(const Vector3&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Avoids the square root; compare it with a squared distance, as the trail does with
    // minDistance * minDistance.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
};

constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}
constexpr Vector3 Scale(Vector3 a, Vector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
constexpr float Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: Right x Up gives Forward, and swapping the arguments negates the result.
constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vector3 a, Vector3 b) {
    return (a - b).Magnitude();
}
// A vector too short to have a usable direction gives zero instead of a division by zero, so
// callers can't assume the result has length 1.
inline Vector3 Normalized(Vector3 v) {
    float m = v.Magnitude();
    return m > 1e-12f ? v / m : Vector3{};
}

// NaN fails both comparisons and is returned unchanged.
constexpr float Clamp01(float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}
// Linear interpolation whose factor is clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) {
    // From 2 to 6, t = 0.25 gives 3, while t = 1.5 is clamped and gives 6.
    return a + (b - a) * Clamp01(t);
}
constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    float k = Clamp01(t);
    return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
}

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

// Unit quaternion for rotations.
struct Quaternion {
    // The defaults form the identity rotation; an all-zero quaternion would not be a rotation.
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
    // Degrees; applied z first, then x, then y (roll, pitch, yaw).
    static Quaternion Euler(Vector3 degrees);
    static Quaternion AngleAxis(float degrees, Vector3 axis);

    Vector3 ToEuler() const;  // degrees, each in [0, 360)

    Quaternion operator*(const Quaternion& o) const;
    Vector3 operator*(Vector3 v) const;
    // The inverse rotation, provided the quaternion has unit length.
    Quaternion Conjugate() const { return {-x, -y, -z, w}; }
    // Compares components, so q and -q are unequal although they rotate alike.
    bool operator==(const Quaternion&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// Axis-aligned box, centre and half sizes.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    // Corners (0, 0, 0) and (2, 4, 6) give centre and extents of (1, 2, 3). Each lo component must
    // not exceed its hi, or the extents turn negative and Contains rejects every point.
    static constexpr Bounds FromMinMax(Vector3 lo, Vector3 hi) {
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    // Points exactly on a face count as inside.
    constexpr bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    }
    // The boxes must overlap on all three axes; merely touching faces count.
    constexpr bool Intersects(const Bounds& o) const {
        Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
               a1.z >= b0.z;
    }
    bool operator==(const Bounds&) const = default;
};

}  // namespace platform
