/*
 * Checks the level table's reader on text, on files and on the authored content. Most tests start
 * from one valid record, swap a piece of its text for another and wrap the result into a whole
 * table, so a refusal can be put down to that single change. A refusal is judged by its message,
 * which has to name the record and the field. Later tests play the extreme values with the
 * autopilot, compare the reader with a general JSON parser, and hold the authored levels to their
 * rising difficulty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "autopilot/Autopilot.hpp"
#include "game/LevelTable.hpp"
#include "scenes/GameContent.hpp"
#include "support/Gameplay.hpp"

namespace {

// The valid record the other tests alter. They look for pieces of it by exact text, spaces
// included, so changing its layout or a value means changing the replacements and the authored
// column of kBounds with it.
constexpr const char* kRecord = R"({
  "MinLevelNumber": 1, "MaxLevelNumber": 5, "MinBallSpeed": 8, "MaxBallSpeed": 9,
  "BallTurnTime": 0.25, "MinPlatformNumber": 12, "MaxPlatformNumber": 15,
  "CoinFrequency": 0.3, "MagnetFrequency": 0.02,
  "ObstacleData": {"MinObstacleZScale": 1, "MaxObstacleZScale": 1.5, "ObstacleFrequency": 0.1,
                   "MinObstacleMovingSpeed": 1, "MaxObstacleMovingSpeed": 2,
                   "MovingObstacleFrequency": 0.2},
  "PlatformSpaceData": {"MinPlatformSpace": 2, "MaxPlatformSpace": 3,
                        "SpacingPlatformFrequency": 0.15},
  "GroundColors": ["#FF0000", "#00ff0080"], "ObstacleColors": ["#0000FF"],
  "ObstacleMovingTypes": ["Liner", "EaseInOutElastic"]
})";

// Wraps a record, or several joined by commas, into a complete table. The extra text goes in after
// the levels array and must bring its own leading comma.
std::string Table(const std::string& record, const std::string& extra = "") {
    return R"({"savedLevels": [3, 6], "levels": [)" + record + "]" + extra + "}";
}

// Changes the first match only. A piece that is not in the text makes std::string::replace throw,
// so a test whose search text has gone stale fails instead of quietly parsing the unchanged
// record.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(LevelTable, ParsesEveryField) {
    std::string error;
    auto table = ParseLevelTable(Table(kRecord, R"(, "testingLevel": 4)"), error);
    ASSERT_TRUE(table) << error;
    ASSERT_EQ(table->levelsData.size(), 1u);
    const LevelData& d = table->levelsData[0];
    EXPECT_EQ(d.MinLevelNumber, 1);
    EXPECT_EQ(d.MaxLevelNumber, 5);
    EXPECT_EQ(d.BallTurnTime, 0.25f);
    EXPECT_EQ(d.ObstacleData.MovingObstacleFrequency, 0.2f);
    EXPECT_EQ(d.PlatformSpaceData.SpacingPlatformFrequency, 0.15f);
    ASSERT_EQ(d.GroundColors.size(), 2u);
    // Six digits leave the alpha at 1. The second colour has eight, and its last pair, 80, is 128
    // of 255, about 0.502.
    EXPECT_EQ(d.GroundColors[0], (platform::Color{1, 0, 0, 1}));
    EXPECT_NEAR(d.GroundColors[1].a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(d.ObstacleMovingTypes,
              (std::vector<LerpType>{LerpType::Liner, LerpType::EaseInOutElastic}));
    EXPECT_EQ(table->savedLevels, (std::vector<std::int32_t>{3, 6}));
    EXPECT_EQ(table->testingLevel, 4);
}

TEST(LevelTable, NamesTheProblem) {
    // A table's text and a part of the message it must be refused with. Matching a part keeps the
    // cases free of wording they are not about.
    struct Case {
        std::string text;
        std::string expected;
    };
    // Each table breaks one rule. 1e39 is a valid double but too large for a float, hence
    // "finite". 4294967301 is 2 to the 32nd plus 5 and would wrap to a believable 5, so it has to
    // be caught before it is narrowed. The upper level bound is excluded: a record from 1 to 1
    // holds nothing, and one ending at 5 followed by one starting at 8 leaves 5, 6 and 7
    // uncovered.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "top level must be an object"},
        {R"({"levels": []})", "\"levels\" must hold at least one record"},
        {Table(Replace(kRecord, R"("BallTurnTime": 0.25,)", "")),
         "levels[0]: \"BallTurnTime\" is missing"},
        {Table(Replace(kRecord, "\"MinBallSpeed\": 8", "\"MinBallSpeed\": \"fast\"")),
         "\"MinBallSpeed\" must be a number"},
        {Table(Replace(kRecord, "\"MinPlatformNumber\": 12", "\"MinPlatformNumber\": 12.5")),
         "\"MinPlatformNumber\" must be an integer"},
        {Table(Replace(kRecord, "\"CoinFrequency\": 0.3", "\"CoinFrequency\": 3")),
         "\"CoinFrequency\" must lie in [0, 1]"},
        {Table(Replace(kRecord, "\"#0000FF\"", "\"blue\"")), "\"ObstacleColors\" holds a colour"},
        {Table(Replace(kRecord, "\"Liner\"", "\"Linear\"")), "unknown curve name"},
        {Table(Replace(kRecord, "\"ObstacleFrequency\": 0.1", "\"ObstacleFrequency\": -1")),
         "levels[0].ObstacleData: \"ObstacleFrequency\" must lie in [0, 1]"},
        {Table(Replace(kRecord, "\"MaxLevelNumber\": 5", "\"MaxLevelNumber\": 1")),
         "\"MaxLevelNumber\" must exceed MinLevelNumber"},
        {Table(kRecord, R"(, "testingLevel": "x")"), "\"testingLevel\" must be an integer"},
        {R"({"levels": [)" + std::string(kRecord) + R"(], "savedLevels": [1, "two"]})",
         "\"savedLevels\" must hold integers only"},
        {Table(std::string(kRecord) + ", 7"), "levels[1]: \"record\" must be an object"},
        // Numbers the game cannot run with.
        {Table(
             Replace(kRecord, "\"MaxObstacleMovingSpeed\": 2", "\"MaxObstacleMovingSpeed\": 1e39")),
         "levels[0].ObstacleData: \"MaxObstacleMovingSpeed\" must be a finite number"},
        {Table(Replace(kRecord, "\"MaxPlatformSpace\": 3", "\"MaxPlatformSpace\": -1e300")),
         "levels[0].PlatformSpaceData: \"MaxPlatformSpace\" must be a finite number"},
        {Table(Replace(kRecord, "\"MinBallSpeed\": 8", "\"MinBallSpeed\": 0")),
         "levels[0]: \"MinBallSpeed\" must lie from 1 to 36"},
        {Table(Replace(kRecord, "\"MaxBallSpeed\": 9", "\"MaxBallSpeed\": -9")),
         "levels[0]: \"MaxBallSpeed\" must lie from 1 to 36"},
        {Table(Replace(kRecord, "\"BallTurnTime\": 0.25", "\"BallTurnTime\": 0")),
         "levels[0]: \"BallTurnTime\" must be greater than 0 and at most 5"},
        {Table(Replace(kRecord, "\"MinPlatformNumber\": 12", "\"MinPlatformNumber\": -2")),
         "levels[0]: \"MinPlatformNumber\" must lie from 0 to 1000"},
        // Integers beyond 32 bits are rejected, not wrapped.
        {Table(Replace(kRecord, "\"MaxLevelNumber\": 5", "\"MaxLevelNumber\": 4294967301")),
         "levels[0]: \"MaxLevelNumber\" must lie within the 32-bit integer range"},
        {Table(Replace(kRecord, "\"MinLevelNumber\": 1", "\"MinLevelNumber\": -2147483649")),
         "levels[0]: \"MinLevelNumber\" must lie within the 32-bit integer range"},
        {Table(kRecord, R"(, "testingLevel": 2147483648)"),
         "\"testingLevel\" must lie within the 32-bit integer range"},
        {R"({"levels": [)" + std::string(kRecord) + R"(], "savedLevels": [3, 4294967299]})",
         "\"savedLevels\" holds a level beyond the 32-bit integer range"},
        // Every level from 1 up has a record.
        {Table(Replace(kRecord, "\"MinLevelNumber\": 1", "\"MinLevelNumber\": 2")),
         "levels[0]: \"MinLevelNumber\" 2: no record covers level 1"},
        {Table(std::string(kRecord) + ", " +
               Replace(Replace(kRecord, "\"MinLevelNumber\": 1", "\"MinLevelNumber\": 8"),
                       "\"MaxLevelNumber\": 5", "\"MaxLevelNumber\": 20")),
         "levels[1]: \"MinLevelNumber\" 8 leaves levels 5 to 7 without a record"},
        {Table(Replace(Replace(kRecord, "\"MinLevelNumber\": 1", "\"MinLevelNumber\": -5"),
                       "\"MaxLevelNumber\": 5", "\"MaxLevelNumber\": 1")),
         "no record covers level 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        // Fresh for each case, so a message left by the one before cannot satisfy the search.
        std::string error;
        auto table = ParseLevelTable(c.text, error);
        EXPECT_FALSE(table);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Every time, speed, count, length and scale is held to what the game can play with: one step
// past either end is refused naming the field, and the ends themselves load.
struct Bound {
    // The values are kept as text because they are pasted into the JSON as they stand; "1e-6" and
    // "-0.5" reach the parser in just that form.
    const char* field;
    const char* authored;  // as it stands in kRecord
    const char* lowest;    // the smallest value accepted
    const char* highest;   // the largest value accepted
    const char* below;     // refused
    const char* above;     // refused
    // The message's wording after the quoted field name.
    const char* problem;
};
// Where zero itself is refused, 1e-6 stands for the smallest value accepted. The refused values
// still fit their type, 3e38 a float and -2147483648 a 32-bit integer, so they meet the field's
// own limit and not the more general message about size.
const Bound kBounds[] = {
    {"MinBallSpeed", "8", "1", "36", "0.99", "36.01", "must lie from 1 to 36"},
    {"MaxBallSpeed", "9", "1", "36", "-9", "1e6", "must lie from 1 to 36"},
    {"BallTurnTime", "0.25", "1e-6", "5", "0", "99999999", "must be greater than 0 and at most 5"},
    {"MinPlatformNumber", "12", "0", "1000", "-2147483648", "1001", "must lie from 0 to 1000"},
    {"MaxPlatformNumber", "15", "0", "1000", "-1", "2147483647", "must lie from 0 to 1000"},
    {"MinObstacleZScale", "1", "1e-6", "4", "0", "4.5", "must be greater than 0 and at most 4"},
    {"MaxObstacleZScale", "1.5", "1e-6", "4", "-1", "1e30", "must be greater than 0 and at most 4"},
    {"MinObstacleMovingSpeed", "1", "0", "120", "-1", "121", "must lie from 0 to 120"},
    {"MaxObstacleMovingSpeed", "2", "0", "120", "-0.5", "3e38", "must lie from 0 to 120"},
    {"MinPlatformSpace", "2", "0", "100", "-0.1", "100.5", "must lie from 0 to 100"},
    {"MaxPlatformSpace", "3", "0", "100", "-3", "1e7", "must lie from 0 to 100"},
};

// Builds a table in which one field has another value. The search text includes the quotes around
// the name, so a field is not mistaken for another whose name merely contains it.
std::string WithValue(const Bound& b, const char* value) {
    return Table(Replace(kRecord, "\"" + std::string(b.field) + "\": " + b.authored,
                         "\"" + std::string(b.field) + "\": " + value));
}

TEST(LevelTable, EveryTimeSpeedCountAndLengthIsBoundedNamingTheField) {
    for (const Bound& b : kBounds) {
        SCOPED_TRACE(b.field);
        // One field moves at a time, so some pairs end up crossed: MinBallSpeed goes to 36 while
        // MaxBallSpeed stays 9, and the table must still load. The limits hold for each field by
        // itself.
        for (const char* value : {b.lowest, b.highest}) {
            std::string error;
            EXPECT_TRUE(ParseLevelTable(WithValue(b, value), error)) << value << ": " << error;
        }
        for (const char* value : {b.below, b.above}) {
            std::string error;
            EXPECT_FALSE(ParseLevelTable(WithValue(b, value), error)) << value;
            // Asks for the field's name and its limit side by side, so the right message about the
            // wrong field does not pass.
            EXPECT_NE(error.find("\"" + std::string(b.field) + "\" " + b.problem),
                      std::string::npos)
                << value << ": " << error;
        }
    }
}

// A level with every number at its lowest, and one with every number at its highest, play with
// the autopilot looking ahead all the while: nothing the table accepts stalls a frame.
TEST(LevelTable, TheEndsOfEveryBoundPlayWithTheAutopilot) {
    // All fields move together here, in two passes, unlike the one-at-a-time check above.
    for (const bool highest : {false, true}) {
        SCOPED_TRACE(highest ? "highest" : "lowest");
        std::string record = kRecord;
        for (const Bound& b : kBounds) {
            // Each pass works on the text the last one left. That is sound because a field's
            // authored text stays in place until its own turn comes.
            record =
                Replace(record, "\"" + std::string(b.field) + "\": " + b.authored,
                        "\"" + std::string(b.field) + "\": " + (highest ? b.highest : b.lowest));
        }
        std::string error;
        std::optional<LevelTable> table = ParseLevelTable(Table(record), error);
        ASSERT_TRUE(table) << error;
        GameContent content = AuthoredGameContent();
        content.levels = *table;
        platform::SceneHarness::Options options;
        options.buildUi = false;
        platform::SceneHarness h(MakeGameScenes(content, SceneOptions{.autopilot = true}),
                                 std::move(options));
        // Set after the harness is built, because these values belong to its engine and start from
        // zero with it, and before the load, because start-up reads them. The restart flag takes
        // the scene into play without a tap.
        GameManager::CurrentLevel = 1;
        GameManager::IsRestart = true;
        h.Load("Gameplay");
        PlayerController* ball = PlayerController::Instance();
        ASSERT_TRUE(ball);
        ball->isFlashing = true;  // nothing kills it: the play goes on
        // 720 frames, or 12 seconds at 60 a second, give the look-ahead time to run many times
        // over the extreme values.
        h.Step(12 * 60);
        const Autopilot* pilot = h.Find<Autopilot>();
        ASSERT_TRUE(pilot);
        // A run in which the autopilot never planned would prove nothing about stalls, so the plan
        // count is checked as well as the distance.
        EXPECT_GT(pilot->plans, 0) << "it looked ahead";
        EXPECT_GT(ball->transform().position().z, 10.0f) << "the ball rolled";
    }
}

// The first pair lists levels 4 to 29 before 1 to 4, so the records overlap at 4 and come out of
// order. The second has a record for -3 to -1 that touches nothing. Both load, because coverage is
// asked for from level 1 up and not between neighbours in the list.
TEST(LevelTable, RangesMayOverlapAndComeInAnyOrder) {
    const std::string later =
        Replace(Replace(kRecord, "\"MinLevelNumber\": 1", "\"MinLevelNumber\": 4"),
                "\"MaxLevelNumber\": 5", "\"MaxLevelNumber\": 30");
    const std::string below =
        Replace(Replace(kRecord, "\"MinLevelNumber\": 1", "\"MinLevelNumber\": -3"),
                "\"MaxLevelNumber\": 5", "\"MaxLevelNumber\": 0");
    std::string error;
    EXPECT_TRUE(ParseLevelTable(Table(later + ", " + kRecord), error)) << error;
    EXPECT_TRUE(ParseLevelTable(Table(below + ", " + kRecord), error)) << error;
    // The outermost 32-bit values are themselves accepted; the cases refused in NamesTheProblem
    // lie beyond them.
    const std::string edge =
        Replace(kRecord, "\"MaxLevelNumber\": 5", "\"MaxLevelNumber\": 2147483647");
    EXPECT_TRUE(ParseLevelTable(Table(edge, R"(, "testingLevel": -2147483648)"), error)) << error;
}

TEST(LevelTable, FileErrorsNameTheFile) {
    auto dir = std::filesystem::temp_directory_path() / "rollway-leveltable-test";
    std::filesystem::create_directories(dir);
    std::string error;
    // A directory that does not exist is reported through the file expected in it.
    EXPECT_FALSE(LoadGameContent(dir / "missing", error));
    EXPECT_NE(error.find("levels.json: does not exist"), std::string::npos) << error;

    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the next line reads the file. Opening it again further down replaces the text.
    std::ofstream(dir / "levels.json") << "{ not json";
    EXPECT_FALSE(LoadGameContent(dir, error));
    EXPECT_NE(error.find((dir / "levels.json").string() + ": not valid JSON"), std::string::npos)
        << error;

    std::ofstream(dir / "levels.json")
        << Table(Replace(kRecord, "\"MinBallSpeed\": 8", "\"MinBallSpeed\": 1e39"));
    EXPECT_FALSE(LoadGameContent(dir, error));
    // Three parts have to line up: the path, the place in the table and the problem. The parser
    // supplies the last two and the loader puts the path in front.
    EXPECT_NE(error.find((dir / "levels.json").string() +
                         ": levels[0]: \"MinBallSpeed\" must be a finite number"),
              std::string::npos)
        << error;
    std::filesystem::remove_all(dir);
}

// The table is read in one pass straight into its records; what a tree of the text would say
// still holds: the last of a repeated key counts, escapes are decoded, a fault in the JSON
// anywhere outranks a bad value before it, and the checks keep their order.
TEST(LevelTable, ReadsInOnePassAsATreeOfTheTextWould) {
    // An empty expectation means that the table must load.
    struct Case {
        std::string text;
        std::string expected;  // empty: loads
    };
    // A record whose PlatformSpaceData lacks one field. An earlier, complete copy of that object
    // is put in front of it to show that a repeated object replaces the first and is not merged
    // into it.
    const std::string missingGap = Replace(kRecord, R"("MinPlatformSpace": 2, )", "");
    const Case cases[] = {
        {Table(Replace(kRecord, "\"MinBallSpeed\": 8", "\"MinBallSpeed\": 0, \"MinBallSpeed\": 8")),
         ""},
        {Table(Replace(kRecord, "\"MinBallSpeed\": 8", "\"MinBallSpeed\": 8, \"MinBallSpeed\": 0")),
         "levels[0]: \"MinBallSpeed\" must lie from 1 to 36"},
        {Table(Replace(kRecord, "\"PlatformSpaceData\"",
                       R"("PlatformSpaceData": {"MinPlatformSpace": 2}, "PlatformSpaceData")")),
         ""},
        {Table(Replace(missingGap, "\"PlatformSpaceData\"",
                       R"("PlatformSpaceData": {"MinPlatformSpace": 2, "MaxPlatformSpace": 3,
                          "SpacingPlatformFrequency": 0.15}, "PlatformSpaceData")")),
         "levels[0].PlatformSpaceData: \"MinPlatformSpace\" is missing"},
        {Table(Replace(kRecord, "\"GroundColors\"", R"("GroundColors": 5, "GroundColors")")), ""},
        {Table(Replace(kRecord, "\"ObstacleColors\": [\"#0000FF\"]",
                       R"("ObstacleColors": ["#0000FF"], "ObstacleColors": ["#00F"])")),
         "\"ObstacleColors\" holds a colour"},
        {Table(Replace(kRecord, "\"MinBallSpeed\"", R"("Min\u0042allSpeed")")), ""},
        {Table(Replace(kRecord, "\"#0000FF\"", R"("\u00230000FF")")), ""},
        {Table(Replace(kRecord, "\"Liner\"", R"("Lin\u0065r")")), ""},
        {R"({"savedLevels": [3], "levels": [)" + std::string(kRecord) + R"(], "levels": 4})",
         "table: \"levels\" must be an array"},
        {R"({"levels": 4, "savedLevels": [3], "levels": [)" + std::string(kRecord) + "]}", ""},
        // The checks go in their order, not the text's.
        {R"({"savedLevels": "x", "levels": [7]})", "levels[0]: \"record\" must be an object"},
        {R"({"testingLevel": "x", "savedLevels": "x", "levels": [)" + std::string(kRecord) + "]}",
         "table: \"savedLevels\" must be an array of level numbers"},
        {R"({"testingLevel": "x", "savedLevels": [1], "levels": [)" + std::string(kRecord) + "]}",
         "table: \"testingLevel\" must be an integer"},
        {R"({"levels": [)" + std::string(kRecord) + "]}", "table: \"savedLevels\" is missing"},
        {R"({"savedLevels": []})", "table: \"levels\" is missing"},
        {Table(Replace(kRecord, R"("MinLevelNumber": 1, )", "") + ", " +
               Replace(kRecord, "\"MinBallSpeed\": 8", "\"MinBallSpeed\": 0")),
         "levels[0]: \"MinLevelNumber\" is missing"},
        {R"({"levels": [)" + std::string(kRecord) + R"(], "savedLevels": [1, 2.5, 4294967299]})",
         "\"savedLevels\" must hold integers only"},
        // A bad value, then a fault in the JSON later on.
        {Table(Replace(kRecord, "\"MinBallSpeed\": 8", "\"MinBallSpeed\": 0")) + ",",
         "not valid JSON"},
        {Table(Replace(kRecord, "\"MinBallSpeed\": 8", "\"MinBallSpeed\": 0"),
               R"(, "notes": {"a": [1, 2,]})"),
         "not valid JSON"},
        {Table(kRecord, R"(, "notes": "\uDC00")"), "not valid JSON"},
        {Table(kRecord, ", \"notes\": \"\xC0\x80\""), "not valid JSON"},
        {Table(kRecord) + std::string(1, '\0') + "anything after a NUL", ""},
        {"\xEF\xBB\xBF" + Table(kRecord), ""},
        {Table(kRecord, R"(, "notes": )" + std::string(3000, '[') + std::string(3000, ']')), ""},
    };
    for (const Case& c : cases) {
        // The cases differ deep inside long texts, so the first 80 characters are a label and may
        // be shared by several.
        SCOPED_TRACE(c.text.substr(0, 80));
        std::string error;
        std::optional<LevelTable> table = ParseLevelTable(c.text, error);
        if (c.expected.empty()) {
            EXPECT_TRUE(table) << error;
        } else {
            EXPECT_FALSE(table);
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
    }
}

// A file cut short anywhere, or with a byte lost, is refused as not JSON, naming the file.
TEST(LevelTable, ACutOrDamagedFileIsRefusedNamingIt) {
    // The closing brace is the last character, so no shorter piece of this text is complete JSON.
    // That lets the loop try every length, starting from the empty text.
    const std::string whole = Table(kRecord, R"(, "testingLevel": 4)");
    for (std::size_t size = 0; size < whole.size(); ++size) {
        std::string error;
        EXPECT_FALSE(ParseLevelTable(whole.substr(0, size), error)) << size;
        // Compared whole and not searched: a cut text must not be blamed on a missing field, and
        // text without a file has no path to name.
        EXPECT_EQ(error, "not valid JSON") << size;
    }
    auto dir = std::filesystem::temp_directory_path() / "rollway-leveltable-cut";
    std::filesystem::create_directories(dir);
    std::string authored;
    {
        // Read in binary so that the sizes below count the file's real bytes; the inner scope
        // closes it before the copies are written.
        std::ifstream in(DefaultContentDirectory() / "levels.json", std::ios::binary);
        authored.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that the authored file was found and is long enough for the three cuts to fall in
    // different places.
    ASSERT_GT(authored.size(), 1000u);
    // Taking three bytes off the end reaches the closing brace even when a line break of one or
    // two bytes follows it.
    for (std::size_t size : {std::size_t{1}, authored.size() / 3, authored.size() - 3}) {
        std::ofstream(dir / "levels.json", std::ios::binary) << authored.substr(0, size);
        std::string error;
        EXPECT_FALSE(LoadLevelTable(dir / "levels.json", error));
        EXPECT_EQ(error, (dir / "levels.json").string() + ": not valid JSON");
    }
    std::filesystem::remove_all(dir);
}

// Every value of the authored table is the one a tree of its text holds.
TEST(LevelTable, AuthoredValuesMatchATreeOfTheText) {
    std::string error;
    std::optional<LevelTable> table =
        LoadLevelTable(DefaultContentDirectory() / "levels.json", error);
    ASSERT_TRUE(table) << error;
    std::ifstream in(DefaultContentDirectory() / "levels.json", std::ios::binary);
    // The independent reading to compare with: a general parser's tree of the same file, from
    // which each value is fetched by name.
    const nlohmann::json tree = nlohmann::json::parse(in);
    const nlohmann::json& records = tree["levels"];
    ASSERT_EQ(table->levelsData.size(), records.size());
    EXPECT_EQ(table->savedLevels, tree["savedLevels"].get<std::vector<std::int32_t>>());
    // The testing level may be left out of the file, and the table then holds 0.
    EXPECT_EQ(table->testingLevel, tree.value("testingLevel", 0));
    // Decodes colours separately from the table's own reader. Pairs of hex digits start at 1,
    // after the #, so #00ff0080 gives 0, 1, 0 and 128/255; with seven characters there is no alpha
    // pair and the colour is opaque.
    auto colours = [](const nlohmann::json& list) {
        std::vector<platform::Color> out;
        for (const nlohmann::json& item : list) {
            const std::string s = item.get<std::string>();
            auto channel = [&](std::size_t at) {
                return at + 2 <= s.size()
                           ? static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f
                           : 1.0f;
            };
            out.push_back({channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f});
        }
        return out;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("levels[" + std::to_string(i) + "]");
        const nlohmann::json& r = records[i];
        const nlohmann::json& o = r["ObstacleData"];
        const nlohmann::json& s = r["PlatformSpaceData"];
        const LevelData& d = table->levelsData[i];
        // Goes through double and then narrows to float, so that the exact comparisons below can
        // hold.
        auto f = [](const nlohmann::json& v) { return static_cast<float>(v.get<double>()); };
        EXPECT_EQ(d.MinLevelNumber, r["MinLevelNumber"].get<std::int32_t>());
        EXPECT_EQ(d.MaxLevelNumber, r["MaxLevelNumber"].get<std::int32_t>());
        EXPECT_EQ(d.MinPlatformNumber, r["MinPlatformNumber"].get<std::int32_t>());
        EXPECT_EQ(d.MaxPlatformNumber, r["MaxPlatformNumber"].get<std::int32_t>());
        // Table value first, tree value second. A float field added to the record needs a line
        // here, or it goes unchecked.
        const std::pair<float, float> floats[] = {
            {d.MinBallSpeed, f(r["MinBallSpeed"])},
            {d.MaxBallSpeed, f(r["MaxBallSpeed"])},
            {d.BallTurnTime, f(r["BallTurnTime"])},
            {d.CoinFrequency, f(r["CoinFrequency"])},
            {d.MagnetFrequency, f(r["MagnetFrequency"])},
            {d.ObstacleData.MinObstacleZScale, f(o["MinObstacleZScale"])},
            {d.ObstacleData.MaxObstacleZScale, f(o["MaxObstacleZScale"])},
            {d.ObstacleData.ObstacleFrequency, f(o["ObstacleFrequency"])},
            {d.ObstacleData.MinObstacleMovingSpeed, f(o["MinObstacleMovingSpeed"])},
            {d.ObstacleData.MaxObstacleMovingSpeed, f(o["MaxObstacleMovingSpeed"])},
            {d.ObstacleData.MovingObstacleFrequency, f(o["MovingObstacleFrequency"])},
            {d.PlatformSpaceData.MinPlatformSpace, f(s["MinPlatformSpace"])},
            {d.PlatformSpaceData.MaxPlatformSpace, f(s["MaxPlatformSpace"])},
            {d.PlatformSpaceData.SpacingPlatformFrequency, f(s["SpacingPlatformFrequency"])},
        };
        for (std::size_t k = 0; k < std::size(floats); ++k) {
            // The index in the message is the position in the list above, counted from 0: field 3
            // is CoinFrequency.
            EXPECT_EQ(floats[k].first, floats[k].second) << "float field " << k;
        }
        EXPECT_EQ(d.GroundColors, colours(r["GroundColors"]));
        EXPECT_EQ(d.ObstacleColors, colours(r["ObstacleColors"]));
        std::vector<LerpType> curves;
        for (const nlohmann::json& name : r["ObstacleMovingTypes"]) {
            LerpType type;
            // The variable has no value until the parse succeeds, so an unknown name must end the
            // test before it is stored.
            ASSERT_TRUE(ParseLerpType(name.get<std::string>(), type));
            curves.push_back(type);
        }
        EXPECT_EQ(d.ObstacleMovingTypes, curves);
    }
}

// Two passes over the authored levels: the first asks that each has a record the game can draw
// from, the second that difficulty rises. Both go level by level and not record by record, so a
// gap or a dip where two records meet is found too.
TEST(LevelTable, AuthoredTableCoversLevelOneUpwardAndGetsHarder) {
    std::string error;
    auto content = LoadGameContent(DefaultContentDirectory(), error);
    ASSERT_TRUE(content) << error;
    const auto& levels = content->levels.levelsData;
    for (int level = 1; level <= 500; ++level) {
        const LevelData* d = FindLevelRecord(levels, level);
        ASSERT_NE(d, nullptr) << "level " << level;
        // Empty colour lists would load and merely warn in play, so the authored data is held to
        // more than the parser asks.
        EXPECT_FALSE(d->GroundColors.empty());
        EXPECT_FALSE(d->ObstacleColors.empty());
        EXPECT_FALSE(d->ObstacleMovingTypes.empty());
        EXPECT_GE(d->MinPlatformNumber, 3 + 1)
            << "the empty start pieces must leave some to lay out";
        // Strictly less, so that the number of platforms varies from run to run; the two ball
        // speeds may be equal.
        EXPECT_LT(d->MinPlatformNumber, d->MaxPlatformNumber);
        EXPECT_GT(d->MinBallSpeed, 0);
        EXPECT_LE(d->MinBallSpeed, d->MaxBallSpeed);
    }
    // Each level is at least as fast and as crowded as the one before, except for a breather
    // of two easier levels (no faster, less crowded) after each checkpoint.
    const std::vector<std::int32_t>& checkpoints = content->levels.savedLevels;
    // Gives the checkpoint one or two levels back, the nearer one first, or 0 when there is none.
    // With a checkpoint at 3, levels 4 and 5 give 3 and level 6 gives 0.
    auto checkpointBefore = [&](int level) {
        for (int back : {1, 2}) {
            if (std::find(checkpoints.begin(), checkpoints.end(), level - back) !=
                checkpoints.end())
                return level - back;
        }
        return 0;
    };
    // The hardest level so far outside the breathers, which is what the next ordinary level must
    // match.
    const LevelData* last = FindLevelRecord(levels, 1);
    for (int level = 2; level <= 1000; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const LevelData* d = FindLevelRecord(levels, level);
        ASSERT_NE(d, nullptr);
        // Zero counts as false, so the branch is taken for breather levels alone. They are
        // measured against the checkpoint itself: no faster, and with strictly fewer obstacles.
        if (const int c = checkpointBefore(level)) {
            const LevelData* at = FindLevelRecord(levels, c);
            EXPECT_LE(d->MinBallSpeed, at->MinBallSpeed);
            EXPECT_LT(d->ObstacleData.ObstacleFrequency, at->ObstacleData.ObstacleFrequency);
            // Leaves last where it was. After a checkpoint at 3, level 6 is then compared with
            // level 3; compared with the easier level 5 it could be too easy and still pass.
            continue;
        }
        EXPECT_GE(d->MinBallSpeed, last->MinBallSpeed);
        EXPECT_GE(d->ObstacleData.ObstacleFrequency, last->ObstacleData.ObstacleFrequency);
        last = d;
    }
}

}  // namespace
