#pragma once

#include <memory>

#include "platform/audio/Audio.hpp"

namespace platform {

class Log;

// Sound through OpenAL: the default output device, a fixed pool of sources made at open and one
// buffer per clip, so playing allocates nothing. OpenAL stays inside this backend.
class OpenALAudioDevice final : public AudioDevice {
  public:
    static constexpr int kSources = VoiceSlots::kMaxVoices;

    // Null, after a logged warning, when there is no output device or no context.
    static std::unique_ptr<OpenALAudioDevice> Open(Log& log);
    ~OpenALAudioDevice() override;

    VoiceId StartVoice(const AudioClip& clip, float gain, bool loop) override;
    void StopVoice(VoiceId voice) override;
    void SetVoicePaused(VoiceId voice, bool paused) override;
    void SetVoiceGain(VoiceId voice, float gain) override;
    void SetVoiceLoop(VoiceId voice, bool loop) override;
    VoiceState GetVoiceState(VoiceId voice) const override;
    float VoiceTime(VoiceId voice) const override;
    int activeVoices() const override;
    void Update(float unscaledDelta) override;

    int sourceCount() const;

  protected:
    void OnClipCreated(AudioClip& clip) override;
    void OnMasterVolumeChanged(float volume) override;
    void OnOutputSuspended(bool suspended) override;

  private:
    struct Impl;
    // Only Open can make one.
    struct Token {
        explicit Token() = default;
    };

  public:
    OpenALAudioDevice(Token, std::unique_ptr<Impl> impl);

  private:
    // The slot of a live voice whose source has not run out, else -1.
    int Live(VoiceId voice) const;
    // Frees the slots whose sources have run out.
    void Retire();

    std::unique_ptr<Impl> impl_;
};

// The desktop's sound: OpenAL when it opens, else (logged) a silent device that keeps time.
std::unique_ptr<AudioDevice> OpenOpenALAudio(Log& log);

}  // namespace platform
