#pragma once

namespace platform {

class Engine;

// The browser's back button presses the game's back key, as a phone's does: the page keeps one
// history entry of its own to come back to, so the button never leaves the game.
void RouteBackButtonTo(Engine& engine);

// What the page shows once the game quits, since a page cannot close itself.
void ShowGoodbyePage();

}  // namespace platform
