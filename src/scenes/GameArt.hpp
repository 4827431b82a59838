#pragma once

#include <deque>
#include <filesystem>
#include <string_view>

#include "platform/core/Log.hpp"
#include "platform/graphics/Texture.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/FontBake.hpp"
#include "platform/ui/Shapes.hpp"

// The pictures and the font of the screens, made once per run and shared by every load of the
// gameplay scene: the pictures come from the art atlas, the font from its bake.
struct GameArt {
    static constexpr int kRadius = 48;
    // The screens' font: tools/make_atlas bakes the .ttf at this size into the other two files.
    // The .ttf lives in source-art/, which does not ship: the game reads only the bake.
    static constexpr int kFontPixelSize = platform::Font::kDefaultPixelSize;
    // Beyond printable ASCII, the characters the texts use (the test ad's banners); the rest of
    // Latin-1 would double the glyph picture.
    static constexpr std::u32string_view kFontBeyondAscii = U"\u00b7\u00d7";
    static constexpr std::string_view kFontSource = "fonts/GameFont.ttf";  // in source-art/
    static constexpr std::string_view kFontMetrics = "fonts/GameFont.json";
    static constexpr std::string_view kFontPicture = "fonts/GameFont.png";

    platform::Font font;
    const platform::Texture* rounded = nullptr;
    const platform::Texture* circle = nullptr;
    const platform::Texture* ring = nullptr;
    const platform::Texture* glow = nullptr;
    const platform::Texture* sunburst = nullptr;
    const platform::Texture* solid = nullptr;
    const platform::Texture* icons[static_cast<int>(platform::IconKind::Count)] = {};

    const platform::Texture* Icon(platform::IconKind k) const { return icons[static_cast<int>(k)]; }

    std::deque<platform::Texture> textures;  // stable addresses
};

struct ArtAtlas;

// Makes everything; a missing or damaged font bake logs an error and leaves the box font, a
// picture missing from the atlas logs an error and is left blank.
void MakeGameArt(GameArt& art, const std::filesystem::path& contentDirectory, const ArtAtlas& atlas,
                 platform::Log& log);
