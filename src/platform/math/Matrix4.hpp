#pragma once

#include <array>

#include "platform/math/Math.hpp"

namespace platform {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vector4&) const = default;
};

// 4x4 float matrix stored column-major, as OpenGL reads it: element (row, col) is
// m[col * 4 + row]. Acts on column vectors: M * v.
struct Matrix4 {
    std::array<float, 16> m{};

    static Matrix4 Identity();
    static Matrix4 Translate(Vector3 t);
    static Matrix4 Rotate(Quaternion q);
    static Matrix4 Scale(Vector3 s);
    // Translate * Rotate * Scale.
    static Matrix4 TRS(Vector3 t, Quaternion q, Vector3 s);
    // OpenGL clip space (z and w from -near..-far to -1..1), right-handed eye looking down -z.
    static Matrix4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Matrix4 Orthographic(float left, float right, float bottom, float top, float zNear,
                                float zFar);

    float operator()(int row, int col) const { return m[Index(row, col)]; }
    float& operator()(int row, int col) { return m[Index(row, col)]; }
    const float* data() const { return m.data(); }

    Matrix4 operator*(const Matrix4& o) const;
    Vector4 operator*(Vector4 v) const;
    // A point through the full matrix, divided by w.
    Vector3 MultiplyPoint(Vector3 p) const;
    // A point through the affine part only (no divide).
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // A direction: rotation and scale, no translation.
    Vector3 MultiplyVector(Vector3 v) const;

    Matrix4 Transposed() const;
    // General inverse; false (and `out` untouched) when the matrix is singular.
    bool Inverse(Matrix4& out) const;

    bool operator==(const Matrix4&) const = default;

  private:
    static constexpr std::size_t Index(int row, int col) {
        return static_cast<std::size_t>(col * 4 + row);
    }
};

// World box of a local box under an affine matrix.
Bounds TransformBounds(const Matrix4& matrix, const Bounds& local);

}  // namespace platform
