/*
 * Builds 4x4 transforms and projections, combines and inverts them, and applies them to points,
 * directions and boxes. Elements are reached through (row, col), so the storage order matters only
 * to code that reads the array directly, as Inverse does. Products act right to left: in A * B, B
 * reaches the vector first. Translation sits in the last column, so it affects a vector only
 * through w, which is how points (w = 1) and directions (w = 0) are told apart.
 */
#include "platform/math/Matrix4.hpp"

#include <cmath>

namespace platform {

Matrix4 Matrix4::Identity() {
    // A new matrix is all zeros, so only the diagonal needs setting.
    Matrix4 r;
    r(0, 0) = r(1, 1) = r(2, 2) = r(3, 3) = 1;
    return r;
}

Matrix4 Matrix4::Translate(Vector3 t) {
    Matrix4 r = Identity();
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Matrix4 Matrix4::Rotate(Quaternion q) {
    // The same rotation as Quaternion * Vector3 (q v q*).
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4 r = Identity();
    r(0, 0) = 1 - 2 * (yy + zz);
    r(0, 1) = 2 * (xy - wz);
    r(0, 2) = 2 * (xz + wy);
    r(1, 0) = 2 * (xy + wz);
    r(1, 1) = 1 - 2 * (xx + zz);
    r(1, 2) = 2 * (yz - wx);
    r(2, 0) = 2 * (xz - wy);
    r(2, 1) = 2 * (yz + wx);
    r(2, 2) = 1 - 2 * (xx + yy);
    return r;
}

// A zero factor is accepted but leaves a matrix that Inverse rejects.
Matrix4 Matrix4::Scale(Vector3 s) {
    Matrix4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    r(3, 3) = 1;
    return r;
}

// Gives the product of the three matrices without multiplying them: scaling on the right
// multiplies whole columns of the rotation, and translation on the left just fills the last
// column. With no rotation, scale 2 and t = (5, 0, 0), the point (1, 0, 0) lands on (7, 0, 0).
Matrix4 Matrix4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4 r = Rotate(q);
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= s.x;
        r(row, 1) *= s.y;
        r(row, 2) *= s.z;
    }
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

// Needs a nonzero aspect, a field of view strictly between 0 and 180 degrees, and different,
// positive near and far distances. With near 1 and far 3 the depth terms are -2 and -3: z = -1
// gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
Matrix4 Matrix4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
    Matrix4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (zFar + zNear) / (zNear - zFar);
    r(2, 3) = 2 * zFar * zNear / (zNear - zFar);
    // Makes clip w equal to -z, the distance ahead of the eye, so the later divide shrinks far
    // things.
    r(3, 2) = -1;
    return r;
}

// Maps each range linearly to -1..1, so the two ends of a range must differ. With left 0 and right
// 10 the scale is 0.2 and the offset -1, taking x = 0 to -1 and x = 10 to 1. The last row stays
// that of the identity, so w remains 1 and distance does not change size.
Matrix4 Matrix4::Orthographic(float left, float right, float bottom, float top, float zNear,
                              float zFar) {
    Matrix4 r = Identity();
    r(0, 0) = 2 / (right - left);
    r(1, 1) = 2 / (top - bottom);
    r(2, 2) = -2 / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    // Summing into a separate matrix keeps both operands intact, so a = a * b works.
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * o(k, col);
            r(row, col) = sum;
        }
    }
    return r;
}

Vector4 Matrix4::operator*(Vector4 v) const {
    const Matrix4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
    // A point with w = 0 has no finite image; it comes back as the origin rather than as
    // infinities or NaN.
    float inv = r.w != 0 ? 1.0f / r.w : 0.0f;
    return {r.x * inv, r.y * inv, r.z * inv};
}

// Matches MultiplyPoint only when the last row is 0, 0, 0, 1; a projection needs the divide.
Vector3 Matrix4::MultiplyPoint3x4(Vector3 p) const {
    Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
    return {r.x, r.y, r.z};
}

// Length changes with the scale. Surface normals under uneven scale need the inverse transpose
// instead.
Vector3 Matrix4::MultiplyVector(Vector3 v) const {
    Vector4 r = *this * Vector4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
}

Matrix4 Matrix4::Transposed() const {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    }
    return r;
}

bool Matrix4::Inverse(Matrix4& out) const {
    // Cofactor expansion; the layout does not matter since inverse and transpose commute.
    const std::array<float, 16>& a = m;
    // Results collect here first, so `out` may be the matrix being inverted.
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first four stored elements, reusing cofactors already computed above.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // There is no tolerance because small determinants can be legitimate: a uniform scale of 0.001
    // has one of about 1e-9. A nearly singular matrix therefore passes too and yields very large
    // entries.
    if (det == 0 || !std::isfinite(det)) return false;
    float k = 1.0f / det;
    for (std::size_t i = 0; i < 16; ++i) out.m[i] = inv[i] * k;
    return true;
}

// Moves the centre as a point and sizes the new box from absolute matrix entries, which covers all
// eight corners without visiting them. A box with half sizes of 1 turned 45 degrees about y gets x
// and z extents of about 0.707 + 0.707 = 1.414. The result encloses the turned box, so
// transforming it again can enlarge it further; start from the local box each time.
Bounds TransformBounds(const Matrix4& m, const Bounds& local) {
    const Vector3 center = m.MultiplyPoint3x4(local.center);
    Vector3 extents;
    for (int row = 0; row < 3; ++row) {
        // Absolute values keep extents from cancelling or going negative under rotation or
        // mirroring, given nonnegative local extents.
        const float e = std::fabs(m(row, 0)) * local.extents.x +
                        std::fabs(m(row, 1)) * local.extents.y +
                        std::fabs(m(row, 2)) * local.extents.z;
        (row == 0 ? extents.x : row == 1 ? extents.y : extents.z) = e;
    }
    return {center, extents};
}

}  // namespace platform
