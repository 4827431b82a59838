#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/Math.hpp"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Escape doubles as the phone's back key.
enum class Key { Escape, Left, Right, Up, Down, A, D, W, S, Space, Enter, P, Count };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector3 position;       // screen pixels, origin bottom-left, z = 0
    Vector3 deltaPosition;  // moved since the previous frame
};

// Pointer, touches and keys as the game reads them in one frame. Backends queue events at any
// time between frames; BeginFrame (called by the engine) folds the queue into this frame's
// snapshot, so every read within a frame agrees.
class Input {
  public:
    static constexpr int kMouseButtons = 3;
    static constexpr int kMaxTouches = 10;

    Input();

    // Positions are screen pixels with the origin at the bottom left, y up.
    void QueuePointerDown(float x, float y, int button = 0);
    void QueuePointerMove(float x, float y);
    void QueuePointerUp(float x, float y, int button = 0);
    void QueueTouch(int fingerId, TouchPhase phase, float x, float y);
    void QueueKey(Key key, bool down);
    std::size_t queuedEvents() const { return queue_.size(); }

    // Queued events become this frame's state. A touch that began this frame keeps its end for
    // the next one, so both phases are seen.
    void BeginFrame();

    // Pressed this frame; held (also true on the frame of a press); released this frame. A press
    // and release within one frame report both Down and Up.
    bool GetMouseButtonDown(int button) const { return !withheld_ && Bit(buttonDown_, button); }
    bool GetMouseButton(int button) const {
        return !withheld_ && (Bit(buttonHeld_, button) || Bit(buttonDown_, button));
    }
    bool GetMouseButtonUp(int button) const { return !withheld_ && Bit(buttonUp_, button); }
    Vector3 mousePosition() const { return mousePosition_; }

    int touchCount() const { return withheld_ ? 0 : touchCount_; }
    // Touches in the order they began; an index out of range gives a default Touch.
    Touch GetTouch(int index) const;

    bool GetKeyDown(Key key) const { return !withheld_ && Bit(keyDown_, KeyIndex(key)); }
    bool GetKey(Key key) const {
        return !withheld_ && (Bit(keyHeld_, KeyIndex(key)) || GetKeyDown(key));
    }
    bool GetKeyUp(Key key) const { return !withheld_ && Bit(keyUp_, KeyIndex(key)); }
    bool anyKeyDown() const { return !withheld_ && (keyDown_ != 0 || buttonDown_ != 0); }

    // Something drawn over the game (a full-screen ad) took this frame's input: until the next
    // BeginFrame the game sees no presses, releases, held buttons, touches or keys.
    void Withhold() { withheld_ = true; }
    bool withheld() const { return withheld_; }

    // The first finger down also drives mouse button 0 and mousePosition, so pointer-reading
    // code works on phones. Backends that already send pointer events for touches turn it off.
    bool simulateMouseWithTouches = true;

  private:
    enum class EventType : std::uint8_t { PointerDown, PointerMove, PointerUp, Touch, Key };
    struct Event {
        EventType type;
        std::uint8_t code;  // button, touch phase or key
        int finger;
        float x, y;
    };
    struct TouchSlot {
        Touch touch;
        Vector3 frameStart;
        bool beganThisFrame = false;
    };

    static constexpr int KeyIndex(Key key) { return static_cast<int>(key); }
    static constexpr bool Bit(std::uint32_t bits, int index) {
        return index >= 0 && index < 32 && ((bits >> index) & 1u) != 0;
    }

    void Push(Event event);
    void ApplyPointer(EventType type, int button, Vector3 position);
    // False when the event has to wait for the next frame.
    bool ApplyTouch(const Event& event);
    int FindTouch(int fingerId) const;
    void RemoveTouch(int slot);

    std::vector<Event> queue_;
    std::vector<Event> carried_;  // touch events held back for the next frame

    std::uint32_t buttonHeld_ = 0, buttonDown_ = 0, buttonUp_ = 0;
    std::uint32_t keyHeld_ = 0, keyDown_ = 0, keyUp_ = 0;
    Vector3 mousePosition_;

    std::array<TouchSlot, kMaxTouches> touches_{};
    int touchCount_ = 0;
    int primaryFinger_ = -1;
    bool hasPrimary_ = false;
    std::array<int, kMaxTouches> deferredFingers_{};
    int deferredCount_ = 0;
    bool withheld_ = false;
};

static_assert(static_cast<int>(Key::Count) <= 32, "key bits fit one word");

}  // namespace platform
