/*
 * Turns an image into triangles: a plain rectangle, a sliced one with fixed borders, or a part of
 * it for a fill. Populate picks the shape and hands over to one of the Populate helpers, which add
 * vertices to the mesh builder. Beforehand the sprite's texels are scanned for white and clear
 * areas, and the result is kept until the sprite, its version or the border changes. White areas
 * are drawn without the texture and clear margins are left out of the plain rectangle. Texture
 * rows count down from the top while rectangle y runs up, so v is flipped throughout.
 */
#include "platform/ui/Image.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

// The boundary of the square [-1, 1]^2 in direction `degrees`.
Vector2 SquareBoundary(float degrees) {
    // Dividing by the larger of the two pushes the circle's point out to the square: 45 degrees
    // gives (1, 1), and 30 degrees about (1, 0.58). Sine and cosine are never both near zero, so
    // the division holds.
    float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    float m = std::max(std::fabs(c), std::fabs(s));
    return {c / m, s / m};
}

bool WhiteTexel(const Texture& t, int x, int y) {
    const std::uint8_t* p = &t.rgba[static_cast<std::size_t>(y * t.width + x) * 4];
    return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
}

// Every texel of columns [x0, x1) and rows [y0, y1) that lies in the picture.
bool WhiteBlock(const Texture& t, int x0, int y0, int x1, int y1) {
    // Callers may pass a block one texel outside the picture, such as column -1 beside a zero
    // border. An empty block counts as white.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, t.width);
    y1 = std::min(y1, t.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!WhiteTexel(t, x, y)) return false;
        }
    }
    return true;
}

// Where texel coordinate `t` lies along a sliced axis: linear between the slice lines, which sit
// at `pos` and show texel coordinates `texel` (both increasing).
float AlongSlices(const std::array<float, 4>& pos, const std::array<float, 4>& texel, float t) {
    // For positions 0, 10, 90, 100 and texels 0, 8, 24, 32, texel 16 lies halfway through the
    // middle span and gives 50. Spans without width are passed over, which also avoids dividing by
    // zero.
    for (std::size_t k = 0; k < 3; ++k) {
        const float a = texel[k], b = texel[k + 1];
        if (b > a && t >= a && t <= b) return pos[k] + (t - a) / (b - a) * (pos[k + 1] - pos[k]);
    }
    return t <= texel[0] ? pos[0] : pos[3];
}

// A white part narrower than this many pixels saves less than its extra edges cost (a software
// rasterizer shades the blocks along every edge once for each triangle touching them).
constexpr float kMinSolidPixels = 16;

// The slice lines of a sliced sprite over `r`: positions and texture coordinates.
struct Slices {
    // `xs` goes with `us` and `ys` with `vs`. While `ys` rises, `vs` falls from 1 to 0.
    std::array<float, 4> xs, ys, us, vs;
};

Slices SlicesOf(const Rect& r, const Texture& sprite, UiBorder border, float pixelsPerUnit) {
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    float left = border.left / ppu, right = border.right / ppu;
    float bottom = border.bottom / ppu, top = border.top / ppu;
    // Borders too wide for the rectangle shrink together, leaving no middle. For a width of 10 and
    // borders of 8 and 12, k is 0.5 and they become 4 and 6. The texture coordinates below still
    // use the full borders.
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
    const float w = static_cast<float>(sprite.width), h = static_cast<float>(sprite.height);
    return {{r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()},
            {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()},
            {0, border.left / w, 1 - border.right / w, 1},
            {1, 1 - border.bottom / h, border.top / h, 0}};
}

}  // namespace

