#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/GameObject.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/math/Math.hpp"

namespace platform {

// A line of text placed in the world at its object's transform (a renderer draws it).
class TextLabel : public Component, public Drawable {
  public:
    enum class Alignment { Left, Center, Right };

    // Room for a typical label, so changing it during play does not allocate.
    static constexpr std::size_t kReservedCharacters = 32;

    TextLabel();

    std::string text;
    Color color;
    float characterSize = 1;
    float fontSize = 1;  // world units of a line's height
    Alignment alignment = Alignment::Center;
    bool enabled = true;

    // Reuses the current buffer when the new text fits it.
    void SetText(std::string_view value);

    void Draw(DrawContext& out) override;
};

}  // namespace platform
