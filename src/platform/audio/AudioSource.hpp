#pragma once

#include <array>
#include <cstdint>

#include "platform/audio/Audio.hpp"
#include "platform/core/Behaviour.hpp"

namespace platform {

// Plays clips through the engine's audio device: one main clip (Play/Pause/Stop) and any number
// of overlapping one-shots. Field changes reach playing voices at the source's next Update.
// Disabling the source or its object stops everything.
class AudioSource : public Behaviour {
  public:
    // One-shots of one source heard at once; a further one replaces the oldest.
    static constexpr int kMaxOneShots = 8;

    AudioClip* clip = nullptr;  // owned by the audio device
    bool loop = false;
    float volume = 1;
    bool mute = false;         // silent, but time still runs
    bool playOnAwake = false;  // play `clip` each time the source is enabled

    // Starts the clip from its beginning; resumes it if it is paused and still the same clip.
    void Play();
    void Pause();  // the clip and the one-shots; time holds
    void UnPause();
    void Stop();             // the clip and the one-shots
    bool isPlaying() const;  // the main clip, not while paused
    bool isPaused() const;
    // Seconds into the main clip; 0 when it is not playing or paused.
    float time() const;

    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1);
    int activeOneShots() const;
    // The main clip's voice on the device (stale once it ends).
    VoiceId voice() const { return voice_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    struct OneShot {
        VoiceId voice = kNoVoice;
        float scale = 1;
        std::uint64_t order = 0;
    };

    AudioDevice& device() const;
    float Gain(float scale) const { return mute ? 0.0f : volume * scale; }
    // Pushes volume, mute and loop to the live voices when they changed.
    void Apply();

    VoiceId voice_ = kNoVoice;
    const AudioClip* voiceClip_ = nullptr;  // what voice_ plays
    std::array<OneShot, kMaxOneShots> oneShots_{};
    std::uint64_t nextOrder_ = 1;
    float appliedVolume_ = 1;
    bool appliedMute_ = false;
    bool appliedLoop_ = false;
    bool paused_ = false;
};

}  // namespace platform
