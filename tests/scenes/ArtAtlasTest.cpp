/*
 * Compares the shipped atlas pages and font bake with what the painters and the font baker make
 * now, then checks what the game shows when a look's picture is stale, absent or late. The shipped
 * pages are read once each and shared between tests; pictures are compared by name, size and
 * bytes. Tests of late looks keep the texture pointers they saw before the page came and compare
 * them afterwards, because the materials must keep their textures while the pixels change. Tests
 * that move or damage files work in a temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "characters/CharacterManager.hpp"
#include "platform/core/Log.hpp"
#include "platform/store/Files.hpp"
#include "platform/store/MemoryPreferenceStore.hpp"
#include "platform/ui/FontBake.hpp"
#include "scenes/ArtAtlas.hpp"
#include "scenes/ArtPainting.hpp"
#include "scenes/CharacterLooks.hpp"
#include "scenes/GameArt.hpp"
#include "scenes/GameContent.hpp"
#include "scenes/GameScenes.hpp"
#include "support/Characters.hpp"
#include "support/Program.hpp"

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// read the atlas still goes back to the caller, so a test that depends on it checks loaded itself.
ArtAtlas ReadPage(const ArtPage& page) {
    ArtAtlas a;
    std::string error;
    EXPECT_TRUE(LoadArtAtlas(DefaultContentDirectory(), page, a, error)) << error;
    return a;
}

// Read on the first call and kept for the rest of the run, so a failed read is reported in
// whichever test asks first.
const ArtAtlas& ShippedScreens() {
    static const ArtAtlas atlas = ReadPage(kScreensPage);
    return atlas;
}

// Kept apart from the screens' page, so a test that needs only one page reads only that one.
const ArtAtlas& ShippedLooks() {
    static const ArtAtlas atlas = ReadPage(kLooksPage);
    return atlas;
}

std::size_t DifferentBytes(const platform::Texture& a, const platform::Texture& b) {
    // Different sizes can't be compared byte by byte. The larger size is returned, which is never
    // 0 here: 16 bytes against 12 count as 16 different.
    if (a.rgba.size() != b.rgba.size()) return std::max(a.rgba.size(), b.rgba.size());
    std::size_t n = 0;
    // Counts bytes, not pixels: a pixel that differs in all four channels adds 4.
    for (std::size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
    return n;
}

// Goes on after a mismatch, so one run lists every picture that differs. The byte count stands in
// for the pixels in the failure message.
void ExpectSamePicture(const platform::Texture& shipped, const platform::Texture& painted) {
    EXPECT_EQ(shipped.name, painted.name);
    EXPECT_EQ(shipped.width, painted.width) << painted.name;
    EXPECT_EQ(shipped.height, painted.height) << painted.name;
    EXPECT_EQ(DifferentBytes(shipped, painted), 0u)
        << painted.name << " differs from its painter: run `make atlas`";
}

// Each shipped page is what the painters paint from the shipped roster, picture for picture,
// so a changed painter or look cannot ship with an old picture.
TEST(ArtAtlas, TheShippedPagesAreWhatThePaintersPaint) {
    // The looks are painted from the roster, so a character added, renamed or recoloured there
    // shows up as a difference until the page is made again.
    const std::vector<std::pair<const ArtAtlas*, std::vector<AtlasPicture>>> pages = {
        {&ShippedScreens(), PaintScreenPictures()},
        {&ShippedLooks(), PaintLookPictures(AuthoredContent().characters)}};
    for (const auto& [atlas, painted] : pages) {
        ASSERT_TRUE(atlas->loaded);
        // Equal counts, with every painted picture found below, leave no room for a region that no
        // painter makes.
        EXPECT_EQ(atlas->regions.size(), painted.size())
            << "the page holds pictures nothing paints";
        for (const AtlasPicture& p : painted) {
            const ArtAtlas::Region* region = atlas->Find(p.region);
            ASSERT_NE(region, nullptr) << p.region << " is not in its page: run `make atlas`";
            // Checked besides the pixels: a region with the right bytes under another key still
            // fails.
            EXPECT_EQ(region->key, p.key) << p.region;
            // Cut is given the painted picture's name because ExpectSamePicture compares names
            // too.
            ExpectSamePicture(atlas->Cut(*region, p.picture.name), p.picture);
        }
    }
}

// What the game makes from the atlas is what it painted before: every picture of the screens in
// its place, every character's ball (plain ones filled, not cut).
TEST(ArtAtlas, TheScreensAndTheBallsWearThePaintedPictures) {
    // One log serves both the screens and the looks; an error from either fails the count at the
    // end.
    platform::Log log;
    GameArt made;
    MakeGameArt(made, DefaultContentDirectory(), ShippedScreens(), log);
    GameArt painted;
    PaintGameArt(painted);
    const std::vector<std::pair<const platform::Texture*, const platform::Texture*>> pairs = {
        {made.rounded, painted.rounded},   {made.circle, painted.circle},
        {made.ring, painted.ring},         {made.glow, painted.glow},
        {made.sunburst, painted.sunburst}, {made.solid, painted.solid}};
    for (const auto& [a, b] : pairs) ExpectSamePicture(*a, *b);
    // Runs up to Count, so an icon kind added before it is compared without a change here.
    for (int i = 0; i < static_cast<int>(platform::IconKind::Count); ++i) {
        ExpectSamePicture(*made.icons[i], *painted.icons[i]);
    }

    const CharacterRoster& roster = AuthoredContent().characters;
    CharacterLooks looks;
    MakeCharacterLooks(looks, roster, ShippedLooks(), log);
    // Looks and characters are matched by index below, so the sizes must agree before the loop.
    ASSERT_EQ(looks.looks.size(), roster.characters.size());
    for (std::size_t i = 0; i < roster.characters.size(); ++i) {
        const CharacterEntry& entry = roster.characters[i];
        // PaintLook is given the whole look, so a patterned ball left in its plain first colour
        // would fail here.
        ExpectSamePicture(*looks.looks[i].material->texture(), PaintLook(entry.look, entry.name));
    }
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0u);
}

// A roster changed after the atlas was made still plays: the look without its picture is named
// and its ball shown in its first colour.
TEST(ArtAtlas, ALookTheAtlasDoesNotHoldIsNamedAndShownPlain) {
    // A copy, so the edits below stay in this test.
    CharacterRoster roster = AuthoredContent().characters;
    CharacterEntry recoloured = roster.characters[1];  // striped, with other colours
    ASSERT_EQ(recoloured.look.pattern, LookPattern::Stripes);
    // The name stays and only the colours change: the atlas still has a region of that name, but
    // painted from another look. That gives the "older picture" error.
    recoloured.look.colors = {{0, 0, 1, 1}, {1, 1, 0, 1}};
    roster.characters[1] = recoloured;
    // The opposite case: the look is one the roster already has, but the name is new. It must be
    // reported as having no picture, so pictures are found by name and not by a matching look.
    CharacterEntry added = roster.characters[2];
    added.name = "NEWCOMER";
    roster.characters.push_back(added);

    CharacterRun run(ContentWithRoster(roster));
    run.Start();
    const platform::Log& log = run.h().engine().log();
    EXPECT_TRUE(log.Contains("older picture of " + recoloured.name, platform::LogLevel::Error));
    EXPECT_TRUE(log.Contains("no picture of NEWCOMER", platform::LogLevel::Error));
    const CharacterLooks& looks = run.content().Looks(run.h().engine().log());
    // The expected ball is plain in the first new colour, {0, 0, 1, 1}. Neither the old stripes
    // nor the second colour may show.
    ExpectSamePicture(
        *looks.looks[1].material->texture(),
        PaintLook({LookPattern::Plain, {recoloured.look.colors[0]}, 0}, recoloured.name));
    // The newcomer stands last in the roster. It has no region to cut from, yet its texture must
    // have the usual width.
    EXPECT_EQ(looks.looks.back().material->texture()->width, kLookPictureWidth);
}

// The shipped font bake is what the baker makes of the shipped font at the screens' size, so a
// changed font or size cannot ship with old glyphs.
TEST(ArtAtlas, TheShippedFontBakeIsWhatTheBakerMakesOfTheFont) {
    const std::filesystem::path content = DefaultContentDirectory();
    std::vector<std::uint8_t> ttf, metrics, picture;
    std::string error;
    // The font comes from the source art folder, while its two bake files come from the content
    // folder.
    const std::filesystem::path source =
        ROLLWAY_SOURCE_ART_DIR / std::filesystem::path(GameArt::kFontSource);
    ASSERT_TRUE(platform::ReadFileBytes(source, ttf, error)) << error;
    ASSERT_TRUE(platform::ReadFileBytes(content / GameArt::kFontMetrics, metrics, error)) << error;
    ASSERT_TRUE(platform::ReadFileBytes(content / GameArt::kFontPicture, picture, error)) << error;
    platform::FontBake baked, shipped;
    // Baked with the same size, name and extra characters as the game's constants give, so a
    // change to any of these also counts as a stale bake.
    ASSERT_TRUE(platform::BakeFont(ttf, GameArt::kFontPixelSize, source.filename().string(), baked,
                                   error, GameArt::kFontBeyondAscii))
        << error;
    ASSERT_TRUE(platform::ReadFontBake(metrics, picture, shipped, error)) << error;
    EXPECT_EQ(platform::FontBakeMetrics(shipped), platform::FontBakeMetrics(baked))
        << "the font's metrics differ from its bake: run `make atlas`";
    // Compared inside EXPECT_TRUE, so a failure prints the advice and not glyph bytes.
    EXPECT_TRUE(shipped.coverage == baked.coverage)
        << "the font's glyphs differ from its bake: run `make atlas`";

    // The screens wear it.
    platform::Log log;
    GameArt made;
    MakeGameArt(made, content, ShippedScreens(), log);
    EXPECT_TRUE(made.font.loaded());
    EXPECT_EQ(made.font.pixelSize(), GameArt::kFontPixelSize);
    EXPECT_EQ(made.font.name(), "GameFont.ttf");
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0u);
}

// A window reads the looks' page after its first frame when that frame shows none of its
// pictures (the splash, or play with a plain ball), then puts them on the very same textures.
TEST(ArtAtlas, AWindowReadsTheLooksPageAfterAFirstFrameThatShowsNone) {
    std::string error;
    // Two separate contents: one is told to wait for its looks, the other makes them at once and
    // serves as the model.
    std::optional<GameContent> waits = LoadGameContent(DefaultContentDirectory(), error);
    std::optional<GameContent> atOnce = LoadGameContent(DefaultContentDirectory(), error);
    ASSERT_TRUE(waits && atOnce) << error;
    const std::vector<CharacterEntry>& roster = waits->characters.characters;
    platform::MemoryPreferenceStore prefs;
    const std::int32_t last = static_cast<std::int32_t>(roster.size()) - 1;
    // The last value lies beyond the roster and must be treated as the last character: with 10
    // characters, last is 9 and 14 is answered as 9.
    for (std::int32_t chosen : {0, 1, last, last + 5}) {
        SCOPED_TRACE(chosen);
        prefs.SetInt(CharacterManager::Selected_Character_Key, chosen);
        const bool plain = roster[static_cast<std::size_t>(std::min(chosen, last))].look.pattern ==
                           LookPattern::Plain;
        // Only Gameplay's answer depends on the chosen ball. Splash shows no look whatever is
        // chosen, and Character always shows some.
        EXPECT_EQ(FirstFrameShowsNoLookPicture(SceneIndex::Gameplay, *waits, prefs), plain);
        EXPECT_TRUE(FirstFrameShowsNoLookPicture(SceneIndex::Splash, *waits, prefs));
        EXPECT_FALSE(FirstFrameShowsNoLookPicture(SceneIndex::Character, *waits, prefs));
    }
    // Makes sure the loop met a plain ball, so Gameplay's true answer was tested as well.
    EXPECT_TRUE(roster[0].look.pattern == LookPattern::Plain);

    platform::Log log;
    // Set before the first call to Looks, which is where the choice to wait is made.
    waits->looksAfterFirstFrame = true;
    const CharacterLooks& later = waits->Looks(log);
    const CharacterLooks& made = atOnce->Looks(log);
    EXPECT_TRUE(waits->looksPending);
    // Taken while the looks are still pending, to be compared with the pointers after the page is
    // read.
    std::vector<const platform::Texture*> shown;
    for (const CharacterLooks::Look& look : later.looks) shown.push_back(look.material->texture());
    // Plays the end of the first frame: the flag is cleared, then TakeLaterArt fills in the
    // pictures. The reference in later is not fetched again and must show the change.
    waits->looksAfterFirstFrame = false;
    waits->TakeLaterArt(log);
    EXPECT_FALSE(waits->looksPending);
    ASSERT_EQ(later.looks.size(), made.looks.size());
    for (std::size_t i = 0; i < made.looks.size(); ++i) {
        SCOPED_TRACE(roster[i].name);
        // The pointer must be the old one and the pixels the new ones. A fresh texture would leave
        // anything that holds the old pointer with the plain ball.
        EXPECT_EQ(later.looks[i].material->texture(), shown[i]);
        ExpectSamePicture(*shown[i], *made.looks[i].material->texture());
    }
    EXPECT_EQ(log.Count(platform::LogLevel::Warning), 0u);
}

// The web brings the looks' page after the first frame: a scene that opens before it shows
// every ball in its first colour, says nothing is wrong, and the next scene after the page has
// come shows the painted looks on the very same textures.
TEST(ArtAtlas, TheLooksPageMayComeAfterTheFirstScenes) {
    TempFolder folder("later-looks");
    const std::filesystem::path content = folder / "content";
    // The whole content is copied because the test takes files out of it, which must not happen to
    // the shipped folder.
    std::filesystem::copy(DefaultContentDirectory(), content,
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path held = folder / "held";
    std::filesystem::create_directories(held);
    // Both files of the page are taken away, picture and regions. They go to a folder beside the
    // content, so a plain rename is enough.
    for (std::string_view file : {kLooksPage.picture, kLooksPage.regions}) {
        std::filesystem::rename(content / file, held / std::filesystem::path(file).filename());
    }
    std::string error;
    std::optional<GameContent> loaded = LoadGameContent(content, error);
    ASSERT_TRUE(loaded) << error;
    const CharacterRoster& roster = loaded->characters;

    CharacterRun run(*loaded);
    run.Start();
    const platform::Log& log = run.h().engine().log();
    EXPECT_TRUE(run.content().looksPending);
    EXPECT_TRUE(log.Contains("the characters' looks come later"));
    // A page that has not come yet is not a fault: the log mentions it, but not as a warning.
    EXPECT_EQ(log.Count(platform::LogLevel::Warning), 0u);
    const CharacterLooks& looks = run.content().Looks(run.h().engine().log());
    std::vector<const platform::Texture*> shown;
    for (std::size_t i = 0; i < roster.characters.size(); ++i) {
        const CharacterEntry& entry = roster.characters[i];
        shown.push_back(looks.looks[i].material->texture());
        // Until the page comes each ball is plain in its own first colour, patterned or not.
        ExpectSamePicture(*shown.back(),
                          PaintLook({LookPattern::Plain, {entry.look.colors[0]}, 0}, entry.name));
    }
    run.h().Step(30);

    // Nothing changes while the page is on its way.
    run.h().Load("Gameplay");
    run.h().Step();
    EXPECT_TRUE(run.content().looksPending);

    for (std::string_view file : {kLooksPage.picture, kLooksPage.regions}) {
        std::filesystem::rename(held / std::filesystem::path(file).filename(), content / file);
    }
    // The files' return is noticed when the next scene opens, so a scene is loaded before the
    // looks are checked again.
    run.h().Load("Character");
    run.h().Step();
    EXPECT_FALSE(run.content().looksPending);
    for (std::size_t i = 0; i < roster.characters.size(); ++i) {
        const CharacterEntry& entry = roster.characters[i];
        // Still the reference and pointers from before both scene changes: the looks outlast the
        // scenes, and now carry each character's full look.
        EXPECT_EQ(looks.looks[i].material->texture(), shown[i]) << entry.name;
        ExpectSamePicture(*shown[i], PaintLook(entry.look, entry.name));
    }
    EXPECT_EQ(log.Count(platform::LogLevel::Warning), 0u);
}

// A damaged atlas says which file and what is wrong.
TEST(ArtAtlas, ADamagedAtlasNamesItsFile) {
    struct Case {
        const char* what;
        std::string regions;  // atlas.json's text; empty: no file
        std::string expected;
    };
    // The last two differ in where they fail. An x of -1 makes the entry itself malformed, while
    // 1020 with a width of 8 is well formed but ends at 1028, past the page's right edge.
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
        // The real picture is put in place for every case, so only the regions file can be at
        // fault.
        std::filesystem::copy_file(DefaultContentDirectory() / kScreensPage.picture,
                                   folder.path() / kScreensPage.picture);
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before LoadArtAtlas reads it.
        if (!c.regions.empty()) std::ofstream(folder.path() / kScreensPage.regions) << c.regions;
        ArtAtlas atlas;
        std::string error;
        EXPECT_FALSE(LoadArtAtlas(folder.path(), kScreensPage, atlas, error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(atlas.loaded) << c.what;
    }
}

}  // namespace
