/*
 * Turns queued events into the state of pointer, keys and touches for one frame. The Queue methods
 * just append; nothing is visible until BeginFrame clears the last frame's edges, ages the touches
 * and replays the queue in arrival order. A touch event that would overwrite a phase not yet shown
 * is carried to the next frame instead. Touches can also drive the pointer, through the same
 * ApplyPointer that real pointer events use.
 */
#include "platform/core/Input.hpp"

namespace platform {

namespace {
constexpr std::size_t kQueueReserve = 256;

bool IsOver(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}
}  // namespace

// Both lists get the room because BeginFrame swaps them, so each takes its turn as the queue.
Input::Input() {
    queue_.reserve(kQueueReserve);
    carried_.reserve(kQueueReserve);
}

void Input::Push(Event event) {
    queue_.push_back(event);
}

namespace {
// Out-of-range buttons still move the pointer but press nothing.
std::uint8_t ButtonCode(int button) {
    return button >= 0 && button < Input::kMouseButtons ? static_cast<std::uint8_t>(button)
                                                        : std::uint8_t{0xFF};
}
}  // namespace

void Input::QueuePointerDown(float x, float y, int button) {
    Push({EventType::PointerDown, ButtonCode(button), 0, x, y});
}

void Input::QueuePointerMove(float x, float y) {
    Push({EventType::PointerMove, 0, 0, x, y});
}

void Input::QueuePointerUp(float x, float y, int button) {
    Push({EventType::PointerUp, ButtonCode(button), 0, x, y});
}

void Input::QueueTouch(int fingerId, TouchPhase phase, float x, float y) {
    Push({EventType::Touch, static_cast<std::uint8_t>(phase), fingerId, x, y});
}

void Input::QueueKey(Key key, bool down) {
    // Count is not a key. Each real key's code becomes a bit position in a 32-bit mask.
    if (key == Key::Count) return;
    // The finger field carries the direction.
    Push({EventType::Key, static_cast<std::uint8_t>(key), down ? 1 : 0, 0, 0});
}

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount_) return Touch{};
    return touches_[static_cast<std::size_t>(index)].touch;
}

void Input::BeginFrame() {
    withheld_ = false;
    buttonDown_ = buttonUp_ = 0;
    keyDown_ = keyUp_ = 0;

    // Ended touches were shown for their one frame; the rest rest until an event moves them.
    for (int i = touchCount_ - 1; i >= 0; --i) {
        // Removal shifts later touches down, so walking backwards moves only those already
        // checked.
        if (IsOver(touches_[static_cast<std::size_t>(i)].touch.phase)) RemoveTouch(i);
    }
    for (int i = 0; i < touchCount_; ++i) {
        TouchSlot& s = touches_[static_cast<std::size_t>(i)];
        s.touch.phase = TouchPhase::Stationary;
        s.touch.deltaPosition = Vector3{};
        // Deltas are measured from here, so several moves in one frame add up: from x = 10 to 13
        // and then 18 reports 8, not 5.
        s.frameStart = s.touch.position;
        s.beganThisFrame = false;
    }

    deferredCount_ = 0;
    carried_.clear();
    for (const Event& e : queue_) {
        switch (e.type) {
            case EventType::PointerDown:
            case EventType::PointerMove:
            case EventType::PointerUp:
                ApplyPointer(e.type, e.code, Vector3{e.x, e.y, 0});
                break;
            case EventType::Key: {
                std::uint32_t bit = 1u << e.code;
                if (e.finger != 0) {
                    // Auto-repeat sends downs while held: only the first one counts.
                    if ((keyHeld_ & bit) == 0) keyDown_ |= bit;
                    keyHeld_ |= bit;
                } else if ((keyHeld_ & bit) != 0) {
                    keyHeld_ &= ~bit;
                    // A press and release queued in the same frame leave both edge bits set and
                    // the held bit clear, so a quick tap is not lost. A release without a held
                    // press is ignored.
                    keyUp_ |= bit;
                }
                break;
            }
            case EventType::Touch: {
                // Once one event of a finger waits, its later ones must wait too, or they would
                // overtake it. Began, Ended, Began in one batch take three frames: the first shows
                // Began, the second Ended, the third the new Began.
                bool deferred = false;
                for (int i = 0; i < deferredCount_; ++i) {
                    if (deferredFingers_[static_cast<std::size_t>(i)] == e.finger) deferred = true;
                }
                if (!deferred && !ApplyTouch(e)) {
                    deferred = true;
                    if (deferredCount_ < kMaxTouches) {
                        deferredFingers_[static_cast<std::size_t>(deferredCount_++)] = e.finger;
                    }
                }
                if (deferred) carried_.push_back(e);
                break;
            }
        }
    }
    // Carried events now head the queue, ahead of whatever is queued before the next frame.
    queue_.swap(carried_);
    carried_.clear();
}

