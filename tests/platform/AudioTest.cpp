/*
 * Checks the audio layer from the game-facing AudioSource down to the devices that play voices,
 * and the WAV decoder that supplies their clips. Most source tests build a Speaker, give its
 * source a generated clip, start it and step the scene, so playing time follows stepped frames and
 * not the clock. Device tests work on voice ids directly, to check which voice gives way when the
 * slots are full and that old ids stay harmless. WAV tests build files byte by byte in memory or
 * in a temporary folder, and compare the decoded samples. The last tests open the OpenAL output,
 * where time is real and the checks need tolerances.
 */
#include "platform/audio/Audio.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioSource.hpp"
#include "platform/audio/DeferredAudio.hpp"
#include "platform/audio/Wav.hpp"
#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/backends/openal/OpenALAudioDevice.hpp"
#include "platform/core/Log.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 1000;  // small clips: one sample per millisecond
constexpr float kFrame = 1.0f / 60.0f;

// Makes a sawtooth that climbs by 100 per sample and restarts after 64, so it peaks at 63 * 100 =
// 6300, well inside 16 bits. At kRate, 0.5 s gives 500 samples; a fraction of a sample is cut off.
std::vector<std::int16_t> Tone(float seconds) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(i % 64 * 100);
    return s;
}

// A scene with one object carrying an AudioSource, on the engine's default (silent) device.
struct Speaker {
    SceneHarness harness;
    AudioSource* source = nullptr;

    // The scene must be loaded in the body, not while harness is initialized. Members are
    // initialized in order of declaration, so source is set to nullptr after harness is built, and
    // a pointer stored earlier would be wiped.
    Speaker() : harness(MakeScenes(source)) { harness.Load("Audio"); }
    AudioDevice& device() { return harness.engine().audio(); }
    AudioClip* Clip(const char* name, float seconds) {
        return device().CreateClip(name, kRate, Tone(seconds));
    }

  private:
    static SceneRegistry MakeScenes(AudioSource*& source) {
        SceneRegistry scenes;
        // The builder runs at Load, not here, and writes through a reference to the Speaker's own
        // member. A Speaker must therefore stay where it was built; a moved copy would leave the
        // reference pointing at the old one.
        scenes.Add("Audio", 0, [&source](Scene& s) {
            source = &s.CreateObject("speaker").AddComponent<AudioSource>();
        });
        return scenes;
    }
};

TEST(AudioTest, EngineDefaultsToTheSilentDevice) {
    Speaker s;
    EXPECT_NE(dynamic_cast<SilentAudioDevice*>(&s.device()), nullptr);
}

TEST(AudioTest, ClipsAreOwnedAndTimed) {
    SilentAudioDevice device;
    AudioClip* clip = device.CreateClip("beep", 22050, std::vector<std::int16_t>(11025));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_EQ(clip->sampleRate(), 22050);
    // 11025 samples at 22050 per second last 0.5 s.
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(device.FindClip("beep"), clip);
    EXPECT_EQ(device.FindClip("nope"), nullptr);
    // A sample rate of zero gives no clip, and the count below shows that nothing was stored for
    // it.
    EXPECT_EQ(device.CreateClip("bad", 0, {}), nullptr);
    EXPECT_EQ(device.clipCount(), 1u);
}

TEST(AudioTest, ClipPlaysForItsLengthThenStops) {
    Speaker s;
    s.source->clip = s.Clip("tone", 0.5f);
    s.source->Play();
    EXPECT_TRUE(s.source->isPlaying());
    s.harness.StepSeconds(0.45f);
    EXPECT_TRUE(s.source->isPlaying());
    EXPECT_NEAR(s.source->time(), 0.45f, 1e-3f);
    // The total is now 0.55 s, past the clip's 0.5 s, so the voice ends, its time reads zero again
    // and its slot is free.
    s.harness.StepSeconds(0.1f);
    EXPECT_FALSE(s.source->isPlaying());
    EXPECT_EQ(s.source->time(), 0.0f);
    EXPECT_EQ(s.device().activeVoices(), 0);
}

