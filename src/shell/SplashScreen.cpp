/*
 * Turns off screen sleep, then leaves the wait and the loading of scene 1 to a sequence, so Start
 * itself returns without waiting.
 */
#include "shell/SplashScreen.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Sequence.hpp"

void SplashScreen::Start() {
    engine().screen().sleepTimeout = platform::Screen::kNeverSleep;
    StartSequence(MainScean(), "MainScean");
}

platform::Sequence SplashScreen::MainScean() {
    co_await platform::Seconds{kWait};
    engine().scenes().LoadScene(1);
}
