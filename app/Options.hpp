#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What the command line asked for.
struct Options {
    bool headless = false;
    std::uint64_t seed = 1;
    long frames = -1;  // -1: until the window closes (headless: a default run)
    std::filesystem::path dataDir;
    bool dataDirGiven = false;
    bool dataDirTemporary = false;  // made for this run; removed at exit
    std::filesystem::path contentDir;
    bool autoplay = false;
    int levels = 1;
    // The difficulty report.
    bool report = false;
    int firstLevel = 1, lastLevel = 10;
    int seeds = 20;
    int jobs = 0;  // 0: one per core
    int shard = 1, shards = 1;
    std::vector<std::filesystem::path> merge;  // slices to put together
    std::filesystem::path out;
    std::filesystem::path screenshot;
    bool offline = false;
    bool stats = false;     // per-frame figures of a desktop run, printed at its end
    std::string configUrl;  // replaces the content's banner configuration address
    bool skipSplash = false;
    bool fixedStep = false;  // a window run steps 1/60 s per frame, whatever the clock says
    int width = 540;
    int height = 960;
    std::string scene;  // the scene to open first, by name; empty: the game's own start
};

// Parses argv; on a bad command line prints why and returns false. `exitNow` is set for --help.
bool ParseOptions(int argc, char** argv, Options& options, bool& exitNow);
void PrintUsage();
// Fills in the data folder: the given one, a fresh temporary one for autopilot runs, or the
// player's own. False (after saying why) when a temporary folder cannot be made.
bool ResolveDataDir(Options& options);
