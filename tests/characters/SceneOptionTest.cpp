#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr
};

Outcome RunProgram(const std::string& arguments) {
    Outcome o;
    const char* bin = std::getenv("ROLLWAY_BIN");
    const std::string command = std::string("'") + bin + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) o.output += buffer.data();
    const int status = pclose(pipe);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// The real program, as ctest runs it.
TEST(SceneOption, OpensTheNamedSceneAndRefusesAnUnknownOneListingTheScenes) {
    const char* bin = std::getenv("ROLLWAY_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    const std::string dir = ::testing::TempDir() + "rollway-scene-option";
    const Outcome ok = RunProgram("--headless --scene Character --frames 30 --data-dir '" + dir + "'");
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_EQ(ok.output.find("no scene named"), std::string::npos) << ok.output;

    const Outcome bad = RunProgram("--headless --scene Shop --frames 30 --data-dir '" + dir + "'");
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_NE(bad.output.find("no scene named 'Shop'"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Gameplay"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Character"), std::string::npos) << bad.output;

    const Outcome missing = RunProgram("--headless --scene");
    EXPECT_EQ(missing.status, 2) << missing.output;
}

}  // namespace
