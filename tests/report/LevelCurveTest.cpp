// How hard a track is, and the authored level table against the curve it is designed to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/DifficultyReport.hpp"
#include "report/LevelCurve.hpp"
#include "report/TrackSolver.hpp"
#include "support/Gameplay.hpp"
#include "support/Tracks.hpp"

namespace {

TrackDifficulty Measure(const TrackRecord& t) {
    SolverOptions perfect;
    const SolveResult p = SolveTrack(t, perfect);
    SolverOptions human;
    human.human = true;
    return MeasureDifficulty(t, p, SolveTrack(t, human));
}

TEST(TrackDifficulty, HandMadeTracksComeOutInTheOrderOfTheirHardness) {
    // Open floor; a few blocks seen from afar; blocks in every stretch, two lanes closed at a
    // time and shifting, seen only just in time.
    TrackRecord open = Track({{-5, 200}});
    TrackRecord few = Track({{-5, 200}});
    AddBlock(few, 0, 40, 42);
    AddBlock(few, -2, 100, 102);
    TrackRecord crowded = Track({{-5, 200}}, 10, 10);
    const float lanes[3] = {-2, 0, 2};
    for (int k = 0; k < 12; ++k) {
        const float z = 20 + 13.0f * static_cast<float>(k);
        AddBlock(crowded, lanes[k % 3], z, z + 1.5f);
        AddBlock(crowded, lanes[(k + 1) % 3], z, z + 1.5f);
    }
    const TrackDifficulty easy = Measure(open), middle = Measure(few), hard = Measure(crowded);
    EXPECT_FLOAT_EQ(easy.reaction, 1.0f);
    EXPECT_FLOAT_EQ(easy.density, 0.0f);
    EXPECT_LT(easy.density, middle.density);
    EXPECT_LT(middle.density, hard.density);
    EXPECT_GE(middle.reaction, hard.reaction);
    // Seen 10 units ahead at 10 units a second: 1 s less the probe's reach and a lane change.
    EXPECT_LT(hard.reaction, 1.0f);
    EXPECT_GE(hard.reaction, 0.25f);
}

TEST(TrackDifficulty, ATrackNoReactionGetsThroughMeasuresNoReaction) {
    TrackRecord wall = Track({{-5, 200}});
    for (float x : {-2.0f, 0.0f, 2.0f}) AddBlock(wall, x, 40, 70);
    const TrackDifficulty d = Measure(wall);
    EXPECT_EQ(d.reaction, 0.0f);
    EXPECT_EQ(d.density, 0.0f);
}

LevelData Record(int first, int end, float speed) {
    LevelData d;
    d.MinLevelNumber = first;
    d.MaxLevelNumber = end;
    d.MinBallSpeed = speed;
    d.MaxBallSpeed = speed + 1;
    d.BallTurnTime = 0.2f;
    return d;
}

Report Rows(std::initializer_list<std::pair<int, int>> levelsAndHuman, int seeds) {
    Report r;
    for (auto [level, human] : levelsAndHuman) {
        LevelRow row;
        row.level = level;
        row.seeds = seeds;
        row.human = human;
        r.rows.push_back(row);
    }
    return r;
}

TEST(LevelCurveChecks, FlatStretchesAndLevelsNoPlayerPassesAreNamed) {
    struct Case {
        const char* name;
        std::vector<LevelData> records;
        Report report;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"short records up to an open cap",
         {Record(1, 3, 8), Record(3, 8, 9), Record(8, 10, 10), Record(10, 1000000, 11)},
         Rows({{1, 3}, {9, 3}, {10, 3}}, 3),
         {}},
        {"one record over thirty levels",
         {Record(1, 3, 8), Record(3, 33, 9), Record(33, 1000000, 11)},
         Rows({{1, 3}}, 3),
         {"levels 3-32 play the same (one tuning record)"}},
        {"neighbours that differ only in their ranges",
         {Record(1, 4, 8), Record(4, 7, 8), Record(7, 1000000, 11)},
         Rows({{1, 3}}, 3),
         {"levels 1-6 play the same (one tuning record)"}},
        {"a level and the cap not passable on every seed",
         {Record(1, 5, 8), Record(5, 1000000, 11)},
         Rows({{2, 2}, {5, 1}}, 3),
         {"level 2: 2 of 3 seeds passable with human reactions",
          "level 5: 1 of 3 seeds passable with human reactions"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelTable table;
        table.levelsData = c.records;
        EXPECT_EQ(CheckLevelCurve(table, c.report), c.problems);
    }
}

// The authored table over a small sample: a few levels of the rise, a breather, the tail and
// its cap, each over a few seeds. (The full sweep is `make curve`.)
TEST(AuthoredLevelCurve, PassesTheReportsChecksOverASample) {
    GameContent content = AuthoredGameContent();
    const std::vector<DesignedSpan> curve =
        ReadDesignedCurve(DefaultContentDirectory() / "levels.json");
    ASSERT_FALSE(curve.empty());
    Report sample;
    for (int level : {1, 30, 31, 100, 500, curve.back().first}) {
        ReportSettings s;
        s.firstLevel = s.lastLevel = level;
        s.seeds = 3;
        s.jobs = 3;
        Report r = MakeReport(content, s);
        ASSERT_TRUE(r.error.empty()) << r.error;
        sample.runs.insert(sample.runs.end(), r.runs.begin(), r.runs.end());
    }
    AssembleReport(sample);
    ApplyDesignedCurve(curve, sample);
    EXPECT_EQ(CheckLevelCurve(content.levels, sample), std::vector<std::string>{})
        << FormatReport(sample);
    // The design rises from the first level to the cap, with a breather after a checkpoint.
    ASSERT_EQ(sample.rows.size(), 6u);
    for (const LevelRow& r : sample.rows) EXPECT_GE(r.designed, 0) << r.level;
    EXPECT_LT(sample.rows[0].designed, sample.rows[1].designed);
    EXPECT_LT(sample.rows[2].designed, sample.rows[1].designed);
    EXPECT_LT(sample.rows[1].designed, sample.rows[3].designed);
    EXPECT_LT(sample.rows[3].designed, sample.rows[5].designed);
    // And so does what the solver measures.
    EXPECT_LT(Quantile(sample.rows[0].densities, 0.5f), Quantile(sample.rows[3].densities, 0.5f));
    // Every checkpoint of the old table is still one.
    const std::vector<std::int32_t> checkpoints{3,  6,  10, 15, 20, 25, 30,
                                                40, 50, 60, 70, 80, 90, 100};
    EXPECT_EQ(content.levels.savedLevels, checkpoints);
}

}  // namespace
