// The report run side by side (worker processes) and in slices (other machines), put together
// again: always the table of one plain run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/DifficultyReport.hpp"
#include "report/ReportRows.hpp"
#include "support/Gameplay.hpp"
#include "support/Program.hpp"

namespace {

namespace fs = std::filesystem;

// Levels 3 to 5 with 2 seeds each: 6 runs, the number the cases below count on. Slices and single
// run both start from here, so they cover the same range.
ReportSettings Range() {
    ReportSettings s;
    s.firstLevel = 3;
    s.lastLevel = 5;
    s.seeds = 2;
    return s;
}

// One plain run of the range, made once for all the cases.
class ReportSlices : public ::testing::Test {
  protected:
    // Runs once before the first case. The cases share both objects and must only read them, or
    // the result of one would depend on which ran before it.
    static void SetUpTestSuite() {
        content_ = new GameContent(AuthoredGameContent());
        single_ = new Report(MakeReport(*content_, Range()));
    }
    static void TearDownTestSuite() {
        delete single_;
        delete content_;
    }
    // Slices are numbered from 1, so `shard` goes from 1 to `shards`.
    static Report Sliced(int shard, int shards, int jobs) {
        ReportSettings s = Range();
        s.shard = shard;
        s.shards = shards;
        s.jobs = jobs;
        return MakeReport(*content_, s);
    }
    // One line of JSON per run, in the order of the report. Comparing this catches a changed order
    // or a differing run that the table's totals could hide.
    static std::string RunsOf(const Report& r) {
        std::string all;
        for (const SeedResult& run : r.runs) all += SeedResultJson(run) + "\n";
        return all;
    }
    static fs::path Write(const TempFolder& dir, const Report& r, const std::string& name) {
        const fs::path file = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its path is returned.
        std::ofstream(file, std::ios::binary) << ShardJson(r);
        return file;
    }

