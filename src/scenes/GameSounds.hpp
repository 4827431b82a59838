#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The game's sound effects and music loop, synthesised from formulas and a private noise
// generator: the same samples on every run. The desktop reads them as the WAV files in
// content/sounds (written by tools/make_sounds); the web build makes them at start-up instead
// of downloading them.
namespace GameSounds {

inline constexpr int kSampleRate = 22050;

struct Made {
    std::string_view name;  // also the file's stem: "coin" is content/sounds/coin.wav
    std::vector<std::int16_t> samples;
};

// Every sound of the game, 16-bit mono at kSampleRate.
std::vector<Made> MakeAll();

// A 16-bit mono PCM WAV file of the samples.
std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples,
                                    int sampleRate = kSampleRate);

}  // namespace GameSounds
