/*
 * Checks how the game manager loads the share screenshot back from the data folder, both with a
 * file there and without one. The fixture gives each test its own temporary folder and a 90 by 160
 * screen before the game starts. ShareManager is asked for a shot, the test itself plays the
 * renderer by writing the PNG or leaving it out, and LoadedScrenshot must return a screen-sized
 * texture either way.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Screen.hpp"
#include "platform/graphics/Image.hpp"
#include "support/Gameplay.hpp"
#include "ui/ShareManager.hpp"

namespace {

class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("rollway-shot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // Folder and screen size are set before Start, so the game's first frames already run with
        // them.
        g_.h().engine().SetDataFolder(dir_);
        g_.h().engine().screen().width = 90;
        g_.h().engine().screen().height = 160;
        g_.Start();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    GameplayHarness g_{ContentWith({TestLevel(1, 100)})};
};

TEST_F(ScreenshotTest, AWrittenScreenshotReadsBackAtTheScreensSize) {
    std::vector<std::uint8_t> rgba(90 * 160 * 4);
    // The cast wraps at 256, so neighbouring pixels differ: pixel 10 starts at byte 40, and 280
    // becomes 24. A shifted or swapped row or channel would fail the comparison.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
    // Every fourth byte is alpha, made opaque here.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    std::string error;
    Quillmoor::ShareManager::Instance()->CreateScreenshot();
    ASSERT_TRUE(platform::WritePng(dir_ / "screenshot.png", 90, 160, rgba, error)) << error;

    platform::Texture shot = g_.manager().LoadedScrenshot();
    EXPECT_EQ(shot.width, 90);
    EXPECT_EQ(shot.height, 160);
    EXPECT_EQ(shot.rgba, rgba);
}

TEST_F(ScreenshotTest, NoScreenshotYetGivesABlankScreenSizedTextureAndAWarning) {
    platform::Texture shot = g_.manager().LoadedScrenshot();
    EXPECT_EQ(shot.width, 90);
    EXPECT_EQ(shot.height, 160);
    EXPECT_EQ(shot.rgba.size(), 90u * 160u * 4u);
    EXPECT_TRUE(g_.h().log().Contains("screenshot: none taken yet", platform::LogLevel::Warning));

    // Asked for, but no file came (nothing drew it).
    Quillmoor::ShareManager::Instance()->CreateScreenshot();
    // Drops what was logged so far, so the warning checked below can only come from the second
    // load.
    g_.h().log().Clear();
    shot = g_.manager().LoadedScrenshot();
    EXPECT_EQ(shot.width, 90);
    EXPECT_TRUE(g_.h().log().Contains("screenshot.png", platform::LogLevel::Warning));
}

}  // namespace
