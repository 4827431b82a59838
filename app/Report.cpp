// The difficulty report: every level of a range over several seeds, headless.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "Runs.hpp"
#include "platform/core/Log.hpp"
#include "platform/ui/Font.hpp"
#include "report/DifficultyReport.hpp"
#include "report/LevelCurve.hpp"
#include "report/ReportChart.hpp"
#include "report/ReportRows.hpp"
#include "scenes/GameArt.hpp"
#include "scenes/GameContent.hpp"

namespace {

// Seconds a level and seed pair takes on one core of an ordinary machine (the optimised
// build, levels 1-100), for the estimate said before a report starts.
constexpr double kSecondsPerRun = 0.03;

// Found before the run, not after it: whether `file` can be written (made, when it is not
// there, and removed again).
bool CanWrite(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    // Append mode opens an existing file without emptying it, so the probe leaves its content as
    // it was; "wb" would cut it to nothing.
    FILE* f = std::fopen(file.string().c_str(), existed ? "ab" : "wb");
    if (!f) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    // Removes what the probe itself created, so a run that fails later leaves no empty file
    // behind.
    if (!existed) std::filesystem::remove(file, ec);
    return true;
}

// Picks the unit by size: 90 reads as 90 s, 600 as 10 min, 9000 as 2.5 h and 259200 as 3.0 days.
// Each unit is kept until the value reaches two of the next, so short times are not rounded too
// coarsely.
std::string Duration(double seconds) {
    char b[64];
    if (seconds < 1) {
        std::snprintf(b, sizeof b, "under a second");
    } else if (seconds < 120) {
        std::snprintf(b, sizeof b, "%.0f s", seconds);
    } else if (seconds < 2 * 3600) {
        std::snprintf(b, sizeof b, "%.0f min", seconds / 60);
    } else if (seconds < 2 * 86400) {
        std::snprintf(b, sizeof b, "%.1f h", seconds / 3600);
    } else {
        std::snprintf(b, sizeof b, "%.1f days", seconds / 86400);
    }
    return b;
}

// The table with the level table's design beside it, and what the report checks.
// False when a check fails.
bool PrintTable(const Options& options, const GameContent& content, Report& report) {
    // The designed curve goes into the report first, because the formatting and the checks below
    // both work on the report as it then stands.
    ApplyDesignedCurve(ReadDesignedCurve(options.contentDir / "levels.json"), report);
    std::fputs(FormatReport(report).c_str(), stdout);
    const std::vector<std::string> problems = CheckLevelCurve(content.levels, report);
    for (const std::string& p : problems) std::printf("check: %s\n", p.c_str());
    if (problems.empty()) std::printf("check: the level table passes every check\n");
    return problems.empty();
}

// Returns an exit status, which is 0 when no --out was given. Callers print the table first, so a
// failed chart does not lose it.
int WriteChart(const Options& options, const Report& report) {
    if (options.out.empty()) return 0;
    platform::Log log;
    log.SetEcho(true);
    // The screens' font from its bake, as the game reads it.
    platform::Font font;
    font.LoadBaked(options.contentDir / GameArt::kFontMetrics,
                   options.contentDir / GameArt::kFontPicture, log);
    std::string error;
    if (!WriteReportChart(report, font, options.out, error)) {
        std::fprintf(stderr, "rollway: cannot write the chart: %s\n", error.c_str());
        return 1;
    }
    std::printf("report: chart written to %s\n", options.out.string().c_str());
    return 0;
}

}  // namespace

