#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A TrueType font rasterised ahead of time: the glyphs' coverage picture and the metrics the
// text layout needs. A tool bakes it once into content (`make atlas`), so a start reads two
// small files instead of rasterising the font.
struct FontBake {
    struct Glyph {
        char32_t codepoint = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;              // its pixels in the picture
        float xoff = 0, yoff = 0, xoff2 = 0, yoff2 = 0;  // the box from the pen, pixels, y down
        float xadvance = 0;                              // pixels
    };
    struct KernPair {
        std::uint16_t left = 0, right = 0;  // glyph slots (indices in `glyphs`)
        int units = 0;                      // font units
    };

    std::string name;  // the font file it was baked from
    int pixelSize = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> coverage;        // one byte a pixel, rows from the top
    int ascent = 0, descent = 0, lineGap = 0;  // font units
    float emPerUnit = 0;
    std::vector<Glyph> glyphs;      // the characters the font has, in slot order
    std::vector<KernPair> kerning;  // sorted by (left, right)
};

// Rasterises a TrueType font at `pixelSize` pixels per em, for ASCII and Latin-1 (U+0020..U+007E,
// U+00A0..U+00FF). A damaged or hostile file is refused, never read out of bounds (see
// CheckTrueTypeFont). False with the problem in `error`.
bool BakeFont(std::span<const std::uint8_t> ttf, int pixelSize, std::string_view name,
              FontBake& out, std::string& error);

// What a bake may hold: sizes in range, every glyph inside the picture, every kerning pair
// between glyphs it has. False with the first problem in `error`.
bool CheckFontBake(const FontBake& bake, std::string& error);

// The metrics as the JSON text written next to the picture.
std::string FontBakeMetrics(const FontBake& bake);

// A bake from its metrics text and its picture (a PNG whose first channel is the coverage).
// False with the problem in `error`; `out` is then left empty.
bool ReadFontBake(std::span<const std::uint8_t> metrics, std::span<const std::uint8_t> png,
                  FontBake& out, std::string& error);

}  // namespace platform
