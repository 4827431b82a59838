#pragma once

#include <array>
#include <memory>
#include <string>

struct GLFWwindow;

namespace platform {

class Input;

struct WindowConfig {
    int width = 540;  // window size in screen coordinates
    int height = 960;
    std::string title = "Rollway";
    bool resizable = true;
    bool vsync = true;
};

// A GLFW window with a current OpenGL ES 3.0 context. Its events go into the engine's input:
// pointer positions in framebuffer pixels with the origin at the bottom left.
class Window {
  public:
    // Null, with a message saying what failed, when GLFW or the context cannot start.
    static std::unique_ptr<Window> Open(const WindowConfig& config, Input& input,
                                        std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending window, pointer and key events.
    void PollEvents();
    void SwapBuffers();
    bool closeRequested() const;
    // Takes the window off the screen at once; it is destroyed with this object.
    void Hide();
    // The clipboard of the desktop; false when no window is open to own it.
    static bool SetClipboardText(const std::string& text);
    bool focused() const { return focused_; }
    // The player has left the window: iconified it, or moved the focus away (a focus that was
    // never there, as under a bare X server, does not count). timesLeft counts the departures.
    bool away() const { return iconified_ || focusLeft_; }
    int timesLeft() const { return timesLeft_; }
    // Off the screen: the player cannot see it, nor should they hear it.
    bool iconified() const { return iconified_; }

    // Drawable size in pixels (larger than the window size on high-DPI screens).
    int framebufferWidth() const { return framebufferWidth_; }
    int framebufferHeight() const { return framebufferHeight_; }
    // Framebuffer pixels per CSS pixel: the window's content scale, or the framebuffer's pixels
    // per window unit where that is larger (a high-DPI screen that reports no scale); 1 when the
    // window reports neither, a window pixel then counting as a CSS pixel.
    float cssPixelScale() const;
    // What the context turned out to be, for the start-up line.
    const std::string& contextDescription() const { return description_; }

  private:
    struct Token {
        explicit Token() = default;
    };

  public:
    Window(Token, GLFWwindow* handle, Input& input);

  private:
    static void OnFramebufferSize(GLFWwindow* handle, int width, int height);
    static void OnWindowSize(GLFWwindow* handle, int width, int height);
    static void OnCursorPos(GLFWwindow* handle, double x, double y);
    static void OnMouseButton(GLFWwindow* handle, int button, int action, int mods);
    static void OnKey(GLFWwindow* handle, int key, int scancode, int action, int mods);
    static void OnFocus(GLFWwindow* handle, int focused);
    static void OnIconify(GLFWwindow* handle, int iconified);

    // Window coordinates (origin top left) to framebuffer pixels (origin bottom left).
    void ToPixels(double x, double y, float& px, float& py) const;
    void ReleaseHeld();

    GLFWwindow* handle_;
    Input* input_;
    int windowWidth_ = 1;
    int windowHeight_ = 1;
    int framebufferWidth_ = 1;
    int framebufferHeight_ = 1;
    double cursorX_ = 0;
    double cursorY_ = 0;
    bool focused_ = true;
    bool focusLeft_ = false;
    bool iconified_ = false;
    int timesLeft_ = 0;
    std::array<bool, 3> buttonsHeld_{};
    std::array<bool, 16> keysHeld_{};
    std::string description_;
};

}  // namespace platform
