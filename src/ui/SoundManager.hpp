#pragma once

#include <cstdint>
#include <string_view>

#include "platform/audio/AudioSource.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/SingleInstance.hpp"

namespace Quillmoor {

// Every sound of the game: overlapping effects on one audio source, limited per sound, and one
// music track on a second source of its own, so stopping or pausing the music never cuts an
// effect in flight; keeps the sound and music switches.
class SoundManager final : public platform::Behaviour,
                           public platform::SingleInstance<SoundManager> {
  public:
    struct Sound {
        platform::AudioClip* clip = nullptr;
        std::int32_t simultaneousPlayCount = 0;
    };
    enum class PlayingState { Playing = 0, Paused = 1, Stopped = 2 };

    static constexpr std::string_view MUTE_PREF_KEY = "MutePreference";
    static constexpr std::int32_t MUTED = 1;
    static constexpr std::int32_t UN_MUTED = 0;
    static constexpr std::string_view MUSIC_PREF_KEY = "MusicPreference";
    static constexpr std::int32_t MUSIC_OFF = 0;
    static constexpr std::int32_t MUSIC_ON = 1;
    // Plays of one sound counted at once; the next is dropped.
    static constexpr std::int32_t kMaxSimultaneous = 7;

    static inline platform::Event<bool> MuteStatusChanged;
    static inline platform::Event<bool> MusicStatusChanged;

    Sound background, button, jump, coin, magnet, obstacle, fall, passLevel, rewarded, unlock, tick;
    platform::AudioSource* audioSource = nullptr;  // the effects
    platform::AudioSource* musicSource = nullptr;  // the music
    PlayingState musicState = PlayingState::Stopped;

    // Looked up on the manager's object on first use: the first audio source plays the effects,
    // the next one the music (the effects' source when there is no other).
    platform::AudioSource* AudioSource();
    platform::AudioSource* MusicSource();

    void PlaySound(Sound& sound, bool autoScaleVolume, float maxVolumeScale);
    platform::Sequence CRPlaySound(Sound& sound, bool autoScaleVolume, float maxVolumeScale);
    void PlayMusic(Sound& music, bool loop);
    void PauseMusic();
    void ResumeMusic();
    void StopMusic();
    bool IsMuted();
    bool IsMusicOff();
    void ToggleMute();
    void ToggleMusic();
    void SetMute(bool isMuted);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace Quillmoor
