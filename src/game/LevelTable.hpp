#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/LevelData.hpp"

// The authored level table: tuning records, checkpoint levels and an optional testing level.
struct LevelTable {
    std::vector<LevelData> levelsData;
    std::vector<std::int32_t> savedLevels;
    std::int32_t testingLevel = 0;
};

// Parses the table's JSON text. On failure returns nothing and says why in `error`, naming the
// record and field at fault.
std::optional<LevelTable> ParseLevelTable(std::string_view json, std::string& error);
// Reads and parses a file; the error names the file.
std::optional<LevelTable> LoadLevelTable(const std::filesystem::path& file, std::string& error);
