/*
 * Checks how game sound behaves by stepping a whole engine frame by frame on an audio device that
 * makes no noise. A run loads the gameplay scene, swaps in clips of known length and drives the
 * sound manager directly or through the game manager. Results are read from three sides: the
 * manager's own counts and states, its two audio sources (one for effects, one for music), and the
 * device's record of voices started. The manager is reached through a global instance, so a run
 * must have loaded its scene first, and two runs alive at once would share one manager.
 */
#include "ui/SoundManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.hpp"
#include "platform/store/MemoryPreferenceStore.hpp"
#include "support/Gameplay.hpp"

namespace {

using platform::AudioClip;
using platform::VoiceId;
using Quillmoor::SoundManager;

// One frame at 60 frames a second; waits in these tests are rounded up to whole frames of this
// length.
constexpr float kStep = 1.0f / 60.0f;

// The silent device, noting every voice started and the gain it started with.
class ListeningDevice final : public platform::AudioDevice {
  public:
    struct Start {
        std::string clip;
        float gain;
    };
    // Grows for the whole run and is not cleared by a scene load, so a size check on it also
    // proves that nothing was restarted.
    std::vector<Start> starts;

    // Start gains in the order the voices began. Clips are matched by name, so two clips of one
    // name in a run would be counted together.
    std::vector<float> GainsOf(const std::string& clip) const {
        std::vector<float> gains;
        for (const Start& s : starts) {
            if (s.clip == clip) gains.push_back(s.gain);
        }
        return gains;
    }
    // The gain a voice has now, which mute can change after the start; the gain noted in starts
    // stays as it was.
    float Gain(VoiceId voice) const { return inner_.VoiceGain(voice); }

    VoiceId StartVoice(const AudioClip& clip, float gain, bool loop) override {
        starts.push_back({clip.name(), gain});
        return inner_.StartVoice(clip, gain, loop);
    }
    void StopVoice(VoiceId voice) override { inner_.StopVoice(voice); }
    void SetVoicePaused(VoiceId voice, bool paused) override {
        inner_.SetVoicePaused(voice, paused);
    }
    void SetVoiceGain(VoiceId voice, float gain) override { inner_.SetVoiceGain(voice, gain); }
    void SetVoiceLoop(VoiceId voice, bool loop) override { inner_.SetVoiceLoop(voice, loop); }
    platform::VoiceState GetVoiceState(VoiceId voice) const override {
        return inner_.GetVoiceState(voice);
    }
    float VoiceTime(VoiceId voice) const override { return inner_.VoiceTime(voice); }
    int activeVoices() const override { return inner_.activeVoices(); }
    void Update(float unscaledDelta) override { inner_.Update(unscaledDelta); }

  private:
    platform::SilentAudioDevice inner_;
};

// The gameplay scene on its title, on a listening device, with clips of known lengths.
class SoundRun {
  public:
    explicit SoundRun(std::unique_ptr<platform::PreferenceStore> prefs = nullptr) {
        auto device = std::make_unique<ListeningDevice>();
        // Taken before the move below, which empties the unique_ptr. The engine's side owns the
        // device from then on, and this pointer only observes it.
        device_ = device.get();
        platform::EngineConfig config;
        config.audio = std::move(device);
        config.prefs = std::move(prefs);
        config.scenes = MakeGameScenes(content_);
        engine_ = std::make_unique<platform::Engine>(std::move(config));
        // The scene has to be loaded before sound() is called, since that dereferences the
        // manager's instance. The clips are set afterwards, on the live manager.
        Load();
        SoundManager& s = sound();
        s.coin.clip = Clip("coin", 1);
        s.jump.clip = Clip("jump", 2);
        s.background.clip = Clip("background", 10);
    }

    // Also used in mid-test to load the scene again. The frame after the load lets the scene run
    // once before anything is checked.
    void Load() {
        engine_->scenes().LoadNow(*engine_->scenes().registry().Find("Gameplay"));
        Step();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->Step(kStep);
    }
    // Rounds up to whole frames. The small subtraction absorbs float error: 0.5 s is 30 frames,
    // and a quotient of 30.000002 would otherwise become 31.
    void StepSeconds(float seconds) { Step(static_cast<int>(std::ceil(seconds / kStep - 1e-3f))); }