Image::SolidParts Image::FindSolidParts(const Texture& sprite, UiBorder border) {
    SolidParts s;
    const int w = sprite.width, h = sprite.height;
    // Without a full set of texels `measured` stays false, and PopulateSimple then draws the whole
    // sprite.
    if (w <= 0 || h <= 0 ||
        sprite.rgba.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
        return s;
    }
    s.measured = true;
    auto clearBlock = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (sprite.rgba[static_cast<std::size_t>(y * w + x) * 4 + 3] != 0) return false;
            }
        }
        return true;
    };
    int top = 0, bottom = h, left = 0, right = w;
    while (top < h && clearBlock(0, top, w, top + 1)) ++top;
    // This return must come before the next three loops. They have no limit of their own and stop
    // only because some texel is known not to be clear.
    s.clear = top == h;
    if (s.clear) return s;
    while (clearBlock(0, bottom - 1, w, bottom)) --bottom;
    while (clearBlock(left, top, left + 1, bottom)) ++left;
    while (clearBlock(right - 1, top, right, bottom)) --right;
    // One texel more on each side, because filtering blends an edge texel with its clear neighbour
    // and that soft edge must still be drawn.
    s.drawnLeft = std::max(left - 1, 0);
    s.drawnTop = std::max(top - 1, 0);
    s.drawnRight = std::min(right + 1, w);
    s.drawnBottom = std::min(bottom + 1, h);
    s.whole = WhiteBlock(sprite, 0, 0, w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (s.whole || border.IsZero() || border.left + border.right > fw ||
        border.top + border.bottom > fh) {
        return s;
    }
    // The middle column's texels and those beside it; the middle row's likewise.
    const int c0 = static_cast<int>(std::floor(border.left)) - 1;
    // For a width of 32 and borders of 8, c0 is 7 and c1 is 25, so columns 7 to 24 are tested. The
    // extra column on each side is there because filtering at a slice line reads half a texel
    // across it.
    const int c1 = static_cast<int>(std::ceil(fw - border.right)) + 1;
    const int r0 = static_cast<int>(std::floor(border.top)) - 1;
    const int r1 = static_cast<int>(std::ceil(fh - border.bottom)) + 1;
    // From the stretched middle out into the borders, as far as it stays white; filtering at
    // half a texel inside that reads only white texels.
    auto reach = [&](int from, int to, int limit, auto white, float& low, float& high,
                     float lowBorder, float highBorder) {
        if (!white(from, to)) return false;
        while (from > 0 && white(from - 1, from)) --from;
        while (to < limit && white(to, to + 1)) ++to;
        low = static_cast<float>(from) + 0.5f;
        high = static_cast<float>(to) - 0.5f;
        // The white must cover the whole stretched middle. With a border of 8, growing to texel 7
        // gives 7.5 and passes; stopping at 8 gives 8.5 and fails.
        return low <= lowBorder && high >= highBorder;
    };
    // The middle column is followed up and down, which sets `top` and `bottom`; the row below is
    // followed sideways and sets `left` and `right`. The first test asks for a middle at least one
    // texel wide.
    s.column = c0 + 2 < c1 && reach(
                                  r0 + 1, r1 - 1, h,
                                  [&](int a, int b) { return WhiteBlock(sprite, c0, a, c1, b); },
                                  s.top, s.bottom, border.top, fh - border.bottom);
    s.row = r0 + 2 < r1 &&
            reach(
                c0 + 1, c1 - 1, w, [&](int a, int b) { return WhiteBlock(sprite, a, r0, b, r1); },
                s.left, s.right, border.left, fw - border.right);
    return s;
}

const Image::SolidParts& Image::Solid() {
    // Needs a sprite. Comparing id, version and border spares a scan of all the texels on each
    // draw, and a sprite with a new version is measured again.
    if (solidOf_ != sprite->id.value() || solidVersion_ != sprite->version ||
        !(solidBorder_ == border)) {
        solidOf_ = sprite->id.value();
        solidVersion_ = sprite->version;
        solidBorder_ = border;
        solid_ = FindSolidParts(*sprite, border);
    }
    return solid_;
}

// Sliced keeps a sprite's border at its size; Filled shows part of the rectangle; anything else
// (and a full radial fill) is the plain rectangle. Where the sprite is white, the colour alone
// is drawn, without the texture.
void Image::Populate(UiMeshBuilder& out, const UiPlacement& placement, float alpha) {
    const Color col = FinalColor(alpha);
    if (col.a <= 0) return;
    const Rect r = placement.rect;
    const Affine2& m = placement.toScreen;
    const SolidParts* solid = sprite ? &Solid() : nullptr;
    // The texture is chosen before vertices are added. A wholly white sprite needs none, since
    // white times the colour is the colour.
    out.Use(solid && solid->whole ? nullptr : sprite);
    if (type == Sliced && sprite && sprite->width > 0 && sprite->height > 0 && !border.IsZero()) {
        // With nothing to tell borders from middle, one quad replaces nine. A hollow image cannot
        // take this path, as its centre must stay open.
        if (solid->whole && fillCenter) {
            out.AddQuad(m, r, {0, 0}, {1, 1}, col);
            return;
        }
        if (!solid->whole && fillCenter && (solid->column || solid->row)) {
            PopulateSlicedSolid(out, r, m, col, *solid);
            return;
        }
        PopulateSliced(out, r, m, col);
        return;
    }
    if (type == Filled) {
        // Clamped, so the helpers get a share above 0 and at most 1, and the radial one stays
        // below a full turn.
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
    PopulateSimple(out, r, m, col, solid);
}

void Image::PopulateSliced(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col) const {
    const Slices slices = SlicesOf(r, *sprite, border, pixelsPerUnit);
    const std::array<float, 4>&xs = slices.xs, &ys = slices.ys, &us = slices.us, &vs = slices.vs;
    std::array<std::uint32_t, 16> v{};
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // A 4 by 4 grid shared by all nine cells, stored row by row from the bottom: vertex
            // (i, j) sits at j * 4 + i.
            v[static_cast<std::size_t>(j * 4 + i)] = out.Vertex(
                m.Apply({xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(j)]}),
                {us[static_cast<std::size_t>(i)], vs[static_cast<std::size_t>(j)]}, col);
        }
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
            // A border of zero, or borders squeezed until no middle is left, gives cells without
            // area, which are skipped.
            if (xs[ui + 1] <= xs[ui] || ys[uj + 1] <= ys[uj]) continue;
            std::size_t base = uj * 4 + ui;
            // The corners run around the cell. The middle one has base 5 and uses vertices 5, 6,
            // 10 and 9.
            out.Quad(v[base], v[base + 1], v[base + 5], v[base + 4]);
        }
    }
}

