/*
 * Plays named clips made of eased property tracks on UI objects. A clip is filled by chained calls
 * that add a track and then adjust the last one added. Play finds the clip, readies its targets,
 * captures a starting value for each track and shows the first frame; Update then advances the
 * clock and has Sample write the eased values. Sample relies on what Play captured, so current_,
 * length_ and starts_ belong together until the next Play.
 */
#include "platform/ui/Animator.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Time.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/RectTransform.hpp"

namespace platform {

// The input is clamped to 0 to 1, but the result may leave that range: InBack at 0.5 gives about
// -0.088 and OutBack about 1.088, so a value can swing past its ends.
float ApplyEase(Ease ease, float t) {
    t = Clamp01(t);
    constexpr float kBack = 1.70158f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
            if (t < 0.5f) return 4 * t * t * t;
            float u = 1 - t;
            return 1 - 4 * u * u * u;
        }
        case Ease::InBack:
            return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + u * u * ((kBack + 1) * u + kBack);
        }
        case Ease::OutElastic: {
            // The formula gives about 1.0005 at t = 1, so the ends are returned directly to land
            // exactly on the target.
            if (t <= 0 || t >= 1) return t;
            constexpr float kPeriod = 0.3f;
            return std::pow(2.0f, -10 * t) *
                       std::sin((t - kPeriod / 4) * (2 * 3.14159265f) / kPeriod) +
                   1;
        }
        case Ease::OutBounce: {
            constexpr float n = 7.5625f, d = 2.75f;
            // Four arcs of the same parabola. Since d * d equals n, the first reaches 1 at t = 1 /
            // d; the later ones are shifted and raised so that they also meet at 1, with low
            // points of 0.75, 0.9375 and 0.984375.
            if (t < 1 / d) return n * t * t;
            if (t < 2 / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
    }
    return t;
}

// --- AnimationClip ----------------------------------------------------------------------------

AnimationClip& AnimationClip::Add(const AnimationTrack& track) {
    tracks.push_back(track);
    return *this;
}

AnimationClip& AnimationClip::AnchoredPosition(Vector2 from, Vector2 to, Ease ease,
                                               GameObject* target) {
    return Add({.property = AnimationTrack::Property::AnchoredPosition,
                .target = target,
                .from = {from.x, from.y, 0},
                .to = {to.x, to.y, 0},
                .ease = ease});
}

AnimationClip& AnimationClip::Scale(Vector3 from, Vector3 to, Ease ease, GameObject* target) {
    return Add({.property = AnimationTrack::Property::LocalScale,
                .target = target,
                .from = from,
                .to = to,
                .ease = ease});
}

// Single numbers travel in x, here and in RotationZ; ReadProperty and WriteProperty use the same
// place.
AnimationClip& AnimationClip::Alpha(float from, float to, Ease ease, GameObject* target) {
    return Add({.property = AnimationTrack::Property::Alpha,
                .target = target,
                .from = {from, 0, 0},
                .to = {to, 0, 0},
                .ease = ease});
}

AnimationClip& AnimationClip::RotationZ(float fromDegrees, float toDegrees, Ease ease,
                                        GameObject* target) {
    return Add({.property = AnimationTrack::Property::RotationZ,
                .target = target,
                .from = {fromDegrees, 0, 0},
                .to = {toDegrees, 0, 0},
                .ease = ease});
}

// Changes the track added last, so it must follow the call that adds it; on a clip without tracks
// it does nothing. A negative duration makes the track run to the end of the clip's own duration.
AnimationClip& AnimationClip::Timed(float delay, float trackDuration) {
    if (!tracks.empty()) {
        tracks.back().delay = delay;
        tracks.back().duration = trackDuration;
    }
    return *this;
}

AnimationClip& AnimationClip::FromCurrent() {
    if (!tracks.empty()) tracks.back().fromCurrent = true;
    return *this;
}

// A track may outlast the clip: with a duration of 1, a track delayed by 0.8 and lasting 0.5 makes
// the length 1.3.
float AnimationClip::length() const {
    float end = duration;
    for (const AnimationTrack& t : tracks) {
        if (t.duration >= 0) end = std::max(end, t.delay + t.duration);
    }
    return end;
}

// --- Animator ---------------------------------------------------------------------------------

