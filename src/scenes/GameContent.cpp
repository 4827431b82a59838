#include "scenes/GameContent.hpp"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/store/ContentManifest.hpp"
#include "platform/store/Files.hpp"

std::filesystem::path DefaultContentDirectory() {
    if (const char* dir = std::getenv("ROLLWAY_CONTENT_DIR"); dir && *dir) return dir;
    return ROLLWAY_CONTENT_DIR;
}

ContentCheck CheckContentFolder(const std::filesystem::path& directory, bool shipped,
                                std::string& error) {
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
        if (!LoadArtAtlas(directory.empty() ? DefaultContentDirectory() : directory, *read,
                          error)) {
            log.Error("content: ", error, "; the screens' pictures are left blank");
        }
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
        if (looks) atlas.reset();
    }
    return *art;
}

const CharacterLooks& GameContent::Looks(platform::Log& log) const {
    if (!looks) {
        auto made = std::make_shared<CharacterLooks>();
        MakeCharacterLooks(*made, characters, Atlas(log), log);
        looks = std::move(made);
        if (art) atlas.reset();
    }
    return *looks;
}
