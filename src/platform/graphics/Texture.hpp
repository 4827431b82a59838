#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/ResourceId.hpp"

namespace platform {

// A CPU-side RGBA8 picture (font atlas, shape sprites, a decoded screenshot). A renderer uploads
// it again when `version` changes.
struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows from the top
    std::uint32_t version = 1;
    bool linearFilter = true;
    // Never another texture's; a copy or an assigned texture takes a new one.
    ResourceId id;
};

}  // namespace platform
