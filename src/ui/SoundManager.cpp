/*
 * Plays overlapping effects and one music track through audio sources found on the manager's own
 * object. An effect runs as a sequence that counts itself in its Sound while it plays, and that
 * count limits and quietens overlapping plays. Music follows musicState instead, which decides
 * whether a pause or a resume applies. The two switches are kept in the preferences and read back
 * from there, so Start has to copy the stored mute onto the sources.
 */
#include "ui/SoundManager.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/store/Preferences.hpp"

namespace Quillmoor {

void SoundManager::Awake() {
    platform::ClaimFirst(*this);
}

void SoundManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void SoundManager::Start() {
    SetMute(IsMuted());
}

platform::AudioSource* SoundManager::AudioSource() {
    if (!audioSource) audioSource = gameObject().GetComponent<platform::AudioSource>();
    return audioSource;
}

platform::AudioSource* SoundManager::MusicSource() {
    if (musicSource) return musicSource;
    platform::AudioSource* effects = AudioSource();
    for (const auto& component : gameObject().components()) {
        auto* source = dynamic_cast<platform::AudioSource*>(component.get());
        if (source && source != effects) {
            musicSource = source;
            return musicSource;
        }
    }
    // The fallback is not cached, so a second source added to the object later is still found by
    // the next call.
    return effects;
}

void SoundManager::PlaySound(Sound& sound, bool autoScaleVolume, float maxVolumeScale) {
    StartSequence(CRPlaySound(sound, autoScaleVolume, maxVolumeScale), "CRPlaySound");
}

// The sequence holds the Sound by reference across its wait, so the Sound must outlive the play.
platform::Sequence SoundManager::CRPlaySound(Sound& sound, bool autoScaleVolume,
                                             float maxVolumeScale) {
    // With seven plays counted the eighth ends here, before it touches the count it would
    // otherwise have to give back.
    if (sound.simultaneousPlayCount >= kMaxSimultaneous) co_return;
    sound.simultaneousPlayCount += 1;
    float volume = maxVolumeScale;
    if (autoScaleVolume && sound.simultaneousPlayCount >= 1) {
        // The count already includes this play: the first sounds at maxVolumeScale, the second at
        // a half of it, the fourth at a quarter.
        volume /= static_cast<float>(sound.simultaneousPlayCount);
    }
    platform::AudioSource* source = AudioSource();
    float length = sound.clip ? sound.clip->length() : 0.0f;
    if (source && sound.clip) source->PlayOneShot(sound.clip, volume);
    // The play stops counting once most of it has sounded.
    co_await platform::Seconds{0.7f * length};
    sound.simultaneousPlayCount -= 1;
}

void SoundManager::PlayMusic(Sound& music, bool loop) {
    if (IsMusicOff()) return;
    platform::AudioSource* source = MusicSource();
    if (!source) return;
    // From the beginning, even over a paused track.
    source->Stop();
    source->clip = music.clip;
    source->loop = loop;
    source->Play();
    musicState = PlayingState::Playing;
}

void SoundManager::PauseMusic() {
    // Only a playing track can be paused; a stopped one stays Stopped, so ResumeMusic has nothing
    // to bring back.
    if (musicState != PlayingState::Playing) return;
    if (platform::AudioSource* source = MusicSource()) source->Pause();
    musicState = PlayingState::Paused;
}

void SoundManager::ResumeMusic() {
    if (musicState != PlayingState::Paused) return;
    if (platform::AudioSource* source = MusicSource()) source->UnPause();
    musicState = PlayingState::Playing;
}

void SoundManager::StopMusic() {
    if (platform::AudioSource* source = MusicSource()) source->Stop();
    musicState = PlayingState::Stopped;
}

bool SoundManager::IsMuted() {
    return engine().prefs().GetInt(MUTE_PREF_KEY, 0) == MUTED;
}

bool SoundManager::IsMusicOff() {
    // With nothing stored the default 1 equals MUSIC_ON, so the music starts out on.
    return engine().prefs().GetInt(MUSIC_PREF_KEY, 1) == MUSIC_OFF;
}

void SoundManager::ToggleMute() {
    bool wasMuted = IsMuted();
    engine().prefs().SetInt(MUTE_PREF_KEY, wasMuted ? UN_MUTED : MUTED);
    // The new value is stored before the event, so a handler that asks IsMuted gets the new
    // answer.
    if (MuteStatusChanged.HandlerCount() > 0) MuteStatusChanged.Raise(!wasMuted);
    SetMute(!wasMuted);
}

void SoundManager::ToggleMusic() {
    if (!IsMusicOff()) {
        engine().prefs().SetInt(MUSIC_PREF_KEY, MUSIC_OFF);
        if (musicState == PlayingState::Playing) PauseMusic();
        if (MusicStatusChanged.HandlerCount() > 0) MusicStatusChanged.Raise(false);
    } else {
        engine().prefs().SetInt(MUSIC_PREF_KEY, MUSIC_ON);
        if (musicState == PlayingState::Paused) ResumeMusic();
        if (MusicStatusChanged.HandlerCount() > 0) MusicStatusChanged.Raise(true);
    }
}

void SoundManager::SetMute(bool isMuted) {
    if (platform::AudioSource* source = AudioSource()) source->mute = isMuted;
    if (platform::AudioSource* source = MusicSource()) source->mute = isMuted;
}

}  // namespace Quillmoor
