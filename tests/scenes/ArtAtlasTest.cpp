#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.hpp"
#include "scenes/ArtAtlas.hpp"
#include "scenes/ArtPainting.hpp"
#include "scenes/CharacterLooks.hpp"
#include "scenes/GameArt.hpp"
#include "scenes/GameContent.hpp"
#include "support/Characters.hpp"
#include "support/Program.hpp"

namespace {

const ArtAtlas& ShippedAtlas() {
    static const ArtAtlas atlas = [] {
        ArtAtlas a;
        std::string error;
        EXPECT_TRUE(LoadArtAtlas(DefaultContentDirectory(), a, error)) << error;
        return a;
    }();
    return atlas;
}

std::size_t DifferentBytes(const platform::Texture& a, const platform::Texture& b) {
    if (a.rgba.size() != b.rgba.size()) return std::max(a.rgba.size(), b.rgba.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
    return n;
}

void ExpectSamePicture(const platform::Texture& shipped, const platform::Texture& painted) {
    EXPECT_EQ(shipped.name, painted.name);
    EXPECT_EQ(shipped.width, painted.width) << painted.name;
    EXPECT_EQ(shipped.height, painted.height) << painted.name;
    EXPECT_EQ(DifferentBytes(shipped, painted), 0u)
        << painted.name << " differs from its painter: run `make atlas`";
}

// The shipped atlas is what the painters paint from the shipped roster, picture for picture, so
// a changed painter or look cannot ship with an old picture.
TEST(ArtAtlas, TheShippedAtlasIsWhatThePaintersPaint) {
    const ArtAtlas& atlas = ShippedAtlas();
    ASSERT_TRUE(atlas.loaded);
    const std::vector<AtlasPicture> painted = PaintAtlasPictures(AuthoredContent().characters);
    EXPECT_EQ(atlas.regions.size(), painted.size()) << "the atlas holds pictures nothing paints";
    for (const AtlasPicture& p : painted) {
        const ArtAtlas::Region* region = atlas.Find(p.region);
        ASSERT_NE(region, nullptr) << p.region << " is not in the atlas: run `make atlas`";
        EXPECT_EQ(region->key, p.key) << p.region;
        ExpectSamePicture(atlas.Cut(*region, p.picture.name), p.picture);
    }
}

// What the game makes from the atlas is what it painted before: every picture of the screens in
// its place, every character's ball (plain ones filled, not cut).
TEST(ArtAtlas, TheScreensAndTheBallsWearThePaintedPictures) {
    platform::Log log;
    GameArt made;
    MakeGameArt(made, DefaultContentDirectory(), ShippedAtlas(), log);
    GameArt painted;
    PaintGameArt(painted);
    const std::vector<std::pair<const platform::Texture*, const platform::Texture*>> pairs = {
        {made.rounded, painted.rounded},   {made.circle, painted.circle},
        {made.ring, painted.ring},         {made.glow, painted.glow},
        {made.sunburst, painted.sunburst}, {made.solid, painted.solid}};
    for (const auto& [a, b] : pairs) ExpectSamePicture(*a, *b);
    for (int i = 0; i < static_cast<int>(platform::IconKind::Count); ++i) {
        ExpectSamePicture(*made.icons[i], *painted.icons[i]);
    }

    const CharacterRoster& roster = AuthoredContent().characters;
    CharacterLooks looks;
    MakeCharacterLooks(looks, roster, ShippedAtlas(), log);
    ASSERT_EQ(looks.looks.size(), roster.characters.size());
    for (std::size_t i = 0; i < roster.characters.size(); ++i) {
        const CharacterEntry& entry = roster.characters[i];
        ExpectSamePicture(*looks.looks[i].material->texture(), PaintLook(entry.look, entry.name));
    }
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0u);
}

// A roster changed after the atlas was made still plays: the look without its picture is named
// and its ball shown in its first colour.
TEST(ArtAtlas, ALookTheAtlasDoesNotHoldIsNamedAndShownPlain) {
    CharacterRoster roster = AuthoredContent().characters;
    CharacterEntry recoloured = roster.characters[1];  // striped, with other colours
    ASSERT_EQ(recoloured.look.pattern, LookPattern::Stripes);
    recoloured.look.colors = {{0, 0, 1, 1}, {1, 1, 0, 1}};
    roster.characters[1] = recoloured;
    CharacterEntry added = roster.characters[2];
    added.name = "NEWCOMER";
    roster.characters.push_back(added);

    CharacterRun run(ContentWithRoster(roster));
    run.Start();
    const platform::Log& log = run.h().engine().log();
    EXPECT_TRUE(log.Contains("older picture of " + recoloured.name, platform::LogLevel::Error));
    EXPECT_TRUE(log.Contains("no picture of NEWCOMER", platform::LogLevel::Error));
    const CharacterLooks& looks = run.content().Looks(run.h().engine().log());
    ExpectSamePicture(
        *looks.looks[1].material->texture(),
        PaintLook({LookPattern::Plain, {recoloured.look.colors[0]}, 0}, recoloured.name));
    EXPECT_EQ(looks.looks.back().material->texture()->width, kLookPictureWidth);
}

// A damaged atlas says which file and what is wrong.
TEST(ArtAtlas, ADamagedAtlasNamesItsFile) {
    struct Case {
        const char* what;
        std::string regions;  // atlas.json's text; empty: no file
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"missing", "", "atlas.json: does not exist"},
        {"not JSON", "{", "atlas.json: is not valid JSON"},
        {"no list", R"({"width": 1})", "has no \"regions\" list"},
        {"bad region", R"({"regions": [{"name": "a", "x": -1, "y": 0, "w": 1, "h": 1}]})",
         "regions[0] is not {name, x, y, w, h}"},
        {"outside", R"({"regions": [{"name": "a", "x": 1020, "y": 0, "w": 8, "h": 1}]})",
         "region \"a\" is not inside the"},
    };
    for (const Case& c : cases) {
        TempFolder folder("atlas");
        std::filesystem::create_directories(folder.path() / "art");
        std::filesystem::copy_file(DefaultContentDirectory() / kAtlasPage,
                                   folder.path() / kAtlasPage);
        if (!c.regions.empty()) std::ofstream(folder.path() / kAtlasRegions) << c.regions;
        ArtAtlas atlas;
        std::string error;
        EXPECT_FALSE(LoadArtAtlas(folder.path(), atlas, error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(atlas.loaded) << c.what;
    }
}

}  // namespace
