#include "platform/backends/web/WebShell.hpp"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/Engine.hpp"

namespace {

platform::Engine* backKeyEngine = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void rollway_back_pressed() {
    if (!backKeyEngine) return;
    backKeyEngine->input().QueueKey(platform::Key::Escape, true);
    backKeyEngine->input().QueueKey(platform::Key::Escape, false);
}

// The page's side, in JavaScript. Left as written: the C++ formatter would break it.
// clang-format off

EM_JS(void, rollway_route_back_button, (), {
    history.pushState({ rollway: true }, "");
    window.addEventListener("popstate", function () {
        history.pushState({ rollway: true }, "");
        _rollway_back_pressed();
    });
});

EM_JS(void, rollway_show_goodbye, (), {
    document.body.textContent = "";
    document.body.style.cssText = "margin:0;height:100vh;display:flex;align-items:center;" +
        "justify-content:center;background:#BFE6FF;color:#2D3047;font:bold 8vmin sans-serif";
    const text = document.createElement("p");
    text.id = "goodbye";
    text.textContent = "Thanks for playing";
    document.body.appendChild(text);
});

// clang-format on

namespace platform {

void RouteBackButtonTo(Engine& engine) {
    backKeyEngine = &engine;
    rollway_route_back_button();
}

void ShowGoodbyePage() {
    emscripten_cancel_main_loop();
    rollway_show_goodbye();
}

}  // namespace platform
