/*
 * Hands its string to the draw context with the object's world matrix, skipping disabled or empty
 * labels; the height sent is fontSize times characterSize, so 2 and 0.5 give 1.
 */
#include "platform/graphics/TextLabel.hpp"

namespace platform {

TextLabel::TextLabel() {
    text.reserve(kReservedCharacters);
}

void TextLabel::SetText(std::string_view value) {
    text.assign(value.data(), value.size());
}

void TextLabel::Draw(DrawContext& out) {
    if (!enabled || text.empty()) return;
    const TextAlign align = alignment == Alignment::Left    ? TextAlign::Left
                            : alignment == Alignment::Right ? TextAlign::Right
                                                            : TextAlign::Center;
    out.DrawText(transform().localToWorldMatrix(), text, fontSize * characterSize, align, color);
}

}  // namespace platform
