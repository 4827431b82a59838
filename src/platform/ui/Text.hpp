#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/TextLayout.hpp"

namespace platform {

// UTF-8 text drawn inside its rectangle. The layout is kept and redone only when the text, the
// font, the size, the rectangle or a layout setting changed. Not a raycast target by default,
// so labels over the game do not swallow swipes.
class Text : public Graphic {
  public:
    // Room for a typical label, so changing it during play does not allocate.
    static constexpr std::size_t kReservedCharacters = 64;

    Text();
    // What a spare text hands the next one made in its place: its strings' and quads' storage.
    struct Room {
        std::string text, laidText;
        std::vector<GlyphQuad> quads;
    };
    explicit Text(Room room);
    Room TakeRoom();

    std::string text;            // set through SetText to keep the reserved room
    const Font* font = nullptr;  // null draws nothing
    float fontSize = 48;         // canvas units per em
    TextAlignment alignment;     // within the rectangle
    bool wrap = true;            // wrap at the rectangle's width
    float lineSpacing = 1;
    bool bestFit = false;  // shrink (down to minFontSize) until the text fits
    float minFontSize = 12;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;  // canvas units; 0 draws no outline
    Color shadowColor{0, 0, 0, 0.5f};
    Vector2 shadowOffset;  // canvas units; zero draws no shadow

    // Reuses the current buffer when the new text fits it.
    void SetText(std::string_view value);
    // Decimal digits, without allocating.
    void SetNumber(long long value);

    // Of the last layout (after best fit).
    float renderedFontSize() const { return usedSize_; }
    TextExtents extents() const { return extents_; }
    const std::vector<GlyphQuad>& quads() const { return quads_; }

    // Lays out for a rectangle of this size now if anything changed (drawing does it anyway).
    void Relayout(Vector2 rectSize);
    void Populate(UiMeshBuilder& out, const UiPlacement& placement, float alpha) override;

  private:
    struct Key {
        const Font* font = nullptr;
        std::uint32_t atlasVersion = 0;
        float size = 0, width = 0, height = 0, minSize = 0, lineSpacing = 0;
        TextAlignment alignment;
        bool wrap = false, bestFit = false;
        bool operator==(const Key&) const = default;
    };

    std::string laidText_;
    Key laidKey_;
    bool laid_ = false;
    std::vector<GlyphQuad> quads_;
    TextExtents extents_;
    float usedSize_ = 0;
};

}  // namespace platform
