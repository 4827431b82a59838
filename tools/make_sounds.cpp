// Writes the game's sound effects and music loop as 16-bit mono 22050 Hz WAV files.
// Build and run from the repository root:
//   g++ -std=c++20 -O2 -Isrc -o /tmp/make_sounds tools/make_sounds.cpp src/scenes/GameSounds.cpp
//   /tmp/make_sounds content/sounds
// The sounds themselves are in src/scenes/GameSounds.cpp, which the web build also runs.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scenes/GameSounds.hpp"

int main(int argc, char** argv) {
    std::filesystem::path dir = argc > 1 ? argv[1] : "content/sounds";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::uintmax_t total = 0;
    for (const GameSounds::Made& sound : GameSounds::MakeAll()) {
        std::filesystem::path file = dir / (std::string(sound.name) + ".wav");
        const std::vector<std::uint8_t> wav = GameSounds::EncodeWav(sound.samples);
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(wav.data()),
                static_cast<std::streamsize>(wav.size()));
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
            return 1;
        }
        total += wav.size();
        std::printf("%-12s %6.3f s\n", std::string(sound.name).c_str(),
                    static_cast<double>(sound.samples.size()) / GameSounds::kSampleRate);
    }
    std::printf("total %ju bytes\n", total);
    return 0;
}
