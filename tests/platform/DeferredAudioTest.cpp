/*
 * Tests an audio device that keeps time for its voices by itself until its output is opened, and
 * then hands them on. The Deferred helper supplies the opener, which counts its calls and returns
 * a silent device or nothing, and Run moves time forward frame by frame. Opening takes clips,
 * settings and music (voices started with a last argument of true) over to the output, while short
 * sounds end. The tests look at both sides: the deferred device by voice id, and the output by its
 * counts and settings.
 */
#include "platform/audio/DeferredAudio.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace {

constexpr int kRate = 1000;  // one sample per millisecond
constexpr float kFrame = 1.0f / 60.0f;

// The length is what matters: 0.5 seconds gives 500 samples, all at the same level.
std::vector<std::int16_t> Tone(float seconds) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * kRate), 100);
}

// A deferred device whose output, once opened, is a silent device the test can look into.
struct Deferred {
    int opened = 0;
    bool giveNothing = false;
    // The opener captures this, so a Deferred must stay where it was built; a copy's opener would
    // still count in the first object.
    DeferredAudioDevice device{[this]() -> std::unique_ptr<AudioDevice> {
        ++opened;
        if (giveNothing) return nullptr;
        return std::make_unique<SilentAudioDevice>();
    }};
    // Gives null while there is no output, since a dynamic_cast of a null pointer is null.
    SilentAudioDevice* output() { return dynamic_cast<SilentAudioDevice*>(device.output()); }
    void Run(float seconds) {
        // Runs whole frames until the time is reached, so it can overshoot by up to one frame,
        // about 0.017 seconds. The tolerance of 0.02 on voice times allows for that.
        for (float t = 0; t < seconds; t += kFrame) device.Update(kFrame);
    }
};

TEST(DeferredAudioTest, KeepsTimeSilentlyUntilOpened) {
    Deferred d;
    AudioClip* beep = d.device.CreateClip("beep", kRate, Tone(0.5f));
    const VoiceId voice = d.device.StartVoice(*beep, 1, false);
    d.Run(0.25f);
    EXPECT_EQ(d.device.GetVoiceState(voice), VoiceState::Playing);
    EXPECT_NEAR(d.device.VoiceTime(voice), 0.25f, 0.02f);
    // Brings the total to about 0.75 seconds, past the end of the 0.5 second clip, so the voice
    // must stop by the silent clock alone.
    d.Run(0.5f);
    EXPECT_EQ(d.device.GetVoiceState(voice), VoiceState::Stopped);
    EXPECT_EQ(d.opened, 0);
    EXPECT_EQ(d.device.output(), nullptr);
}

TEST(DeferredAudioTest, OpeningCarriesTheClipsTheMusicAndTheSettingsOver) {
    Deferred d;
    AudioClip* music = d.device.CreateClip("music", kRate, Tone(10));
    AudioClip* beep = d.device.CreateClip("beep", kRate, Tone(0.5f));
    d.device.SetMasterVolume(0.5f);
    d.device.SetOutputSuspended(true);
    const VoiceId song = d.device.StartVoice(*music, 0.7f, true);
    d.device.SetVoicePaused(song, true);
    const VoiceId shot = d.device.StartVoice(*beep, 1, false);
    d.Run(0.5f);

    d.device.Open();
    // A second opening must change nothing; opened stays at 1 and the output is not replaced.
    d.device.Open();
    ASSERT_EQ(d.opened, 1);
    SilentAudioDevice* out = d.output();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->clipCount(), 2u);
    EXPECT_FLOAT_EQ(out->masterVolume(), 0.5f);
    EXPECT_TRUE(out->outputSuspended());
    // The music goes on under its id, from its start, still paused; the short sound is let go.
    EXPECT_EQ(d.device.GetVoiceState(song), VoiceState::Paused);
    EXPECT_FLOAT_EQ(d.device.VoiceTime(song), 0);
    EXPECT_EQ(d.device.GetVoiceState(shot), VoiceState::Stopped);
    // The paused song still counts as an active voice; the short sound never reached the output.
    EXPECT_EQ(out->activeVoices(), 1);

    d.device.SetOutputSuspended(false);
    d.device.SetVoicePaused(song, false);
    d.device.SetVoiceGain(song, 0.3f);
    d.Run(0.5f);
    EXPECT_EQ(d.device.GetVoiceState(song), VoiceState::Playing);
    // The song restarted at 0 on opening and stood paused until now, so its time is just the half
    // second run above.
    EXPECT_NEAR(d.device.VoiceTime(song), 0.5f, 0.02f);
    // Clips made after the opening have their copy on the output too.
    AudioClip* later = d.device.CreateClip("later", kRate, Tone(1));
    EXPECT_EQ(out->clipCount(), 3u);
    EXPECT_NE(d.device.StartVoice(*later, 1, false), kNoVoice);
    EXPECT_EQ(out->activeVoices(), 2);
    d.device.StopVoice(song);
    EXPECT_EQ(d.device.GetVoiceState(song), VoiceState::Stopped);
    EXPECT_EQ(out->activeVoices(), 1);
}

