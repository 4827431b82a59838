#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "characters/CharacterRoster.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/graphics/Material.hpp"
#include "platform/graphics/Mesh.hpp"
#include "platform/graphics/Texture.hpp"
#include "scenes/ArtAtlas.hpp"

namespace platform {
class Log;
}

// A look's picture wraps the ball: x is longitude, y latitude from the top.
inline constexpr int kLookPictureWidth = 256;
inline constexpr int kLookPictureHeight = 128;

// Every character's ball, made once per run and shared by every scene that shows it: the
// ball's mesh, a material with the look's picture (from the art atlas), and the extra pieces some
// looks add (a ring, ears, a leaf). Materials are white: the colours live in the pictures, so a
// tint (a locked character's) darkens the whole look.
struct CharacterLooks {
    // A piece shown as a child of the ball.
    struct Part {
        platform::Mesh* mesh = nullptr;
        platform::Material* material = nullptr;
        platform::Vector3 position;
        platform::Vector3 eulerAngles;
        platform::Vector3 scale = platform::Vector3::One();
    };
    struct Look {
        platform::Mesh* mesh = nullptr;
        platform::Material* material = nullptr;
        platform::Texture* picture = nullptr;  // the material's, in `pictures`
        std::vector<Part> parts;
    };

    std::vector<Look> looks;  // in roster order
    std::vector<std::unique_ptr<platform::Mesh>> meshes;
    std::vector<std::unique_ptr<platform::Material>> materials;
    std::deque<platform::Texture> pictures;  // stable addresses
};

// A look missing from the atlas (or changed since it was made) is named in an error line and
// shown in its first colour. Without the looks' page (an atlas not loaded) every look is shown
// in its first colour, silently, until WearAtlasLooks.
void MakeCharacterLooks(CharacterLooks& looks, const CharacterRoster& roster, const ArtAtlas& atlas,
                        platform::Log& log);
// Gives looks made without their page their pictures once it is here, in place: every material
// and every ball that wears one shows it from the next frame on.
void WearAtlasLooks(CharacterLooks& looks, const CharacterRoster& roster, const ArtAtlas& atlas,
                    platform::Log& log);

// A character template as the roster authors it: the look on the root (with its parts as
// children) and the character's CharacterInfo.
void BuildCharacter(platform::GameObject& root, const CharacterEntry& entry,
                    const CharacterLooks::Look& look);