    static GameContent* content_;
    static Report* single_;
};
GameContent* ReportSlices::content_ = nullptr;
Report* ReportSlices::single_ = nullptr;

TEST_F(ReportSlices, WorkersPrintTheTableOfOneJobByteForByte) {
    ASSERT_TRUE(single_->error.empty()) << single_->error;
    ASSERT_EQ(single_->runs.size(), 6u);
    // With 6 runs, these give three, fewer than two and one run per worker on average, so uneven
    // shares are covered as well.
    for (int jobs : {2, 4, 6}) {
        SCOPED_TRACE(jobs);
        std::int64_t calls = 0, last = 0;
        ReportSettings s = Range();
        s.jobs = jobs;
        Report parallel = MakeReport(*content_, s, [&](std::int64_t done, std::int64_t total) {
            ++calls;
            last = done;
            EXPECT_EQ(total, 6);
        });
        EXPECT_TRUE(parallel.error.empty()) << parallel.error;
        // Progress must reach this process once per run, however many workers share them, and end
        // at the full total.
        EXPECT_EQ(calls, 6);
        EXPECT_EQ(last, 6);
        EXPECT_EQ(FormatReport(parallel), FormatReport(*single_));
        EXPECT_EQ(RunsOf(parallel), RunsOf(*single_));
        EXPECT_EQ(parallel.frames, single_->frames);
    }
}

TEST_F(ReportSlices, MergedSlicesEqualTheSingleRun) {
    TempFolder dir("slices");
    std::vector<fs::path> files;
    // Slices given in any order, each run on its own jobs.
    for (int shard : {3, 1, 4, 2}) {
        // Odd slices run on 2 jobs and even ones on 1, so the merge can't depend on how a slice
        // was worked through. Six runs over 4 slices can't be shared out evenly either.
        Report slice = Sliced(shard, 4, shard % 2 + 1);
        ASSERT_TRUE(slice.error.empty()) << slice.error;
        files.push_back(Write(dir, slice, "slice-" + std::to_string(shard) + ".json"));
    }
    Report merged;
    std::string error;
    ASSERT_TRUE(MergeShards(files, merged, error)) << error;
    EXPECT_EQ(FormatReport(merged), FormatReport(*single_));
    EXPECT_EQ(RunsOf(merged), RunsOf(*single_));
    EXPECT_EQ(merged.frames, single_->frames);
}

TEST_F(ReportSlices, SlicesThatDoNotMakeOneReportAreRefusedByName) {
    TempFolder dir("slices");
    const fs::path one = Write(dir, Sliced(1, 2, 1), "one.json");
    const fs::path two = Write(dir, Sliced(2, 2, 1), "two.json");
    // The second half of a different report: the shard numbers fit beside one.json, but 1 seed per
    // level instead of 2 makes the ranges disagree.
    ReportSettings other = Range();
    other.seeds = 1;
    other.shard = 2;
    other.shards = 2;
    const fs::path elsewhere = Write(dir, MakeReport(*content_, other), "other.json");
    const fs::path bad = dir / "bad.json";
    // The format line is there but the fields that describe the slice are not, so the refusal must
    // come from the missing fields.
    std::ofstream(bad) << "{\"format\": \"rollway report slice 1\", \"runs\": 3}";
    // A run moved into the other slice's file.
    std::ifstream in(two);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const fs::path moved = dir / "moved.json";
    // The 13 is the length of the text replaced, quotes included. If the JSON were ever written
    // differently, find would give npos and replace would throw, so the case can't quietly test an
    // unchanged file.
    std::ofstream(moved) << std::string(text).replace(text.find("\"shard\":[2,2]"), 13,
                                                      "\"shard\":[1,2]");
    struct Case {
        const char* name;
        std::vector<fs::path> files;
        const char* says;
    };
    // Each case has its own expected words, so a refusal for the wrong reason fails as well.
    const Case cases[] = {
        {"a slice missing", {one}, "slice 2 of 2 is missing"},
        {"a slice twice", {one, two, two}, "slice 2 is there twice"},
        {"another range", {one, elsewhere}, "belongs to another report"},
        {"not a slice", {one, bad}, "levels, seeds, shard or runs missing"},
        {"runs of another slice", {moved, two}, "belongs to another slice"},
        {"no such file", {one, dir / "none.json"}, "none.json"},
        {"nothing", {}, "no slices given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report merged;
        std::string error;
        EXPECT_FALSE(MergeShards(c.files, merged, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(ReportRows, ARunReadsBackAsItWasWritten) {
    SeedResult r;
    r.level = 17;
    r.seed = 17'005;
    // Many of the floats here have no short decimal form, which makes them a real trial of the
    // digits written.
    r.length = 312.123456f;
    r.frames = 4321;
    r.perfect.verdict = Verdict::Impossible;
    r.perfect.why = Blocker::Overhang;
    r.perfect.whereZ = 0.1f;
    r.perfect.furthestZ = 1e-7f;
    r.perfect.nodes = 123456789;
    r.human.verdict = Verdict::Unknown;
    r.human.why = Blocker::LateSight;
    r.attempt.stuck = true;
    r.attempt.cause = DeathCause::Sliding;
    r.attempt.deathZ = 3.3333333f;
    r.attempt.lanesChanged = 9;
    r.attempt.jumps = 4;
    r.attemptHuman = Verdict::Passable;
    r.sameTrack = true;
    r.difficulty = {0.35f, 6.123f};
    SeedResult back;
    std::string error;
    ASSERT_TRUE(ParseSeedResult(SeedResultJson(r), back, error)) << error;
    // Equal text covers every field that is written, but not lost precision: a value cut to 3.333
    // would read back and print as 3.333 again. The direct comparisons below need the exact float
    // back.
    EXPECT_EQ(SeedResultJson(back), SeedResultJson(r));
    EXPECT_EQ(back.length, r.length);
    EXPECT_EQ(back.attempt.deathZ, r.attempt.deathZ);
    EXPECT_EQ(back.perfect.furthestZ, r.perfect.furthestZ);
    EXPECT_EQ(back.difficulty.density, r.difficulty.density);
    // A run with just a level is not filled up with defaults; the parse fails and the error says
    // something is missing.
    EXPECT_FALSE(ParseSeedResult("{\"level\": 1}", back, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// The program's range limits and early checks: every case ends at once, before any run.
TEST(ReportProgram, RangesPastTheLimitsAndAnUnwritableChartAreRefusedAtOnce) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    TempFolder dir("report-args");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Most cases sit just past a limit: level 1000001 after 1000000, 1000 seeds after 999, slice 3
    // of 2. The largest 32-bit level tries the range check where adding one would overflow.
    const Case cases[] = {
        {{"--levels", "2147483647-2147483647"}, 2, "within levels 1-1000000"},
        {{"--levels", "1-1000001"}, 2, "within levels 1-1000000"},
        {{"--seeds", "1000000000"}, 2, "from 1 to 999"},
        {{"--seeds", "1000"}, 2, "from 1 to 999"},
        {{"--jobs", "0"}, 2, "from 1 to 256"},
        {{"--shard", "3/2"}, 2, "slice I of N"},
        {{"--shard", "1/0"}, 2, "slice I of N"},
        {{"--merge"}, 2, "one or more slice files"},
        {{"--levels", "1-2", "--out", (dir / "no-such-folder" / "chart.png").string()},
         2,
         "cannot write --out"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--report"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Names the case by its first option and its last argument; for a lone --merge both are
        // the same word.
        SCOPED_TRACE(args[1] + " " + args.back());
        ProgramResult run = RunProgram(args);
        EXPECT_EQ(run.exitCode, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // No table heading in the output shows that the program stopped before reporting anything.
        EXPECT_EQ(run.output.find("level seeds"), std::string::npos) << run.output;
    }
}

TEST(ReportProgram, AHugeRangeIsAcceptedAndItsEstimateSaidBeforeTheFirstRun) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    // 999999 levels with 20 seeds are the 19999980 runs looked for below, far too many to finish
    // in a test.
    ProgramRun run({"--report", "--levels", "1-999999", "--seeds", "20", "--jobs", "1"});
    ASSERT_TRUE(run.WaitForOutput("\n", 60)) << run.seen();
    EXPECT_NE(run.seen().find("19999980 runs on 1 job, about"), std::string::npos) << run.seen();
    EXPECT_NE(run.seen().find(" days"), std::string::npos) << run.seen();
    // The run itself is not waited for: the program is killed as `run` goes.
}

TEST(ReportProgram, ADamagedContentFolderIsRefusedAsByEveryOtherRun) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    TempFolder dir("report-content");
    const fs::path copy = dir / "content";
    // Works on a copy, as the next steps damage the folder.
    fs::copy(ROLLWAY_CONTENT_DIR, copy, fs::copy_options::recursive);
    std::ofstream(copy / "content.manifest") << BuiltContentManifest();
    // A newline at the end leaves the JSON valid, so parsing alone would not notice it. The file
    // now differs from the manifest, and the program must refuse it for that.
    std::ofstream(copy / "levels.json", std::ios::app) << "\n";
    ProgramResult run =
        RunProgram({"--report", "--levels", "1-1", "--seeds", "1", "--content-dir", copy.string()});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("levels.json: is"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("level seeds"), std::string::npos) << run.output;
}

// Slices run as separate processes and merged by the program print the single run's table.
TEST(ReportProgram, SlicesRunAsProcessesMergeIntoTheSingleRunsTable) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    TempFolder dir("report-slices");
    const std::vector<std::string> range{"--report", "--levels", "6-7", "--seeds", "2"};
    // Adds options to a copy of the common range, so the slices and the single run can't drift
    // apart in what they cover.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = range;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    std::vector<std::unique_ptr<ProgramRun>> slices;
    // All three are started before any is waited for, so they can run at the same time, each
    // writing its own file.
    for (int i = 1; i <= 3; ++i) {
        slices.push_back(std::make_unique<ProgramRun>(
            with({"--jobs", "1", "--shard", std::to_string(i) + "/3", "--out",
                  (dir / ("s" + std::to_string(i) + ".json")).string()})));
    }
    for (auto& s : slices) {
        // A failed slice ends the test here, with its own output, and not later as a puzzling
        // merge error.
        ProgramResult r = s->Wait();
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    const fs::path chart = dir / "merged.png";
    ProgramResult merged =
        RunProgram({"--merge", (dir / "s2.json").string(), (dir / "s1.json").string(),
                    (dir / "s3.json").string(), "--out", chart.string()});
    ASSERT_EQ(merged.exitCode, 0) << merged.output;
    EXPECT_TRUE(fs::exists(chart));
    ProgramResult single = RunProgram(with({"--jobs", "2"}));
    ASSERT_EQ(single.exitCode, 0) << single.output;
    // The table: from its heading to the last line before the timing.
    auto table = [](const std::string& out) {
        const std::size_t from = out.find("level seeds");
        const std::size_t to = out.find("report: ", from);
        // Without a heading the result is empty; without a timing line `to` is npos and the rest
        // of the output is taken.
        return from == std::string::npos ? std::string() : out.substr(from, to - from);
    };
    // Needed before the comparison: two outputs without a table would both give an empty string
    // and pass as equal.
    EXPECT_FALSE(table(single.output).empty()) << single.output;
    EXPECT_EQ(table(merged.output), table(single.output)) << merged.output;
}

}  // namespace
