#include "scenes/GameContent.hpp"

#include <cstdlib>

std::filesystem::path DefaultContentDirectory() {
    if (const char* dir = std::getenv("ROLLWAY_CONTENT_DIR"); dir && *dir) return dir;
    return ROLLWAY_CONTENT_DIR;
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

const GameArt& GameContent::Art(platform::Log& log) const {
    if (!art) {
        art = std::make_shared<GameArt>();
        MakeGameArt(*art, directory.empty() ? DefaultContentDirectory() : directory, log);
    }
    return *art;
}

const CharacterLooks& GameContent::Looks() const {
    if (!looks) {
        looks = std::make_shared<CharacterLooks>();
        MakeCharacterLooks(*looks, characters);
    }
    return *looks;
}
