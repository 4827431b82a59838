// The difficulty report: every level of a range over several seeds, headless.

#include <chrono>
#include <cstdio>
#include <string>

#include "Runs.hpp"
#include "platform/core/Log.hpp"
#include "platform/ui/Font.hpp"
#include "report/DifficultyReport.hpp"
#include "report/ReportChart.hpp"
#include "scenes/GameContent.hpp"

int RunReport(const Options& options) {
    std::string error;
    std::optional<GameContent> content = LoadGameContent(options.contentDir, error);
    if (!content) {
        std::fprintf(stderr, "rollway: cannot start: %s\n", error.c_str());
        return 2;
    }
    ReportSettings settings;
    settings.firstLevel = options.firstLevel;
    settings.lastLevel = options.lastLevel;
    settings.seeds = options.seeds;
    std::printf("rollway: report on levels %d-%d, %d seeds each (level L: seeds L*1000+1 on)\n",
                settings.firstLevel, settings.lastLevel, settings.seeds);
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastLine = start;
    Report report = MakeReport(*content, settings, [&](int done, int total) {
        const auto now = Clock::now();
        if (done < total && now - lastLine < std::chrono::seconds(5)) return;
        lastLine = now;
        const double spent = std::chrono::duration<double>(now - start).count();
        const double left = done > 0 ? spent / done * (total - done) : 0;
        std::fprintf(stderr, "report: %d of %d runs, %.0f s, about %.0f s left\n", done, total,
                     spent, left);
    });
    std::fputs(FormatReport(report).c_str(), stdout);
    std::printf(
        "report: %zu level and seed pairs in %.1f s; %lld frames of the game stepped, "
        "%.0f frames/s with the solver's time included\n",
        report.runs.size(), report.seconds, report.frames,
        report.seconds > 0 ? static_cast<double>(report.frames) / report.seconds : 0);

    if (!options.out.empty()) {
        platform::Log log;
        log.SetEcho(true);
        platform::Font font;
        font.Load(options.contentDir / "fonts" / "GameFont.ttf", log, 48);
        if (!WriteReportChart(report, font, options.out, error)) {
            std::fprintf(stderr, "rollway: cannot write the chart: %s\n", error.c_str());
            return 1;
        }
        std::printf("report: chart written to %s\n", options.out.string().c_str());
    }
    return 0;
}
