#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.hpp"
#include "platform/graphics/Texture.hpp"
#include "platform/ui/FontBake.hpp"

namespace platform {

// One baked glyph. Metrics are in em units (multiply by the font size); the box is measured
// from the pen position on the baseline, y up.
struct Glyph {
    char32_t codepoint = 0;
    std::uint16_t slot = 0;  // index in the font's glyph table
    float advance = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box: left, bottom, right, top
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates of the box's top-left, bottom-right
    bool visible = false;                  // has pixels (a space has none)
};

// A TrueType font baked into an atlas of white glyphs whose alpha is their coverage, for ASCII
// and Latin-1 (U+0020..U+007E, U+00A0..U+00FF): from a bake made ahead of time (LoadBaked, what
// the game does at start) or from the .ttf itself (Load). A codepoint without a glyph draws as
// '?'.
// Before a successful Load (or after a failed one) it is a box font: every visible character
// draws as a hollow box, so text still shows and lays out.
class Font {
  public:
    static constexpr int kDefaultPixelSize = 64;

    Font();

    // Reads and bakes a .ttf at `pixelSize` pixels per em. On failure logs an error, returns
    // false and keeps what the font was. A damaged or hostile file is refused, never read out
    // of bounds (see CheckTrueTypeFont).
    bool Load(const std::filesystem::path& path, Log& log, int pixelSize = kDefaultPixelSize);
    bool LoadFromMemory(std::span<const std::uint8_t> ttf, Log& log,
                        int pixelSize = kDefaultPixelSize, std::string_view name = "font");
    // Takes a bake (see FontBake): the same font as Load of the file it was baked from, at its
    // size, without rasterising. A bake that fails CheckFontBake is refused like a bad file.
    bool LoadBake(const FontBake& bake, Log& log);
    // Reads a bake's metrics (JSON) and picture (PNG) files, as `make atlas` writes them.
    bool LoadBaked(const std::filesystem::path& metrics, const std::filesystem::path& picture,
                   Log& log);

    bool loaded() const { return loaded_; }
    const std::string& name() const { return name_; }
    int pixelSize() const { return pixelSize_; }
    const Texture& atlas() const { return atlas_; }

    // Vertical metrics in em units: ascent above the baseline (> 0), descent below it (< 0),
    // and the baseline-to-baseline distance.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }

    bool HasGlyph(char32_t codepoint) const;
    // The glyph for a codepoint, or the fallback glyph.
    const Glyph& GetGlyph(char32_t codepoint) const;
    // Extra advance between two glyphs, em units (usually negative or zero).
    float Kerning(const Glyph& left, const Glyph& right) const;

  private:
    struct KernPair {
        std::uint32_t key;  // left slot << 16 | right slot
        float amount;
    };

    void MakeBoxFont();
    void StoreAtlas(const FontBake& bake);

    std::string name_ = "box";
    bool loaded_ = false;
    int pixelSize_ = 0;
    Texture atlas_;
    float ascent_ = 0.8f, descent_ = -0.2f, lineGap_ = 0;
    std::vector<Glyph> glyphs_;
    std::array<std::int16_t, 256> slotOf_{};  // -1: no glyph
    std::uint16_t fallbackSlot_ = 0;
    std::vector<KernPair> kerning_;  // sorted by key
};

}  // namespace platform
