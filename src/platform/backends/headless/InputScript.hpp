#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Input.hpp"
#include "platform/math/Math.hpp"

namespace platform {

// Scripted input for headless runs: a timeline of events keyed by frame. Frame 0 is the frame of
// the first Feed. Each action is placed at the cursor (never before the next frame to be fed)
// and moves the cursor past the frames it takes, so calls chain in order:
//   script.Tap(540, 400).Wait(30).Drag({100, 500, 0}, {900, 500, 0}, 10).Key(Key::Escape);
// At() moves the cursor back to overlay actions, e.g. a key held during a drag.
class InputScript {
  public:
    InputScript& At(int frame);
    InputScript& Wait(int frames);

    // Pointer (mouse button 0). Press, Move, Release and Tap take one frame each.
    InputScript& Press(float x, float y);
    InputScript& Move(float x, float y);
    InputScript& Release(float x, float y);
    InputScript& Tap(float x, float y);  // press and release in the same frame
    // Press at `from`, moves spread evenly over `frames` frames, release at `to` on the last.
    InputScript& Drag(Vector3 from, Vector3 to, int frames);

    // Down now, up `framesHeld` frames later.
    InputScript& Key(platform::Key key, int framesHeld = 1);
    InputScript& KeyDown(platform::Key key);
    InputScript& KeyUp(platform::Key key);

    // The same as touches of one finger.
    InputScript& TouchPress(int fingerId, float x, float y);
    InputScript& TouchMove(int fingerId, float x, float y);
    InputScript& TouchRelease(int fingerId, float x, float y);
    InputScript& TouchCancel(int fingerId, float x, float y);
    InputScript& TouchTap(int fingerId, float x, float y);
    InputScript& TouchDrag(int fingerId, Vector3 from, Vector3 to, int frames);

    // Once before each engine step: queues what is due this frame.
    void Feed(Input& input);

    int frame() const { return fed_; }  // frames fed so far
    int cursor() const { return Start(); }
    bool done() const { return next_ >= events_.size(); }
    // Drops everything not yet fed; the cursor goes to the next frame.
    void Clear();

  private:
    enum class Kind : std::uint8_t { PointerDown, PointerMove, PointerUp, Touch, KeyDown, KeyUp };
    struct Scripted {
        int frame;
        Kind kind;
        std::uint8_t code;  // touch phase or key
        int finger;
        float x, y;
    };

    int Start() const { return cursor_ > fed_ ? cursor_ : fed_; }
    void Add(int frame, Kind kind, std::uint8_t code, int finger, float x, float y);
    // One event of the first finger at the next free frame.
    InputScript& Single(Kind kind, std::uint8_t code, float x, float y);
    void AddTouch(int frame, int fingerId, TouchPhase phase, float x, float y);
    // One touch event at the next free frame.
    InputScript& TouchEvent(int fingerId, TouchPhase phase, float x, float y);

    std::vector<Scripted> events_;  // by frame, in insertion order within a frame
    std::size_t next_ = 0;
    int fed_ = 0;
    int cursor_ = 0;
};

}  // namespace platform
