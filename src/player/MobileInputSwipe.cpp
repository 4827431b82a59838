/*
 * Turns mouse or touch drags into one-frame tap and swipe flags. Each Update clears the flags,
 * notes where a press began, measures the drag from there and, once it is longer than DEADZON,
 * raises one direction. Readers must look at the flags before the next Update wipes them.
 */
#include "player/MobileInputSwipe.hpp"

#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Input.hpp"

void MobileInputSwipe::Update() {
    tap = swipeLeft = swipeRight = swipeUp = swipeDown = false;
    const platform::Input& input = engine().input();
    const platform::Vector3 mouse = input.mousePosition();

    if (input.GetMouseButtonDown(0)) {
        tap = true;
        startTouch = {mouse.x, mouse.y};
    } else if (input.GetMouseButtonUp(0)) {
        Reset();
    }

    const bool touching = input.touchCount() > 0;
    if (touching) {
        platform::Touch first = input.GetTouch(0);
        if (first.phase == platform::TouchPhase::Began) {
            tap = true;
            startTouch = {mouse.x, mouse.y};
        } else if (first.phase == platform::TouchPhase::Ended ||
                   first.phase == platform::TouchPhase::Canceled) {
            Reset();
        }
    }

    swipeDelta = {};
    // A zero startTouch stands for no press in progress, so swipeDelta stays zero and no swipe can
    // fire.
    if (!(startTouch == Vector2{})) {
        if (touching) {
            platform::Vector3 p = input.GetTouch(0).position;
            swipeDelta = {p.x - startTouch.x, p.y - startTouch.y};
        } else if (input.GetMouseButton(0)) {
            swipeDelta = {mouse.x - startTouch.x, mouse.y - startTouch.y};
        }
    }

    if (std::sqrt(swipeDelta.x * swipeDelta.x + swipeDelta.y * swipeDelta.y) > DEADZON) {
        // The longer axis wins and a tie counts as vertical: a drag of (-120, 40) past DEADZON is
        // a left swipe.
        if (std::fabs(swipeDelta.x) > std::fabs(swipeDelta.y)) {
            (swipeDelta.x < 0 ? swipeLeft : swipeRight) = true;
        } else {
            (swipeDelta.y < 0 ? swipeDown : swipeUp) = true;
        }
        Reset();  // one swipe per press
    }
}