void Image::PopulateSlicedSolid(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                                const SolidParts& solid) const {
    // Named references: clang 14 cannot capture a structured binding in a lambda.
    const Slices slices = SlicesOf(r, *sprite, border, pixelsPerUnit);
    const std::array<float, 4>&xs = slices.xs, &ys = slices.ys, &us = slices.us, &vs = slices.vs;
    // The determinant is the area scale, so its root is the pixels per local unit: doubling both
    // axes gives 4, hence 2. The absolute value covers mirrored placements.
    const float pixels = std::sqrt(std::fabs(m.Determinant()));
    const bool column = solid.column && (xs[2] - xs[1]) * pixels >= kMinSolidPixels;
    const bool row = solid.row && (ys[2] - ys[1]) * pixels >= kMinSolidPixels;
    if (!column && !row) {
        PopulateSliced(out, r, m, col);
        return;
    }
    const float w = static_cast<float>(sprite->width), h = static_cast<float>(sprite->height);
    // Where the white parts end: the column's lower and upper edges, the row's left and right.
    const float columnLow = AlongSlices({ys[3], ys[2], ys[1], ys[0]},
                                        {0, border.top, h - border.bottom, h}, solid.bottom);
    // Slice positions are passed from top to bottom because texel rows count that way.
    // `solid.top`, the smaller row, therefore gives the higher y.
    const float columnHigh =
        AlongSlices({ys[3], ys[2], ys[1], ys[0]}, {0, border.top, h - border.bottom, h}, solid.top);
    const float rowLeft = AlongSlices(xs, {0, border.left, w - border.right, w}, solid.left);
    const float rowRight = AlongSlices(xs, {0, border.left, w - border.right, w}, solid.right);
    // Part of cell (i, j), textured as the whole cell is.
    auto part = [&](std::size_t i, std::size_t j, float x0, float x1, float y0, float y1) {
        if (x1 <= x0 || y1 <= y0) return;
        // Interpolating over the full cell keeps a cut piece showing the texels it would show
        // uncut, so it meets its neighbours without a shift.
        auto u = [&](float x) {
            const float span = xs[i + 1] - xs[i];
            return span > 0 ? us[i] + (x - xs[i]) / span * (us[i + 1] - us[i]) : us[i];
        };
        auto v = [&](float y) {
            const float span = ys[j + 1] - ys[j];
            return span > 0 ? vs[j] + (y - ys[j]) / span * (vs[j + 1] - vs[j]) : vs[j];
        };
        out.AddQuad(m, {x0, y0, x1 - x0, y1 - y0}, {u(x0), v(y1)}, {u(x1), v(y0)}, col);
    };
    for (std::size_t j = 0; j < 3; ++j) {
        for (std::size_t i = 0; i < 3; ++i) {
            // The middle column keeps texture only at its two ends, outside the white part. It is
            // tested before the row, so the centre cell belongs to the column when both are white.
            if (column && i == 1) {
                if (j == 0) part(1, 0, xs[1], xs[2], ys[0], columnLow);
                if (j == 2) part(1, 2, xs[1], xs[2], columnHigh, ys[3]);
                continue;
            }
            if (row && j == 1) {
                if (i == 0) part(0, 1, xs[0], rowLeft, ys[1], ys[2]);
                if (i == 2) part(2, 1, rowRight, xs[3], ys[1], ys[2]);
                continue;
            }
            part(i, j, xs[i], xs[i + 1], ys[j], ys[j + 1]);
        }
    }
    // Textured pieces all come before this switch and plain ones after it, so the texture changes
    // just once.
    out.Use(nullptr);
    auto plain = [&](float x0, float x1, float y0, float y1) {
        if (x1 > x0 && y1 > y0) out.AddQuad(m, {x0, y0, x1 - x0, y1 - y0}, {0, 0}, {1, 1}, col);
    };
    if (column) plain(xs[1], xs[2], columnLow, columnHigh);
    // The column already covers the centre, so the row adds only its two sides. Overlapping them
    // would blend a translucent colour twice.
    if (row && column) {
        plain(rowLeft, xs[1], ys[1], ys[2]);
        plain(xs[2], rowRight, ys[1], ys[2]);
    } else if (row) {
        plain(rowLeft, rowRight, ys[1], ys[2]);
    }
}

