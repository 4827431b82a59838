/*
 * Plays the game's clips through OpenAL on the default output device. Opening makes the device,
 * the context and a pool of sources, and a failure at any of these steps gives a silent device
 * instead. Each non-empty clip is uploaded once to its own buffer, and starting a voice picks a
 * slot, points that slot's source at the buffer and hands back an id. Later calls turn the id into
 * a slot index again, and a stale id does nothing. Sources run out by themselves, so slots are
 * freed only when a voice is stopped, at each update or just before a new voice starts.
 */
#include "platform/backends/openal/OpenALAudioDevice.hpp"

#include <AL/al.h>
#include <AL/alc.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "platform/core/Log.hpp"

namespace platform {

// The arrays run in parallel: index i is the same voice in sources, slots, paused and
// heldBySuspend. Only the first slots.count() sources exist, so loops must stop there and not at
// kSources.
struct OpenALAudioDevice::Impl {
    Log* log = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::array<ALuint, kSources> sources{};
    VoiceSlots slots{0};
    // What the caller asked for, kept apart from the source's own state, which a suspended output
    // may also set to paused.
    std::array<bool, kSources> paused{};
    // The whole output stops and starts again where it was (ALC_SOFT_pause_device); without
    // it the sources that were playing are paused and played again.
    using DeviceCall = void (*)(ALCdevice*);
    DeviceCall pauseDevice = nullptr;
    DeviceCall resumeDevice = nullptr;
    std::array<bool, kSources> heldBySuspend{};
    bool bufferErrorLogged = false;
};

namespace {

// The sound libraries print their own lines while they look for a device (ALSA's config
// errors, OpenAL's backend failures) straight to standard error. A machine without a sound
// device gets our one warning instead.
class QuietStderr {
  public:
    QuietStderr() {
        // Text already buffered must leave before the descriptor is redirected, or it would end up
        // in /dev/null.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved copy the real stream could not be put back, so nothing is redirected
        // then.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

ALint SourceState(ALuint source) {
    // Stays AL_STOPPED if the query fails, so a source that cannot be read counts as finished.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}
}  // namespace

std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::Open(Log& log) {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    {
        // Lives only for this block, so standard error is back before any warning below is logged.
        QuietStderr quiet;
        device = alcOpenDevice(nullptr);
        if (device) context = alcCreateContext(device, nullptr);
    }
    if (!device) {
        log.Warning("audio: no output device, playing silently");
        return nullptr;
    }
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        log.Warning("audio: no OpenAL context, playing silently");
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->log = &log;
    impl->device = device;
    impl->context = context;
    // As many sources as the implementation gives, up to the pool size.
    int made = 0;
    // Clears an older error, which would otherwise be taken for a failure of the first
    // alGenSources.
    alGetError();
    // One at a time, because a request for the whole pool fails as a whole. If the sixth call
    // fails, made is 5 and entries 0 to 4 are usable.
    while (made < kSources) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) break;
        impl->sources[static_cast<std::size_t>(made++)] = source;
    }
    if (made == 0) {
        log.Warning("audio: OpenAL gave no sources, playing silently");
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    impl->slots = VoiceSlots(made);
#if !defined(__EMSCRIPTEN__)
    // (A page's sound is held by the page itself, through its audio context; asking for the
    // calls by name would link Emscripten's whole table of them into the web module.)
    if (alcIsExtensionPresent(device, "ALC_SOFT_pause_device") == ALC_TRUE) {
        impl->pauseDevice =
            reinterpret_cast<Impl::DeviceCall>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
        impl->resumeDevice =
            reinterpret_cast<Impl::DeviceCall>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
        // OnOutputSuspended tests pauseDevice alone, so it must be null unless both calls were
        // found.
        if (!impl->pauseDevice || !impl->resumeDevice) impl->pauseDevice = nullptr;
    }
#endif
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    log.Info("audio: OpenAL on '", name ? name : "?", "' with ", made, " voices");
    return std::make_unique<OpenALAudioDevice>(Token{}, std::move(impl));
}

OpenALAudioDevice::OpenALAudioDevice(Token, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The order matters: OpenAL refuses to delete a buffer that a source still holds, so sources are
// stopped and detached first. The deletions need the context current, and the context must go
// before its device is closed.
OpenALAudioDevice::~OpenALAudioDevice() {
    Impl& m = *impl_;
    int count = m.slots.count();
    for (int i = 0; i < count; ++i) {
        ALuint s = m.sources[static_cast<std::size_t>(i)];
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
    }
    alDeleteSources(count, m.sources.data());
    for (const auto& clip : clips()) {
        ALuint buffer = clip->backendHandle();
        if (buffer != 0) alDeleteBuffers(1, &buffer);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m.context);
    alcCloseDevice(m.device);
}

int OpenALAudioDevice::sourceCount() const {
    return impl_->slots.count();
}

void OpenALAudioDevice::OnClipCreated(AudioClip& clip) {
    if (clip.sampleCount() == 0) return;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        impl_->log->Error("audio: no buffer for clip '", clip.name(), "'");
        return;
    }
    // The size is in bytes: 22050 mono samples of 16 bits take 44100 bytes and last one second at
    // 22050 Hz.
    alBufferData(buffer, AL_FORMAT_MONO16, clip.samples().data(),
                 static_cast<ALsizei>(clip.sampleCount() * sizeof(std::int16_t)),
                 static_cast<ALsizei>(clip.sampleRate()));
    if (alGetError() != AL_NO_ERROR) {
        impl_->log->Error("audio: clip '", clip.name(), "' was refused by OpenAL");
        alDeleteBuffers(1, &buffer);
        return;
    }
    // Reached only after a successful upload; StartVoice refuses a clip whose handle is 0.
    SetBackendHandle(clip, buffer);
}

void OpenALAudioDevice::OnMasterVolumeChanged(float volume) {
    alListenerf(AL_GAIN, volume);
}

// A slot can still be active after its source ran out, until the next Retire, so the source is
// asked as well.
int OpenALAudioDevice::Live(VoiceId voice) const {
    int index = impl_->slots.Find(voice);
    if (index < 0) return -1;
    ALuint s = impl_->sources[static_cast<std::size_t>(index)];
    return SourceState(s) == AL_STOPPED ? -1 : index;
}

VoiceId OpenALAudioDevice::StartVoice(const AudioClip& clip, float gain, bool loop) {
    Impl& m = *impl_;
    if (clip.backendHandle() == 0) return kNoVoice;
    Retire();  // so a voice that just ran out is reused before a playing one is taken
    int index = m.slots.Choose();
    if (index < 0) return kNoVoice;
    ALuint s = m.sources[static_cast<std::size_t>(index)];
    alSourceStop(s);  // a stolen voice, or a finished one
    // OpenAL rejects a new buffer on a playing or paused source, hence the stop before it.
    alSourcei(s, AL_BUFFER, static_cast<ALint>(clip.backendHandle()));
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_GAIN, gain);
    alSourcePlay(s);
    // The slot's last voice may have been paused, and its flag would make the new one report
    // Paused and escape Retire.
    m.paused[static_cast<std::size_t>(index)] = false;
    return m.slots.Activate(index, loop);
}

void OpenALAudioDevice::StopVoice(VoiceId voice) {
    // Find and not Live, so a voice that has already run out gives its slot back too.
    int index = impl_->slots.Find(voice);
    if (index < 0) return;
    alSourceStop(impl_->sources[static_cast<std::size_t>(index)]);
    impl_->slots.Release(index);
}

void OpenALAudioDevice::SetVoicePaused(VoiceId voice, bool paused) {
    int index = Live(voice);
    // Playing a source that already plays would restart it.
    if (index < 0 || impl_->paused[static_cast<std::size_t>(index)] == paused) return;
    ALuint s = impl_->sources[static_cast<std::size_t>(index)];
    if (paused) {
        alSourcePause(s);
    } else {
        alSourcePlay(s);  // resumes a paused source where it was
    }
    impl_->paused[static_cast<std::size_t>(index)] = paused;
}

void OpenALAudioDevice::SetVoiceGain(VoiceId voice, float gain) {
    int index = impl_->slots.Find(voice);
    if (index >= 0) alSourcef(impl_->sources[static_cast<std::size_t>(index)], AL_GAIN, gain);
}

void OpenALAudioDevice::SetVoiceLoop(VoiceId voice, bool loop) {
    int index = impl_->slots.Find(voice);
    if (index < 0) return;
    alSourcei(impl_->sources[static_cast<std::size_t>(index)], AL_LOOPING,
              loop ? AL_TRUE : AL_FALSE);
    // The slot holds its own copy of the flag, first set by Activate, and must agree with the
    // source.
    impl_->slots[index].loop = loop;
}

VoiceState OpenALAudioDevice::GetVoiceState(VoiceId voice) const {
    int index = Live(voice);
    if (index < 0) return VoiceState::Stopped;
    // Read from the caller's flag, so a voice held only by a suspended output still reports
    // Playing.
    return impl_->paused[static_cast<std::size_t>(index)] ? VoiceState::Paused
                                                          : VoiceState::Playing;
}

float OpenALAudioDevice::VoiceTime(VoiceId voice) const {
    int index = Live(voice);
    if (index < 0) return 0.0f;
    ALfloat seconds = 0;
    // The offset is within the buffer, so a looping voice starts from 0 again on each pass.
    alGetSourcef(impl_->sources[static_cast<std::size_t>(index)], AL_SEC_OFFSET, &seconds);
    return seconds;
}

// Paused voices count too. Being const, this cannot retire finished slots, so it checks each
// source and skips them.
int OpenALAudioDevice::activeVoices() const {
    int n = 0;
    for (int i = 0; i < impl_->slots.count(); ++i) {
        if (impl_->slots[i].active &&
            SourceState(impl_->sources[static_cast<std::size_t>(i)]) != AL_STOPPED) {
            ++n;
        }
    }
    return n;
}

void OpenALAudioDevice::Retire() {
    Impl& m = *impl_;
    for (int i = 0; i < m.slots.count(); ++i) {
        if (!m.slots[i].active || m.paused[static_cast<std::size_t>(i)]) continue;
        if (SourceState(m.sources[static_cast<std::size_t>(i)]) == AL_STOPPED) m.slots.Release(i);
    }
}

void OpenALAudioDevice::OnOutputSuspended(bool suspended) {
    Impl& m = *impl_;
    if (m.pauseDevice) {
        (suspended ? m.pauseDevice : m.resumeDevice)(m.device);
        return;
    }
    for (int i = 0; i < m.slots.count(); ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const ALuint s = m.sources[slot];
        if (suspended) {
            // Only sources playing now are marked, so voices the caller had paused stay paused on
            // resume.
            m.heldBySuspend[slot] = SourceState(s) == AL_PLAYING;
            if (m.heldBySuspend[slot]) alSourcePause(s);
        } else if (m.heldBySuspend[slot]) {
            m.heldBySuspend[slot] = false;
            // The caller may have acted meanwhile. A voice held here and then paused through
            // SetVoicePaused has its flag set and stays silent; one that was stopped is no longer
            // AL_PAUSED and is not started again.
            if (!m.paused[slot] && SourceState(s) == AL_PAUSED) alSourcePlay(s);
        }
    }
}

void OpenALAudioDevice::Update(float /*unscaledDelta*/) {
    Retire();
}

// Never returns null, so callers need no check for a machine without sound.
std::unique_ptr<AudioDevice> OpenOpenALAudio(Log& log) {
    if (auto device = OpenALAudioDevice::Open(log)) return device;
    return std::make_unique<SilentAudioDevice>();
}

}  // namespace platform
