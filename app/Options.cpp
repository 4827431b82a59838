/*
 * Turns the command line into an Options value and settles which data folder the run uses.
 * ParseOptions walks argv once, converting and range-checking each value as it meets it, and then
 * has CheckCombinations walk argv again for options that make no sense together. ResolveDataDir
 * works on the parsed result, so it has to be called after parsing has succeeded. Failures are
 * explained on standard error and reported as false, and the caller chooses the exit status.
 */
#include "Options.hpp"

#include <charconv>
#include <chrono>
#include <system_error>

#include <cstdio>
#include <string_view>
#include "platform/backends/desktop/DataFolder.hpp"
#include "report/DifficultyReport.hpp"

namespace {

// Succeeds when the whole text is one number that fits T. "12x", " 12", "+12" and an empty text
// fail, and so does "-1" when T is unsigned, as for the seed. After a failure out may or may not
// have changed, so callers go by the result.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// No GL of today draws a larger framebuffer; the window also shrinks to fit the display.
constexpr int kMaxWindowSide = 16384;

// Splits at the first x: 540x960 gives 540 and 960, while in 540x960x2 the second part, 960x2, is
// no number and fails.
bool ParseSize(std::string_view text, int& w, int& h) {
    std::size_t x = text.find('x');
    return x != std::string_view::npos && ParseNumber(text.substr(0, x), w) &&
           ParseNumber(text.substr(x + 1), h) && w > 0 && h > 0 && w <= kMaxWindowSide &&
           h <= kMaxWindowSide;
}

// Options that only mean something with --report are refused without it, rather than left
// unused without a word.
bool CheckCombinations(int argc, char** argv, const Options& o) {
    if (o.report) return true;
    // Has to name each option for which ParseOptions reads a single value. The loop steps over
    // those values, so that in "--data-dir --seeds" the second word is a folder name and not a
    // misplaced option. --merge is absent because it turns the report on, which returns above.
    constexpr std::string_view kTakesValue[] = {
        "--seed", "--frames",   "--levels",      "--seeds", "--jobs",       "--shard",     "--out",
        "--size", "--data-dir", "--content-dir", "--scene", "--config-url", "--screenshot"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--seeds" || arg == "--out" || arg == "--jobs" || arg == "--shard") {
            std::fprintf(stderr, "rollway: %s goes with --report\n", argv[i]);
            return false;
        }
        if (arg == "--levels" && i + 1 < argc &&
            std::string_view(argv[i + 1]).find('-') != std::string_view::npos) {
            // With --autoplay --levels counts attempts; a range would read as one.
            std::fprintf(stderr,
                         "rollway: --levels %s: a range of levels goes with --report; with "
                         "--autoplay, --levels N plays N level attempts\n",
                         argv[i + 1]);
            return false;
        }
        for (const std::string_view taking : kTakesValue) {
            if (arg == taking) ++i;
        }
    }
    return true;
}

}  // namespace

void PrintUsage() {
    std::fputs(
        "usage: rollway [options]\n"
        "  --headless           run without a window (fixed 1/60 s steps)\n"
        "  --seed N             seed of the shared random generator\n"
        "  --frames N           stop after N frames\n"
        "  --data-dir DIR       where progress and settings are kept\n"
        "  --content-dir DIR    where the authored content is read from\n"
        "  --autoplay           let the autopilot play\n"
        "  --levels N           with --autoplay: play N level attempts, then stop\n"
        "  --report             headless difficulty report: the solver's verdict and the\n"
        "                       autopilot's record for every level and seed, as a table\n"
        "  --levels A-B         with --report: the levels to examine (default 1-10)\n"
        "  --seeds N            with --report: N seeds of each level (default 20)\n"
        "  --out FILE.png       with --report: also draw the report as a chart\n"
        "  --jobs N             with --report: run N level and seed pairs side by side\n"
        "                       (default: one per core)\n"
        "  --shard I/N          with --report: run slice I of N and write its runs as JSON\n"
        "                       (to --out FILE, or to standard output)\n"
        "  --merge FILES...     put slices together: the table, and the chart with --out\n"
        "  --screenshot FILE    write the frame drawn after --frames frames to a PNG file\n"
        "  --size WxH           window size in pixels (default 540x960)\n"
        "  --offline            behave as if no network were reachable\n"
        "  --config-url URL     download the banner's configuration from URL for this run\n"
        "  --skip-splash        open the game without the splash screen (headless and\n"
        "                       autoplay runs always do)\n"
        "  --scene NAME         open the scene NAME first (Gameplay, Character, ...)\n"
        "  --fixed-step         in a window, step the game 1/60 s per frame whatever the\n"
        "                       clock says, so a capture after --frames is repeatable\n"
        "  --stats              print the GL context and per-frame figures when the window "
        "closes\n",
        stderr);
}

