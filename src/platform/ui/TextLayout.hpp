#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/ui/Font.hpp"

namespace platform {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextAlignment {
    HorizontalAlign horizontal = HorizontalAlign::Center;
    VerticalAlign vertical = VerticalAlign::Middle;
    bool operator==(const TextAlignment&) const = default;
};

// One glyph to draw with the font's atlas: its box (x0, y0) bottom-left to (x1, y1) top-right in
// text-local units, y up, and the atlas coordinates (u0, v0) shown at its top-left corner and
// (u1, v1) at its bottom-right ((0, 0) is the atlas's top-left, as in UiVertex).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

struct TextExtents {
    float width = 0;   // widest line, without trailing spaces
    float height = 0;  // top of the first line's ascent to the bottom of the last's descent
    int lines = 0;
};

// Lays out UTF-8 text at `size` units per em into glyph quads, replacing `out`'s contents (its
// storage is reused, so a warm buffer does not allocate).
//
// The quads are placed around the text-local origin according to `alignment`: horizontally the
// block's left edge, centre or right edge is at x = 0 (each line aligned on its own);
// vertically the top of the first line, the block's middle or the bottom of the last line is at
// y = 0. With `maxWidth` > 0 lines wrap at spaces (a word wider than that breaks between
// characters); '\n' always starts a new line. Lines are `lineSpacing` times the font's line
// height apart. Outside a Canvas (e.g. a world-space label) pass the label's size in world
// units and map the quads through the label's transform.
TextExtents LayoutText(const Font& font, std::string_view utf8, float size, TextAlignment alignment,
                       float maxWidth, std::vector<GlyphQuad>& out, float lineSpacing = 1);

// The extents LayoutText would give, without producing quads.
TextExtents MeasureText(const Font& font, std::string_view utf8, float size, float maxWidth,
                        float lineSpacing = 1);

// The codepoint at `index`, advancing it past the sequence. A malformed sequence gives U+FFFD
// and advances one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& index);

}  // namespace platform
