/*
 * Appends textures and fonts to deques, where growth at the end never moves earlier elements, so
 * references already handed out stay valid.
 */
#include "platform/ui/UiResources.hpp"

namespace platform {

Texture& UiResources::Add(Texture texture) {
    return textures_.emplace_back(std::move(texture));
}

Font& UiResources::AddFont() {
    return fonts_.emplace_back();
}

Font& UiResources::LoadFont(const std::filesystem::path& path, Log& log, int pixelSize) {
    Font& font = AddFont();
    // Even a failed load leaves its font in the deque, counted by fontCount().
    font.Load(path, log, pixelSize);
    return font;
}

const Texture* UiResources::FindTexture(std::string_view name) const {
    for (const Texture& t : textures_) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

}  // namespace platform