    platform::Engine& engine() { return *engine_; }
    ListeningDevice& device() { return *device_; }
    SoundManager& sound() { return *SoundManager::Instance(); }
    platform::AudioSource& source() { return *sound().AudioSource(); }
    platform::AudioSource& music() { return *sound().MusicSource(); }
    // A clip of constant samples at 1000 a second, so 2 s is 2000 samples. Its length is what
    // matters to the tests, not its sound.
    AudioClip* Clip(const char* name, float seconds) {
        return device_->CreateClip(
            name, 1000, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 1000), 100));
    }

  private:
    // Declared before the engine, so it is built first and destroyed after it.
    GameContent content_ = ContentWith({TestLevel(1, 100)});
    ListeningDevice* device_ = nullptr;
    std::unique_ptr<platform::Engine> engine_;
};

TEST(SoundManagerPlays, SevenPlaysOfOneSoundAreHeardScaledDownAndTheEighthIsDropped) {
    SoundRun run;
    SoundManager& s = run.sound();
    // The eight plays span 8 frames, about 0.13 s. That is well short of the 0.7 s after which a 1
    // s clip's count is released, so the counts can only add up.
    for (int i = 0; i < 8; ++i) {
        s.PlaySound(s.coin, true, 1);
        run.Step();
    }
    const std::vector<float> gains = run.device().GainsOf("coin");
    ASSERT_EQ(gains.size(), 7u);
    for (std::size_t i = 0; i < gains.size(); ++i) {
        // The nth overlapping play starts at 1/n of full gain: the second at 0.5, the fourth at
        // 0.25, the seventh at about 0.143.
        EXPECT_FLOAT_EQ(gains[i], 1.0f / static_cast<float>(i + 1)) << "play " << i + 1;
    }
    EXPECT_EQ(s.coin.simultaneousPlayCount, 7);

    s.PlaySound(s.jump, true, 1);
    EXPECT_EQ(run.device().GainsOf("jump"), std::vector<float>{1.0f}) << "another sound";
    EXPECT_EQ(s.jump.simultaneousPlayCount, 1);
    // Seven coins and one jump: the count that limits plays is kept per sound, while the effects
    // share one source.
    EXPECT_EQ(run.source().activeOneShots(), 8);
}

TEST(SoundManagerPlays, CountsAreReleasedAfterSeventyPercentOfTheClipInGameTime) {
    struct Case {
        float timeScale;
        float clipSeconds;
    };
    const Case cases[] = {{1, 1}, {1, 2}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.timeScale << " clip " << c.clipSeconds);
        SoundRun run;
        SoundManager& s = run.sound();
        s.coin.clip = run.Clip("long", c.clipSeconds);
        run.engine().time().SetTimeScale(c.timeScale);
        // All seven are played within one frame, so their releases fall due together.
        for (int i = 0; i < 7; ++i) s.PlaySound(s.coin, true, 1);
        // The two waits straddle the release. For a 1 s clip they end at 0.65 s (39 frames) and
        // 0.75 s (45 frames), around 0.7 s; for a 2 s clip at 1.35 s and 1.45 s, around 1.4 s.
        run.StepSeconds(0.7f * c.clipSeconds - 0.05f);
        EXPECT_EQ(s.coin.simultaneousPlayCount, 7);
        run.StepSeconds(0.1f);
        EXPECT_EQ(s.coin.simultaneousPlayCount, c.timeScale > 0 ? 0 : 7);
        if (c.timeScale == 0) {
            run.StepSeconds(3);
            EXPECT_EQ(s.coin.simultaneousPlayCount, 7) << "held while time stands still";
            run.engine().time().SetTimeScale(1);
            // None of the delay passed while time stood still, so nearly the full wait is needed
            // again: 0.75 s for the 1 s clip.
            run.StepSeconds(0.7f * c.clipSeconds + 0.05f);
            EXPECT_EQ(s.coin.simultaneousPlayCount, 0);
        }
        // Had the counts been kept, this play would be dropped and the last gain noted would still
        // be the seventh's 1/7.
        s.PlaySound(s.coin, true, 1);
        EXPECT_FLOAT_EQ(run.device().GainsOf("long").back(), 1.0f) << "full volume again";
    }
}

