#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "characters/CharacterRoster.hpp"
#include "platform/graphics/Texture.hpp"

// The screens' pictures and the characters' looks, painted once by tools/make_atlas into pages
// (a PNG with its named regions in JSON), so a start decodes PNGs instead of painting them. The
// screens' page is all the first screens need; the looks' page may come later (the web fetches
// it after the first frame).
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

// A page's two files in a content folder.
struct ArtPage {
    std::string_view picture;
    std::string_view regions;
};
inline constexpr ArtPage kScreensPage{"art/atlas.png", "art/atlas.json"};
inline constexpr ArtPage kLooksPage{"art/looks.png", "art/looks.json"};

// Reads a page of a content folder's atlas; on failure `error` names the file and what is wrong.
bool LoadArtAtlas(const std::filesystem::path& contentDirectory, const ArtPage& page,
                  ArtAtlas& atlas, std::string& error);
// Whether both of a page's files are in the folder (the later one may not be yet).
bool HasArtPage(const std::filesystem::path& contentDirectory, const ArtPage& page);

// The region name and key of a character's look: a look whose key differs from the region's
// was changed after the atlas was made.
std::string LookRegionName(const CharacterEntry& entry);
std::string LookKey(const CharacterLook& look);
