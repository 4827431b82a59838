#pragma once

#include <deque>
#include <filesystem>
#include <string_view>

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/graphics/Texture.hpp"
#include "platform/ui/Font.hpp"

namespace platform {

// Owns the UI's textures and fonts with stable addresses (Images, Texts and the renderer keep
// pointers to them), for as long as its object lives. Usually on the canvas object of a scene.
class UiResources : public Component {
  public:
    UiResources() = default;

    // Keeps a texture; the reference stays valid while this component lives.
    Texture& Add(Texture texture);
    // A new font, the box font until loaded.
    Font& AddFont();
    // A new font loaded from a file; on failure it is the box font (the error is logged).
    Font& LoadFont(const std::filesystem::path& path, Log& log,
                   int pixelSize = Font::kDefaultPixelSize);

    // The first texture with this name; null when there is none.
    const Texture* FindTexture(std::string_view name) const;
    std::size_t textureCount() const { return textures_.size(); }
    std::size_t fontCount() const { return fonts_.size(); }

  private:
    std::deque<Texture> textures_;
    std::deque<Font> fonts_;
};

}  // namespace platform