// Returns 2 when the content or --out stops the run before it starts, 1 when the run, the merge, a
// check or the writing of a result fails, and 0 otherwise. Merging, a single slice and a whole
// report part ways after the shared checks at the top.
int RunReport(const Options& options) {
    // The report reads the same content a game would, so it is checked the same way.
    if (!CheckContent(options)) return 2;
    std::string error;
    std::optional<GameContent> content = LoadGameContent(options.contentDir, error);
    if (!content) {
        std::fprintf(stderr, "rollway: cannot start: %s\n", error.c_str());
        return 2;
    }
    if (!options.out.empty() && !CanWrite(options.out, error)) {
        std::fprintf(stderr, "rollway: cannot write --out: %s\n", error.c_str());
        return 2;
    }

    // Merging plays nothing: the runs come from the slice files, and the table, checks and chart
    // are then made as for a whole report.
    if (!options.merge.empty()) {
        Report report;
        if (!MergeShards(options.merge, report, error)) {
            std::fprintf(stderr, "rollway: cannot merge: %s\n", error.c_str());
            return 1;
        }
        const bool passed = PrintTable(options, *content, report);
        const int chart = WriteChart(options, report);
        return chart != 0 ? chart : (passed ? 0 : 1);
    }

    ReportSettings settings;
    settings.firstLevel = options.firstLevel;
    settings.lastLevel = options.lastLevel;
    settings.seeds = options.seeds;
    settings.shard = options.shard;
    settings.shards = options.shards;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown; one job is used then.
    settings.jobs = options.jobs > 0 ? options.jobs : static_cast<int>(cores > 0 ? cores : 1);
    const bool slice = settings.shards > 1;
    const std::int64_t all = ReportPairCount(settings);
    // The remainder goes to the first slices: 10 pairs in 3 slices give (10 - 1 + 3) / 3 = 4 for
    // slice 1, then 3 and 3, which add up to 10 again.
    const std::int64_t mine = (all - settings.shard + settings.shards) / settings.shards;
    // Jobs beyond the number of runs have nothing to do, hence the smaller of the two: 1000 runs
    // on 8 jobs give 1000 * 0.03 / 8 = 3.75 s.
    const double estimate = static_cast<double>(mine) * kSecondsPerRun /
                            static_cast<double>(std::min<std::int64_t>(settings.jobs, mine));
    // A slice's JSON may go to standard output: what people read goes to standard error then.
    FILE* say = slice ? stderr : stdout;
    std::fprintf(say, "rollway: report on levels %d-%d, %d seeds each (level L: seeds L*1000+1 on)",
                 settings.firstLevel, settings.lastLevel, settings.seeds);
    if (slice) std::fprintf(say, ", slice %d of %d", settings.shard, settings.shards);
    std::fprintf(say, ": %lld runs on %d job%s, about %s\n", static_cast<long long>(mine),
                 settings.jobs, settings.jobs == 1 ? "" : "s", Duration(estimate).c_str());
    std::fflush(say);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastLine = start;
    Report report = MakeReport(*content, settings, [&](std::int64_t done, std::int64_t total) {
        const auto now = Clock::now();
        // Keeps progress lines at least five seconds apart, but lets the final one through, when
        // done equals total, however soon it comes.
        if (done < total && now - lastLine < std::chrono::seconds(5)) return;
        lastLine = now;
        const double spent = std::chrono::duration<double>(now - start).count();
        // Assumes the rest goes at the average pace so far: 50 of 200 runs in 10 s leave 10 / 50 *
        // 150 = 30 s. With none done there is no pace to go by, and 0 is used.
        const double left =
            done > 0 ? spent / static_cast<double>(done) * static_cast<double>(total - done) : 0;
        std::fprintf(stderr, "report: %lld of %lld runs, %.0f s, about %s left\n",
                     static_cast<long long>(done), static_cast<long long>(total), spent,
                     Duration(left).c_str());
    });
    if (!report.error.empty()) {
        std::fprintf(stderr, "rollway: the report failed: %s\n", report.error.c_str());
        return 1;
    }
    // A slice holds part of the runs, so it ends here with its JSON and gets no table, checks or
    // chart; those are made when the slices are merged.
    if (slice) {
        const std::string json = ShardJson(report);
        if (options.out.empty()) {
            std::fputs(json.c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        FILE* f = std::fopen(options.out.string().c_str(), "wb");
        bool written = f && std::fwrite(json.data(), 1, json.size(), f) == json.size();
        // Buffered data may be written out as late as fclose, so a full disk can show up here
        // after fwrite has succeeded.
        if (f && std::fclose(f) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "rollway: cannot write %s\n", options.out.string().c_str());
            return 1;
        }
        std::fprintf(stderr, "report: slice written to %s\n", options.out.string().c_str());
        return 0;
    }
    const bool passed = PrintTable(options, *content, report);
    std::printf(
        "report: %zu level and seed pairs in %.1f s on %d job%s; %lld frames of the game stepped, "
        "%.0f frames/s with the solver's time included\n",
        report.runs.size(), report.seconds, settings.jobs, settings.jobs == 1 ? "" : "s",
        report.frames,
        report.seconds > 0 ? static_cast<double>(report.frames) / report.seconds : 0);
    const int chart = WriteChart(options, report);
    // A failed check gives status 1 even though the table and chart were written, so a script can
    // tell it from a passing report.
    return chart != 0 ? chart : (passed ? 0 : 1);
}