// Later options overwrite earlier ones, and parsing stops at the first bad one, leaving the
// options half filled in. --help returns true at once with exitNow set, so whatever follows it is
// not looked at.
bool ParseOptions(int argc, char** argv, Options& o, bool& exitNow) {
    exitNow = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view v;
        // Moves i on to the option's value and points v at it, so the loop's own ++i then reaches
        // the next option. The word is taken whatever it looks like, even with leading dashes.
        auto value = [&]() {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rollway: %s needs a value\n", argv[i]);
                return false;
            }
            v = argv[++i];
            return true;
        };
        // Names the option through arg, because value() may have moved i on, and argv[i] is then
        // the value. It returns false so that a branch can end with it.
        auto bad = [&](const char* what) {
            std::fprintf(stderr, "rollway: %.*s takes %s\n", static_cast<int>(arg.size()),
                         arg.data(), what);
            return false;
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--offline") {
            o.offline = true;
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (arg == "--fixed-step") {
            o.fixedStep = true;
        } else if (arg == "--skip-splash") {
            o.skipSplash = true;
        } else if (arg == "--seed") {
            if (!value() || !ParseNumber(v, o.seed)) return bad("a non-negative integer");
        } else if (arg == "--frames") {
            // The type is signed, so -5 parses and needs its own test. That also keeps -1, the
            // mark for "not given", from being typed; 0 is accepted.
            if (!value() || !ParseNumber(v, o.frames) || o.frames < 0) {
                return bad("a non-negative integer");
            }
        } else if (arg == "--report") {
            o.report = true;
        } else if (arg == "--levels") {
            // N, or the range A-B (the report's).
            const std::size_t dash = value() ? v.find('-') : std::string_view::npos;
            const bool range = dash != std::string_view::npos;
            // In 3-7 the dash is at index 1 and the halves give levels 3 to 7. A negative such as
            // -5 counts as a range with an empty first half and is refused, as are 7-3 and 0-4. v
            // is also empty when the value is missing.
            if (v.empty() ||
                (range ? !ParseNumber(v.substr(0, dash), o.firstLevel) ||
                             !ParseNumber(v.substr(dash + 1), o.lastLevel)
                       : !ParseNumber(v, o.levels)) ||
                (range ? o.firstLevel < 1 || o.lastLevel < o.firstLevel : o.levels < 1)) {
                return bad("a positive integer N or a range A-B");
            }
            if (range && o.lastLevel > kMaxReportLevel) {
                return bad("a range A-B within levels 1-1000000");
            }
            // A single number serves both uses: --levels 5 is five attempts for the autopilot, and
            // level 5 alone for the report.
            if (!range) o.firstLevel = o.lastLevel = o.levels;
        } else if (arg == "--seeds") {
            // Level L's seeds are L*1000+1 on: more than 999 would be the next level's.
            if (!value() || !ParseNumber(v, o.seeds) || o.seeds < 1 || o.seeds > kMaxReportSeeds) {
                return bad("an integer from 1 to 999");
            }
        } else if (arg == "--jobs") {
            if (!value() || !ParseNumber(v, o.jobs) || o.jobs < 1 || o.jobs > kMaxReportJobs) {
                return bad("an integer from 1 to 256");
            }
        } else if (arg == "--shard") {
            const std::size_t slash = value() ? v.find('/') : std::string_view::npos;
            // Slices count from 1, so 1/3 to 3/3 are accepted, while 0/3 and 4/3 are refused. The
            // total is parsed before the slice number is compared with it.
            if (slash == std::string_view::npos || !ParseNumber(v.substr(0, slash), o.shard) ||
                !ParseNumber(v.substr(slash + 1), o.shards) || o.shards < 1 ||
                o.shards > kMaxReportShards || o.shard < 1 || o.shard > o.shards) {
                return bad("I/N, slice I of N (1 <= I <= N <= 100000)");
            }
        } else if (arg == "--merge") {
            // Merging is a form of report, so this sends the run to RunReport. Clearing the list
            // makes a second --merge replace the first instead of adding to it.
            o.report = true;
            o.merge.clear();
            // Takes words up to the next one that starts with two dashes: "a.json b.json --out
            // c.png" gives two slice files.
            while (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) {
                o.merge.emplace_back(argv[++i]);
            }
            if (o.merge.empty()) return bad("one or more slice files");
        } else if (arg == "--out") {
            if (!value() || v.empty()) return bad("a file name");
            o.out = std::filesystem::path(v);
        } else if (arg == "--size") {
            if (!value() || !ParseSize(v, o.width, o.height))
                return bad("WIDTHxHEIGHT, each side 1 to 16384 pixels");
        } else if (arg == "--data-dir") {
            if (!value()) return false;
            // An empty name would mean the current folder without saying so.
            if (v.empty()) return bad("a folder name");
            o.dataDir = std::filesystem::path(v);
            o.dataDirGiven = true;
        } else if (arg == "--content-dir") {
            if (!value()) return false;
            o.contentDir = std::filesystem::path(v);
        } else if (arg == "--scene") {
            if (!value()) return false;
            if (v.empty()) return bad("a scene name");
            o.scene = std::string(v);
        } else if (arg == "--config-url") {
            if (!value()) return false;
            if (!v.starts_with("http://") && !v.starts_with("https://")) {
                return bad("an http:// or https:// address");
            }
            o.configUrl = std::string(v);
        } else if (arg == "--screenshot") {
            if (!value()) return false;
            o.screenshot = std::filesystem::path(v);
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage();
            exitNow = true;
            return true;
        } else {
            std::fprintf(stderr, "rollway: unknown option %s\n", argv[i]);
            PrintUsage();
            return false;
        }
    }
    // Done after the loop, so that --report may stand behind the options that need it.
    return CheckCombinations(argc, argv, o);
}

bool ResolveDataDir(Options& o) {
    // A folder named on the command line wins even for the autopilot. It is not marked temporary,
    // so main leaves it in place at exit.
    if (o.dataDirGiven) return true;
    if (!o.autoplay) {
        o.dataDir = platform::DefaultDataFolder();
        return true;
    }
    // The autopilot starts from a fresh store, never the player's.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = ".";
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path dir =
            base / ("rollway-autoplay-" + std::to_string(stamp) + "-" + std::to_string(attempt));
        // create_directory returns true when it made the folder and false when the name was
        // already there, so an existing folder is not adopted as a fresh one. The next attempt
        // changes the last part of the name.
        if (std::filesystem::create_directory(dir, ec)) {
            o.dataDir = dir;
            o.dataDirTemporary = true;
            return true;
        }
    }
    std::fprintf(stderr, "rollway: cannot make a temporary data folder in %s\n",
                 base.string().c_str());
    return false;
}
