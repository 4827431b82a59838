#include "platform/ui/Image.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

// The boundary of the square [-1, 1]^2 in direction `degrees`.
Vector2 SquareBoundary(float degrees) {
    float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    float m = std::max(std::fabs(c), std::fabs(s));
    return {c / m, s / m};
}

}  // namespace

// Sliced keeps a sprite's border at its size; Filled shows part of the rectangle; anything else
// (and a full radial fill) is the plain rectangle.
void Image::Populate(UiMeshBuilder& out, const UiPlacement& placement, float alpha) {
    const Color col = FinalColor(alpha);
    if (col.a <= 0) return;
    const Rect r = placement.rect;
    const Affine2& m = placement.toScreen;
    out.Use(sprite);
    if (type == Sliced && sprite && sprite->width > 0 && sprite->height > 0 && !border.IsZero()) {
        PopulateSliced(out, r, m, col);
        return;
    }
    if (type == Filled) {
        const float amount = Clamp01(fillAmount);
        if (amount <= 0) return;
        if (fillMethod == Horizontal || fillMethod == Vertical) {
            PopulateLinearFill(out, r, m, col, amount);
            return;
        }
        if (amount < 1) {
            PopulateRadialFill(out, r, m, col, amount);
            return;
        }
    }
    PopulateSimple(out, r, m, col);
}

void Image::PopulateSliced(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col) const {
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    float left = border.left / ppu, right = border.right / ppu;
    float bottom = border.bottom / ppu, top = border.top / ppu;
    if (left + right > r.width && left + right > 0) {
        float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > r.height && bottom + top > 0) {
        float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float w = static_cast<float>(sprite->width), h = static_cast<float>(sprite->height);
    const std::array<float, 4> xs{r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    const std::array<float, 4> ys{r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    const std::array<float, 4> us{0, border.left / w, 1 - border.right / w, 1};
    const std::array<float, 4> vs{1, 1 - border.bottom / h, border.top / h, 0};
    std::array<std::uint32_t, 16> v{};
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            v[static_cast<std::size_t>(j * 4 + i)] = out.Vertex(
                m.Apply({xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(j)]}),
                {us[static_cast<std::size_t>(i)], vs[static_cast<std::size_t>(j)]}, col);
        }
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
            if (xs[ui + 1] <= xs[ui] || ys[uj + 1] <= ys[uj]) continue;
            std::size_t base = uj * 4 + ui;
            out.Quad(v[base], v[base + 1], v[base + 5], v[base + 4]);
        }
    }
}

void Image::PopulateLinearFill(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                               float amount) const {
    if (fillMethod == Horizontal) {
        float fw = r.width * amount;
        if (fillOrigin == kOriginRight) {
            out.AddQuad(m, {r.xMax() - fw, r.y, fw, r.height}, {1 - amount, 0}, {1, 1}, col);
        } else {
            out.AddQuad(m, {r.x, r.y, fw, r.height}, {0, 0}, {amount, 1}, col);
        }
        return;
    }
    float fh = r.height * amount;
    if (fillOrigin == kOriginTop) {
        out.AddQuad(m, {r.x, r.yMax() - fh, r.width, fh}, {0, 0}, {1, amount}, col);
    } else {
        out.AddQuad(m, {r.x, r.y, r.width, fh}, {0, 1 - amount}, {1, 1}, col);
    }
}

void Image::PopulateRadialFill(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                               float amount) const {
    // A fan from the centre over the boundary points the sweep passes, worked out on the
    // unit square so each corner sits at a multiple of 45 degrees whatever the aspect.
    constexpr std::array<float, 4> kStart{-90, 0, 90, 180};
    const float start = kStart[static_cast<std::size_t>(fillOrigin & 3)];
    const float dir = fillClockwise ? -1.0f : 1.0f;
    const float end = start + dir * amount * 360;
    constexpr float kEps = 1e-3f;
    std::array<Vector2, 8> ring{};
    std::size_t n = 0;
    ring[n++] = SquareBoundary(start);
    if (fillClockwise) {
        float c = 45 + 90 * (std::ceil((start - 45) / 90) - 1);
        for (; c > end + kEps; c -= 90) ring[n++] = SquareBoundary(c);
    } else {
        float c = 45 + 90 * (std::floor((start - 45) / 90) + 1);
        for (; c < end - kEps; c += 90) ring[n++] = SquareBoundary(c);
    }
    ring[n++] = SquareBoundary(end);
    const Vector2 centre = r.center();
    const Vector2 half{r.width * 0.5f, r.height * 0.5f};
    auto vertex = [&](Vector2 q) {
        return out.Vertex(m.Apply(centre + Scale(q, half)), {(q.x + 1) * 0.5f, (1 - q.y) * 0.5f},
                          col);
    };
    std::uint32_t hub = vertex({0, 0});
    std::uint32_t prev = vertex(ring[0]);
    for (std::size_t i = 1; i < n; ++i) {
        std::uint32_t next = vertex(ring[i]);
        out.Triangle(hub, prev, next);
        prev = next;
    }
}

void Image::PopulateSimple(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col) const {
    Rect shown = r;
    if (preserveAspect && sprite && sprite->width > 0 && sprite->height > 0 && r.width > 0 &&
        r.height > 0) {
        float aspect = static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
        if (r.width / r.height > aspect) {
            shown.width = r.height * aspect;
            shown.x = r.x + (r.width - shown.width) * 0.5f;
        } else {
            shown.height = r.width / aspect;
            shown.y = r.y + (r.height - shown.height) * 0.5f;
        }
    }
    out.AddQuad(m, shown, {0, 0}, {1, 1}, col);
}

}  // namespace platform
