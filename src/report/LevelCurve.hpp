#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/LevelTable.hpp"
#include "report/DifficultyReport.hpp"

// The difficulty the level table is designed to: each record's "DesignedMoves" (the report's
// moves per 10 s it aims at), which the game itself does not read.
struct DesignedSpan {
    int first = 0, end = 0;  // levels [first, end), as the record's range
    float moves = 0;
};

// The spans of a level table's file, in its order; none when it has no design (or cannot be
// read: the game's own load says why).
std::vector<DesignedSpan> ReadDesignedCurve(const std::filesystem::path& levelsFile);

// Each row's designed moves, chosen as the game chooses a record (the first that covers it).
void ApplyDesignedCurve(const std::vector<DesignedSpan>& curve, Report& report);

// Levels in a row of this many or more with one tuning record play the same.
constexpr int kLongestSameStretch = 5;

// What the report checks the table for, one line each; empty when all is well:
// - every level of the report passable with human reactions on every seed;
// - no stretch of more than kLongestSameStretch levels that plays the same (one record, or
//   neighbouring records that differ only in their ranges), except the open-ended last record:
//   the cap the table rises to (a report that holds the cap's first level checks it with the
//   first rule).
std::vector<std::string> CheckLevelCurve(const LevelTable& table, const Report& report);
