/*
 * Hands out its own voice ids and forwards the work to an inner device: the silent one at first,
 * the opener's once Open has succeeded. Each slot in slots_ has an entry in voices_ with the inner
 * id, clip, gain and pause, which lets Open rebuild looping voices elsewhere while callers keep
 * their ids. Clips are translated as well, through copies_. A slot can outlive its inner voice for
 * a while, so calls that need a live voice check both through Live, and ReleaseStopped clears the
 * leftovers.
 */
#include "platform/audio/DeferredAudio.hpp"

#include <utility>

namespace platform {

DeferredAudioDevice::DeferredAudioDevice(Opener opener) : opener_(std::move(opener)) {}

DeferredAudioDevice::~DeferredAudioDevice() = default;

AudioDevice& DeferredAudioDevice::current() {
    return output_ ? *output_ : static_cast<AudioDevice&>(silent_);
}

const AudioDevice& DeferredAudioDevice::current() const {
    return output_ ? *output_ : static_cast<const AudioDevice&>(silent_);
}

const AudioClip* DeferredAudioDevice::Copy(const AudioClip& clip) const {
    if (!output_) return &clip;  // the silent device keeps time with our own
    for (const auto& [ours, theirs] : copies_) {
        if (ours == &clip) return theirs;
    }
    return nullptr;
}

void DeferredAudioDevice::OnClipCreated(AudioClip& clip) {
    // Before Open there is nothing to copy to; Open runs this for the clips made until then.
    if (!output_) return;
    const AudioClip* copy = output_->CreateClip(clip.name(), clip.sampleRate(), clip.samples());
    if (copy) copies_.emplace_back(&clip, copy);
}

void DeferredAudioDevice::Open() {
    if (opened_) return;
    // Set before the opener runs, so a failed attempt is not repeated.
    opened_ = true;
    std::unique_ptr<AudioDevice> made = opener_ ? opener_() : nullptr;
    if (!made) return;  // silent for good
    // The new device missed earlier volume and suspend changes, so it gets the present values
    // before any voice starts on it.
    made->SetMasterVolume(masterVolume());
    made->SetOutputSuspended(outputSuspended());
    // From here current(), Copy and OnClipCreated use the output, so it must be in place before
    // clips are copied and voices moved. The old voices are reached through silent_ by name.
    output_ = std::move(made);
    for (const auto& clip : clips()) OnClipCreated(*clip);
    for (int i = 0; i < slots_.count(); ++i) {
        if (!slots_[i].active) continue;
        Voice& voice = voices_[static_cast<std::size_t>(i)];
        const bool live = silent_.GetVoiceState(voice.inner) != VoiceState::Stopped;
        silent_.StopVoice(voice.inner);
        const AudioClip* copy = Copy(*voice.clip);
        // The slot is not activated again, so the caller's id still finds it; only the inner id
        // changes.
        voice.inner = live && slots_[i].loop && copy ? output_->StartVoice(*copy, voice.gain, true)
                                                     : kNoVoice;
        if (voice.inner == kNoVoice) {
            slots_.Release(i);
        } else if (voice.paused) {
            output_->SetVoicePaused(voice.inner, true);
        }
    }
}

int DeferredAudioDevice::Live(VoiceId voice) const {
    const int index = slots_.Find(voice);
    if (index < 0) return -1;
    const VoiceId inner = voices_[static_cast<std::size_t>(index)].inner;
    return current().GetVoiceState(inner) == VoiceState::Stopped ? -1 : index;
}

VoiceId DeferredAudioDevice::StartVoice(const AudioClip& clip, float gain, bool loop) {
    const AudioClip* target = Copy(clip);
    if (!target) return kNoVoice;
    // Started before a slot is chosen, so a refused start returns without giving up any slot of
    // ours.
    const VoiceId inner = current().StartVoice(*target, gain, loop);
    if (inner == kNoVoice) return kNoVoice;
    // The device may have let one of its voices go for this one: that slot of ours is free now.
    ReleaseStopped();
    const int index = slots_.Choose();
    if (index < 0) {
        // No slot could be given up, and without an id of ours nobody could reach the new inner
        // voice to stop it.
        current().StopVoice(inner);
        return kNoVoice;
    }
    if (slots_[index].active) current().StopVoice(voices_[static_cast<std::size_t>(index)].inner);
    voices_[static_cast<std::size_t>(index)] = Voice{inner, &clip, gain, false};
    return slots_.Activate(index, loop);
}

void DeferredAudioDevice::StopVoice(VoiceId voice) {
    // Find, not Live: a voice that has ended by itself still gets its slot freed.
    const int index = slots_.Find(voice);
    if (index < 0) return;
    current().StopVoice(voices_[static_cast<std::size_t>(index)].inner);
    slots_.Release(index);
}

void DeferredAudioDevice::SetVoicePaused(VoiceId voice, bool paused) {
    const int index = Live(voice);
    if (index < 0) return;
    // Remembered for Open, which starts the voice anew and must put the pause back.
    voices_[static_cast<std::size_t>(index)].paused = paused;
    current().SetVoicePaused(voices_[static_cast<std::size_t>(index)].inner, paused);
}

void DeferredAudioDevice::SetVoiceGain(VoiceId voice, float gain) {
    const int index = Live(voice);
    if (index < 0) return;
    voices_[static_cast<std::size_t>(index)].gain = gain;
    current().SetVoiceGain(voices_[static_cast<std::size_t>(index)].inner, gain);
}

void DeferredAudioDevice::SetVoiceLoop(VoiceId voice, bool loop) {
    const int index = Live(voice);
    if (index < 0) return;
    // The slot's flag also decides whether Open carries the voice over and whether a full pool may
    // drop it.
    slots_[index].loop = loop;
    current().SetVoiceLoop(voices_[static_cast<std::size_t>(index)].inner, loop);
}

VoiceState DeferredAudioDevice::GetVoiceState(VoiceId voice) const {
    const int index = Live(voice);
    if (index < 0) return VoiceState::Stopped;
    return current().GetVoiceState(voices_[static_cast<std::size_t>(index)].inner);
}

float DeferredAudioDevice::VoiceTime(VoiceId voice) const {
    const int index = Live(voice);
    if (index < 0) return 0;
    return current().VoiceTime(voices_[static_cast<std::size_t>(index)].inner);
}

int DeferredAudioDevice::activeVoices() const {
    return current().activeVoices();
}

void DeferredAudioDevice::Update(float unscaledDelta) {
    // The device goes first, so voices that finish in this step lose their slots in the same call.
    current().Update(unscaledDelta);
    ReleaseStopped();
}

void DeferredAudioDevice::ReleaseStopped() {
    const AudioDevice& device = current();
    for (int i = 0; i < slots_.count(); ++i) {
        const VoiceId inner = voices_[static_cast<std::size_t>(i)].inner;
        if (slots_[i].active && device.GetVoiceState(inner) == VoiceState::Stopped) {
            slots_.Release(i);
        }
    }
}

void DeferredAudioDevice::OnMasterVolumeChanged(float volume) {
    current().SetMasterVolume(volume);
}

void DeferredAudioDevice::OnOutputSuspended(bool suspended) {
    current().SetOutputSuspended(suspended);
}

}  // namespace platform
