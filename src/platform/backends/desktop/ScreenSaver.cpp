/*
 * Turns the game's sleep timeout into an X screen saver suspension, calling the server only when
 * the wanted state changes. The connection opens at the first need and stays open until
 * destruction.
 */
#include "platform/backends/desktop/ScreenSaver.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/core/Log.hpp"
#include "platform/core/Screen.hpp"

namespace platform {

ScreenSaverGuard::~ScreenSaverGuard() {
    if (suspended_) Set(false);
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void ScreenSaverGuard::Set(bool suspend) {
    auto* display = static_cast<Display*>(display_);
    XScreenSaverSuspend(display, suspend ? True : False);
    // Xlib buffers requests, so without the flush this one could sit unsent.
    XFlush(display);
    suspended_ = suspend;
}

void ScreenSaverGuard::Follow(int sleepTimeout, Log& log) {
    const bool wanted = sleepTimeout == Screen::kNeverSleep;
    // A failure is final: later frames neither retry nor log again.
    if (wanted == suspended_ || failed_) return;
    if (!wanted) {
        // Being suspended implies an open display, so Set has a connection to use.
        Set(false);
        return;
    }
    if (!display_) display_ = XOpenDisplay(nullptr);
    auto* display = static_cast<Display*>(display_);
    // The checks below short-circuit, so a null display never reaches the queries.
    int event = 0, error = 0, major = 0, minor = 0;
    // Suspending came with version 1.1 of the extension.
    if (!display || !XScreenSaverQueryExtension(display, &event, &error) ||
        !XScreenSaverQueryVersion(display, &major, &minor) || (major == 1 && minor < 1)) {
        failed_ = true;
        log.Warning("screen: cannot keep the display awake (no X screen saver extension)");
        return;
    }
    Set(true);
    log.Info("screen: the screen saver is held off while the game runs");
}

}  // namespace platform
