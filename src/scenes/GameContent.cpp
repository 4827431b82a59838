/*
 * Checks a content folder against a manifest, loads its four JSON tables, and makes the art when
 * it is first asked for. Atlas, Art and Looks build their result on the first call and keep it in
 * the content object; Art goes through Atlas and drops that page when done. Looks may start in
 * flat colours, and TakeLaterArt repaints them once their page is in the folder.
 */
#include "scenes/GameContent.hpp"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/store/ContentManifest.hpp"
#include "platform/store/Files.hpp"

std::filesystem::path DefaultContentDirectory() {
    // An empty variable counts as unset, so it cannot yield an empty path.
    if (const char* dir = std::getenv("ROLLWAY_CONTENT_DIR"); dir && *dir) return dir;
    return ROLLWAY_CONTENT_DIR;
}

// Whatever is not recognised belongs to the first frame: levels.json does, and so would a new file
// outside sounds/.
ContentFiles ContentPartOf(std::string_view path) {
    if (path.starts_with("sounds/")) return ContentFiles::Sounds;
    if (path == kLooksPage.picture || path == kLooksPage.regions) return ContentFiles::LooksPage;
    return ContentFiles::FirstFrame;
}

ContentCheck CheckContentFolder(const std::filesystem::path& directory, bool shipped,
                                std::string& error, ContentFiles files) {
    // A manifest in the folder wins over the built one, even for shipped content. A folder that is
    // not shipped and has none is left unchecked.
    const std::filesystem::path own = directory / "content.manifest";
    std::vector<std::uint8_t> ownText;
    std::string_view text = BuiltContentManifest();
    std::string source = "the built content manifest";
    std::error_code ec;
    if (std::filesystem::exists(own, ec)) {
        if (!platform::ReadFileBytes(own, ownText, error)) return ContentCheck::Failed;
        text = {reinterpret_cast<const char*>(ownText.data()), ownText.size()};
        source = own.string();
    } else if (!shipped) {
        return ContentCheck::Unchecked;
    }
    std::optional<std::vector<platform::ContentManifestEntry>> entries =
        platform::ParseContentManifest(text, error);
    if (!entries) {
        error = source + ": " + error;
        return ContentCheck::Failed;
    }
    if (files != ContentFiles::All) {
        // Entries of other parts are dropped before the check, so a pass for FirstFrame says
        // nothing about the sounds.
        std::erase_if(*entries, [files](const platform::ContentManifestEntry& e) {
            return ContentPartOf(e.path) != files;
        });
    }
    if (!platform::CheckContent(directory, *entries, error)) {
        error += " (checked against " + source +
                 "); reinstall the content, or give a changed folder its own content.manifest";
        return ContentCheck::Failed;
    }
    return ContentCheck::Passed;
}

std::optional<GameContent> LoadGameContent(const std::filesystem::path& directory,
                                           std::string& error) {
    GameContent content;
    // Kept so that Atlas, Art and Looks later read from the same folder as the tables.
    content.directory = directory;
    std::optional<LevelTable> levels = LoadLevelTable(directory / "levels.json", error);
    if (!levels) return std::nullopt;
    content.levels = std::move(*levels);
    std::optional<CharacterRoster> characters =
        LoadCharacterRoster(directory / "characters.json", error);
    if (!characters) return std::nullopt;
    content.characters = std::move(*characters);
    std::optional<AdContent> ads = LoadAdContent(directory / "ads.json", error);
    if (!ads) return std::nullopt;
    content.ads = std::move(*ads);
    std::optional<AppSettings> app = LoadAppSettings(directory / "app.json", error);
    if (!app) return std::nullopt;
    content.app = std::move(*app);
    return content;
}

const ArtAtlas& GameContent::Atlas(platform::Log& log) const {
    if (!atlas) {
        auto read = std::make_shared<ArtAtlas>();
        std::string error;
        if (!LoadArtAtlas(directory.empty() ? DefaultContentDirectory() : directory, kScreensPage,
                          *read, error)) {
            log.Error("content: ", error, "; the screens' pictures are left blank");
        }
        // A failed read is kept too, so further calls neither read nor log again until Art drops
        // it.
        atlas = std::move(read);
    }
    return *atlas;
}

const GameArt& GameContent::Art(platform::Log& log) const {
    if (!art) {
        auto made = std::make_shared<GameArt>();
        MakeGameArt(*made, directory.empty() ? DefaultContentDirectory() : directory, Atlas(log),
                    log);
        art = std::move(made);
        // GameArt now holds its own cut-out textures, so the whole page can go. A reference
        // obtained from Atlas earlier must not be used after this, and another Atlas call would
        // read the page again.
        atlas.reset();
    }
    return *art;
}

namespace {

// The looks' page of a folder when it is there; a damaged one is named.
ArtAtlas ReadLooksPage(const std::filesystem::path& folder, platform::Log& log) {
    ArtAtlas page;
    std::string error;
    if (!LoadArtAtlas(folder, kLooksPage, page, error)) {
        log.Error("content: ", error, "; the characters are shown in their first colours");
    }
    return page;
}

}  // namespace

const CharacterLooks& GameContent::Looks(platform::Log& log) const {
    if (!looks) {
        const std::filesystem::path folder =
            directory.empty() ? DefaultContentDirectory() : directory;
        // Looks wait either because the caller asked for it or because the page is not in the
        // folder yet. Pending looks get an empty atlas, which leaves them in their first colours.
        looksPending = looksAfterFirstFrame || !HasArtPage(folder, kLooksPage);
        if (looksPending) log.Info("content: the characters' looks come later");
        auto made = std::make_shared<CharacterLooks>();
        MakeCharacterLooks(*made, characters,
                           looksPending ? ArtAtlas{} : ReadLooksPage(folder, log), log);
        looks = std::move(made);
    }
    return *looks;
}

void GameContent::TakeLaterArt(platform::Log& log) const {
    if (!looks || !looksPending) return;
    const std::filesystem::path folder = directory.empty() ? DefaultContentDirectory() : directory;
    if (!HasArtPage(folder, kLooksPage)) return;
    // Until the page arrives the flag stays set and this can be called again. It is cleared before
    // the read, so a damaged page is tried and logged once and the first colours stay.
    looksPending = false;
    const ArtAtlas page = ReadLooksPage(folder, log);
    if (page.loaded) WearAtlasLooks(*looks, characters, page, log);
}
