/*
 * Keeps a list of input events sorted by frame and replays it into an Input. The chained calls
 * place events at Start(), the later of the cursor and the next frame to feed, then move the
 * cursor on. Feed must run once per frame: it queues the events that are due and advances fed_,
 * the script's only clock. next_ splits the list into events already fed and those still waiting.
 */
#include "platform/backends/headless/InputScript.hpp"

#include <algorithm>

namespace platform {

namespace {
// Callers clamp steps to at least 1, so the division is defined; step == steps lands on `to`.
Vector3 Along(Vector3 from, Vector3 to, int step, int steps) {
    return Lerp(from, to, static_cast<float>(step) / static_cast<float>(steps));
}
}  // namespace

// upper_bound puts the event after others of the same frame: adding frame 5 to 3, 5, 5, 8 places
// it just before the 8. The search starts at next_, so a new event cannot land among those already
// fed, where Feed would miss it.
void InputScript::Add(int frame, Kind kind, std::uint8_t code, int finger, float x, float y) {
    Scripted e{frame, kind, code, finger, x, y};
    auto at = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(),
                               frame, [](int f, const Scripted& s) { return f < s.frame; });
    events_.insert(at, e);
}

void InputScript::AddTouch(int frame, int fingerId, TouchPhase phase, float x, float y) {
    Add(frame, Kind::Touch, static_cast<std::uint8_t>(phase), fingerId, x, y);
}

InputScript& InputScript::Single(Kind kind, std::uint8_t code, float x, float y) {
    int f = Start();
    Add(f, kind, code, 0, x, y);
    cursor_ = f + 1;
    return *this;
}

// A frame already fed is accepted but has no effect on the past: with 12 frames fed, At(5) places
// the next action at 12.
InputScript& InputScript::At(int frame) {
    cursor_ = frame;
    return *this;
}

// Counts from Start(), not from a cursor that has fallen behind: with 10 frames fed and the cursor
// at 4, Wait(5) gives 15. Negative waits count as 0.
InputScript& InputScript::Wait(int frames) {
    cursor_ = Start() + std::max(frames, 0);
    return *this;
}

InputScript& InputScript::Press(float x, float y) {
    return Single(Kind::PointerDown, 0, x, y);
}

InputScript& InputScript::Move(float x, float y) {
    return Single(Kind::PointerMove, 0, x, y);
}

InputScript& InputScript::Release(float x, float y) {
    return Single(Kind::PointerUp, 0, x, y);
}

// Both events share a frame, so the order of the two Add calls is what puts the press first.
InputScript& InputScript::Tap(float x, float y) {
    int f = Start();
    Add(f, Kind::PointerDown, 0, 0, x, y);
    Add(f, Kind::PointerUp, 0, 0, x, y);
    cursor_ = f + 1;
    return *this;
}

// Takes frames + 1 frames. Starting at 20 with frames = 10, the press is at 20, moves are at 21 to
// 30, the release is at 30 and the cursor ends at 31. The last move is added before the release,
// so the pointer reaches `to` while still down.
InputScript& InputScript::Drag(Vector3 from, Vector3 to, int frames) {
    frames = std::max(frames, 1);
    int f = Start();
    Add(f, Kind::PointerDown, 0, 0, from.x, from.y);
    for (int k = 1; k <= frames; ++k) {
        Vector3 p = Along(from, to, k, frames);
        Add(f + k, Kind::PointerMove, 0, 0, p.x, p.y);
    }
    Add(f + frames, Kind::PointerUp, 0, 0, to.x, to.y);
    cursor_ = f + frames + 1;
    return *this;
}

// At least one frame lies between down and up. Starting at 20 with framesHeld = 3, the key goes
// down at 20 and up at 23, and the cursor ends at 24.
InputScript& InputScript::Key(platform::Key key, int framesHeld) {
    framesHeld = std::max(framesHeld, 1);
    int f = Start();
    Add(f, Kind::KeyDown, static_cast<std::uint8_t>(key), 0, 0, 0);
    Add(f + framesHeld, Kind::KeyUp, static_cast<std::uint8_t>(key), 0, 0, 0);
    cursor_ = f + framesHeld + 1;
    return *this;
}