TEST(AudioTest, LoopedClipGoesOn) {
    Speaker s;
    s.source->clip = s.Clip("music", 0.5f);
    s.source->loop = true;
    s.source->Play();
    s.harness.StepSeconds(1.3f);
    EXPECT_TRUE(s.source->isPlaying());
    // 1.3 s is two full passes of 0.5 s and 0.3 s of the third; time() reports the place within
    // the pass.
    EXPECT_NEAR(s.source->time(), 0.3f, 1e-3f);

    // Clearing loop lets the current pass finish.
    s.source->loop = false;
    // The pass goes from 0.3 to 0.45 s and still plays, then the next step takes it beyond 0.5 s,
    // where it ends instead of wrapping.
    s.harness.StepSeconds(0.15f);
    EXPECT_TRUE(s.source->isPlaying());
    s.harness.StepSeconds(0.1f);
    EXPECT_FALSE(s.source->isPlaying());
}

TEST(AudioTest, PauseHoldsTheTime) {
    Speaker s;
    s.source->clip = s.Clip("tone", 0.5f);
    s.source->Play();
    s.harness.StepSeconds(0.2f);
    s.source->Pause();
    EXPECT_FALSE(s.source->isPlaying());
    EXPECT_TRUE(s.source->isPaused());
    // The wait is twice the clip's length, so a pause that let time run would have ended the clip.
    s.harness.StepSeconds(1.0f);
    EXPECT_NEAR(s.source->time(), 0.2f, 1e-3f);

    s.source->UnPause();
    EXPECT_TRUE(s.source->isPlaying());
    s.harness.StepSeconds(0.25f);
    EXPECT_NEAR(s.source->time(), 0.45f, 1e-3f);
    s.harness.StepSeconds(0.1f);
    EXPECT_FALSE(s.source->isPlaying());
}

TEST(AudioTest, SuspendedOutputHoldsEveryVoiceUntilResumed) {
    Speaker s;
    s.source->clip = s.Clip("tone", 1.0f);
    s.source->Play();
    s.harness.StepSeconds(0.2f);
    s.device().SetOutputSuspended(true);
    EXPECT_TRUE(s.device().outputSuspended());
    // Without the hold, 0.2 + 1.0 s would run past the end of this 1 s clip. Suspension belongs to
    // the device and is not a pause of the source, so the source still reports that it is playing.
    s.harness.StepSeconds(1.0f);
    // Still playing as far as the game knows: nothing it asked for changed.
    EXPECT_TRUE(s.source->isPlaying());
    EXPECT_NEAR(s.source->time(), 0.2f, 1e-3f);
    s.device().SetOutputSuspended(false);
    s.harness.StepSeconds(0.3f);
    EXPECT_NEAR(s.source->time(), 0.5f, 1e-3f);
}

TEST(AudioTest, PlayResumesAPausedClipAndRestartsAPlayingOne) {
    Speaker s;
    s.source->clip = s.Clip("tone", 1.0f);
    s.source->Play();
    s.harness.StepSeconds(0.3f);
    s.source->Pause();
    // The same call has two effects, depending on the state: on a paused source it goes on from
    // 0.3 s, and on one that is already playing, as two lines below, it starts again at 0.
    s.source->Play();
    EXPECT_NEAR(s.source->time(), 0.3f, 1e-3f);
    s.source->Play();
    EXPECT_EQ(s.source->time(), 0.0f);
    EXPECT_TRUE(s.source->isPlaying());
}

TEST(AudioTest, StopResets) {
    Speaker s;
    s.source->clip = s.Clip("tone", 1.0f);
    s.source->Play();
    s.harness.StepSeconds(0.4f);
    // Saved before Stop() so that the device can still be asked about the ended voice.
    VoiceId old = s.source->voice();
    s.source->Stop();
    EXPECT_FALSE(s.source->isPlaying());
    EXPECT_EQ(s.source->time(), 0.0f);
    EXPECT_EQ(s.device().GetVoiceState(old), VoiceState::Stopped);
    s.source->Play();
    s.harness.StepSeconds(0.1f);
    // Playing starts from the beginning; had the old place been kept, the time would be near 0.5
    // s.
    EXPECT_NEAR(s.source->time(), 0.1f, 1e-3f);
}

