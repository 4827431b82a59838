#pragma once

#include <array>
#include <memory>
#include <string>

#include <emscripten/html5.h>

#include "platform/core/Input.hpp"
#include "platform/core/Screen.hpp"

namespace platform {

// The page's canvas: its WebGL 2 context, a backing store that follows the canvas's size on the
// page at the device pixel ratio (crisp on a phone's dense screen) within a pixel budget, the
// part of it inside the page's safe area, and the page's touch, mouse and key events queued into
// the engine's input in canvas pixels, origin bottom left.
class WebCanvas {
  public:
    // The page's element around the canvas whose touches and presses steer the game.
    static constexpr const char* kStageSelector = "#stage";

    // Null, with the reason, when the page has no such canvas or no WebGL 2.
    static std::unique_ptr<WebCanvas> Open(const char* selector, Input& input, std::string& error);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Resizes the backing store when the canvas's size on the page or the pixel ratio changed
    // (a rotation, a resize, a zoom). Call before each frame; cheap when nothing changed.
    void FitToPage();
    int width() const { return width_; }
    int height() const { return height_; }
    // Backing-store pixels per CSS pixel.
    double pixelRatio() const { return ratio_; }
    // How much of the canvas, in backing-store pixels from each edge, lies outside the page's
    // safe area (under a notch, rounded corners or the home bar in full-screen mode).
    Screen::Insets safeInsets() const { return safeInsets_; }
    const std::string& selector() const { return selector_; }
    const std::string& contextDescription() const { return description_; }
    bool contextLost() const { return contextLost_; }
    // Whether the context may be asked if a shader program is built yet without waiting for it
    // (KHR_parallel_shader_compile, which most browsers offer and WebGL 2 itself lacks).
    bool parallelShaderCompile() const { return parallelShaderCompile_; }
    // Goes up each time the browser gives a lost context back: every GL object made before is
    // gone and has to be made again.
    int contextGeneration() const { return contextGeneration_; }

    struct Token {
        explicit Token() = default;
    };
    WebCanvas(Token, std::string selector, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context, Input& input);

  private:
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* self);
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL OnBlur(int type, const EmscriptenFocusEvent* event, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);
    static EM_BOOL OnContextLost(int type, const void* reserved, void* self);
    static EM_BOOL OnContextRestored(int type, const void* reserved, void* self);

    // Page coordinates (CSS pixels from the viewport's top left) to canvas pixels.
    void ToPixels(double clientX, double clientY, float& x, float& y) const;
    // Lets go of every held button, touch and key: their releases will not arrive.
    void ReleaseHeld();
    // Turns on what the context offers beyond WebGL 2 that the game takes when there; again
    // after a restore, which forgets it.
    void EnableExtensions();

    std::string selector_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    Input* input_;
    std::string description_;
    int width_ = 0, height_ = 0;
    double cssWidth_ = 0, cssHeight_ = 0, ratio_ = 0;
    double left_ = 0, top_ = 0;  // the canvas's top left on the page, CSS pixels
    Screen::Insets safeInsets_;
    bool contextLost_ = false;
    bool parallelShaderCompile_ = false;
    int contextGeneration_ = 0;
    bool mouseHeld_ = false;
    float mouseX_ = 0, mouseY_ = 0;
    std::array<bool, static_cast<std::size_t>(Key::Count)> keysHeld_{};
    std::array<long, Input::kMaxTouches> fingers_{};  // identifiers of the touches down
    int fingerCount_ = 0;
};

}  // namespace platform
