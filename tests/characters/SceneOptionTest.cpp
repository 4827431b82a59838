#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Program.hpp"

namespace {

// The real program, as ctest runs it, in a data folder of its own: parallel runs of the suite
// never share one.
TEST(SceneOption, OpensTheNamedSceneAndRefusesAnUnknownOneListingTheScenes) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    TempFolder data("scene-option");
    ASSERT_FALSE(data.path().empty());
    const std::string dir = data.path().string();

    const ProgramResult ok =
        RunProgram({"--headless", "--scene", "Character", "--frames", "30", "--data-dir", dir});
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_EQ(ok.output.find("no scene named"), std::string::npos) << ok.output;

    const ProgramResult bad =
        RunProgram({"--headless", "--scene", "Shop", "--frames", "30", "--data-dir", dir});
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
    EXPECT_NE(bad.output.find("no scene named 'Shop'"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Gameplay"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Character"), std::string::npos) << bad.output;

    const ProgramResult missing = RunProgram({"--headless", "--scene"});
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
    const ProgramResult empty = RunProgram({"--headless", "--scene", ""});
    EXPECT_EQ(empty.exitCode, 2) << empty.output;
    EXPECT_NE(empty.output.find("--scene takes a scene name"), std::string::npos) << empty.output;
}

// A wrong name is refused before anything is touched: no data folder is made or locked, no
// content is read (a folder that is not there does not matter), no store is opened.
TEST(SceneOption, AnUnknownSceneIsRefusedBeforeTheDataFolderAndTheContent) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    TempFolder data("scene-early");
    ASSERT_FALSE(data.path().empty());
    const std::filesystem::path dir = data / "never";
    const ProgramResult bad =
        RunProgram({"--headless", "--scene", "Shop", "--data-dir", dir.string(), "--content-dir",
                    (data / "no-content").string()});
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
    EXPECT_NE(bad.output.find("no scene named 'Shop'"), std::string::npos) << bad.output;
    EXPECT_FALSE(std::filesystem::exists(dir)) << bad.output;
}

}  // namespace