TEST(AudioTest, OneShotsOverlapAndExpire) {
    Speaker s;
    s.source->clip = s.Clip("music", 2.0f);
    s.source->Play();
    AudioClip* coin = s.Clip("coin", 0.2f);
    AudioClip* crash = s.Clip("crash", 0.5f);
    s.source->PlayOneShot(coin);
    s.source->PlayOneShot(crash, 0.5f);
    s.source->PlayOneShot(coin);
    EXPECT_EQ(s.source->activeOneShots(), 3);
    // The main clip has a voice of its own beside the three one-shots.
    EXPECT_EQ(s.device().activeVoices(), 4);
    s.harness.StepSeconds(0.3f);
    // At 0.3 s both 0.2 s coins have ended and the 0.5 s crash goes on; at 0.6 s it has ended too,
    // while the 2 s main clip still plays.
    EXPECT_EQ(s.source->activeOneShots(), 1);
    s.harness.StepSeconds(0.3f);
    EXPECT_EQ(s.source->activeOneShots(), 0);
    EXPECT_TRUE(s.source->isPlaying());  // the main clip is untouched

    s.source->PlayOneShot(nullptr);
    EXPECT_EQ(s.source->activeOneShots(), 0);
}

TEST(AudioTest, OneShotsBeyondTheLimitReplaceTheOldest) {
    Speaker s;
    AudioClip* blip = s.Clip("blip", 1.0f);
    // The blips last 1 s and no time is stepped, so none can have expired: the three extra starts
    // must take over voices already in use.
    for (int i = 0; i < AudioSource::kMaxOneShots + 3; ++i) s.source->PlayOneShot(blip);
    EXPECT_EQ(s.source->activeOneShots(), AudioSource::kMaxOneShots);
    EXPECT_EQ(s.device().activeVoices(), AudioSource::kMaxOneShots);
}

