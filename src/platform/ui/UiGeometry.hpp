#pragma once

#include <cmath>

#include "platform/math/Rect.hpp"
#include "platform/math/Vector2.hpp"

namespace platform {

// 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty). Columns (a, b) and (c, d) are the images
// of the unit x and y axes.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine2 Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2 Scale(float s) { return {s, 0, 0, s, 0, 0}; }

    constexpr Vector2 Apply(Vector2 p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    constexpr Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    constexpr float Determinant() const { return a * d - b * c; }
    // False (and `out` untouched) when the map squashes the plane, e.g. a zero scale.
    bool Inverse(Affine2& out) const {
        float det = Determinant();
        if (std::fabs(det) < 1e-12f) return false;
        float inv = 1.0f / det;
        out = {
            d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
        return true;
    }
};

// Insets from each edge, e.g. the fixed corners of a 9-sliced sprite.
struct UiBorder {
    float left = 0, bottom = 0, right = 0, top = 0;

    constexpr bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
    constexpr bool operator==(const UiBorder&) const = default;
};

}  // namespace platform
