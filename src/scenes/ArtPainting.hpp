#pragma once

#include <string>
#include <vector>

#include "characters/CharacterRoster.hpp"
#include "platform/graphics/Texture.hpp"
#include "scenes/GameArt.hpp"

// The painters of the art atlas: tools/make_atlas runs them once into content/art, and a test
// paints again to hold the shipped atlas to them. The game itself only reads the atlas.

// The screens' pictures (not the font), named as the atlas names them.
void PaintGameArt(GameArt& art);

// A character's look wrapped around the ball: x is longitude, y latitude from the top.
platform::Texture PaintLook(const CharacterLook& look, std::string name);

struct AtlasPicture {
    std::string region;
    std::string key;
    platform::Texture picture;
};

// The pictures of the atlas's screens page (kScreensPage): the screens' art.
std::vector<AtlasPicture> PaintScreenPictures();
// The pictures of its looks page (kLooksPage): each look of a roster that is not one plain
// colour (those the game fills itself).
std::vector<AtlasPicture> PaintLookPictures(const CharacterRoster& roster);
