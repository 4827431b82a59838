#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Log;

// Mono 16-bit sound data. Made by an AudioDevice, which owns it for the engine's life.
class AudioClip {
  public:
    AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples)
        : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples)) {}
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    const std::vector<std::int16_t>& samples() const { return samples_; }
    std::size_t sampleCount() const { return samples_.size(); }
    // Seconds.
    float length() const { return static_cast<float>(lengthAsDouble()); }
    double lengthAsDouble() const {
        return static_cast<double>(samples_.size()) / static_cast<double>(sampleRate_);
    }

    // What the device keeps for it (an OpenAL buffer name); 0 when nothing.
    std::uint32_t backendHandle() const { return backendHandle_; }

  private:
    friend class AudioDevice;
    std::string name_;
    int sampleRate_;
    std::vector<std::int16_t> samples_;
    std::uint32_t backendHandle_ = 0;
};

// One playing instance of a clip. Ids go stale when their voice ends or is stopped, so an old
// id simply reads as Stopped; 0 is never a voice.
using VoiceId = std::uint32_t;
inline constexpr VoiceId kNoVoice = 0;

enum class VoiceState { Stopped, Playing, Paused };

// Free-slot and id bookkeeping for a fixed set of voices, shared by the devices so they agree on
// which voice a full pool gives up: the oldest that does not loop (music keeps playing).
class VoiceSlots {
  public:
    static constexpr int kMaxVoices = 32;

    struct Slot {
        bool active = false;
        bool loop = false;
        std::uint32_t generation = 0;
        std::uint64_t started = 0;
    };

    explicit VoiceSlots(int count = kMaxVoices);

    int count() const { return count_; }
    // A free slot, else the oldest non-looping one (still active: the caller stops it), else -1.
    int Choose() const;
    VoiceId Activate(int index, bool loop);
    void Release(int index) { slots_[static_cast<std::size_t>(index)].active = false; }
    // The slot of a live id, else -1.
    int Find(VoiceId id) const;
    Slot& operator[](int index) { return slots_[static_cast<std::size_t>(index)]; }
    const Slot& operator[](int index) const { return slots_[static_cast<std::size_t>(index)]; }
    int activeCount() const;

  private:
    std::array<Slot, kMaxVoices> slots_{};
    int count_;
    std::uint64_t nextStart_ = 1;
};

// Where sound goes. Owns the clips. Backends: OpenAL on the desktop; silent (still keeping
// time as a real device would) by default and headless.
class AudioDevice {
  public:
    AudioDevice();
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Null when the sample rate is not positive.
    AudioClip* CreateClip(std::string name, int sampleRate, std::vector<std::int16_t> samples);
    // A 16-bit PCM WAV file (stereo is mixed to mono), named after the file's stem. Loading the
    // same path again gives the clip already made. A missing or bad file logs an error and
    // gives null. Reads the file at once: load at scene build, not every frame.
    AudioClip* LoadClip(const std::filesystem::path& wav, Log& log);
    AudioClip* FindClip(std::string_view name) const;
    // While set, LoadClip only names the clip: it has no samples (plays nothing, lasts 0 s) until
    // LoadLaterClips reads its file, so a window's first frame need not wait for the sounds. A
    // file that cannot be read then logs an error and leaves its clip empty.
    void SetLoadClipsLater(bool later) { loadLater_ = later; }
    void LoadLaterClips(Log& log);
    std::size_t clipCount() const { return clips_.size(); }

    // kNoVoice when the clip is empty or no voice could be had.
    virtual VoiceId StartVoice(const AudioClip& clip, float gain, bool loop) = 0;
    virtual void StopVoice(VoiceId voice) = 0;
    virtual void SetVoicePaused(VoiceId voice, bool paused) = 0;
    virtual void SetVoiceGain(VoiceId voice, float gain) = 0;
    virtual void SetVoiceLoop(VoiceId voice, bool loop) = 0;
    virtual VoiceState GetVoiceState(VoiceId voice) const = 0;
    // Seconds into the clip; 0 once stopped.
    virtual float VoiceTime(VoiceId voice) const = 0;
    virtual int activeVoices() const = 0;

    // Scales every voice.
    void SetMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }

    // While the player is away (the window iconified, the page hidden) nothing is heard and
    // every voice holds where it is; voices may still be started, paused and stopped, and all
    // go on from where they were when the output resumes.
    void SetOutputSuspended(bool suspended);
    bool outputSuspended() const { return outputSuspended_; }

    // Once per frame, after Update: retires finished voices.
    virtual void Update(float unscaledDelta) = 0;

  protected:
    // A new clip, for backends that upload it.
    virtual void OnClipCreated(AudioClip& /*clip*/) {}
    virtual void OnMasterVolumeChanged(float /*volume*/) {}
    virtual void OnOutputSuspended(bool /*suspended*/) {}
    static void SetBackendHandle(AudioClip& clip, std::uint32_t handle) {
        clip.backendHandle_ = handle;
    }
    const std::vector<std::unique_ptr<AudioClip>>& clips() const { return clips_; }

  private:
    struct Loaded {
        std::string path;
        AudioClip* clip;
        bool later = false;  // named, not read yet
    };
    std::vector<std::unique_ptr<AudioClip>> clips_;
    std::vector<Loaded> loaded_;
    bool loadLater_ = false;
    float masterVolume_ = 1;
    bool outputSuspended_ = false;
};

// Plays nothing but keeps every voice's time as a real device would: a clip ends after its
// length, a looping one wraps, a paused one holds. Time moves in Update, except while the output
// is suspended.
class SilentAudioDevice final : public AudioDevice {
  public:
    VoiceId StartVoice(const AudioClip& clip, float gain, bool loop) override;
    void StopVoice(VoiceId voice) override;
    void SetVoicePaused(VoiceId voice, bool paused) override;
    void SetVoiceGain(VoiceId voice, float gain) override;
    void SetVoiceLoop(VoiceId voice, bool loop) override;
    VoiceState GetVoiceState(VoiceId voice) const override;
    float VoiceTime(VoiceId voice) const override;
    int activeVoices() const override { return slots_.activeCount(); }
    void Update(float unscaledDelta) override;

    // The gain last set on a live voice (0 for a stale id), for tests.
    float VoiceGain(VoiceId voice) const;

  private:
    struct Voice {
        const AudioClip* clip = nullptr;
        double time = 0;
        float gain = 1;
        bool paused = false;
    };
    VoiceSlots slots_;
    std::array<Voice, VoiceSlots::kMaxVoices> voices_{};
};

}  // namespace platform
