#pragma once

#include <cstdint>

#include "platform/graphics/Texture.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

// A coloured rectangle or sprite. Sliced keeps the sprite's borders at their size and stretches
// the middle (rounded panels and buttons); Filled shows only `fillAmount` of it (progress bars,
// a radial countdown).
class Image : public Graphic {
  public:
    enum Type { Simple, Sliced, Filled };
    enum FillMethod { Horizontal, Vertical, Radial360 };

    // fillOrigin values. Horizontal: left or right; Vertical: bottom or top; Radial360: where
    // the sweep starts.
    static constexpr int kOriginLeft = 0, kOriginRight = 1;
    static constexpr int kOriginBottom = 0, kOriginTop = 1;
    static constexpr int kRadialBottom = 0, kRadialRight = 1, kRadialTop = 2, kRadialLeft = 3;

    const Texture* sprite = nullptr;  // null: a plain rectangle
    Type type = Simple;

    // Sliced: the sprite's fixed borders in its pixels, drawn at `1 / pixelsPerUnit` canvas
    // units per sprite pixel (shrunk evenly when the rectangle is smaller than the borders).
    UiBorder border;
    float pixelsPerUnit = 1;
    bool fillCenter = true;

    // Filled: fillAmount 0..1 of the rectangle, from fillOrigin; Radial360 sweeps about the
    // centre, the angle proportional to the amount.
    FillMethod fillMethod = Radial360;
    int fillOrigin = kRadialTop;
    bool fillClockwise = true;
    float fillAmount = 1;

    // Simple: fit the sprite's aspect ratio inside the rectangle, centred.
    bool preserveAspect = false;

    void Populate(UiMeshBuilder& out, const UiPlacement& placement, float alpha) override;

    // Where the sprite's texels are opaque white, so that the texture there shows just the
    // colour: those parts are drawn without it. In texels, rows from the top.
    struct SolidParts {
        bool whole = false;  // every texel
        // Sliced: the middle column is white in rows [top, bottom), reaching into both border
        // bands; the middle row in columns [left, right). Each with the texels next to it, so
        // filtering there reads white too.
        bool column = false, row = false;
        float top = 0, bottom = 0, left = 0, right = 0;
        // Every texel that is not clear lies in columns [drawnLeft, drawnRight) and rows
        // [drawnTop, drawnBottom), grown by a texel for filtering; `clear` when none is.
        bool measured = false;  // false when the picture's pixels are missing
        bool clear = false;
        int drawnLeft = 0, drawnTop = 0, drawnRight = 0, drawnBottom = 0;
    };
    static SolidParts FindSolidParts(const Texture& sprite, UiBorder border);

    // What a spare image hands the next one made in its place: what it found in its sprite's
    // pixels, which that one keeps if it shows the same picture with the same borders (a level
    // reload remakes every image the same).
    struct Room {
        SolidParts solid;
        std::uint64_t of = 0;  // the picture's id
        std::uint32_t version = 0;
        UiBorder border;
    };
    Image() = default;
    explicit Image(Room room)
        : solid_(room.solid),
          solidOf_(room.of),
          solidVersion_(room.version),
          solidBorder_(room.border) {}
    Room TakeRoom() { return Room{solid_, solidOf_, solidVersion_, solidBorder_}; }

  private:
    const SolidParts& Solid();
    void PopulateSlicedSolid(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                             const SolidParts& solid) const;
    void PopulateSliced(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col) const;
    void PopulateLinearFill(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                            float amount) const;
    void PopulateRadialFill(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                            float amount) const;
    void PopulateSimple(UiMeshBuilder& out, const Rect& r, const Affine2& m, Color col,
                        const SolidParts* solid) const;

    // What Solid() found, and for which sprite picture and borders.
    SolidParts solid_;
    std::uint64_t solidOf_ = 0;  // by id, which no later picture takes, unlike an address
    std::uint32_t solidVersion_ = 0;
    UiBorder solidBorder_;
};

}  // namespace platform
