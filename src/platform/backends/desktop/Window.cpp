/*
 * Opens a GLFW window with an OpenGL ES context and turns its events into calls on an Input. Open
 * starts GLFW, creates the window and makes its context current, then hands the handle to a
 * Window, which installs the callbacks. From then on PollEvents runs those callbacks; they find
 * their Window through GLFW's user pointer, refresh the cached sizes and cursor, and queue pointer
 * and key events. The held flags pair presses with releases, so that losing the focus can end
 * whatever is still down.
 */
#include "platform/backends/desktop/Window.hpp"

#include "platform/render/Gl.hpp"  // before GLFW, which then adds no GL header of its own

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Input.hpp"

namespace platform {

namespace {

// A null description is printed as an empty string, since %s must not be given a null pointer.
void PrintGlfwError(int code, const char* description) {
    std::fprintf(stderr, "rollway: GLFW error %d: %s\n", code, description ? description : "");
}

// Returns false and leaves key untouched for a key without a mapping, so OnKey can drop it before
// using the value as an index.
bool MapKey(int glfwKey, Key& key) {
    switch (glfwKey) {
        case GLFW_KEY_ESCAPE:
            key = Key::Escape;
            return true;
        case GLFW_KEY_LEFT:
            key = Key::Left;
            return true;
        case GLFW_KEY_RIGHT:
            key = Key::Right;
            return true;
        case GLFW_KEY_UP:
            key = Key::Up;
            return true;
        case GLFW_KEY_DOWN:
            key = Key::Down;
            return true;
        case GLFW_KEY_A:
            key = Key::A;
            return true;
        case GLFW_KEY_D:
            key = Key::D;
            return true;
        case GLFW_KEY_W:
            key = Key::W;
            return true;
        case GLFW_KEY_S:
            key = Key::S;
            return true;
        case GLFW_KEY_SPACE:
            key = Key::Space;
            return true;
        // Both Enter keys give the same Key and so share one held flag.
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER:
            key = Key::Enter;
            return true;
        case GLFW_KEY_P:
            key = Key::P;
            return true;
        default:
            return false;
    }
}

// keysHeld_ is indexed by Key value and has 16 slots; a longer enum needs a larger array as well
// as a new limit here.
static_assert(static_cast<std::size_t>(Key::Count) <= 16, "every key has a held flag");

// Counted by the constructor and destructor, so that the static SetClipboardText, which has no
// handle to ask, knows whether a window exists.
int openWindows = 0;

// Valid only once the constructor has stored the user pointer, which it does before installing any
// callback.
Window* From(GLFWwindow* handle) {
    return static_cast<Window*>(glfwGetWindowUserPointer(handle));
}

// Mesa under Xvfb offers ES through EGL; other setups may only have the native API.
GLFWwindow* CreateWithContext(const WindowConfig& config, int creationApi) {
    // Hints persist between calls in GLFW, so the second attempt starts from the defaults again.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, creationApi);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    return glfwCreateWindow(config.width, config.height, config.title.c_str(), nullptr, nullptr);
}

// Shrinks w x h, keeping its shape, until it fits inside maxW x maxH; true when it had to.
bool FitInside(int& w, int& h, int maxW, int maxH) {
    // A limit of zero or less counts as unknown and leaves the size alone.
    if (maxW <= 0 || maxH <= 0 || (w <= maxW && h <= maxH)) return false;
    // The tighter side sets the scale for both: 540x960 on a 1280x720 display gives min(2.37,
    // 0.75), hence 405x720. The casts round down so the result stays inside, and max keeps a very
    // thin shape from reaching 0.
    const double scale = std::min(static_cast<double>(maxW) / w, static_cast<double>(maxH) / h);
    w = std::max(1, static_cast<int>(w * scale));
    h = std::max(1, static_cast<int>(h * scale));
    return true;
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowConfig& config, Input& input, std::string& error) {
    // Set before glfwInit, which GLFW allows, so that errors during start-up are printed too.
    glfwSetErrorCallback(PrintGlfwError);
    if (glfwInit() != GLFW_TRUE) {
        error = "cannot start GLFW (is there a display? DISPLAY is ";
        error += std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset";
        error += ")";
        return nullptr;
    }
    // A window larger than the display costs memory for pixels nobody sees (and GLFW's X11
    // code overflows its own buffers far beyond that).
    WindowConfig fitted = config;
    // Without a primary monitor the mode stays null and the requested size is used as it is.
    const GLFWvidmode* mode =
        glfwGetPrimaryMonitor() ? glfwGetVideoMode(glfwGetPrimaryMonitor()) : nullptr;
    if (mode && FitInside(fitted.width, fitted.height, mode->width, mode->height)) {
        std::fprintf(
            stderr, "rollway: a %dx%d window does not fit the %dx%d display; opening %dx%d\n",
            config.width, config.height, mode->width, mode->height, fitted.width, fitted.height);
    }
    // A failed EGL attempt may print a GLFW error even though the native attempt then succeeds.
    GLFWwindow* handle = CreateWithContext(fitted, GLFW_EGL_CONTEXT_API);
    const char* api = "EGL";
    if (!handle) {
        handle = CreateWithContext(fitted, GLFW_NATIVE_CONTEXT_API);
        api = "native";
    }
    // No Window exists yet to shut GLFW down in its destructor, so this path does it by hand.
    if (!handle) {
        glfwTerminate();
        error = "cannot open a window with an OpenGL ES 3.0 context";
        return nullptr;
    }
    // The context must be current before the swap interval is set and before the first GL call, as
    // both act on the current context.
    glfwMakeContextCurrent(handle);
    // The Window owns the handle from here on, so a later early return needs no clean-up of its
    // own.
    auto window = std::make_unique<Window>(Token{}, handle, input);
    glfwSwapInterval(config.vsync ? 1 : 0);

    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!version) {
        error = "the OpenGL ES context does not answer";
        return nullptr;
    }
    // Nor may the framebuffer outgrow what the GL can draw into.
    GLint viewport[2] = {0, 0};
    // Should the query write nothing, the limits stay 0 and FitInside does not shrink.
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    int w = window->framebufferWidth_, h = window->framebufferHeight_;
    if (FitInside(w, h, viewport[0], viewport[1])) {
        std::fprintf(stderr, "rollway: the GL draws at most %dx%d; shrinking the window to fit\n",
                     viewport[0], viewport[1]);
        // The limit is in framebuffer pixels but GLFW takes window units, so each side is
        // converted back: with a 2000 pixel framebuffer on a 1000 unit window, 1500 pixels become
        // 750 units.
        glfwSetWindowSize(handle, w * window->windowWidth_ / window->framebufferWidth_,
                          h * window->windowHeight_ / window->framebufferHeight_);
    }
    window->description_ =
        std::string(version) + " on " + (renderer ? renderer : "?") + " (" + api + ")";
    return window;
}

// The constructor is public for make_unique, but the private Token keeps other code from calling
// it. Sizes, cursor and focus are read once here because the callbacks report only later changes.
Window::Window(Token, GLFWwindow* handle, Input& input) : handle_(handle), input_(&input) {
    ++openWindows;
    glfwSetWindowUserPointer(handle_, this);
    glfwGetWindowSize(handle_, &windowWidth_, &windowHeight_);
    glfwGetFramebufferSize(handle_, &framebufferWidth_, &framebufferHeight_);
    glfwGetCursorPos(handle_, &cursorX_, &cursorY_);
    focused_ = glfwGetWindowAttrib(handle_, GLFW_FOCUSED) == GLFW_TRUE;
    glfwSetFramebufferSizeCallback(handle_, OnFramebufferSize);
    glfwSetWindowSizeCallback(handle_, OnWindowSize);
    glfwSetCursorPosCallback(handle_, OnCursorPos);
    glfwSetMouseButtonCallback(handle_, OnMouseButton);
    glfwSetKeyCallback(handle_, OnKey);
    glfwSetWindowFocusCallback(handle_, OnFocus);
    glfwSetWindowIconifyCallback(handle_, OnIconify);
}

Window::~Window() {
    --openWindows;
    glfwDestroyWindow(handle_);
    glfwTerminate();
}

void Window::PollEvents() {
    glfwPollEvents();
}

void Window::SwapBuffers() {
    glfwSwapBuffers(handle_);
}

// Polling lets the window system act on the hide before the caller goes on. Callbacks can run
// inside this call and queue input.
void Window::Hide() {
    glfwHideWindow(handle_);
    glfwPollEvents();
}

bool Window::SetClipboardText(const std::string& text) {
    if (openWindows == 0) return false;
    glfwSetClipboardString(nullptr, text.c_str());
    return true;
}

bool Window::closeRequested() const {
    return glfwWindowShouldClose(handle_) == GLFW_TRUE;
}

// Uses the horizontal axis only. With a content scale of 1, a 1080 pixel framebuffer on a 540 unit
// window gives 2.
float Window::cssPixelScale() const {
    float contentX = 1, contentY = 1;
    glfwGetWindowContentScale(handle_, &contentX, &contentY);
    const float perWindowUnit =
        windowWidth_ > 0 ? static_cast<float>(framebufferWidth_) / static_cast<float>(windowWidth_)
                         : 1.0f;
    const float scale = std::max(contentX, perWindowUnit);
    return scale > 0 ? scale : 1.0f;
}

// The y axis is flipped in window units before scaling: on a 540x960 window with a 1080x1920
// framebuffer, (100, 60) becomes (200, 1800). A window side of 0 uses a factor of 1 to avoid
// dividing by zero.
void Window::ToPixels(double x, double y, float& px, float& py) const {
    const double sx = windowWidth_ > 0 ? static_cast<double>(framebufferWidth_) / windowWidth_ : 1;
    const double sy =
        windowHeight_ > 0 ? static_cast<double>(framebufferHeight_) / windowHeight_ : 1;
    px = static_cast<float>(x * sx);
    py = static_cast<float>((windowHeight_ - y) * sy);
}

// Queues an up event for each button and key still marked as held, buttons at the last known
// cursor position. Clearing the flags makes the handlers drop a release that arrives afterwards,
// so Input does not get it twice.
void Window::ReleaseHeld() {
    // Releases that happen while another window has the focus never arrive.
    float x = 0, y = 0;
    ToPixels(cursorX_, cursorY_, x, y);
    for (std::size_t b = 0; b < buttonsHeld_.size(); ++b) {
        if (buttonsHeld_[b]) input_->QueuePointerUp(x, y, static_cast<int>(b));
        buttonsHeld_[b] = false;
    }
    for (std::size_t k = 0; k < keysHeld_.size() && k < static_cast<std::size_t>(Key::Count); ++k) {
        if (keysHeld_[k]) input_->QueueKey(static_cast<Key>(k), false);
        keysHeld_[k] = false;
    }
}

void Window::OnFramebufferSize(GLFWwindow* handle, int width, int height) {
    Window* w = From(handle);
    w->framebufferWidth_ = width;
    w->framebufferHeight_ = height;
}

void Window::OnWindowSize(GLFWwindow* handle, int width, int height) {
    Window* w = From(handle);
    w->windowWidth_ = width;
    w->windowHeight_ = height;
}

void Window::OnCursorPos(GLFWwindow* handle, double x, double y) {
    Window* w = From(handle);
    w->cursorX_ = x;
    w->cursorY_ = y;
    float px = 0, py = 0;
    w->ToPixels(x, y, px, py);
    w->input_->QueuePointerMove(px, py);
}

// GLFW sends no position with a button, so the last one from OnCursorPos is used. Buttons beyond
// the three tracked are ignored, and so is a release whose press was not seen or was already ended
// by ReleaseHeld.
void Window::OnMouseButton(GLFWwindow* handle, int button, int action, int /*mods*/) {
    Window* w = From(handle);
    if (button < 0 || button >= static_cast<int>(w->buttonsHeld_.size())) return;
    float px = 0, py = 0;
    w->ToPixels(w->cursorX_, w->cursorY_, px, py);
    const auto slot = static_cast<std::size_t>(button);
    if (action == GLFW_PRESS) {
        w->buttonsHeld_[slot] = true;
        w->input_->QueuePointerDown(px, py, button);
    } else if (action == GLFW_RELEASE && w->buttonsHeld_[slot]) {
        w->buttonsHeld_[slot] = false;
        w->input_->QueuePointerUp(px, py, button);
    }
}

void Window::OnKey(GLFWwindow* handle, int glfwKey, int /*scancode*/, int action, int /*mods*/) {
    Window* w = From(handle);
    Key key{};
    // Auto-repeat is dropped, so holding a key queues a single down event.
    if (action == GLFW_REPEAT || !MapKey(glfwKey, key)) return;
    const auto slot = static_cast<std::size_t>(key);
    if (slot >= w->keysHeld_.size()) return;
    const bool down = action == GLFW_PRESS;
    if (!down && !w->keysHeld_[slot]) return;
    w->keysHeld_[slot] = down;
    w->input_->QueueKey(key, down);
}

void Window::OnFocus(GLFWwindow* handle, int focused) {
    Window* w = From(handle);
    w->focused_ = focused == GLFW_TRUE;
    // Set only on a focus change, so a window that starts without focus does not count as left.
    w->focusLeft_ = !w->focused_;
    if (!w->focused_) {
        w->ReleaseHeld();
        ++w->timesLeft_;
    }
}

void Window::OnIconify(GLFWwindow* handle, int iconified) {
    Window* w = From(handle);
    w->iconified_ = iconified == GLFW_TRUE;
    // Only iconifying counts; restoring the window leaves the number as it is.
    if (w->iconified_) ++w->timesLeft_;
}

}  // namespace platform
