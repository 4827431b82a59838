/*
 * Keeps the screen awake, waits kWait seconds and then loads scene 1.
 */
#include "ads/SplashScreen.hpp"

#include "platform/Engine.hpp"

void SplashScreen::Start() {
    engine().screen().sleepTimeout = platform::Screen::kNeverSleep;
    StartSequence(MainScean(), "MainScean");
}

platform::Sequence SplashScreen::MainScean() {
    co_await platform::Seconds{kWait};
    engine().scenes().LoadScene(1);
}
