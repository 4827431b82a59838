#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Texture.hpp"

namespace platform {

// Decodes a PNG (or any format stb_image reads) into RGBA8 rows from the top. On success the
// texture's size and pixels are replaced and its version is bumped so the renderer re-uploads
// it; on failure it is left untouched and `error` says why.
bool DecodeImage(std::span<const std::uint8_t> bytes, Texture& texture, std::string& error);

// Encodes RGBA8 rows from the top as PNG bytes.
bool EncodePng(int width, int height, std::span<const std::uint8_t> rgba,
               std::vector<std::uint8_t>& png, std::string& error);

// Writes RGBA8 rows from the top to a PNG file.
bool WritePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint8_t> rgba, std::string& error);

}  // namespace platform
