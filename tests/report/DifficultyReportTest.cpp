/*
 * Checks the difficulty report at three levels: the counts and table made in process, the pixels
 * of the chart painter, and the real program run through a shell. The tests share no state. The
 * first ties each row's totals to the number of seeds, so a run that is lost or counted twice
 * shows up as a wrong sum.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/ui/Shapes.hpp"
#include "platform/ui/UiMeshBuilder.hpp"
#include "report/DifficultyReport.hpp"
#include "report/ReportChart.hpp"
#include "support/Gameplay.hpp"

namespace {

TEST(DifficultyReport, OneRowPerLevelCountingEverySeedOnce) {
    GameContent content = AuthoredGameContent();
    ReportSettings s;
    s.firstLevel = 2;
    s.lastLevel = 3;
    // Levels 2 and 3 with 2 seeds each make the 4 runs expected from the progress callback and in
    // `runs`.
    s.seeds = 2;
    int calls = 0, last = 0;
    Report report = MakeReport(content, s, [&](int done, int total) {
        ++calls;
        last = done;
        EXPECT_EQ(total, 4);
    });
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(last, 4);
    ASSERT_EQ(report.rows.size(), 2u);
    ASSERT_EQ(report.runs.size(), 4u);
    for (const LevelRow& r : report.rows) {
        SCOPED_TRACE(r.level);
        EXPECT_EQ(r.seeds, 2);
        // The solver's verdicts split the seeds: every seed falls under exactly one of the three,
        // so they add up to the row's 2 seeds.
        EXPECT_EQ(r.perfect + r.impossible + r.unknown, 2);
        // A track passable with human reactions is passable for the perfect player too, so this
        // count can't be the larger one.
        EXPECT_LE(r.human, r.perfect);
        int deaths = 0;
        for (int d : r.deaths) deaths += d;
        // The autopilot's attempts split the same way: passed, stuck, or dead from one of the
        // causes.
        EXPECT_EQ(r.passed + r.stuck + deaths, 2);
        int placed = 0;
        for (int p : r.deathPlaces) placed += p;
        // Each death is also put in one place along the track, so both breakdowns must have the
        // same total.
        EXPECT_EQ(placed, deaths);
    }
    for (const SeedResult& r : report.runs) EXPECT_GT(r.length, 100);
    EXPECT_GT(report.frames, 0);

    const std::string table = FormatReport(report);
    EXPECT_NE(table.find("level seeds perfect"), std::string::npos) << table;
    // Looks for a line that starts with level 2 and then 2 seeds; the leading newline keeps
    // figures further along a row from matching.
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n\s+2\s+2\s)"))) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n\s+3\s+2\s)"))) << table;
    EXPECT_NE(table.find("\n  all "), std::string::npos) << table;
}

// The chart's painter does what the renderer does: textured triangles tinted by their colour,
// blended over what is below, rows from the top.
TEST(ReportChart, PaintsTrianglesWhereTheyLieBlendedByAlpha) {
    platform::UiDrawList list;
    platform::UiMeshBuilder b(list);
    platform::Texture solid = platform::MakeSolid();
    b.Use(&solid);
    // The list has y going up while the pixels start at the top row, so y 0 to 5 of 20 lands in
    // rows 15 to 19. That is why red is looked for in row 18.
    b.AddQuad({}, {0, 0, 10, 5}, {0, 0}, {1, 1}, {1, 0, 0, 1});       // bottom-left, red
    b.AddQuad({}, {10, 15, 10, 5}, {0, 0}, {1, 1}, {0, 0, 1, 0.5f});  // top-right, half blue
    std::vector<std::uint8_t> px = PaintDrawList(list, 20, 20, {1, 1, 1, 1});
    ASSERT_EQ(px.size(), 20u * 20 * 4);
    auto at = [&](int x, int rowFromTop) {
        const std::size_t i = (static_cast<std::size_t>(rowFromTop) * 20 + x) * 4;
        return std::array<int, 4>{px[i], px[i + 1], px[i + 2], px[i + 3]};
    };
    EXPECT_EQ(at(2, 18), (std::array<int, 4>{255, 0, 0, 255}));
    // Half blue over white: red and green are 0.5 * 0 + 0.5 * 255 = 127.5, rounded to 128, while
    // blue stays 255.
    EXPECT_EQ(at(15, 2), (std::array<int, 4>{128, 128, 255, 255}));
    EXPECT_EQ(at(15, 10), (std::array<int, 4>{255, 255, 255, 255}));
}

// The real program, as ctest runs it.
TEST(ReportProgram, PrintsARowPerLevelAndWritesTheChart) {
    const char* bin = std::getenv("ROLLWAY_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    const std::filesystem::path chart =
        std::filesystem::temp_directory_path() / "rollway-report-test.png";
    // Removes what an earlier run may have left, so that finding the file later proves this run
    // wrote it.
    std::filesystem::remove(chart);
    const std::string command = std::string("'") + bin +
                                "' --report --levels 4-5 --seeds 2 --out '" + chart.string() +
                                "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer{};
    // Reads to the end of the output before pclose, so the program is never stuck on a full pipe
    // or cut off while writing.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        output += buffer.data();
    const int status = pclose(pipe);
    // The exit status below has a meaning only if the process ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\n\s+4\s+2\s)"))) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\n\s+5\s+2\s)"))) << output;
    ASSERT_TRUE(std::filesystem::exists(chart)) << output;
    std::ifstream png(chart, std::ios::binary);
    std::array<char, 8> magic{};
    png.read(magic.data(), magic.size());
    // A PNG signature has the letters "PNG" in its second to fourth bytes, hence the offset of 1.
    EXPECT_EQ(std::string(magic.data() + 1, 3), "PNG");
    std::filesystem::remove(chart);
}

}  // namespace
