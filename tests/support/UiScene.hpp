#pragma once

#include <functional>
#include <utility>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Scene.hpp"

// A headless engine with one scene, "Ui", built by `build` and loaded: the set-up of the widget
// tests. The default 1080x1920 screen matches a canvas's reference resolution, so screen pixels
// are canvas units.
inline platform::SceneHarness UiHarness(std::function<void(platform::Scene&)> build) {
    platform::SceneRegistry scenes;
    scenes.Add("Ui", 0, std::move(build));
    platform::SceneHarness h(std::move(scenes));
    h.Load("Ui");
    return h;
}
