/*
 * Hands out voice slots, owns the loaded clips and simulates playback without sound. VoiceSlots
 * picks a slot and issues an id that goes stale once the slot is released or reused; the silent
 * device looks every id up through Find before touching the voice at the same index. AudioDevice
 * loads each sound path once and tells the backend through its On... hooks when a clip has samples
 * or the output changes. Update moves the silent voices' clocks on and frees those that end.
 */
#include "platform/audio/Audio.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/Wav.hpp"
#include "platform/core/Log.hpp"

namespace platform {

// --- VoiceSlots ------------------------------------------------------------------------------

namespace {
// Low byte: slot + 1; the rest: the slot's generation, so reuse makes old ids stale.
constexpr VoiceId MakeId(int index, std::uint32_t generation) {
    // Slot 2 in generation 5 gives 0x503. Adding 1 to the slot keeps every id different from 0.
    return (generation << 8) | static_cast<std::uint32_t>(index + 1);
}
constexpr std::uint32_t kGenerationMask = 0x00FFFFFFu;
}  // namespace

VoiceSlots::VoiceSlots(int count) : count_(std::clamp(count, 0, kMaxVoices)) {}

// A free slot comes first, then the longest-running voice that does not loop, even a paused one.
// Loops are never taken over, so the result is -1 when they fill all slots.
int VoiceSlots::Choose() const {
    int oldest = -1;
    for (int i = 0; i < count_; ++i) {
        const Slot& s = (*this)[i];
        if (!s.active) return i;
        if (!s.loop && (oldest < 0 || s.started < (*this)[oldest].started)) oldest = i;
    }
    return oldest;
}

VoiceId VoiceSlots::Activate(int index, bool loop) {
    Slot& s = (*this)[index];
    s.generation = (s.generation + 1) & kGenerationMask;
    // The generation has 24 bits in the id; after the highest it goes on from 1, skipping 0.
    if (s.generation == 0) s.generation = 1;
    s.active = true;
    s.loop = loop;
    s.started = nextStart_++;
    return MakeId(index, s.generation);
}

int VoiceSlots::Find(VoiceId id) const {
    // An id of 0 becomes index -1 and is turned away by the range check.
    int index = static_cast<int>(id & 0xFFu) - 1;
    if (index < 0 || index >= count_) return -1;
    const Slot& s = (*this)[index];
    return s.active && s.generation == (id >> 8) ? index : -1;
}

int VoiceSlots::activeCount() const {
    int n = 0;
    for (int i = 0; i < count_; ++i) n += (*this)[i].active ? 1 : 0;
    return n;
}

// --- AudioDevice -----------------------------------------------------------------------------

AudioDevice::AudioDevice() = default;
AudioDevice::~AudioDevice() = default;

AudioClip* AudioDevice::CreateClip(std::string name, int sampleRate,
                                   std::vector<std::int16_t> samples) {
    if (sampleRate <= 0) return nullptr;
    // Clips are held by pointer, so the addresses handed out survive growth of the list.
    clips_.push_back(std::make_unique<AudioClip>(std::move(name), sampleRate, std::move(samples)));
    AudioClip& clip = *clips_.back();
    OnClipCreated(clip);
    return &clip;
}

AudioClip* AudioDevice::LoadClip(const std::filesystem::path& wav, Log& log) {
    // Normalising makes "a/../b.wav" and "b.wav" one entry. A file that fails to load right away
    // is not remembered, so the next request tries it again.
    std::string key = wav.lexically_normal().generic_string();
    for (const Loaded& l : loaded_) {
        if (l.path == key) return l.clip;
    }
    if (loadLater_) {
        // Not handed to the backend until it has samples.
        clips_.push_back(
            std::make_unique<AudioClip>(wav.stem().string(), 1, std::vector<std::int16_t>{}));
        // The caller gets an empty clip at once, and LoadLaterClips fills that same object, so the
        // pointer stays good.
        loaded_.push_back(Loaded{std::move(key), clips_.back().get(), true});
        return clips_.back().get();
    }
    WavData data;
    std::string error;
    if (!ReadWavFile(wav, data, error)) {
        log.Error("sound '", wav.generic_string(), "' not loaded: ", error);
        return nullptr;
    }
    AudioClip* clip = CreateClip(wav.stem().string(), data.sampleRate, std::move(data.samples));
    if (clip) loaded_.push_back(Loaded{std::move(key), clip});
    return clip;
}

void AudioDevice::LoadLaterClips(Log& log) {
    // From here on LoadClip reads files immediately.
    loadLater_ = false;
    for (Loaded& l : loaded_) {
        if (!l.later) continue;
        // Cleared before the read, so a failed file is not tried again; its clip stays empty and
        // LoadClip goes on returning it.
        l.later = false;
        WavData data;
        std::string error;
        if (!ReadWavFile(l.path, data, error)) {
            log.Error("sound '", l.path, "' not loaded: ", error);
            continue;
        }
        if (data.sampleRate <= 0) continue;
        l.clip->sampleRate_ = data.sampleRate;
        l.clip->samples_ = std::move(data.samples);
        OnClipCreated(*l.clip);
    }
}

AudioClip* AudioDevice::FindClip(std::string_view name) const {
    // The first clip created wins when names repeat, as they do for files of the same stem in
    // different folders.
    for (const auto& c : clips_) {
        if (c->name() == name) return c.get();
    }
    return nullptr;
}

void AudioDevice::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    OnMasterVolumeChanged(masterVolume_);
}