void Image::PopulateLinearFill(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                               float amount) const {
    if (fillMethod == Horizontal) {
        // The sprite is cut off, not squeezed: at 0.25 a width of 200 shows 50 units with u from 0
        // to 0.25, or from 0.75 to 1 when filling from the right.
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
        // Filling from the bottom shows the sprite's lowest rows, which have the largest v, so the
        // range is 1 - amount to 1.
        out.AddQuad(m, {r.x, r.y, r.width, fh}, {0, 1 - amount}, {1, 1}, col);
    }
}

void Image::PopulateRadialFill(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                               float amount) const {
    // A fan from the centre over the boundary points the sweep passes, worked out on the
    // unit square so each corner sits at a multiple of 45 degrees whatever the aspect.
    constexpr std::array<float, 4> kStart{-90, 0, 90, 180};
    // The mask keeps the index within the four entries. Angles grow anticlockwise with y up, so a
    // clockwise sweep counts down.
    const float start = kStart[static_cast<std::size_t>(fillOrigin & 3)];
    const float dir = fillClockwise ? -1.0f : 1.0f;
    const float end = start + dir * amount * 360;
    constexpr float kEps = 1e-3f;
    // At most six points are used: the start, four corners and the end.
    std::array<Vector2, 8> ring{};
    std::size_t n = 0;
    ring[n++] = SquareBoundary(start);
    if (fillClockwise) {
        // The first corner strictly past the start: from 90 degrees it is 45 clockwise, or 135 the
        // other way. Half a clockwise turn from 90 gives 90, 45, -45, -90. The small margin keeps
        // a corner that falls on the end from being added twice.
        float c = 45 + 90 * (std::ceil((start - 45) / 90) - 1);
        for (; c > end + kEps; c -= 90) ring[n++] = SquareBoundary(c);
    } else {
        float c = 45 + 90 * (std::floor((start - 45) / 90) + 1);
        for (; c < end - kEps; c += 90) ring[n++] = SquareBoundary(c);
    }
    ring[n++] = SquareBoundary(end);
    const Vector2 centre = r.center();
    const Vector2 half{r.width * 0.5f, r.height * 0.5f};
    // Takes a point of the unit square to both the rectangle and the texture, so the two stay in
    // step when the rectangle is not square.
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

void Image::PopulateSimple(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                           const SolidParts* solid) const {
    Rect shown = r;
    if (preserveAspect && sprite && sprite->width > 0 && sprite->height > 0 && r.width > 0 &&
        r.height > 0) {
        float aspect = static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
        // The sprite fits inside and is centred: a square one in a 200 by 100 rectangle becomes
        // 100 wide and moves in by 50. The sizes tested above keep both divisions from meeting
        // zero.
        if (r.width / r.height > aspect) {
            shown.width = r.height * aspect;
            shown.x = r.x + (r.width - shown.width) * 0.5f;
        } else {
            shown.height = r.width / aspect;
            shown.y = r.y + (r.height - shown.height) * 0.5f;
        }
    }
    if (!solid || solid->whole || !solid->measured) {
        out.AddQuad(m, shown, {0, 0}, {1, 1}, col);
        return;
    }
    // Only the part of the sprite that is not clear: the rest would cost its pixels and leave
    // them as they are.
    if (solid->clear) return;
    const float w = static_cast<float>(sprite->width), h = static_cast<float>(sprite->height);
    const Vector2 topLeft{static_cast<float>(solid->drawnLeft) / w,
                          static_cast<float>(solid->drawnTop) / h};
    const Vector2 bottomRight{static_cast<float>(solid->drawnRight) / w,
                              static_cast<float>(solid->drawnBottom) / h};
    // The same fractions trim the rectangle and the texture, so the visible part keeps its place
    // and scale. A sprite 32 high with drawnTop 4 loses the top eighth of both.
    const float x0 = shown.x + shown.width * topLeft.x;
    const float x1 = shown.x + shown.width * bottomRight.x;
    const float y0 = shown.yMax() - shown.height * bottomRight.y;
    const float y1 = shown.yMax() - shown.height * topLeft.y;
    out.AddQuad(m, {x0, y0, x1 - x0, y1 - y0}, topLeft, bottomRight, col);
}

}  // namespace platform
