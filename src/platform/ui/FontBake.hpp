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

// Latin-1 beyond ASCII (U+00A0..U+00FF).
inline constexpr std::u32string_view kLatin1BeyondAscii =
    U"\u00a0\u00a1\u00a2\u00a3\u00a4\u00a5\u00a6\u00a7\u00a8\u00a9\u00aa\u00ab\u00ac\u00ad\u00ae"
    U"\u00af"
    U"\u00b0\u00b1\u00b2\u00b3\u00b4\u00b5\u00b6\u00b7\u00b8\u00b9\u00ba\u00bb\u00bc\u00bd\u00be"
    U"\u00bf"
    U"\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c6\u00c7\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd\u00ce"
    U"\u00cf"
    U"\u00d0\u00d1\u00d2\u00d3\u00d4\u00d5\u00d6\u00d7\u00d8\u00d9\u00da\u00db\u00dc\u00dd\u00de"
    U"\u00df"
    U"\u00e0\u00e1\u00e2\u00e3\u00e4\u00e5\u00e6\u00e7\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed\u00ee"
    U"\u00ef"
    U"\u00f0\u00f1\u00f2\u00f3\u00f4\u00f5\u00f6\u00f7\u00f8\u00f9\u00fa\u00fb\u00fc\u00fd\u00fe"
    U"\u00ff";

// Rasterises a TrueType font at `pixelSize` pixels per em, for printable ASCII (U+0020..U+007E)
// and the characters `beyondAscii` names, each in U+00A0..U+00FF; a character a bake lacks is
// drawn as its '?'. A damaged or hostile file is refused, never read out of bounds (see
// CheckTrueTypeFont). False with the problem in `error`.
bool BakeFont(std::span<const std::uint8_t> ttf, int pixelSize, std::string_view name,
              FontBake& out, std::string& error,
              std::u32string_view beyondAscii = kLatin1BeyondAscii);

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
