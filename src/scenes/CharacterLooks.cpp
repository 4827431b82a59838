/*
 * Turns roster entries into shared balls, and those into game objects. MakeCharacterLooks makes
 * four meshes and then, through Maker, a material and picture for each entry. Looks made without
 * the atlas page wear a flat colour until WearAtlasLooks swaps the pixels inside the same
 * textures. BuildCharacter hangs one finished look on an object. Those objects hold bare pointers
 * to meshes and materials that CharacterLooks owns, so it has to outlive them.
 */
#include "scenes/CharacterLooks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "characters/CharacterInfo.hpp"
#include "platform/core/Log.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/graphics/Meshes.hpp"

using platform::Color;
using platform::Material;
using platform::Mesh;
using platform::Vector3;

namespace {

// The ball's size: the same as the plain ball's, so size, probes and collisions stay.
constexpr float kRadius = 0.5f;

// A picture in one colour, as the painter would give it.
platform::Texture Filled(std::string name, Color c) {
    platform::Texture picture;
    picture.name = std::move(name);
    picture.width = kLookPictureWidth;
    picture.height = kLookPictureHeight;
    auto byte = [](float v) {
        // Clamping comes first so that an out-of-range channel cannot wrap in the cast: 1.2
        // becomes 255, and 0.5 gives 127.5, which rounds to 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    const std::array<std::uint8_t, 4> px{byte(c.r), byte(c.g), byte(c.b), 255};
    // One row a pixel at a time, then the rows appended from it: no zeroing first of what they
    // fill anyway (byte by byte and zeroed it was most of the roster's making).
    std::array<std::uint8_t, static_cast<std::size_t>(kLookPictureWidth) * 4> row;
    for (std::size_t i = 0; i < row.size(); i += 4) std::memcpy(row.data() + i, px.data(), 4);
    picture.rgba.reserve(row.size() * kLookPictureHeight);
    for (int r = 0; r < kLookPictureHeight; ++r) {
        picture.rgba.insert(picture.rgba.end(), row.begin(), row.end());
    }
    return picture;
}

// Working state for one call, writing into the caller's looks. The mesh pointers are null until
// MakeCharacterLooks sets them, which must happen before Make; Picture needs none of them, so
// WearAtlasLooks leaves them null.
struct Maker {
    CharacterLooks& looks;
    const ArtAtlas& atlas;
    platform::Log& log;
    Mesh* ball = nullptr;
    Mesh* ring = nullptr;
    Mesh* bump = nullptr;
    Mesh* stalk = nullptr;

    Mesh* Keep(std::unique_ptr<Mesh> mesh) {
        looks.meshes.push_back(std::move(mesh));
        return looks.meshes.back().get();
    }
    // The picture goes into the deque before the material is given its address, and later
    // additions at the end leave that address valid. It stays the last picture until the next
    // Wear, which Make relies on.
    Material* Wear(std::string name, platform::Texture picture) {
        looks.pictures.push_back(std::move(picture));
        looks.materials.push_back(std::make_unique<Material>(std::move(name), Color{1, 1, 1, 1}));
        looks.materials.back()->SetTexture(&looks.pictures.back());
        return looks.materials.back().get();
    }
    // A piece in one colour, still through a picture, so tints treat it as the ball.
    Material* Solid(std::string name, Color color) { return Wear(name, Filled(name, color)); }

    // A plain look never asks the atlas. For the others the region's key must equal the look's, so
    // a picture painted from earlier settings under the same name is refused and the first colour
    // is used, or white when there are no colours.
    platform::Texture Picture(const CharacterEntry& entry) {
        const Color first = entry.look.colors.empty() ? Color{1, 1, 1, 1} : entry.look.colors[0];
        if (entry.look.pattern == LookPattern::Plain) return Filled(entry.name, first);
        const ArtAtlas::Region* region = atlas.Find(LookRegionName(entry));
        if (region && region->key == LookKey(entry.look)) return atlas.Cut(*region, entry.name);
        if (atlas.loaded) {
            log.Error("content: the art atlas has ", region ? "an older" : "no", " picture of ",
                      entry.name, "'s look (make atlas paints it again); it is shown plain");
        }
        return Filled(entry.name, first);
    }

    CharacterLooks::Look Make(const CharacterEntry& entry) {
        const CharacterLook& look = entry.look;
        auto color = [&look](std::size_t i) {
            // A look may list fewer colours than its pattern uses: a Planet with two gets a white
            // ring, since index 2 is past the end.
            return i < look.colors.size() ? look.colors[i] : Color{1, 1, 1, 1};
        };
        CharacterLooks::Look made;
        made.mesh = ball;
        made.material = Wear(entry.name, Picture(entry));
        // Taken before any part is made: each Solid adds another picture, and back() would then be
        // the ring's or the leaf's.
        made.picture = &looks.pictures.back();
        switch (look.pattern) {
            case LookPattern::Planet:
                // Tilted like the planet it is named after.
                made.parts.push_back(
                    {ring, Solid(entry.name + " ring", color(2)), {}, {70, 0, 20}});
                break;
            case LookPattern::Panda: {
                Material* ear = Solid(entry.name + " ears", color(1));
                for (float x : {-0.33f, 0.33f}) {
                    // The bump's radius is 0.5, so a scale of 0.34 gives 0.17. The centre lies
                    // about 0.503 from the ball's middle, right at its surface, so the ear is
                    // partly sunk in.
                    made.parts.push_back({bump, ear, {x, 0.38f, 0}, {}, {0.34f, 0.34f, 0.22f}});
                }
                break;
            }
            case LookPattern::Fruit:
                made.parts.push_back(
                    {stalk, Solid(entry.name + " stalk", color(2)), {0, 0.52f, 0}, {0, 0, 8}});
                made.parts.push_back({bump,
                                      Solid(entry.name + " leaf", color(1)),
                                      {0.13f, 0.53f, 0},
                                      {0, 30, -25},
                                      {0.26f, 0.05f, 0.13f}});
                break;
            default:
                break;
        }
        return made;
    }
};

}  // namespace

void MakeCharacterLooks(CharacterLooks& looks, const CharacterRoster& roster, const ArtAtlas& atlas,
                        platform::Log& log) {
    Maker maker{looks, atlas, log};
    maker.ball = maker.Keep(platform::MakeSphere("character", kRadius, 24, 32));
    maker.ring = maker.Keep(platform::MakeTorus("ring", 0.85f, 0.06f, 48, 8));
    maker.bump = maker.Keep(platform::MakeSphere("bump", 0.5f, 10, 14));
    maker.stalk = maker.Keep(platform::MakeCylinder("stalk", 0.035f, 0.14f, 8));
    looks.looks.reserve(roster.characters.size());
    for (const CharacterEntry& entry : roster.characters) looks.looks.push_back(maker.Make(entry));
}

void WearAtlasLooks(CharacterLooks& looks, const CharacterRoster& roster, const ArtAtlas& atlas,
                    platform::Log& log) {
    Maker maker{looks, atlas, log};
    // Looks and entries are paired by index, so this has to be the roster the looks were made
    // from, in the same order.
    const std::size_t count = std::min(looks.looks.size(), roster.characters.size());
    for (std::size_t i = 0; i < count; ++i) {
        const CharacterEntry& entry = roster.characters[i];
        platform::Texture* shown = looks.looks[i].picture;
        // Plain pictures already hold their final colour, so they are spared another upload.
        if (!shown || entry.look.pattern == LookPattern::Plain) continue;
        // Same texture, new pixels: the renderer uploads it again, nothing else changes.
        platform::Texture picture = maker.Picture(entry);
        shown->width = picture.width;
        shown->height = picture.height;
        shown->rgba = std::move(picture.rgba);
        ++shown->version;
    }
}

void BuildCharacter(platform::GameObject& root, const CharacterEntry& entry,
                    const CharacterLooks::Look& look) {
    root.AddComponent<platform::MeshFilter>().mesh = look.mesh;
    root.AddComponent<platform::MeshRenderer>().SetSharedMaterial(look.material);
    for (const CharacterLooks::Part& part : look.parts) {
        // Part transforms are local to the ball, so the pieces follow its scale: on a ball scaled
        // by 3.2, an ear at height 0.38 sits 1.216 above the centre.
        platform::GameObject& child = root.CreateChild("Part");
        child.transform().SetLocalPosition(part.position);
        child.transform().SetLocalEulerAngles(part.eulerAngles);
        child.transform().SetLocalScale(part.scale);
        child.AddComponent<platform::MeshFilter>().mesh = part.mesh;
        child.AddComponent<platform::MeshRenderer>().SetSharedMaterial(part.material);
    }
    auto& info = root.AddComponent<CharacterInfo>();
    info.characterName = entry.name;
    info.characterPrice = entry.price;
    info.isFree = entry.free;
}
