/*
 * Converts between WAV bytes and 16-bit mono samples. DecodeWav walks the chunks, noting the
 * format and where the sample data lies, checks both only after the walk, and then averages the
 * channels of each frame into one sample. EncodeWav writes the plain 44-byte header and the
 * samples after it. The small helpers read and write little-endian fields whatever the machine's
 * own byte order.
 */
#include "platform/Wav.hpp"

#include <cstring>

#include "platform/Files.hpp"

namespace platform {

namespace {
constexpr int kMaxChannels = 8;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The readers do no bounds checks of their own: the caller must know that the bytes from `at` on
// exist.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
}  // namespace

bool DecodeWav(std::span<const std::uint8_t> bytes, WavData& out, std::string& error) {
    if (bytes.size() < 12 || !Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    bool haveFormat = false;
    std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    std::span<const std::uint8_t> data;
    bool haveData = false;

    std::size_t at = 12;
    // Needs a whole 8-byte chunk header, which also keeps the subtraction for `available` from
    // wrapping. Fewer bytes left at the end are ignored.
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = U32(bytes, at + 4);
        std::size_t body = at + 8;
        std::size_t available = bytes.size() - body;
        if (Tag(bytes, at, "fmt ")) {
            if (size < 16 || size > available) {
                error = "broken format chunk";
                return false;
            }
            format = U16(bytes, body);
            channels = U16(bytes, body + 2);
            rate = U32(bytes, body + 4);
            blockAlign = U16(bytes, body + 12);
            bits = U16(bytes, body + 14);
            // The extensible format holds the real format code in the first two bytes of its
            // sub-format field, 24 bytes into the body; a size of 40 guarantees that they are
            // there.
            if (format == kFormatExtensible && size >= 40) format = U16(bytes, body + 24);
            haveFormat = true;
        } else if (Tag(bytes, at, "data")) {
            // Writers that stream sometimes leave the size unset: take what is there.
            data = bytes.subspan(body, size < available ? size : available);
            haveData = true;
        }
        // A chunk claiming more than is left has to be the last one.
        if (size > available) break;
        // A 5-byte body starting at 44 puts the next header at 50.
        at = body + size + (size & 1u);  // chunks are padded to even sizes
    }

    if (!haveFormat) {
        error = "no format chunk";
        return false;
    }
    if (format != kFormatPcm || bits != 16) {
        error = "only 16-bit PCM is supported (format " + std::to_string(format) + ", " +
                std::to_string(bits) + " bits)";
        return false;
    }
    // Two bytes per channel with no padding, so stereo must have a block of 4. This also rules out
    // a zero divisor below.
    if (channels < 1 || channels > kMaxChannels || blockAlign != channels * 2u) {
        error = "unsupported channel layout (" + std::to_string(channels) + " channels)";
        return false;
    }
    if (rate == 0 || rate > 384000) {
        error = "bad sample rate " + std::to_string(rate);
        return false;
    }
    if (!haveData) {
        error = "no data chunk";
        return false;
    }

    // `out` is untouched until every check has passed. The division drops an incomplete last
    // frame: 10 bytes of stereo give 2 frames.
    std::size_t frames = data.size() / blockAlign;
    out.sampleRate = static_cast<int>(rate);
    out.channels = channels;
    out.samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        // Eight channels sum to at most 262144 in magnitude, which fits an int, and the mean fits
        // 16 bits again. Division rounds toward zero, so -3 and 0 give -1.
        int sum = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            sum += static_cast<std::int16_t>(U16(data, f * blockAlign + c * 2));
        }
        out.samples[f] = static_cast<std::int16_t>(sum / static_cast<int>(channels));
    }
    return true;
}

bool ReadWavFile(const std::filesystem::path& path, WavData& out, std::string& error) {
    std::vector<std::uint8_t> bytes;
    return ReadFileBytes(path, bytes, error) && DecodeWav(bytes, out, error);
}

std::vector<std::uint8_t> EncodeWav(int sampleRate, std::span<const std::int16_t> samples) {
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    auto rate = static_cast<std::uint32_t>(sampleRate);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Counts what follows this field: 4 for the WAVE tag, 24 for the format chunk, 8 for the data
    // header, then the samples. 100 samples give 236.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, 1);  // mono
    PutU32(out, rate);
    // Bytes per second: 2 for each mono sample, so 88200 at 44100 Hz.
    PutU32(out, rate * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (std::int16_t s : samples) PutU16(out, static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace platform
