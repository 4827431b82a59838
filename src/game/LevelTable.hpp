#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/LevelData.hpp"

// What the game can play with, for the table's numbers. The ball's forward probe reaches 0.6
// past its centre, so at the 60 Hz step the fastest ball still meets every wall and block it
// rolls into; the slowest one moves every frame however far down the longest level it gets
// (a level of the most pieces, each with the longest gap, ends below z = 2^17).
namespace level_bounds {
inline constexpr float kMinBallSpeed = 1;   // units per second
inline constexpr float kMaxBallSpeed = 36;  // units per second
inline constexpr float kMaxTurnTime = 5;    // seconds of one lane change
inline constexpr std::int32_t kMaxPlatforms = 1000;
inline constexpr float kMaxGap = 100;                  // units
inline constexpr float kMaxObstacleZScale = 4;         // one cell's length
inline constexpr float kMaxObstacleMovingSpeed = 120;  // a lane a frame
}  // namespace level_bounds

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
