// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW), or marks
// it iconified or shown again as a window manager does (its WM_STATE), for the desktop checks
// under Xvfb, which has no window manager.
//   close_window TITLE SECONDS [iconic|normal]
// Waits up to 20 s for a window named TITLE, then SECONDS more, then sends the request (with a
// state: sets that state instead).
// Exit status: 0 sent, 1 no such window, 2 no display or a bad argument.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

Window FindNamed(Display* display, Window window, std::string_view title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = FindNamed(display, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view state = argc == 4 ? argv[3] : "";
    if ((argc != 3 && argc != 4) || (argc == 4 && state != "iconic" && state != "normal")) {
        std::fprintf(stderr, "usage: close_window TITLE SECONDS [iconic|normal]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    Window window = 0;
    for (int tries = 0; tries < 400 && !window; ++tries) {
        window = FindNamed(display, DefaultRootWindow(display), argv[1]);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!window) {
        XCloseDisplay(display);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));

    if (!state.empty()) {
        // What a window manager writes when it iconifies a window or shows it again.
        const Atom wmState = XInternAtom(display, "WM_STATE", False);
        const std::array<long, 2> value{state == "iconic" ? IconicState : NormalState, None};
        XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.data()),
                        static_cast<int>(value.size()));
        XFlush(display);
        XCloseDisplay(display);
        return 0;
    }

    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
