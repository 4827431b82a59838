#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Files.hpp"
#include "scenes/GameContent.hpp"
#include "scenes/GameSounds.hpp"

namespace {

// The web build makes the sounds at start-up instead of downloading content/sounds: both must
// be the same sounds, so a change to one without the other shows here.
TEST(GameSoundsTest, MadeSoundsAreTheContentFiles) {
    const std::vector<GameSounds::Made> made = GameSounds::MakeAll();
    ASSERT_EQ(made.size(), 11u);
    for (const GameSounds::Made& sound : made) {
        SCOPED_TRACE(std::string(sound.name));
        std::vector<std::uint8_t> file;
        std::string error;
        ASSERT_TRUE(platform::ReadFileBytes(
            DefaultContentDirectory() / "sounds" / (std::string(sound.name) + ".wav"), file, error))
            << error;
        const std::vector<std::uint8_t> wav = GameSounds::EncodeWav(sound.samples);
        ASSERT_EQ(wav.size(), file.size());
        ASSERT_TRUE(std::equal(wav.begin(), wav.begin() + 44, file.begin())) << "header differs";
        // A maths library may round a last bit differently; the sound is the same.
        int worst = 0;
        for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
            const auto a = static_cast<std::int16_t>(wav[i] | (wav[i + 1] << 8));
            const auto b = static_cast<std::int16_t>(file[i] | (file[i + 1] << 8));
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
