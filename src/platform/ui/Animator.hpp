#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/math/Math.hpp"
#include "platform/ui/UiGeometry.hpp"

namespace platform {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    OutElastic,
    OutBounce
};

// The eased fraction for `t` in [0, 1] (0 at 0 and 1 at 1; the back and elastic curves
// overshoot in between).
float ApplyEase(Ease ease, float t);

// One property moving from `from` to `to` during part of a clip.
struct AnimationTrack {
    enum class Property { AnchoredPosition, LocalScale, Alpha, RotationZ };

    Property property = Property::AnchoredPosition;
    GameObject* target = nullptr;  // null: the animator's own object
    // AnchoredPosition uses x and y, LocalScale x, y and z; Alpha (of the target's
    // CanvasGroup, added when missing) and RotationZ (degrees, counter-clockwise) use x.
    Vector3 from, to;
    bool fromCurrent = false;  // start from the value the property has when the state starts
    float delay = 0;           // seconds into the clip before it moves (holding `from`)
    float duration = -1;       // seconds; < 0: until the clip's end
    Ease ease = Ease::OutCubic;
};

// A named state: tracks played together over `duration` seconds.
struct AnimationClip {
    std::string name;
    float duration = 0.3f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;

    AnimationClip& Add(const AnimationTrack& track);
    AnimationClip& AnchoredPosition(Vector2 from, Vector2 to, Ease ease = Ease::OutCubic,
                                    GameObject* target = nullptr);
    AnimationClip& Scale(Vector3 from, Vector3 to, Ease ease = Ease::OutCubic,
                         GameObject* target = nullptr);
    AnimationClip& Alpha(float from, float to, Ease ease = Ease::OutCubic,
                         GameObject* target = nullptr);
    AnimationClip& RotationZ(float fromDegrees, float toDegrees, Ease ease = Ease::Linear,
                             GameObject* target = nullptr);
    // Modify the last track added.
    AnimationClip& Timed(float delay, float duration = -1);
    AnimationClip& FromCurrent();

    // The time the last track ends (at least `duration`).
    float length() const;
};

// Plays named UI states ("Show", "Hide", ...). Runs after game code and before canvases draw,
// on unscaled time by default so menus move while the game is paused.
class Animator : public Behaviour {
  public:
    static constexpr int kExecutionOrder = 900;

    bool useUnscaledTime = true;
    // Raised with the state's name when a non-looping state reaches its end.
    Event<std::string_view> onFinished;

    // The returned clip stays valid as more states are added.
    AnimationClip& AddState(std::string name, float duration, bool loop = false);
    AnimationClip* FindState(std::string_view name);

    // Starts a state from its beginning (restarting it if it is playing) and shows its first
    // pose at once. An unknown name logs a warning and returns false.
    bool Play(std::string_view state);
    // Freezes where it is.
    void Stop() { playing_ = false; }
    // Shows the current state's final pose and stops.
    void Complete();

    std::string_view currentState() const;
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }

    void Update() override;

  private:
    void Sample(float time);
    GameObject& TargetOf(const AnimationTrack& track);

    std::deque<AnimationClip> states_;
    AnimationClip* current_ = nullptr;
    std::vector<Vector3> starts_;  // per track of the current state
    float time_ = 0;
    float length_ = 0;
    bool playing_ = false;
};

}  // namespace platform
