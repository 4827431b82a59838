#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ads/AdContent.hpp"
#include "characters/CharacterRoster.hpp"
#include "game/LevelTable.hpp"
#include "scenes/AppSettings.hpp"
#include "scenes/ArtAtlas.hpp"
#include "scenes/CharacterLooks.hpp"
#include "scenes/GameArt.hpp"

struct TrackMeshes;

// Authored data the scene builders read, loaded once at start-up.
struct GameContent {
    std::filesystem::path directory;
    LevelTable levels;
    CharacterRoster characters;
    AdContent ads;
    AppSettings app;
    // Made on first use and kept for the run; several contents may share one.
    mutable std::shared_ptr<GameArt> art;

    // The characters' balls, made on first use for the run like the art, from the atlas's looks
    // page; until that page is in the folder (the web brings it after the first frame) each
    // ball shows its first colour and `looksPending` is set.
    mutable std::shared_ptr<CharacterLooks> looks;
    mutable bool looksPending = false;
    // Set for a window whose first frame shows no picture from the looks' page: the looks are
    // made without it (as though it had not come yet), and TakeLaterArt puts it on after that
    // frame.
    mutable bool looksAfterFirstFrame = false;

    // The atlas's screens page the art is cut from, read on first use and let go once the art
    // is made.
    mutable std::shared_ptr<const ArtAtlas> atlas;

    // The gameplay scene's meshes, made at its first load and kept for the run.
    mutable std::shared_ptr<const TrackMeshes> trackMeshes;

    const GameArt& Art(platform::Log& log) const;
    const CharacterLooks& Looks(platform::Log& log) const;
    const ArtAtlas& Atlas(platform::Log& log) const;
    // Once the looks' page has come, the balls made without it wear their pictures; until then
    // (and when nothing waits) does nothing.
    void TakeLaterArt(platform::Log& log) const;
};

// The content folder of this build (overridable with --content-dir).
std::filesystem::path DefaultContentDirectory();

// The manifest of content/ written when this program was built.
std::string_view BuiltContentManifest();

enum class ContentCheck { Passed, Unchecked, Failed };

// Checks a content folder against a manifest: the folder's own "content.manifest" when it has
// one, else, for the folder this build ships (`shipped`), the build's own. Another folder
// without a manifest is Unchecked. Failed names the damaged or missing file in `error`.
// `files` narrows the check to a part of the folder (a window checks the sounds, and perhaps the
// looks' page, once its first frame is up, before it reads them); every file must be checked
// before it is read. FirstFrame is every file but the sounds and the looks' page.
enum class ContentFiles { All, FirstFrame, Sounds, LooksPage };
ContentCheck CheckContentFolder(const std::filesystem::path& directory, bool shipped,
                                std::string& error, ContentFiles files = ContentFiles::All);
// The part of the folder a content file is in (never All).
ContentFiles ContentPartOf(std::string_view path);

// Loads everything; on failure says which file and what is wrong.
std::optional<GameContent> LoadGameContent(const std::filesystem::path& directory,
                                           std::string& error);
