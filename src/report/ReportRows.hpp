#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "report/DifficultyReport.hpp"

// The report's runs as JSON, so that slices run apart (other processes, other machines) come
// together as one report, the same as a single run's.

// One run on one line.
std::string SeedResultJson(const SeedResult& r);
bool ParseSeedResult(std::string_view line, SeedResult& out, std::string& error);

// A slice: the range it belongs to, which slice it is, and its runs.
std::string ShardJson(const Report& report);

// Reads slices and puts them together as the report of their whole range. False with the
// reason when a file cannot be read, slices belong to different ranges, or a slice or a run is
// missing or there twice.
bool MergeShards(const std::vector<std::filesystem::path>& files, Report& report,
                 std::string& error);