TEST(DeferredAudioTest, AnIdFromBeforeTheOpeningNeverReachesANewVoice) {
    Deferred d;
    AudioClip* beep = d.device.CreateClip("beep", kRate, Tone(2));
    std::vector<VoiceId> before;
    // As many voices are started before the opening as after it. If the output handed out the same
    // ids again, the old ones would hit the new voices.
    for (int i = 0; i < 4; ++i) before.push_back(d.device.StartVoice(*beep, 1, false));
    d.device.Open();
    std::vector<VoiceId> after;
    for (int i = 0; i < 4; ++i) after.push_back(d.device.StartVoice(*beep, 1, false));
    for (VoiceId old : before) {
        // Stopping or pausing through an outdated id must have no effect, which the states and the
        // count below confirm.
        d.device.StopVoice(old);
        d.device.SetVoicePaused(old, true);
    }
    for (VoiceId voice : after) EXPECT_EQ(d.device.GetVoiceState(voice), VoiceState::Playing);
    EXPECT_EQ(d.output()->activeVoices(), 4);
}

TEST(DeferredAudioTest, AFullDeviceGivesUpItsOldestShortVoiceForANewOne) {
    // Both states are tried because the full set of voices is on the output in one and on the
    // silent stand-by in the other.
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "opened" : "silent");
        Deferred d;
        if (opened) d.device.Open();
        AudioClip* beep = d.device.CreateClip("beep", kRate, Tone(5));
        std::vector<VoiceId> voices;
        // Starts three voices more than there is room for, so the first three have to give way.
        // The frame run between starts gives the voices different ages, which makes the oldest one
        // clear.
        for (int i = 0; i < VoiceSlots::kMaxVoices + 3; ++i) {
            voices.push_back(d.device.StartVoice(*beep, 1, false));
            d.Run(kFrame);
        }
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const bool kept = i >= 3;
            // Compares two booleans, so it fails both when a voice that should remain was dropped
            // and when one of the first three still plays.
            EXPECT_EQ(d.device.GetVoiceState(voices[i]) == VoiceState::Playing, kept) << i;
        }
        EXPECT_EQ(d.device.activeVoices(), VoiceSlots::kMaxVoices);
    }
}

TEST(DeferredAudioTest, AnOpenerThatGivesNothingLeavesTheSoundSilent) {
    Deferred d;
    // Must be set before Open, because the opener reads the flag when it is called.
    d.giveNothing = true;
    AudioClip* music = d.device.CreateClip("music", kRate, Tone(10));
    const VoiceId song = d.device.StartVoice(*music, 1, true);
    d.device.Open();
    EXPECT_EQ(d.opened, 1);
    EXPECT_EQ(d.device.output(), nullptr);
    d.Run(0.5f);
    // The opener was asked and gave null, so the song carries on under the same id on the silent
    // clock.
    EXPECT_EQ(d.device.GetVoiceState(song), VoiceState::Playing);
    EXPECT_NEAR(d.device.VoiceTime(song), 0.5f, 0.02f);
}

}  // namespace
}  // namespace platform
