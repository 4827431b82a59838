#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "characters/CharacterRoster.hpp"
#include "platform/graphics/Texture.hpp"

// The screens' pictures and the characters' looks, painted once by tools/make_atlas into one
// page (content/art/atlas.png) with its named regions (content/art/atlas.json), so a start
// decodes one PNG instead of painting them.
struct ArtAtlas {
    struct Region {
        std::string name;
        std::string key;  // a look's: what it was painted from (LookKey)
        int x = 0, y = 0, width = 0, height = 0;
    };

    platform::Texture page;
    std::vector<Region> regions;
    bool loaded = false;

    const Region* Find(std::string_view name) const;
    // A region's pixels as a picture of its own, named `name`.
    platform::Texture Cut(const Region& region, std::string name) const;
};

inline constexpr std::string_view kAtlasPage = "art/atlas.png";
inline constexpr std::string_view kAtlasRegions = "art/atlas.json";

// Reads the atlas of a content folder; on failure `error` names the file and what is wrong.
bool LoadArtAtlas(const std::filesystem::path& contentDirectory, ArtAtlas& atlas,
                  std::string& error);

// The region name and key of a character's look: a look whose key differs from the region's
// was changed after the atlas was made.
std::string LookRegionName(const CharacterEntry& entry);
std::string LookKey(const CharacterLook& look);
