#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/math/Math.hpp"

namespace platform {

class Canvas;
class Graphic;
class RectTransform;

// A clickable rectangle. A click is a press that starts on it (it is the topmost raycast target
// under the pointer, or the nearest button above that target) and a release inside its
// rectangle; releasing elsewhere cancels. The Canvas above it drives it; touches work through
// the primary pointer. Adding one adds a RectTransform to the object if it has none.
class Button : public Behaviour {
  public:
    enum class State { Normal, Pressed, Disabled };

    // What a spare button hands the next one made in its place: its handler list's storage.
    struct Room {
        Event<>::Room onClick;
    };
    Button() = default;
    explicit Button(Room room) : onClick(std::move(room.onClick)) {}
    Room TakeRoom() { return Room{onClick.TakeRoom()}; }

    bool interactable = true;
    // Tinted by the state colours (multiplied into its colour); null: the Graphic on this
    // object, if any.
    Graphic* targetGraphic = nullptr;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.8f, 0.8f, 0.8f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    // Drawn scale about the pivot while pressed (the hit area keeps its size).
    float pressedScale = 1;
    Event<> onClick;

    RectTransform& rectTransform() const { return *rt_; }
    // `interactable`, active and enabled, and no CanvasGroup above it says otherwise.
    bool IsInteractable() const;
    // As of the last time its canvas drew.
    State state() const { return state_; }
    bool isPressed() const { return pressedBy_ != nullptr; }
    // Raises onClick when interactable (a keyboard shortcut, the back key); false otherwise.
    bool Click();

  protected:
    void OnAttached() override;
    void OnDetached() override;
    void OnDisable() override;

  private:
    friend class Canvas;

    Graphic* target() const;
    void ApplyState(State state);
    void CancelPress();

    RectTransform* rt_ = nullptr;
    Canvas* pressedBy_ = nullptr;
    State state_ = State::Normal;
};

}  // namespace platform
