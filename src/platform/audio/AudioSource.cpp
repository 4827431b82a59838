/*
 * Drives one main voice and a fixed set of one-shot voices on the engine's audio device, holding
 * only their ids. Play, Pause and Stop act on the device at once, while edits to volume, mute and
 * loop wait for Apply, which Update calls and which compares them with the values last pushed.
 * Enabling may start the clip and disabling stops everything, so a source that comes back starts
 * over instead of resuming.
 */
#include "platform/audio/AudioSource.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"

namespace platform {

AudioDevice& AudioSource::device() const {
    return engine().audio();
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        engine().log().Warning("AudioSource on '", gameObject().name(),
                               "' cannot play while disabled");
        return;
    }
    AudioDevice& d = device();
    // Another clip put on a paused source starts over with the new clip.
    if (paused_ && clip == voiceClip_ && d.GetVoiceState(voice_) == VoiceState::Paused) {
        // UnPause lets paused one-shots go on as well, not just the main clip.
        UnPause();
        return;
    }
    // Playing again restarts: the old voice is stopped first, so one source does not hold two main
    // voices.
    d.StopVoice(voice_);
    voice_ = kNoVoice;
    paused_ = false;
    voiceClip_ = clip;
    if (!clip) {
        engine().log().Warning("AudioSource on '", gameObject().name(), "' has no clip");
        return;
    }
    voice_ = d.StartVoice(*clip, Gain(1), loop);
}

void AudioSource::Pause() {
    AudioDevice& d = device();
    d.SetVoicePaused(voice_, true);
    for (OneShot& s : oneShots_) d.SetVoicePaused(s.voice, true);
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    AudioDevice& d = device();
    d.SetVoicePaused(voice_, false);
    for (OneShot& s : oneShots_) d.SetVoicePaused(s.voice, false);
    paused_ = false;
}

void AudioSource::Stop() {
    AudioDevice& d = device();
    d.StopVoice(voice_);
    voice_ = kNoVoice;
    for (OneShot& s : oneShots_) {
        d.StopVoice(s.voice);
        s.voice = kNoVoice;
    }
    paused_ = false;
}

bool AudioSource::isPlaying() const {
    return device().GetVoiceState(voice_) == VoiceState::Playing;
}

bool AudioSource::isPaused() const {
    return device().GetVoiceState(voice_) == VoiceState::Paused;
}

float AudioSource::time() const {
    return device().VoiceTime(voice_);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        engine().log().Warning("AudioSource on '", gameObject().name(),
                               "' cannot play while disabled");
        return;
    }
    AudioDevice& d = device();
    // A finished slot, else the oldest.
    OneShot* slot = nullptr;
    // Slots not used yet hold kNoVoice, which reads as Stopped, so they count as finished. With
    // all eight live, the lowest order number marks the oldest start.
    for (OneShot& s : oneShots_) {
        if (d.GetVoiceState(s.voice) == VoiceState::Stopped) {
            slot = &s;
            break;
        }
        if (!slot || s.order < slot->order) slot = &s;
    }
    d.StopVoice(slot->voice);
    slot->voice = d.StartVoice(*oneShot, Gain(volumeScale), false);
    // Kept so that Apply can work the gain out again when volume changes: scale 0.4 under volume
    // 0.5 gives 0.2.
    slot->scale = volumeScale;
    slot->order = nextOrder_++;
}

int AudioSource::activeOneShots() const {
    const AudioDevice& d = device();
    int n = 0;
    // Paused one-shots count too, as only Stopped ones are left out.
    for (const OneShot& s : oneShots_) n += d.GetVoiceState(s.voice) != VoiceState::Stopped;
    return n;
}

void AudioSource::Apply() {
    AudioDevice& d = device();
    // The device is called only on a change, and each one-shot keeps its own scale under the new
    // volume.
    if (volume != appliedVolume_ || mute != appliedMute_) {
        appliedVolume_ = volume;
        appliedMute_ = mute;
        d.SetVoiceGain(voice_, Gain(1));
        for (const OneShot& s : oneShots_) d.SetVoiceGain(s.voice, Gain(s.scale));
    }
    if (loop != appliedLoop_) {
        appliedLoop_ = loop;
        d.SetVoiceLoop(voice_, loop);
    }
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    Apply();
}

}  // namespace platform