void AudioDevice::SetOutputSuspended(bool suspended) {
    // The backend hears only of real changes, not of repeated requests.
    if (suspended == outputSuspended_) return;
    outputSuspended_ = suspended;
    OnOutputSuspended(suspended);
}

// --- SilentAudioDevice -----------------------------------------------------------------------

VoiceId SilentAudioDevice::StartVoice(const AudioClip& clip, float gain, bool loop) {
    // Refusing empty clips also keeps the clip length above zero for the fmod in Update.
    if (clip.sampleCount() == 0) return kNoVoice;
    int index = slots_.Choose();
    if (index < 0) return kNoVoice;
    // The slot may still belong to a running voice; this replaces its state, and Activate's new
    // generation makes the old id stale.
    voices_[static_cast<std::size_t>(index)] = Voice{&clip, 0.0, gain, false};
    return slots_.Activate(index, loop);
}

void SilentAudioDevice::StopVoice(VoiceId voice) {
    int index = slots_.Find(voice);
    if (index >= 0) slots_.Release(index);
}

void SilentAudioDevice::SetVoicePaused(VoiceId voice, bool paused) {
    int index = slots_.Find(voice);
    if (index >= 0) voices_[static_cast<std::size_t>(index)].paused = paused;
}

void SilentAudioDevice::SetVoiceGain(VoiceId voice, float gain) {
    int index = slots_.Find(voice);
    if (index >= 0) voices_[static_cast<std::size_t>(index)].gain = gain;
}

void SilentAudioDevice::SetVoiceLoop(VoiceId voice, bool loop) {
    int index = slots_.Find(voice);
    if (index >= 0) slots_[index].loop = loop;
}

VoiceState SilentAudioDevice::GetVoiceState(VoiceId voice) const {
    int index = slots_.Find(voice);
    // A finished, stopped or replaced voice all look the same here, since Find rejects their ids.
    if (index < 0) return VoiceState::Stopped;
    return voices_[static_cast<std::size_t>(index)].paused ? VoiceState::Paused
                                                           : VoiceState::Playing;
}

float SilentAudioDevice::VoiceTime(VoiceId voice) const {
    int index = slots_.Find(voice);
    return index < 0 ? 0.0f : static_cast<float>(voices_[static_cast<std::size_t>(index)].time);
}

float SilentAudioDevice::VoiceGain(VoiceId voice) const {
    int index = slots_.Find(voice);
    return index < 0 ? 0.0f : voices_[static_cast<std::size_t>(index)].gain;
}

void SilentAudioDevice::Update(float unscaledDelta) {
    // While output is suspended no clock moves, so voices resume where they were.
    if (outputSuspended()) return;
    for (int i = 0; i < slots_.count(); ++i) {
        if (!slots_[i].active) continue;
        Voice& v = voices_[static_cast<std::size_t>(i)];
        if (v.paused) continue;
        double length = v.clip->lengthAsDouble();
        v.time += static_cast<double>(unscaledDelta);
        if (v.time < length) continue;
        if (slots_[i].loop) {
            // Keeps the overshoot so that loops stay in time: a 2 s clip reaching 2.05 goes on
            // from 0.05, and a step longer than the clip wraps correctly too.
            v.time = std::fmod(v.time, length);
        } else {
            slots_.Release(i);
        }
    }
}

}  // namespace platform
