#pragma once

#include <deque>
#include <filesystem>

#include "platform/Log.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/Shapes.hpp"
#include "platform/ui/UiDrawList.hpp"

// The pictures and the font of the screens, drawn by code once per run and shared by every load
// of the gameplay scene (drawing them takes far longer than a scene reload may).
struct GameArt {
    static constexpr int kRadius = 48;

    platform::Font font;
    const platform::UiTexture* rounded = nullptr;
    const platform::UiTexture* circle = nullptr;
    const platform::UiTexture* ring = nullptr;
    const platform::UiTexture* glow = nullptr;
    const platform::UiTexture* sunburst = nullptr;
    const platform::UiTexture* solid = nullptr;
    const platform::UiTexture* icons[static_cast<int>(platform::IconKind::Count)] = {};

    const platform::UiTexture* Icon(platform::IconKind k) const {
        return icons[static_cast<int>(k)];
    }

    std::deque<platform::UiTexture> textures;  // stable addresses
};

// Draws everything; a missing font logs an error and leaves the box font.
void MakeGameArt(GameArt& art, const std::filesystem::path& contentDirectory, platform::Log& log);
