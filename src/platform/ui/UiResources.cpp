#include "platform/ui/UiResources.hpp"

namespace platform {

UiTexture& UiResources::Add(UiTexture texture) {
    return textures_.emplace_back(std::move(texture));
}

Font& UiResources::AddFont() {
    return fonts_.emplace_back();
}

Font& UiResources::LoadFont(const std::filesystem::path& path, Log& log, int pixelSize) {
    Font& font = AddFont();
    font.Load(path, log, pixelSize);
    return font;
}

const UiTexture* UiResources::FindTexture(std::string_view name) const {
    for (const UiTexture& t : textures_) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

}  // namespace platform
