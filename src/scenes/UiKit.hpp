#pragma once

#include <string>
#include <string_view>

#include "platform/GameObject.hpp"
#include "platform/Texture.hpp"
#include "platform/Vector2.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "scenes/GameArt.hpp"

// The building blocks the authored screens are made of.
namespace uikit {

constexpr platform::Color Hex(unsigned rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
            alpha};
}

// A child with a rectangle of `size` at `position` from its `anchor` in the parent.
platform::GameObject& Node(platform::GameObject& parent, std::string name, platform::Vector2 anchor,
                           platform::Vector2 position, platform::Vector2 size);
// A child covering its parent.
platform::GameObject& Stretched(platform::GameObject& parent, std::string name);
platform::Image& Picture(platform::GameObject& o, const platform::Texture* sprite,
                         platform::Color color, bool hits = false);
// A rounded panel; it takes taps unless told otherwise.
platform::Image& Panel(platform::GameObject& o, const GameArt& kit, platform::Color color,
                       bool hits = true);
// A single line in the game's font with a soft outline, shrunk to fit its rectangle.
platform::Text& Label(platform::GameObject& o, const GameArt& kit, std::string_view text,
                      float size, platform::Color color = {1, 1, 1, 1}, float outline = 4);

}  // namespace uikit
