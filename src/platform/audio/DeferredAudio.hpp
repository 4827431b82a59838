#pragma once

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/audio/Audio.hpp"

namespace platform {

// Sound whose output is made only when it is wanted: silent (keeping every voice's time as a
// real device would) until Open(), then through the device the opener makes. The page's audio
// context costs the start a long while, and a browser holds a page's sound until the player
// first touches it anyway, so the web opens it on that touch.
//
// At Open the clips go over to the new device, and the looping voices (the music) start again
// there from their beginning, keeping their ids, gain and pause; the short ones are let go.
// An opener that gives nothing leaves the sound silent for good.
class DeferredAudioDevice final : public AudioDevice {
  public:
    using Opener = std::function<std::unique_ptr<AudioDevice>()>;

    explicit DeferredAudioDevice(Opener opener);
    ~DeferredAudioDevice() override;

    // Makes the output, once; later calls do nothing.
    void Open();
    bool opened() const { return opened_; }
    // The device the sound goes to since Open (null before, or when none could be made).
    AudioDevice* output() { return output_.get(); }

    VoiceId StartVoice(const AudioClip& clip, float gain, bool loop) override;
    void StopVoice(VoiceId voice) override;
    void SetVoicePaused(VoiceId voice, bool paused) override;
    void SetVoiceGain(VoiceId voice, float gain) override;
    void SetVoiceLoop(VoiceId voice, bool loop) override;
    VoiceState GetVoiceState(VoiceId voice) const override;
    float VoiceTime(VoiceId voice) const override;
    int activeVoices() const override;
    void Update(float unscaledDelta) override;

  protected:
    void OnClipCreated(AudioClip& clip) override;
    void OnMasterVolumeChanged(float volume) override;
    void OnOutputSuspended(bool suspended) override;

  private:
    // What a voice of ours is on the current device.
    struct Voice {
        VoiceId inner = kNoVoice;
        const AudioClip* clip = nullptr;
        float gain = 1;
        bool paused = false;
    };

    AudioDevice& current();
    const AudioDevice& current() const;
    // The current device's copy of one of our clips.
    const AudioClip* Copy(const AudioClip& clip) const;
    // The slot of a live voice of ours, else -1.
    int Live(VoiceId voice) const;
    // Frees our slots whose voices the device has let go.
    void ReleaseStopped();

    Opener opener_;
    bool opened_ = false;
    SilentAudioDevice silent_;
    std::unique_ptr<AudioDevice> output_;
    // Our clips and the output's copies, side by side.
    std::vector<std::pair<const AudioClip*, const AudioClip*>> copies_;
    VoiceSlots slots_;
    std::array<Voice, VoiceSlots::kMaxVoices> voices_{};
};

}  // namespace platform
