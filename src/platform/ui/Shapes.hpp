#pragma once

#include <string_view>

#include "platform/graphics/Texture.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

// Pictures made in code, so the UI needs no image files. Every one is white with the shape in
// its alpha (antialiased from a distance function with supersampling), so an Image's colour
// tints it.
enum class IconKind {
    Play,
    Pause,
    Restart,
    Home,
    Close,
    Check,
    Plus,
    Menu,
    Gear,
    Speaker,
    SpeakerOff,
    Music,
    MusicOff,
    Share,
    Coin,
    Gift,
    Star,
    Trophy,
    Heart,
    Lock,
    Video,
    Count
};

std::string_view ToString(IconKind kind);

// A fully opaque square (plain panels that should batch with sprites).
Texture MakeSolid(int size = 4);
// A rounded rectangle for 9-slicing: slice it with RoundedRectBorder(radius).
Texture MakeRoundedRect(int width, int height, int radius);
constexpr UiBorder RoundedRectBorder(int radius) {
    const auto r = static_cast<float>(radius);
    return {r, r, r, r};
}
// A filled disc across the whole square.
Texture MakeCircle(int size);
// A circle outline `thickness` pixels wide, touching the square's edges.
Texture MakeRing(int size, int thickness);
// A soft radial glow: opaque at the centre, fading to nothing at the edge.
Texture MakeGlow(int size);
// `rays` wedges around the centre, each `rayFraction` of its turn, fading out towards the edge.
Texture MakeSunburst(int size, int rays, float rayFraction = 0.5f);
// A square icon drawn to read at button size.
Texture MakeIcon(IconKind kind, int size);

}  // namespace platform