TEST(SoundManagerSwitches, AFirstRunHasSoundAndMusicOn) {
    SoundRun run;
    EXPECT_FALSE(run.sound().IsMuted());
    EXPECT_FALSE(run.sound().IsMusicOff());
    EXPECT_FALSE(run.source().mute);
}

TEST(SoundManagerSwitches, MuteIsStoredSilencesTheSourceAndOutlastsASceneLoad) {
    SoundRun run;
    SoundManager& s = run.sound();
    std::vector<bool> raised;
    // The event is static and outlives this run, while the handler holds a reference to a local
    // vector. It must be unsubscribed before the test ends, or a later toggle would write to a
    // dead object.
    auto token = SoundManager::MuteStatusChanged.Subscribe([&](bool m) { raised.push_back(m); });
    s.PlayMusic(s.background, true);
    run.Step();
    const VoiceId music = run.music().voice();
    EXPECT_FLOAT_EQ(run.device().Gain(music), 1.0f);

    s.ToggleMute();
    // The -1 default tells a missing key from a stored 0 or 1.
    EXPECT_EQ(run.engine().prefs().GetInt("MutePreference", -1), 1);
    EXPECT_TRUE(s.IsMuted());
    EXPECT_TRUE(run.source().mute);
    EXPECT_TRUE(run.music().mute) << "muting silences effects and music";
    // The sources' mute flags are checked straight after the toggle, the device's gain after a
    // frame has run.
    run.Step();
    EXPECT_EQ(run.device().Gain(music), 0.0f);

    run.Load();
    EXPECT_EQ(SoundManager::Instance(), &s) << "kept across loads";
    EXPECT_TRUE(run.source().mute);
    EXPECT_TRUE(s.IsMuted());

    s.ToggleMute();
    EXPECT_EQ(run.engine().prefs().GetInt("MutePreference", -1), 0);
    EXPECT_FALSE(run.source().mute);
    // One event for each toggle, and none from the scene load between them.
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    SoundManager::MuteStatusChanged.Unsubscribe(token);
}

TEST(SoundManagerSwitches, AStoredMuteAppliesAtTheNextStart) {
    auto prefs = std::make_unique<platform::MemoryPreferenceStore>();
    // Stored before the engine exists, so the mute can only come from reading the preference at
    // the start.
    prefs->SetInt("MutePreference", 1);
    SoundRun run(std::move(prefs));
    EXPECT_TRUE(run.source().mute);
    EXPECT_TRUE(run.music().mute);
}

TEST(SoundManagerSwitches, MusicOffPausesTheTrackAndOnContinuesFromThatPoint) {
    SoundRun run;
    SoundManager& s = run.sound();
    s.PlayMusic(s.background, true);
    run.StepSeconds(1);
    const float at = run.music().time();
    EXPECT_NEAR(at, 1.0f, 2 * kStep);

    s.ToggleMusic();
    // The sense is opposite to the mute preference: here 0 means off and 1 means on.
    EXPECT_EQ(run.engine().prefs().GetInt("MusicPreference", -1), 0);
    EXPECT_EQ(s.musicState, SoundManager::PlayingState::Paused);
    EXPECT_TRUE(run.music().isPaused());
    run.StepSeconds(2);
    // Compared exactly, because a paused track must not move at all; the playing checks allow two
    // frames of slack.
    EXPECT_EQ(run.music().time(), at);

    s.ToggleMusic();
    EXPECT_EQ(run.engine().prefs().GetInt("MusicPreference", -1), 1);
    EXPECT_EQ(s.musicState, SoundManager::PlayingState::Playing);
    EXPECT_TRUE(run.music().isPlaying());
    run.StepSeconds(0.5f);
    EXPECT_NEAR(run.music().time(), at + 0.5f, 2 * kStep);
    EXPECT_EQ(run.device().GainsOf("background").size(), 1u) << "never restarted";
}

