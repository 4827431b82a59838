/*
 * Reserves the label's storage once so that SetText can reuse it for texts that fit.
 */
#include "platform/TextLabel.hpp"

namespace platform {

TextLabel::TextLabel() {
    text.reserve(kReservedCharacters);
}

void TextLabel::SetText(std::string_view value) {
    text.assign(value.data(), value.size());
}

}  // namespace platform
