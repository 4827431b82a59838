#pragma once

// The widgets every screen of the game is built from, in one palette: rounded panels, outlined
// labels, round icon buttons and wide text buttons. Buttons come without handlers; each screen
// subscribes its own (and its own sounds).

#include <string>
#include <string_view>

#include "platform/core/GameObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Shapes.hpp"
#include "platform/ui/Text.hpp"
#include "scenes/GameArt.hpp"

namespace screens {

constexpr platform::Color Hex(unsigned rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
            alpha};
}

inline constexpr platform::Color kOrange = Hex(0xFF8C42);
inline constexpr platform::Color kTeal = Hex(0x2EC4B6);
inline constexpr platform::Color kPurple = Hex(0x6C5CE7);
inline constexpr platform::Color kBlue = Hex(0x3A86FF);  // no level's blocks wear it
inline constexpr platform::Color kInk = Hex(0x2D3047);
inline constexpr platform::Color kCream = Hex(0xFFF8E7);
inline constexpr platform::Color kGold = Hex(0xFFC93C);
inline constexpr platform::Color kWhite{1, 1, 1, 1};

// A child with a rectangle anchored at `anchor` of its parent's.
platform::GameObject& Node(platform::GameObject& parent, std::string_view name,
                           platform::Vector2 anchor, platform::Vector2 position,
                           platform::Vector2 size);
// A child filling its parent's rectangle.
platform::GameObject& Stretched(platform::GameObject& parent, std::string_view name);
// A child covering its canvas's whole screen, also where a notch or a rounded corner keeps the
// canvas's layout out: for dims and backdrops.
platform::GameObject& Backdrop(platform::GameObject& parent, std::string_view name);
// Where `o` sits instead on a landscape screen: anchored at `anchor` of its parent, at
// `position`, of `size` (or the size it has), it and its children scaled by `scale`.
void InLandscape(platform::GameObject& o, platform::Vector2 anchor, platform::Vector2 position,
                 platform::Vector2 size, float scale = 1);
void InLandscape(platform::GameObject& o, platform::Vector2 anchor, platform::Vector2 position,
                 float scale = 1);

platform::Image& Picture(platform::GameObject& o, const platform::Texture* sprite,
                         platform::Color color, bool hits = false);
// A rounded rectangle, 9-sliced.
platform::Image& Panel(platform::GameObject& o, const GameArt& art, platform::Color color,
                       bool hits = true);
platform::Text& Label(platform::GameObject& o, const GameArt& art, std::string_view text,
                      float size, platform::Color color = kWhite, float outline = 4);

// The coin balance in a dim pill at the top-right corner of `parent`, wide enough that six
// digits stay readable on a narrow phone; returns its number's label.
platform::Text& CoinCounter(platform::GameObject& parent, const GameArt& art,
                            std::string_view name);

// How a round button looks while it cannot be pressed.
enum class WhenDisabled { Dimmed, GreyedOut };

// A round button with a shadow and an icon.
platform::Button& RoundButton(platform::GameObject& parent, const GameArt& art,
                              std::string_view name, platform::Vector2 anchor,
                              platform::Vector2 position, float size, platform::Color color,
                              platform::IconKind icon,
                              WhenDisabled disabledLook = WhenDisabled::Dimmed);
// A wide rounded button with a text. A `touch` area larger than `size` takes the finger around a
// slim button, its centre `raise` units above the pill's (the pill stays at `position`).
platform::Button& PillButton(platform::GameObject& parent, const GameArt& art,
                             std::string_view name, platform::Vector2 anchor,
                             platform::Vector2 position, platform::Vector2 size,
                             platform::Color color, std::string_view text,
                             platform::Vector2 touch = {}, float raise = 0);

}  // namespace screens