namespace {

Vector3 ReadProperty(GameObject& o, AnimationTrack::Property property) {
    switch (property) {
        case AnimationTrack::Property::AnchoredPosition: {
            Vector2 p = RectTransform::Require(o).anchoredPosition;
            return {p.x, p.y, 0};
        }
        case AnimationTrack::Property::LocalScale:
            return o.transform().localScale();
        case AnimationTrack::Property::Alpha: {
            const CanvasGroup* g = o.GetComponent<CanvasGroup>();
            // An object without a CanvasGroup counts as fully opaque.
            return {g ? g->alpha : 1.0f, 0, 0};
        }
        case AnimationTrack::Property::RotationZ:
            return {o.transform().localEulerAngles().z, 0, 0};
    }
    return {};
}

// A target that lacks the needed component is passed over without an error.
void WriteProperty(GameObject& o, AnimationTrack::Property property, Vector3 v) {
    switch (property) {
        case AnimationTrack::Property::AnchoredPosition:
            if (RectTransform* rt = o.GetComponent<RectTransform>())
                rt->anchoredPosition = {v.x, v.y};
            break;
        case AnimationTrack::Property::LocalScale:
            o.transform().SetLocalScale(v);
            break;
        case AnimationTrack::Property::Alpha:
            if (CanvasGroup* g = o.GetComponent<CanvasGroup>()) g->alpha = v.x;
            break;
        case AnimationTrack::Property::RotationZ: {
            // Only z is replaced, so the rotation about the other two axes is written back as it
            // was read.
            Vector3 e = o.transform().localEulerAngles();
            e.z = v.x;
            o.transform().SetLocalEulerAngles(e);
            break;
        }
    }
}

}  // namespace

AnimationClip& Animator::AddState(std::string name, float duration, bool loop) {
    AnimationClip& clip = states_.emplace_back();
    clip.name = std::move(name);
    clip.duration = duration;
    clip.loop = loop;
    return clip;
}

// With duplicate names the state added first wins.
AnimationClip* Animator::FindState(std::string_view name) {
    for (AnimationClip& clip : states_) {
        if (clip.name == name) return &clip;
    }
    return nullptr;
}

// Still names the clip after it has finished, since neither Update nor Complete clears current_.
std::string_view Animator::currentState() const {
    return current_ ? std::string_view(current_->name) : std::string_view();
}

GameObject& Animator::TargetOf(const AnimationTrack& track) {
    return track.target ? *track.target : gameObject();
}

bool Animator::Play(std::string_view state) {
    AnimationClip* clip = FindState(state);
    if (!clip) {
        engine().log().Warning("Animator on '", gameObject().name(), "': no state '", state, "'");
        return false;
    }
    // A pointer into states_, so the clips must keep their addresses while one is in use. An
    // unknown name has returned before this, leaving the clip in progress untouched.
    current_ = clip;
    time_ = 0;
    length_ = clip->length();
    playing_ = true;
    starts_.resize(clip->tracks.size());
    for (std::size_t i = 0; i < clip->tracks.size(); ++i) {
        const AnimationTrack& track = clip->tracks[i];
        GameObject& target = TargetOf(track);
        // Once per target, so sampling never has to add components.
        if (track.property == AnimationTrack::Property::Alpha &&
            !target.GetComponent<CanvasGroup>()) {
            target.AddComponent<CanvasGroup>();
        }
        if (track.property == AnimationTrack::Property::AnchoredPosition) {
            RectTransform::Require(target);
        }
        // All starting values are read before Sample writes anything, so one track cannot disturb
        // another's start. A looping clip keeps these values on each pass.
        starts_[i] = track.fromCurrent ? ReadProperty(target, track.property) : track.from;
    }
    Sample(0);
    return true;
}

// Jumps to the last frame and stops, looping clips included, without raising onFinished.
void Animator::Complete() {
    if (!current_) return;
    time_ = length_;
    Sample(length_);
    playing_ = false;
}

void Animator::Sample(float time) {
    if (!current_) return;
    const AnimationClip& clip = *current_;
    // A track added after Play has no starting value yet and is left out until the next Play.
    for (std::size_t i = 0; i < clip.tracks.size() && i < starts_.size(); ++i) {
        const AnimationTrack& track = clip.tracks[i];
        // A clip duration of 2 and a delay of 0.5 leave such an open-ended track 1.5.
        const float span = track.duration >= 0 ? track.duration : clip.duration - track.delay;
        // Before its delay a track holds its starting value. A span of zero or less would break
        // the division, so it becomes a jump to the end value once the delay is reached.
        const float u =
            span > 0 ? Clamp01((time - track.delay) / span) : (time >= track.delay ? 1.0f : 0.0f);
        const float k = ApplyEase(track.ease, u);
        const Vector3 from = starts_[i];
        // When two tracks drive the same property of one object, the later track's value stands.
        WriteProperty(TargetOf(track), track.property, from + (track.to - from) * k);
    }
}

void Animator::Update() {
    if (!playing_ || !current_) return;
    const Time& t = engine().time();
    time_ += useUnscaledTime ? t.unscaledDeltaTime() : t.deltaTime();
    if (time_ < length_) {
        Sample(time_);
        return;
    }
    if (current_->loop && length_ > 0) {
        // Keeps the overshoot, so the loop does not drift: with length 1, a time of 1.25 goes on
        // from 0.25. The test for a positive length keeps fmod from dividing by zero; a looping
        // clip of no length finishes like the others.
        time_ = std::fmod(time_, length_);
        Sample(time_);
        return;
    }
    time_ = length_;
    Sample(length_);
    // Cleared before the event, so that a handler which calls Play leaves the new clip running.
    playing_ = false;
    onFinished.Raise(current_->name);
}

}  // namespace platform
