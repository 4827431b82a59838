/*
 * Turns off the screen's sleep timeout once, when the object starts.
 */
#include "shell/KeepScreenAwake.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Screen.hpp"

void KeepScreenAwake::Start() {
    engine().screen().sleepTimeout = platform::Screen::kNeverSleep;
}
