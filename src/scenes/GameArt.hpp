#pragma once

#include <deque>
#include <filesystem>

#include "platform/core/Log.hpp"
#include "platform/graphics/Texture.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/Shapes.hpp"

// The pictures and the font of the screens, drawn by code once per run and shared by every load
// of the gameplay scene (drawing them takes far longer than a scene reload may).
struct GameArt {
    static constexpr int kRadius = 48;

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

// Draws everything; a missing font logs an error and leaves the box font.
void MakeGameArt(GameArt& art, const std::filesystem::path& contentDirectory, platform::Log& log);
