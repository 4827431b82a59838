#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct WavData {
    int sampleRate = 0;
    int channels = 0;                   // in the file; samples are always mono
    std::vector<std::int16_t> samples;  // channels averaged
};

// RIFF/WAVE with 16-bit PCM (also in the extensible format) or 4-bit IMA ADPCM, and any channel
// count up to 8, mixed down to mono. On anything else: false, and `error` says why.
bool DecodeWav(std::span<const std::uint8_t> bytes, WavData& out, std::string& error);
bool ReadWavFile(const std::filesystem::path& path, WavData& out, std::string& error);

// A mono 16-bit PCM file.
std::vector<std::uint8_t> EncodeWav(int sampleRate, std::span<const std::int16_t> samples);

}  // namespace platform