// The position follows every event, but the bits change only for a valid button. A release counts
// only if the button was held, so a stray one reports nothing.
void Input::ApplyPointer(EventType type, int button, Vector3 position) {
    mousePosition_ = position;
    if (button < 0 || button >= kMouseButtons) return;
    std::uint32_t bit = 1u << button;
    if (type == EventType::PointerDown) {
        buttonDown_ |= bit;
        buttonHeld_ |= bit;
    } else if (type == EventType::PointerUp && (buttonHeld_ & bit) != 0) {
        buttonHeld_ &= ~bit;
        buttonUp_ |= bit;
    }
}

// Returns false when the event must wait for the next frame; true means it was used up, even if it
// was ignored.
bool Input::ApplyTouch(const Event& e) {
    auto phase = static_cast<TouchPhase>(e.code);
    Vector3 position{e.x, e.y, 0};
    int index = FindTouch(e.finger);
    TouchSlot* slot = index >= 0 ? &touches_[static_cast<std::size_t>(index)] : nullptr;
    bool primary = simulateMouseWithTouches && hasPrimary_ && primaryFinger_ == e.finger;

    if (phase == TouchPhase::Began && !slot) {
        if (touchCount_ == kMaxTouches) return true;  // no room: the finger is ignored
        TouchSlot& s = touches_[static_cast<std::size_t>(touchCount_++)];
        s.touch = Touch{e.finger, TouchPhase::Began, position, Vector3{}};
        s.frameStart = position;
        s.beganThisFrame = true;
        // The first finger down becomes the pointer with button 0. Fingers already down do not
        // take over when it lifts; the next one to begin does.
        if (simulateMouseWithTouches && !hasPrimary_) {
            hasPrimary_ = true;
            primaryFinger_ = e.finger;
            ApplyPointer(EventType::PointerDown, 0, position);
        }
        return true;
    }
    if (!slot) return true;  // events of a finger never seen down
    if (IsOver(slot->touch.phase)) {
        // The same finger id is back down before its end was shown: next frame.
        return phase != TouchPhase::Began;
    }
    if (IsOver(phase)) {
        if (slot->beganThisFrame) return false;  // show Began first, the end next frame
        slot->touch.phase = phase;
        slot->touch.position = position;
        slot->touch.deltaPosition = position - slot->frameStart;
        if (primary) {
            hasPrimary_ = false;
            ApplyPointer(EventType::PointerUp, 0, position);
        }
        return true;
    }
    // Moved, Stationary, or a repeated Began: a position update.
    slot->touch.position = position;
    // A touch that moves in its first frame keeps phase Began and a zero delta, though its
    // position is updated. The next frame measures from that updated position.
    if (!slot->beganThisFrame) {
        slot->touch.deltaPosition = position - slot->frameStart;
        if (!(position == slot->frameStart)) slot->touch.phase = TouchPhase::Moved;
    }
    if (primary) ApplyPointer(EventType::PointerMove, 0, position);
    return true;
}

int Input::FindTouch(int fingerId) const {
    for (int i = 0; i < touchCount_; ++i) {
        if (touches_[static_cast<std::size_t>(i)].touch.fingerId == fingerId) return i;
    }
    return -1;
}

void Input::RemoveTouch(int slot) {
    // Shifting, rather than swapping in the last one, keeps touches in the order they went down.
    // Indices after the removed slot drop by one.
    for (int i = slot; i + 1 < touchCount_; ++i) {
        touches_[static_cast<std::size_t>(i)] = touches_[static_cast<std::size_t>(i + 1)];
    }
    --touchCount_;
}

}  // namespace platform
