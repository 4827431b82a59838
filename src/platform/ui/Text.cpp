/*
 * Turns a label's string into glyph quads and adds them to a UI mesh. Populate first calls
 * Relayout, which compares the current settings and text with those of the last layout and returns
 * early when nothing differs. Otherwise it picks a font size, refills quads_ around a local origin
 * and stores the extents. Populate then moves those quads to the matching edge or centre of the
 * rectangle, so moving a label without resizing it needs no new layout.
 */
#include "platform/ui/Text.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace platform {

Text::Text() {
    raycastTarget = false;
    text.reserve(kReservedCharacters);
    laidText_.reserve(kReservedCharacters);
}

// Only the storage of the old text is kept: clear() drops the contents but not the capacity. laid_
// starts false, so the first Relayout cannot mistake old quads for its own.
Text::Text(Room room)
    : text(std::move(room.text)),
      laidText_(std::move(room.laidText)),
      quads_(std::move(room.quads)) {
    raycastTarget = false;
    text.clear();
    laidText_.clear();
    quads_.clear();
    text.reserve(kReservedCharacters);
    laidText_.reserve(kReservedCharacters);
}

Text::Room Text::TakeRoom() {
    return Room{std::move(text), std::move(laidText_), std::move(quads_)};
}

void Text::SetText(std::string_view value) {
    text.assign(value.data(), value.size());
}

void Text::SetNumber(long long value) {
    // The longest value, -9223372036854775808, has 20 characters, so to_chars cannot run out of
    // room and its error code needs no test.
    std::array<char, 24> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    SetText(std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

void Text::Relayout(Vector2 rectSize) {
    Key key;
    key.font = font;
    // The quads hold atlas coordinates, so a new atlas version forces a layout even when the font
    // pointer is the same.
    key.atlasVersion = font ? font->atlas().version : 0;
    key.size = fontSize;
    key.width = rectSize.x;
    key.height = rectSize.y;
    key.minSize = minFontSize;
    key.lineSpacing = lineSpacing;
    key.alignment = alignment;
    key.wrap = wrap;
    key.bestFit = bestFit;
    if (laid_ && key == laidKey_ && laidText_ == text) return;
    laid_ = true;
    laidKey_ = key;
    laidText_.assign(text);
    if (!font) {
        quads_.clear();
        extents_ = {};
        usedSize_ = fontSize;
        return;
    }
    // Zero turns wrapping off in the layout; '\n' still starts a new line.
    const float maxWidth = wrap ? rectSize.x : 0.0f;
    float size = fontSize;
    if (bestFit) {
        constexpr float kSlack = 1e-3f;
        auto fits = [&](float s) {
            TextExtents e = MeasureText(*font, text, s, maxWidth, lineSpacing);
            return e.width <= rectSize.x + kSlack && e.height <= rectSize.y + kSlack;
        };
        if (!fits(size)) {
            float lo = minFontSize < fontSize ? minFontSize : fontSize, hi = fontSize;
            // Bisects between a size taken as fitting and one known not to. Twelve halvings narrow
            // 12..48 to under 0.01 units. If even the minimum is too big, lo never moves and the
            // text overflows at that size.
            for (int i = 0; i < 12; ++i) {
                float mid = (lo + hi) * 0.5f;
                if (fits(mid)) {
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
            size = lo;
        }
    }
    usedSize_ = size;
    // A glyph takes at least a byte: room for all of them, and for a typical label's, so a
    // text that changes in play (a score, a countdown) lays out again without the heap.
    quads_.reserve(std::max(text.size(), kReservedCharacters));
    extents_ = LayoutText(*font, text, size, alignment, maxWidth, quads_, lineSpacing);
}

void Text::Populate(UiMeshBuilder& out, const UiPlacement& placement, float alpha) {
    const Rect r = placement.rect;
    Relayout(r.size());
    if (!font || quads_.empty()) return;
    const Color main = FinalColor(alpha);
    if (main.a <= 0) return;
    // The anchor must match the origin the layout used: left-aligned quads start at x = 0, so they
    // go to xMin, and y points up, so top is yMax.
    const float x = alignment.horizontal == HorizontalAlign::Left     ? r.xMin()
                    : alignment.horizontal == HorizontalAlign::Center ? r.center().x
                                                                      : r.xMax();
    const float y = alignment.vertical == VerticalAlign::Top      ? r.yMax()
                    : alignment.vertical == VerticalAlign::Middle ? r.center().y
                                                                  : r.yMin();
    out.Use(&font->atlas());
    auto draw = [&](Vector2 offset, Color c) {
        for (const GlyphQuad& q : quads_) {
            out.AddQuad(placement.toScreen,
                        {x + offset.x + q.x0, y + offset.y + q.y0, q.x1 - q.x0, q.y1 - q.y0},
                        {q.u0, q.v0}, {q.u1, q.v1}, c);
        }
    };
    const float fade = main.a;
    if (!(shadowOffset == Vector2{}) && shadowColor.a > 0) {
        draw(shadowOffset, WithAlpha(shadowColor, fade));
    }
    if (outlineWidth > 0 && outlineColor.a > 0) {
        // About 1/√2, which puts the diagonal copies at the same distance as the straight ones:
        // width 2 gives offsets of 1.414 on both axes.
        constexpr float kDiagonal = 0.7071f;
        const float w = outlineWidth;
        const std::array<Vector2, 8> ring{Vector2{w, 0},
                                          {-w, 0},
                                          {0, w},
                                          {0, -w},
                                          {w * kDiagonal, w * kDiagonal},
                                          {-w * kDiagonal, w * kDiagonal},
                                          {w * kDiagonal, -w * kDiagonal},
                                          {-w * kDiagonal, -w * kDiagonal}};
        for (Vector2 o : ring) draw(o, WithAlpha(outlineColor, fade));
    }
    // Last, so that with quads drawn in order the fill covers the shadow and outline copies.
    draw({}, main);
}

}  // namespace platform
