#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/LevelRuns.hpp"
#include "report/TrackSolver.hpp"

struct GameContent;

// For every level and seed: the track the game lays out, what the solver says of it, and one
// attempt of the autopilot; then one row per level.
struct ReportSettings {
    int firstLevel = 1;
    int lastLevel = 1;
    int seeds = 5;  // per level: engine seeds level * 1000 + 1 up to level * 1000 + seeds
    SolverOptions solver;
    // Worker processes: every engine keeps its single instances and events process-wide, so
    // runs side by side each need a process of their own.
    int jobs = 1;
    // The slice of the level and seed pairs run here: pair p (levels first, then seeds) belongs
    // to slice p % shards + 1.
    int shard = 1, shards = 1;
};

// The report's limits: level L's seeds are L * 1000 + 1 on, so more than 999 would repeat the
// next level's; levels past a million are more than any player reaches.
constexpr int kMaxReportLevel = 1'000'000;
constexpr int kMaxReportSeeds = 999;
constexpr int kMaxReportJobs = 256;
constexpr int kMaxReportShards = 100'000;

// Level and seed pairs of the whole range, of all slices.
std::int64_t ReportPairCount(const ReportSettings& settings);

constexpr int kDeathCauses = 4;  // gap, frontal hit, side hit, sliding block
constexpr int kPlaces = 10;      // tenths of the level's length

struct SeedResult {
    int level = 0;
    std::uint64_t seed = 0;
    float length = 0;  // start to end wall
    SolveResult perfect;
    SolveResult human;
    AttemptResult attempt;  // its track is not kept
    // Whether the track the autopilot's own run laid out could be passed with human reactions
    // up to where the attempt ended (a little past a death).
    Verdict attemptHuman = Verdict::Unknown;
    // The attempt's run laid out the same floor and blocks as the recording, as far as it got
    // (collected coins and the ball's own sequences can shift later random draws).
    bool sameTrack = false;
    long long frames = 0;  // frames of the game stepped for this pair
    // How hard the track is (see TrackDifficulty).
    TrackDifficulty difficulty;
};

struct LevelRow {
    int level = 0;
    int seeds = 0;
    int perfect = 0, human = 0, impossible = 0, unknown = 0;
    int passed = 0;
    int stuck = 0;
    std::array<int, kDeathCauses> deaths{};
    std::array<int, kPlaces> deathPlaces{};
    // Attempts whose own track a player with human reactions could get through (up to where the
    // attempt ended), and how many of them the autopilot passed.
    int fair = 0, fairPassed = 0;
    // Attempts on seeds whose recorded track is passable with human reactions.
    int onHuman = 0, onHumanPassed = 0;
    int sameTrack = 0;  // attempts that met the recorded track
    // Of every seed, by how hard its track is (TrackDifficulty), lowest first.
    std::vector<float> reactions, densities;
    float designed = -1;  // the moves per 10 s the level table aims at, -1: none given
};

// The value a share `q` (0 to 1) of the way up sorted `values` (the nearest rank), or 0.
float Quantile(const std::vector<float>& values, float q);

struct Report {
    ReportSettings settings;
    std::vector<SeedResult> runs;  // by level, then seed
    std::vector<LevelRow> rows;
    double seconds = 0;
    long long frames = 0;  // frames stepped by all runs of the game
    std::string error;     // a worker that failed: the report is not whole
};

// `progress` is told after each run: runs done, runs in all (of this slice).
Report MakeReport(const GameContent& content, const ReportSettings& settings,
                  const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// One level and seed pair, as the report runs it.
SeedResult RunPair(const GameContent& content, const ReportSettings& settings, int level,
                   int seedIndex);

// Puts runs in order (level, then seed) and counts them into rows.
void AssembleReport(Report& report);

// The table a designer reads: one row per level, then the impossible tracks.
std::string FormatReport(const Report& report);