TEST(AudioTest, MuteSilencesButTimeRuns) {
    Speaker s;
    auto& device = dynamic_cast<SilentAudioDevice&>(s.device());
    s.source->clip = s.Clip("tone", 0.5f);
    s.source->volume = 0.8f;
    s.source->Play();
    s.source->PlayOneShot(s.Clip("coin", 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(device.VoiceGain(s.source->voice()), 0.8f);

    s.source->mute = true;
    // The source passes a changed mute or volume on to its voice during the update, so a frame
    // must run before the gain is read.
    s.harness.Step(1);
    EXPECT_EQ(device.VoiceGain(s.source->voice()), 0.0f);
    EXPECT_TRUE(s.source->isPlaying());
    s.harness.StepSeconds(0.3f);
    // The single frame stepped after muting counts too, which adds 1/60 s to the 0.3 s.
    EXPECT_NEAR(s.source->time(), 0.3f + kFrame, 1e-3f);
    EXPECT_EQ(s.source->activeOneShots(), 1);

    s.source->mute = false;
    s.source->volume = 0.25f;
    s.harness.Step(1);
    EXPECT_FLOAT_EQ(device.VoiceGain(s.source->voice()), 0.25f);
    // Two single frames, 0.3 s and 0.2 s make about 0.533 s, just past the clip's 0.5 s.
    s.harness.StepSeconds(0.2f);
    EXPECT_FALSE(s.source->isPlaying());  // ended on time despite the mute
}

TEST(AudioTest, DisablingStopsAndDisabledCannotPlay) {
    Speaker s;
    s.source->clip = s.Clip("tone", 1.0f);
    s.source->Play();
    s.source->PlayOneShot(s.source->clip);
    s.source->SetEnabled(false);
    EXPECT_FALSE(s.source->isPlaying());
    EXPECT_EQ(s.source->activeOneShots(), 0);
    // Play() on a disabled source is refused with a warning and leaves no voice to appear later.
    s.source->Play();
    EXPECT_FALSE(s.source->isPlaying());
    EXPECT_TRUE(s.harness.log().Contains("cannot play", LogLevel::Warning));

    // With this flag set, enabling the source starts its clip without a call to Play().
    s.source->playOnAwake = true;
    s.source->SetEnabled(true);
    EXPECT_TRUE(s.source->isPlaying());
}

TEST(AudioTest, FullPoolGivesUpTheOldestNonLoopingVoice) {
    SilentAudioDevice device;
    AudioClip* music = device.CreateClip("music", kRate, Tone(1));
    AudioClip* blip = device.CreateClip("blip", kRate, Tone(1));
    // The loop is started first, so it is the oldest voice. A rule that went by age alone would
    // give up this one, not the first blip.
    VoiceId loop = device.StartVoice(*music, 1, true);
    VoiceId first = device.StartVoice(*blip, 1, false);
    // Counting from 2 allows for the loop and the first blip, so the pool is exactly full
    // afterwards.
    for (int i = 2; i < VoiceSlots::kMaxVoices; ++i) device.StartVoice(*blip, 1, false);
    EXPECT_EQ(device.activeVoices(), VoiceSlots::kMaxVoices);
    VoiceId extra = device.StartVoice(*blip, 1, false);
    EXPECT_NE(extra, kNoVoice);
    EXPECT_EQ(device.GetVoiceState(first), VoiceState::Stopped);
    EXPECT_EQ(device.GetVoiceState(loop), VoiceState::Playing);
    EXPECT_EQ(device.GetVoiceState(extra), VoiceState::Playing);
    EXPECT_NE(extra, first);  // the reused slot gave a fresh id

    SilentAudioDevice loops;
    AudioClip* m = loops.CreateClip("m", kRate, Tone(1));
    for (int i = 0; i < VoiceSlots::kMaxVoices; ++i) loops.StartVoice(*m, 1, true);
    // With loops in all the slots no voice may be given up, so the new sound is dropped and the
    // caller gets kNoVoice.
    EXPECT_EQ(loops.StartVoice(*m, 1, false), kNoVoice);
    EXPECT_EQ(loops.StartVoice(*loops.CreateClip("empty", kRate, {}), 1, false), kNoVoice);
}

TEST(AudioTest, StaleIdsReadAsStopped) {
    SilentAudioDevice device;
    AudioClip* clip = device.CreateClip("c", kRate, Tone(0.1f));
    VoiceId a = device.StartVoice(*clip, 1, false);
    // Updating by 0.2 s runs past the 0.1 s clip and frees its slot for the next voice.
    device.Update(0.2f);
    EXPECT_EQ(device.GetVoiceState(a), VoiceState::Stopped);
    VoiceId b = device.StartVoice(*clip, 1, false);
    EXPECT_NE(a, b);
    device.StopVoice(a);  // harmless
    // The gain is sent to the ended voice. If the id named just a slot, b could be silenced by
    // half through it; its gain must stay at 1.
    device.SetVoiceGain(a, 0.5f);
    EXPECT_EQ(device.GetVoiceState(b), VoiceState::Playing);
    EXPECT_EQ(device.VoiceGain(b), 1.0f);
    EXPECT_EQ(device.GetVoiceState(kNoVoice), VoiceState::Stopped);
    // A master volume above the range is clamped to 1.
    device.SetMasterVolume(3);
    EXPECT_EQ(device.masterVolume(), 1.0f);
}

// --- WAV files -------------------------------------------------------------------------------

class WavTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so different tests do not overwrite or remove each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("rollway_wav_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps the bytes as they are on platforms that translate line ends. The stream
    // closes when the function returns, so the file is complete before a caller reads it.
    fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        fs::path p = dir_ / name;
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    fs::path dir_;
};

// Overwrites two bytes with the low byte first, as WAV files store numbers. The value -200 becomes
// 0xFF38 and is written as 38 FF. Both positions must already exist, since the function neither
// grows the vector nor checks the index.
void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST_F(WavTest, RoundTripMono) {
    std::vector<std::int16_t> samples{0, 1000, -1000, 32767, -32768, 5};
    std::vector<std::uint8_t> bytes = EncodeWav(22050, samples);
    // The header takes 44 bytes and the six samples two bytes each, 56 in all. The samples include
    // both ends of the 16-bit range, where a wrong conversion would show.
    EXPECT_EQ(bytes.size(), 44u + samples.size() * 2);
    WavData data;
    std::string error;
    ASSERT_TRUE(DecodeWav(bytes, data, error)) << error;
    EXPECT_EQ(data.sampleRate, 22050);
    EXPECT_EQ(data.channels, 1);
    EXPECT_EQ(data.samples, samples);
}

TEST_F(WavTest, StereoIsMixedToMonoAndOddChunksAreSkipped) {
    // Header by hand: fmt (stereo), an odd-sized LIST chunk with its pad byte, then data.
    std::vector<std::uint8_t> b = EncodeWav(8000, std::vector<std::int16_t>(4));
    // Four mono samples are 8 bytes, the same as two stereo frames of 4 bytes, so patching the
    // channel count and the block size is enough and the data size stays right.
    PutU16(b, 22, 2);  // channels
    PutU16(b, 32, 4);  // block align
    std::vector<std::uint8_t> list{'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is where the data chunk begins, after the 12-byte RIFF header and the 24-byte fmt
    // chunk. The inserted chunk takes 8 + 3 + 1 = 12 bytes; a reader that ignored the pad byte
    // would look for the next chunk one byte early.
    b.insert(b.begin() + 36, list.begin(), list.end());
    // Two frames: (100, 300) and (-200, -201).
    std::size_t data = 36 + list.size() + 8;
    PutU16(b, data + 0, 100);
    PutU16(b, data + 2, 300);
    PutU16(b, data + 4, static_cast<std::uint16_t>(-200));
    PutU16(b, data + 6, static_cast<std::uint16_t>(-201));
    WavData out;
    std::string error;
    ASSERT_TRUE(DecodeWav(b, out, error)) << error;
    EXPECT_EQ(out.channels, 2);
    // A frame becomes the mean of its channels: (100 + 300) / 2 = 200. The second, -401 / 2, is
    // rounded toward zero and gives -200, not -201.
    EXPECT_EQ(out.samples, (std::vector<std::int16_t>{200, -200}));
}

// An IMA ADPCM file: fmt (format 0x11, 4 bits, samples per block), an optional fact chunk with
// the sample count, and the data blocks.
std::vector<std::uint8_t> ImaAdpcmFile(int channels, std::uint16_t blockAlign,
                                       const std::vector<std::uint8_t>& blocks, int factSamples) {
    std::vector<std::uint8_t> b;
    // Appends the four letters without the terminating zero of the string.
    auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    auto u16 = [&b](unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto u32 = [&u16](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const auto ch = static_cast<unsigned>(channels);
    tag("RIFF");
    u32(0);  // readers take what is there
    tag("WAVE");
    tag("fmt ");
    // The fmt chunk has its 16 usual bytes, then a 2-byte extension size, which is 2, and the
    // samples per block: 20 in all.
    u32(20);
    u16(0x11);
    u16(ch);
    u32(22050);
    u32(11100);
    u16(blockAlign);
    u16(4);
    u16(2);
    // A block spends 4 bytes per channel on headers, which also carry the first sample; the
    // remaining bytes hold two samples each. A mono block of 8 gives 4 * 2 + 1 = 9, and a stereo
    // block of 16 gives 8 * 2 / 2 + 1 = 9.
    u16((blockAlign - 4 * ch) * 2 / ch + 1);
    // A count of zero leaves the chunk out, so the decoder has to keep the blocks in full length.
    if (factSamples > 0) {
        tag("fact");
        u32(4);
        u32(static_cast<unsigned>(factSamples));
    }
    tag("data");
    u32(static_cast<unsigned>(blocks.size()));
    b.insert(b.end(), blocks.begin(), blocks.end());
    return b;
}

TEST_F(WavTest, ImaAdpcmDecodesBlockByBlock) {
    // Two mono blocks of 9 samples: each a header (first sample, step index) and one word of
    // eight nibbles. The expected samples follow the standard IMA steps; the second block starts
    // again from its own header.
    const std::vector<std::uint8_t> blocks{
        100,  0,    0,  0, 0x74, 0x7f, 0x08, 0x9c,  // predictor 100, index 0
        0xce, 0xff, 10, 0, 0x74, 0x7f, 0x08, 0x9c,  // predictor -50, index 10
    };
    WavData out;
    std::string error;
    ASSERT_TRUE(DecodeWav(ImaAdpcmFile(1, 8, blocks, 0), out, error)) << error;
    EXPECT_EQ(out.sampleRate, 22050);
    // The low nibble of a byte comes first, so 0x74 is 4, then 7. At step 7 the nibble 4 adds 7 /
    // 8 + 7 = 0 + 7, giving 107, and moves the index to 2. At step 9 the nibble 7 adds 1 + 9 + 4 +
    // 2 = 16, giving 123. The nibble f then subtracts 34 at step 19, giving 89.
    EXPECT_EQ(out.samples, (std::vector<std::int16_t>{100, 107, 123, 89, 165, 154, 164, 82, 49,  //
                                                      -50, -29, 12, -81, 118, 90, 116, -97, -182}));

    // The fact chunk's count trims the padding of the last block.
    ASSERT_TRUE(DecodeWav(ImaAdpcmFile(1, 8, blocks, 12), out, error)) << error;
    // Twelve samples are the nine of the first block and three of the second.
    EXPECT_EQ(out.samples.size(), 12u);
}

TEST_F(WavTest, ImaAdpcmStereoInterleavesWordsAndMixesToMono) {
    // Headers of both channels, then a word of the left, then a word of the right.
    const std::vector<std::uint8_t> block{
        100, 0, 0, 0, 100, 0, 0, 0, 0x74, 0x7f, 0x08, 0x9c, 0, 0, 0, 0,
    };
    WavData out;
    std::string error;
    ASSERT_TRUE(DecodeWav(ImaAdpcmFile(2, 16, block, 0), out, error)) << error;
    EXPECT_EQ(out.channels, 2);
    // The right channel's zero nibbles each add step / 8: 0 while the step is 7, and the step
    // index falls (it is already 0), so the right holds 100.
    EXPECT_EQ(out.samples, (std::vector<std::int16_t>{100, 103, 111, 94, 132, 127, 132, 91, 74}));
}

TEST_F(WavTest, BrokenImaAdpcmIsRefused) {
    WavData out;
    std::string error;
    // A block too small for its header.
    std::vector<std::uint8_t> file = ImaAdpcmFile(1, 4, {0, 0, 0, 0}, 0);
    EXPECT_FALSE(DecodeWav(file, out, error));
    EXPECT_NE(error.find("ADPCM"), std::string::npos);
    // A step index beyond the table.
    file = ImaAdpcmFile(1, 8, {0, 0, 89, 0, 0, 0, 0, 0}, 0);
    EXPECT_FALSE(DecodeWav(file, out, error));
    EXPECT_NE(error.find("ADPCM"), std::string::npos);
}

TEST_F(WavTest, BadFilesAreRefusedWithAReason) {
    WavData out;
    std::string error;
    std::vector<std::uint8_t> junk{'n', 'o', 'p', 'e'};
    EXPECT_FALSE(DecodeWav(junk, out, error));
    EXPECT_FALSE(error.empty());

    std::vector<std::uint8_t> eightBit = EncodeWav(8000, std::vector<std::int16_t>(4));
    // Offset 34 holds the bits per sample; the rest of the file stays valid, so the refusal can
    // come from this field alone.
    PutU16(eightBit, 34, 8);
    EXPECT_FALSE(DecodeWav(eightBit, out, error));
    EXPECT_NE(error.find("16-bit"), std::string::npos);

    std::vector<std::uint8_t> noData = EncodeWav(8000, {});
    // Cutting at 36 keeps the RIFF header and the fmt chunk but removes the whole data chunk,
    // header included.
    noData.resize(36);
    EXPECT_FALSE(DecodeWav(noData, out, error));

    // A data chunk cut short keeps the whole samples that are there.
    std::vector<std::uint8_t> cut = EncodeWav(8000, std::vector<std::int16_t>(10, 7));
    // Ten samples are 20 bytes; five fewer leave 15, which is seven whole samples and a single
    // byte that is dropped. The header still promises 20.
    cut.resize(cut.size() - 5);
    ASSERT_TRUE(DecodeWav(cut, out, error)) << error;
    EXPECT_EQ(out.samples.size(), 7u);
}

TEST_F(WavTest, DeviceLoadsFilesOnceAndLogsFailures) {
    fs::path good = Write("jump.wav", EncodeWav(22050, std::vector<std::int16_t>(2205, 3)));
    fs::path bad = Write("broken.wav", {'R', 'I', 'F', 'F'});
    SilentAudioDevice device;
    Log log;
    AudioClip* clip = device.LoadClip(good, log);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "jump");
    EXPECT_NEAR(clip->length(), 0.1f, 1e-6f);
    // The same file under another spelling must give the same clip, so a lookup by the raw text of
    // the path would not be enough.
    EXPECT_EQ(device.LoadClip(dir_ / "." / "jump.wav", log), clip);
    EXPECT_EQ(device.clipCount(), 1u);

    EXPECT_EQ(device.LoadClip(bad, log), nullptr);
    EXPECT_TRUE(log.Contains("broken.wav", LogLevel::Error));
    EXPECT_EQ(device.LoadClip(dir_ / "missing.wav", log), nullptr);
    EXPECT_TRUE(log.Contains("missing.wav", LogLevel::Error));
    // Neither failed load leaves an empty clip behind.
    EXPECT_EQ(device.clipCount(), 1u);
}

// A window's sounds are named at scene build and read after its first frame: until then they
// play nothing; then they are what loading at once gives, and reach the output opened after.
TEST_F(WavTest, ClipsLoadedLaterAreSilentUntilReadThenReachTheOutput) {
    fs::path good = Write("jump.wav", EncodeWav(22050, std::vector<std::int16_t>(2205, 3)));
    fs::path bad = Write("broken.wav", {'R', 'I', 'F', 'F'});
    DeferredAudioDevice device([] { return std::make_unique<SilentAudioDevice>(); });
    Log log;
    // Must come before the loads it is meant to delay.
    device.SetLoadClipsLater(true);
    AudioClip* clip = device.LoadClip(good, log);
    AudioClip* broken = device.LoadClip(bad, log);
    ASSERT_NE(clip, nullptr);
    // The file is not read yet, so even a broken one gets a clip, and its error is logged only
    // when the delayed reading happens.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(device.LoadClip(dir_ / "." / "jump.wav", log), clip);
    EXPECT_EQ(clip->name(), "jump");
    EXPECT_EQ(clip->sampleCount(), 0u);
    EXPECT_EQ(device.StartVoice(*clip, 1, false), kNoVoice);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    // Fills the clips already handed out, so pointers taken while the scene was built stay valid
    // and now have samples.
    device.LoadLaterClips(log);
    EXPECT_NEAR(clip->length(), 0.1f, 1e-6f);
    EXPECT_EQ(clip->samples(), std::vector<std::int16_t>(2205, 3));
    // A clip whose file cannot be decoded remains in place without samples, so its holder keeps a
    // usable pointer.
    EXPECT_EQ(broken->sampleCount(), 0u);
    EXPECT_TRUE(log.Contains("broken.wav", LogLevel::Error));
    // The output is opened after the reading here, so it has to be given the clips that exist by
    // then. It holds clips of its own, which is why the copy is looked up by name and compared by
    // its samples.
    device.Open();
    ASSERT_NE(device.output(), nullptr);
    const AudioClip* copy = device.output()->FindClip("jump");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->samples(), clip->samples());
    EXPECT_NE(device.StartVoice(*clip, 1, false), kNoVoice);

    // Loading at once again after the later ones were read.
    fs::path coin = Write("coin.wav", EncodeWav(22050, std::vector<std::int16_t>(100, 5)));
    AudioClip* now = device.LoadClip(coin, log);
    ASSERT_NE(now, nullptr);
    // The samples are there at once although the delay was not switched off by hand: reading the
    // delayed clips ended it.
    EXPECT_EQ(now->sampleCount(), 100u);
}

TEST_F(WavTest, GameSoundsLoad) {
    const fs::path sounds = fs::path(ROLLWAY_CONTENT_DIR) / "sounds";
    SilentAudioDevice device;
    Log log;
    std::uintmax_t total = 0;
    for (const char* name : {"button", "jump", "coin", "magnet", "obstacle", "fall", "passLevel",
                             "rewarded", "unlock", "tick"}) {
        fs::path file = sounds / (std::string(name) + ".wav");
        AudioClip* clip = device.LoadClip(file, log);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->sampleRate(), 22050) << name;
        EXPECT_GE(clip->length(), 0.05f) << name;
        EXPECT_LE(clip->length(), 1.2f) << name;
        // Short fades: no click at either end.
        EXPECT_LT(std::abs(clip->samples().front()), 300) << name;
        EXPECT_LT(std::abs(clip->samples().back()), 300) << name;
        total += fs::file_size(file);
    }
    AudioClip* music = device.LoadClip(sounds / "background.wav", log);
    ASSERT_NE(music, nullptr);
    EXPECT_NEAR(music->length(), 8.0f, 0.05f);
    // Seamless: the last sample leads into the first.
    EXPECT_LT(std::abs(music->samples().back() - music->samples().front()), 2000);
    total += fs::file_size(sounds / "background.wav");
    // The limit of 614,400 bytes covers the ten effects and the music together, as sizes on disk.
    EXPECT_LT(total, 600u * 1024u);
}

// --- The desktop device ----------------------------------------------------------------------

TEST(AudioTest, DesktopAudioOpensOrFallsBackToSilence) {
    Log log;
    // Gives a device in both cases, so callers need no null check. Which branch runs below depends
    // on the machine, and both outcomes pass.
    std::unique_ptr<AudioDevice> device = OpenOpenALAudio(log);
    ASSERT_NE(device, nullptr);
    if (auto* al = dynamic_cast<OpenALAudioDevice*>(device.get())) {
        EXPECT_GT(al->sourceCount(), 0);
        AudioClip* clip = al->CreateClip("quiet", 22050, std::vector<std::int16_t>(22050));
        ASSERT_NE(clip, nullptr);
        EXPECT_NE(clip->backendHandle(), 0u);
        // Zero gain and a clip of zero samples keep the test inaudible on a machine with speakers.
        VoiceId v = al->StartVoice(*clip, 0.0f, false);
        ASSERT_NE(v, kNoVoice);
        EXPECT_NE(al->GetVoiceState(v), VoiceState::Stopped);
        al->SetVoicePaused(v, true);
        EXPECT_EQ(al->GetVoiceState(v), VoiceState::Paused);
        al->StopVoice(v);
        EXPECT_EQ(al->GetVoiceState(v), VoiceState::Stopped);
        al->Update(kFrame);
        EXPECT_EQ(al->activeVoices(), 0);
    } else {
        EXPECT_NE(dynamic_cast<SilentAudioDevice*>(device.get()), nullptr);
        // The fallback to silence must leave a warning, or a missing output would go unnoticed.
        EXPECT_TRUE(log.Contains("audio:", LogLevel::Warning));
    }
}

// The real output, on OpenAL's device that mixes in real time without a sound card, so the
// check runs on any machine: a suspended output holds the voice's place, and it goes on after.
TEST(AudioTest, DesktopAudioSuspendHoldsTheOutput) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    Log log;
    std::unique_ptr<OpenALAudioDevice> al = OpenALAudioDevice::Open(log);
    if (!al) GTEST_SKIP() << "OpenAL has no output here, not even its null device";
    AudioClip* clip = al->CreateClip("quiet", 22050, std::vector<std::int16_t>(22050 * 4));
    ASSERT_NE(clip, nullptr);
    // Looped, so the voice cannot end by itself during the waits; the clip's 4 s also leave its
    // time far from wrapping in the 0.75 s they take.
    const VoiceId v = al->StartVoice(*clip, 0.0f, true);
    ASSERT_NE(v, kNoVoice);
    // The device mixes in real time, so passing a number to Update() would not move the voice. The
    // thread has to sleep first, and the update then lets the device catch up.
    auto waitFor = [&](float seconds) {
        std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
        al->Update(seconds);
    };
    waitFor(0.25f);
    const float beforeSuspend = al->VoiceTime(v);
    // The bound is far below the 0.25 s waited, to allow for a slow start of the output.
    EXPECT_GT(beforeSuspend, 0.05f);
    al->SetOutputSuspended(true);
    // Read after the suspension, so that what was mixed between the earlier reading and the stop
    // does not count as drift.
    const float atSuspend = al->VoiceTime(v);
    waitFor(0.25f);
    // One mixing period may still be under way when the output stops.
    EXPECT_NEAR(al->VoiceTime(v), atSuspend, 0.03f);
    EXPECT_EQ(al->GetVoiceState(v), VoiceState::Playing);
    al->SetOutputSuspended(false);
    // A new baseline, so the last check measures progress since the resume alone.
    const float atResume = al->VoiceTime(v);
    waitFor(0.25f);
    EXPECT_GT(al->VoiceTime(v), atResume + 0.05f);
}

}  // namespace
}  // namespace platform
