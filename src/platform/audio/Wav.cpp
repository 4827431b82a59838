/*
 * Turns WAV bytes into mono 16-bit samples and writes mono samples back out as a PCM WAV.
 * DecodeWav first walks the chunks, noting the format fields, the fact count and the span of the
 * data, and decodes after the walk, so the order of those chunks does not matter. 16-bit PCM is
 * mixed down there; four-bit IMA ADPCM goes to DecodeImaAdpcm, which runs one ImaChannel per
 * channel. A failure returns false with a message in error, and out may already be partly filled
 * by then.
 */
#include "platform/audio/Wav.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/store/Files.hpp"

namespace platform {

namespace {
// Sizes the ADPCM decoder's state array; DecodeWav refuses files with more channels on both paths.
constexpr int kMaxChannels = 8;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatImaAdpcm = 0x11;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian, as RIFF is, whatever the machine's own order. The caller must have made sure that
// at + 1 lies inside b.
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
// Writes the low 16 bits only, low byte first: 0x1234 goes out as 0x34, 0x12.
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

// IMA ADPCM: four bits a sample, a quarter of 16-bit PCM (the web build's sounds come so).
constexpr std::array<std::int16_t, 89> kImaSteps{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the whole nibble; the sign bit makes no difference, so the two halves are alike.
// Magnitudes 0 to 3 ease the step down by one entry, larger ones raise it by up to eight.
constexpr std::array<int, 16> kImaIndexStep{-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Decoder state of one channel: the last sample and the place in kImaSteps. index must be 0 to 88
// on entry to Next; the block header check sees to that at the start and the clamp keeps it so.
struct ImaChannel {
    int predictor = 0;
    int index = 0;
    std::int16_t Next(unsigned nibble) {
        const int step = kImaSteps[static_cast<std::size_t>(index)];
        // The nibble's top bit is the sign; the lower three add the step, its half and its quarter
        // to a base of an eighth, each rounded down. At index 0 the step is 7, so nibble 7 gives 0
        // + 7 + 3 + 1 = 11 and moves index to 8, where the step is 16.
        int diff = step >> 3;
        if (nibble & 4u) diff += step;
        if (nibble & 2u) diff += step >> 1;
        if (nibble & 1u) diff += step >> 2;
        predictor = std::clamp(predictor + ((nibble & 8u) ? -diff : diff), -32768, 32767);
        index = std::clamp(index + kImaIndexStep[nibble & 15u], 0, 88);
        return static_cast<std::int16_t>(predictor);
    }
};

// Blocks of `blockAlign` bytes: per channel a header (first sample, step index, a zero byte),
// then per channel in turn four bytes of eight samples, low nibble first. Channels are mixed
// to mono like PCM's. `total` (from the fact chunk; 0 when absent) trims the last block.
bool DecodeImaAdpcm(std::span<const std::uint8_t> data, int channels, std::size_t blockAlign,
                    std::size_t samplesPerBlock, std::size_t total, std::vector<std::int16_t>& out,
                    std::string& error) {
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t header = 4 * ch;
    // The first test keeps the subtractions from wrapping. After the headers must come whole
    // rounds of one four-byte word per channel, and the declared sample count must agree: stereo
    // with 24-byte blocks leaves 16 bytes, so 16 * 2 / 2 + 1 = 17 samples.
    if (blockAlign <= header || (blockAlign - header) % header != 0 ||
        samplesPerBlock != (blockAlign - header) * 2 / ch + 1) {
        error = "broken IMA ADPCM block layout";
        return false;
    }
    out.clear();
    std::array<ImaChannel, kMaxChannels> state{};
    std::vector<int> frame;  // one block's samples of every channel, summed for the mix
    for (std::size_t block = 0; block < data.size(); block += blockAlign) {
        const std::size_t size = std::min(blockAlign, data.size() - block);
        if (size < header) break;  // a torn header carries no samples
        // Words of four bytes per channel; a short last block holds fewer.
        const std::size_t words = (size - header) / header;
        // The header itself carries the first sample; each word adds eight.
        const std::size_t count = 1 + words * 8;
        frame.assign(count, 0);
        for (std::size_t c = 0; c < ch; ++c) {
            const std::size_t h = block + 4 * c;
            // Each block states predictor and index afresh, so nothing carries over from the block
            // before.
            state[c].predictor = static_cast<std::int16_t>(U16(data, h));
            state[c].index = data[h + 2];
            if (state[c].index > 88) {
                error = "broken IMA ADPCM block header";
                return false;
            }
            frame[0] += state[c].predictor;
            for (std::size_t w = 0; w < words; ++w) {
                // Words take turns by channel: in stereo, word 1 of channel 1 starts (1 * 2 + 1) *
                // 4 = 12 bytes past the headers.
                const std::size_t at = block + header + (w * ch + c) * 4;
                for (std::size_t b = 0; b < 4; ++b) {
                    const unsigned byte = data[at + b];
                    frame[1 + w * 8 + b * 2] += state[c].Next(byte & 15u);
                    frame[2 + w * 8 + b * 2] += state[c].Next(byte >> 4);
                }
            }
        }
        // The sum is held in int and averaged before narrowing, so loud channels cannot overflow;
        // the division rounds toward zero.
        for (int v : frame) out.push_back(static_cast<std::int16_t>(v / channels));
    }
    if (total > 0 && total < out.size()) out.resize(total);
    return true;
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
    std::size_t samplesPerBlock = 0;  // ADPCM only
    std::size_t factSamples = 0;
    std::span<const std::uint8_t> data;
    bool haveData = false;

    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = U32(bytes, at + 4);
        std::size_t body = at + 8;
        // The loop condition guarantees the eight header bytes, so body is at most bytes.size()
        // and this cannot wrap.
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
            // Extensible files keep the real format code in the first two bytes of the sub-format
            // field.
            if (format == kFormatExtensible && size >= 40) format = U16(bytes, body + 24);
            if (format == kFormatImaAdpcm && size >= 20) samplesPerBlock = U16(bytes, body + 18);
            haveFormat = true;
        } else if (Tag(bytes, at, "fact") && size >= 4 && size <= available) {
            factSamples = U32(bytes, body);
        } else if (Tag(bytes, at, "data")) {
            // Writers that stream sometimes leave the size unset: take what is there.
            data = bytes.subspan(body, size < available ? size : available);
            haveData = true;
        }
        // A chunk that claims more than is left ends the walk, since no next header can be found
        // after it.
        if (size > available) break;
        at = body + size + (size & 1u);  // chunks are padded to even sizes
    }

    if (!haveFormat) {
        error = "no format chunk";
        return false;
    }
    if (format == kFormatImaAdpcm && bits == 4) {
        if (channels < 1 || channels > kMaxChannels || rate == 0 || rate > 384000) {
            error = "unsupported IMA ADPCM layout";
            return false;
        }
        if (!haveData) {
            error = "no data chunk";
            return false;
        }
        out.sampleRate = static_cast<int>(rate);
        out.channels = channels;
        return DecodeImaAdpcm(data, channels, blockAlign, samplesPerBlock, factSamples, out.samples,
                              error);
    }
    if (format != kFormatPcm || bits != 16) {
        error = "only 16-bit PCM is supported (format " + std::to_string(format) + ", " +
                std::to_string(bits) + " bits)";
        return false;
    }
    // The match with blockAlign also makes it non-zero, which the frame division below relies on.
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

    // The division drops a partial frame at the end: 10 bytes of stereo give 2 frames.
    std::size_t frames = data.size() / blockAlign;
    out.sampleRate = static_cast<int>(rate);
    out.channels = channels;
    out.samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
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
    // The RIFF size leaves out its own tag and size field, so it is 44 header bytes less 8, plus
    // the samples. 100 samples make 200 data bytes, 236 here and a file of 244.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, 1);  // mono
    PutU32(out, rate);
    // Bytes per second, then bytes per frame: two for a single 16-bit channel.
    PutU32(out, rate * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (std::int16_t s : samples) PutU16(out, static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace platform
