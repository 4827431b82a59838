#include "platform/backends/web/WebShell.hpp"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Input.hpp"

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

// The page keeps entries of its own on top of the one it was opened at, each holding its depth.
// The back button steps down one; we press the back key and put an entry back, so the button
// never leaves the game. Chromium passes over entries a page pushed before the player touched it,
// so the first touch or key pushes one more, which the button then stops at.
EM_JS(void, rollway_route_back_button, (), {
    const back = Module.rollwayBack = {depth: 0};
    const arm = () => {
        back.depth += 1;
        history.pushState({rollway: back.depth}, "");
    };
    back.onPop = (event) => {
        back.depth = event.state && event.state.rollway > 0 ? event.state.rollway : 0;
        arm();
        _rollway_back_pressed();
    };
    window.addEventListener("popstate", back.onPop);
    arm();
    const touched = navigator.userActivation && navigator.userActivation.hasBeenActive;
    if (!touched) {
        const kinds = ["touchend", "mousedown", "keydown"];
        back.onFirstTouch = () => {
            // Escape is a key press that does not count as touching the page.
            if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
            for (const kind of kinds) window.removeEventListener(kind, back.onFirstTouch, true);
            if (back.onPop) arm();
        };
        for (const kind of kinds) window.addEventListener(kind, back.onFirstTouch, true);
    }
});

// The game is over: the back button is the browser's again, one press from leaving.
EM_JS(void, rollway_show_goodbye, (), {
    const back = Module.rollwayBack;
    if (back && back.onPop) {
        window.removeEventListener("popstate", back.onPop);
        back.onPop = null;
        if (back.depth > 0) history.go(-back.depth);
    }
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