TEST(SoundManagerSwitches, WithMusicOffPlayMusicPlaysNothingAndKeepsTheState) {
    using State = SoundManager::PlayingState;
    // Turning music off leaves a different state in each case: a playing track becomes Paused,
    // while one never started remains Stopped. The refused play must preserve either.
    for (bool playedFirst : {false, true}) {
        SCOPED_TRACE(playedFirst);
        SoundRun run;
        SoundManager& s = run.sound();
        if (playedFirst) {
            s.PlayMusic(s.background, true);
            run.StepSeconds(1);
        }
        s.ToggleMusic();
        const State state = s.musicState;
        EXPECT_EQ(state, playedFirst ? State::Paused : State::Stopped);
        const float at = run.music().time();

        s.PlayMusic(s.background, true);
        run.Step();
        EXPECT_EQ(s.musicState, state);
        EXPECT_FALSE(run.music().isPlaying());
        EXPECT_EQ(run.music().time(), at);
        EXPECT_EQ(run.device().GainsOf("background").size(), playedFirst ? 1u : 0u);
    }
}

// --- Music and effects ------------------------------------------------------------------------

TEST(SoundManagerMusic, StoppingOrPausingTheMusicLeavesEffectsInFlight) {
    SoundRun run;
    SoundManager& s = run.sound();
    s.PlayMusic(s.background, true);
    run.Step();
    s.PlaySound(s.jump, true, 1);  // a 2 s effect
    run.Step();
    ASSERT_EQ(run.source().activeOneShots(), 1);

    s.PauseMusic();
    EXPECT_TRUE(run.music().isPaused());
    run.StepSeconds(0.5f);
    EXPECT_EQ(run.source().activeOneShots(), 1) << "a pause holds the music only";
    s.ResumeMusic();
    s.StopMusic();
    EXPECT_FALSE(run.music().isPlaying());
    EXPECT_EQ(run.source().activeOneShots(), 1) << "a stop ends the music only";
    // The 2 s effect has run 1 + 30 frames by now; 96 more make 127, past its 120. It ends by
    // itself, not because of the music.
    run.StepSeconds(1.6f);
    EXPECT_EQ(run.source().activeOneShots(), 0) << "the effect played out";
}

TEST(SoundManagerMusic, PlayMusicOverAPausedTrackPlaysTheNewClipFromItsStart) {
    SoundRun run;
    SoundManager& s = run.sound();
    s.PlayMusic(s.background, true);
    run.StepSeconds(1);
    s.PauseMusic();
    SoundManager::Sound other;
    other.clip = run.Clip("other", 5);
    s.PlayMusic(other, true);
    run.StepSeconds(0.5f);
    EXPECT_EQ(run.device().GainsOf("other").size(), 1u);
    EXPECT_TRUE(run.music().isPlaying());
    // Had the new clip taken over the paused position, it would stand near 1.5 s here.
    EXPECT_NEAR(run.music().time(), 0.5f, 2 * kStep) << "from its beginning";
}

// Through the game: the pass-level sound outlives the music stop half a second later.
TEST(SoundManagerMusic, TheGamesOwnMusicStopsDoNotCutItsEffects) {
    SoundRun run;
    SoundManager& s = run.sound();
    s.passLevel.clip = run.Clip("passLevel", 2);
    s.button.clip = run.Clip("button", 1);
    GameManager& gm = *GameManager::Instance();
    gm.PlayingGame();
    run.StepSeconds(0.6f);
    ASSERT_TRUE(run.music().isPlaying());

    gm.PassLevel();
    // Long enough to pass the music stop at 0.5 s, yet well within the 2 s pass-level clip.
    run.StepSeconds(0.6f);
    EXPECT_FALSE(run.music().isPlaying()) << "stopped after 0.5 s";
    EXPECT_EQ(run.source().activeOneShots(), 1) << "the pass-level sound still plays";
}

TEST(SoundManagerMusic, ThePauseButtonsClickOutlivesThePause) {
    SoundRun paused;
    SoundManager& p = paused.sound();
    p.button.clip = paused.Clip("button", 1);
    GameManager::Instance()->PlayingGame();
    paused.StepSeconds(0.6f);
    p.PlaySound(p.button, true, 1);
    GameManager::Instance()->PauseGame();
    // Three frames are 0.05 s, so the 1 s click cannot have finished by itself.
    paused.Step(3);
    EXPECT_FALSE(paused.music().isPlaying());
    EXPECT_EQ(paused.source().activeOneShots(), 1) << "the click still plays";
}

}  // namespace
