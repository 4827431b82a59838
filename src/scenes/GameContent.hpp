#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "game/LevelTable.hpp"

// Authored data the scene builders read, loaded once at start-up.
struct GameContent {
    std::filesystem::path directory;
    LevelTable levels;
};

// The content folder of this build (overridable with --content-dir).
std::filesystem::path DefaultContentDirectory();

// Loads everything; on failure says which file and what is wrong.
std::optional<GameContent> LoadGameContent(const std::filesystem::path& directory,
                                           std::string& error);