// The key stays down until a KeyUp is scripted; nothing adds one.
InputScript& InputScript::KeyDown(platform::Key key) {
    return Single(Kind::KeyDown, static_cast<std::uint8_t>(key), 0, 0);
}

InputScript& InputScript::KeyUp(platform::Key key) {
    return Single(Kind::KeyUp, static_cast<std::uint8_t>(key), 0, 0);
}

InputScript& InputScript::TouchEvent(int fingerId, TouchPhase phase, float x, float y) {
    int f = Start();
    AddTouch(f, fingerId, phase, x, y);
    cursor_ = f + 1;
    return *this;
}

InputScript& InputScript::TouchPress(int fingerId, float x, float y) {
    return TouchEvent(fingerId, TouchPhase::Began, x, y);
}

InputScript& InputScript::TouchMove(int fingerId, float x, float y) {
    return TouchEvent(fingerId, TouchPhase::Moved, x, y);
}

InputScript& InputScript::TouchRelease(int fingerId, float x, float y) {
    return TouchEvent(fingerId, TouchPhase::Ended, x, y);
}

InputScript& InputScript::TouchCancel(int fingerId, float x, float y) {
    return TouchEvent(fingerId, TouchPhase::Canceled, x, y);
}

InputScript& InputScript::TouchTap(int fingerId, float x, float y) {
    int f = Start();
    AddTouch(f, fingerId, TouchPhase::Began, x, y);
    AddTouch(f, fingerId, TouchPhase::Ended, x, y);
    cursor_ = f + 1;
    return *this;
}

// Same timing as Drag. For two fingers at once, move the cursor back with At before the second
// call.
InputScript& InputScript::TouchDrag(int fingerId, Vector3 from, Vector3 to, int frames) {
    frames = std::max(frames, 1);
    int f = Start();
    AddTouch(f, fingerId, TouchPhase::Began, from.x, from.y);
    for (int k = 1; k <= frames; ++k) {
        Vector3 p = Along(from, to, k, frames);
        AddTouch(f + k, fingerId, TouchPhase::Moved, p.x, p.y);
    }
    AddTouch(f + frames, fingerId, TouchPhase::Ended, to.x, to.y);
    cursor_ = f + frames + 1;
    return *this;
}

// The code byte is cast back to a phase or a key according to the kind.
void InputScript::Feed(Input& input) {
    while (next_ < events_.size() && events_[next_].frame <= fed_) {
        const Scripted& e = events_[next_++];
        switch (e.kind) {
            case Kind::PointerDown:
                input.QueuePointerDown(e.x, e.y);
                break;
            case Kind::PointerMove:
                input.QueuePointerMove(e.x, e.y);
                break;
            case Kind::PointerUp:
                input.QueuePointerUp(e.x, e.y);
                break;
            case Kind::Touch:
                input.QueueTouch(e.finger, static_cast<TouchPhase>(e.code), e.x, e.y);
                break;
            case Kind::KeyDown:
                input.QueueKey(static_cast<platform::Key>(e.code), true);
                break;
            case Kind::KeyUp:
                input.QueueKey(static_cast<platform::Key>(e.code), false);
                break;
        }
    }
    // Long runs reuse the storage once everything scripted has been fed.
    if (next_ == events_.size()) {
        // clear keeps the vector's capacity. next_ must go back to 0 with it, or it would point
        // past the end of the emptied list.
        events_.clear();
        next_ = 0;
    }
    // Advances even when nothing was due, so quiet frames count too.
    ++fed_;
}

// The frame count carries on. A press already fed gets no release if that release is among the
// dropped events.
void InputScript::Clear() {
    events_.clear();
    next_ = 0;
    cursor_ = fed_;
}

}  // namespace platform
