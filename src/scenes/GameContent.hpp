#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdContent.hpp"
#include "game/LevelTable.hpp"
#include "scenes/AppSettings.hpp"
#include "scenes/GameArt.hpp"

// Authored data the scene builders read, loaded once at start-up.
struct GameContent {
    std::filesystem::path directory;
    LevelTable levels;
    AdContent ads;
    AppSettings app;
    // Drawn on first use and kept for the run; several contents may share one.
    mutable std::shared_ptr<GameArt> art;

    const GameArt& Art(platform::Log& log) const;
};

// The content folder of this build (overridable with --content-dir).
std::filesystem::path DefaultContentDirectory();

// Loads everything; on failure says which file and what is wrong.
std::optional<GameContent> LoadGameContent(const std::filesystem::path& directory,
                                           std::string& error);
