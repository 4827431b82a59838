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
};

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
};

struct Report {
    std::vector<SeedResult> runs;
    std::vector<LevelRow> rows;
    double seconds = 0;
    long long frames = 0;  // frames stepped by all runs of the game
};

// `progress` is told after each run: runs done, runs in all.
Report MakeReport(const GameContent& content, const ReportSettings& settings,
                  const std::function<void(int, int)>& progress = {});

// The table a designer reads: one row per level, then the impossible tracks.
std::string FormatReport(const Report& report);
