#include "platform/backends/web/WebCanvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <GLES3/gl3.h>
#include <emscripten/em_js.h>

#include "platform/core/PixelRatio.hpp"

namespace platform {

namespace {

// The canvas's box on the page: left, top, width, height in CSS pixels (the box, not the CSS
// size alone, because pointer events come in page coordinates); then how far the page's safe
// area (its insets as the page measures them: left, top, right, bottom) reaches into the box
// from each side: left, top, right, bottom. (JavaScript, left unformatted.)
// clang-format off
EM_JS(void, rollway_canvas_box, (const char* selector, double* out), {
    const canvas = document.querySelector(UTF8ToString(selector));
    const r = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, width: 0, height: 0};
    const page = window.rollwayPage;
    const i = page && page.safeInsets ? page.safeInsets() : [0, 0, 0, 0];
    const at = out >> 3;
    HEAPF64[at + 0] = r.left;
    HEAPF64[at + 1] = r.top;
    HEAPF64[at + 2] = r.width;
    HEAPF64[at + 3] = r.height;
    HEAPF64[at + 4] = Math.max(0, i[0] - r.left);
    HEAPF64[at + 5] = Math.max(0, i[1] - r.top);
    HEAPF64[at + 6] = Math.max(0, r.left + r.width - (innerWidth - i[2]));
    HEAPF64[at + 7] = Math.max(0, r.top + r.height - (innerHeight - i[3]));
});
// Whether the current context has the attributes Open asks for: a canvas keeps those of its first
// request, and the page makes the context before the module runs.
EM_JS(int, rollway_context_as_asked, (), {
    const a = GLctx.getContextAttributes();
    return a && !a.alpha && a.depth && !a.stencil && !a.antialias && !a.premultipliedAlpha && !a.preserveDrawingBuffer ? 1 : 0;
});
// clang-format on

struct KeyName {
    std::string_view code;
    Key key;
};

// By physical key, so the letters sit where a desktop player expects on any layout.
constexpr KeyName kKeys[] = {
    {"Escape", Key::Escape}, {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
    {"ArrowUp", Key::Up},    {"ArrowDown", Key::Down}, {"KeyA", Key::A},
    {"KeyD", Key::D},        {"KeyW", Key::W},         {"KeyS", Key::S},
    {"Space", Key::Space},   {"Enter", Key::Enter},    {"NumpadEnter", Key::Enter},
    {"KeyP", Key::P},
};

bool MapKey(const char* code, Key& key) {
    const std::string_view name(code, strnlen(code, EM_HTML5_SHORT_STRING_LEN_BYTES));
    for (const KeyName& k : kKeys) {
        if (k.code == name) {
            key = k.key;
            return true;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<WebCanvas> WebCanvas::Open(const char* selector, Input& input, std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    attributes.failIfMajorPerformanceCaveat = EM_FALSE;  // software renderers are welcome
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(selector, &attributes);
    if (context <= 0) {
        error = "this browser cannot give the page a WebGL 2 context";
        return nullptr;
    }
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(context);
        error = "the WebGL 2 context cannot be made current";
        return nullptr;
    }
    if (!rollway_context_as_asked()) {
        std::fprintf(stderr,
                     "[error] web: the page made the WebGL context with other attributes than "
                     "the game's\n");
    }
    auto canvas = std::make_unique<WebCanvas>(Token{}, selector, context, input);
    canvas->EnableExtensions();
    canvas->FitToPage();
    return canvas;
}

void WebCanvas::EnableExtensions() {
    parallelShaderCompile_ =
        emscripten_webgl_enable_extension(context_, "KHR_parallel_shader_compile") == EM_TRUE;
}

WebCanvas::WebCanvas(Token, std::string selector, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context,
                     Input& input)
    : selector_(std::move(selector)), context_(context), input_(&input) {
    // The touch handlers keep the browser from making mouse events out of touches, so the
    // engine makes the first finger the pointer itself.
    input_->simulateMouseWithTouches = true;

    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description_ =
        std::string(version ? version : "WebGL 2") + " on " + (renderer ? renderer : "?");

    const char* target = selector_.c_str();
    // Touches and presses anywhere on the page's stage steer, also on the bars beside a portrait
    // canvas on a landscape screen; they arrive in the canvas's pixels, outside it there. Not on
    // the document itself: the browser makes its touch listeners passive, uncancellable.
    const char* page = kStageSelector;
    emscripten_set_touchstart_callback(page, this, EM_FALSE, OnTouch);
    emscripten_set_touchmove_callback(page, this, EM_FALSE, OnTouch);
    emscripten_set_touchend_callback(page, this, EM_FALSE, OnTouch);
    emscripten_set_touchcancel_callback(page, this, EM_FALSE, OnTouch);
    emscripten_set_mousedown_callback(page, this, EM_FALSE, OnMouse);
    // Moves and releases outside the canvas still belong to a drag that began on it.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnBlur);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
    emscripten_set_webglcontextlost_callback(target, this, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(target, this, EM_FALSE, OnContextRestored);
}

WebCanvas::~WebCanvas() {
    const char* target = selector_.c_str();
    const char* page = kStageSelector;
    emscripten_set_touchstart_callback(page, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchmove_callback(page, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchend_callback(page, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchcancel_callback(page, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback(page, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextlost_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_webgl_destroy_context(context_);
}

void WebCanvas::FitToPage() {
    double box[8] = {};
    rollway_canvas_box(selector_.c_str(), box);
    left_ = box[0];
    top_ = box[1];
    const double ratio = CanvasPixelRatio(box[2], box[3], emscripten_get_device_pixel_ratio());
    if (box[2] != cssWidth_ || box[3] != cssHeight_ || ratio != ratio_) {
        cssWidth_ = box[2];
        cssHeight_ = box[3];
        ratio_ = ratio;
        width_ = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio)));
        height_ = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio)));
        // Setting the size, even to the one it has, makes the browser set the drawing buffer up
        // again; the page sizes it as here while the module downloads.
        int current[2] = {};
        emscripten_get_canvas_element_size(selector_.c_str(), &current[0], &current[1]);
        if (current[0] != width_ || current[1] != height_) {
            emscripten_set_canvas_element_size(selector_.c_str(), width_, height_);
        }
    }
    // In backing-store pixels, bottom-left origin as the engine counts.
    const double sx = cssWidth_ > 0 ? width_ / cssWidth_ : 1;
    const double sy = cssHeight_ > 0 ? height_ / cssHeight_ : 1;
    safeInsets_ = {static_cast<float>(box[4] * sx), static_cast<float>(box[7] * sy),
                   static_cast<float>(box[6] * sx), static_cast<float>(box[5] * sy)};
}

void WebCanvas::ToPixels(double clientX, double clientY, float& x, float& y) const {
    const double sx = cssWidth_ > 0 ? width_ / cssWidth_ : 1;
    const double sy = cssHeight_ > 0 ? height_ / cssHeight_ : 1;
    x = static_cast<float>((clientX - left_) * sx);
    y = static_cast<float>(height_ - (clientY - top_) * sy);
}

void WebCanvas::ReleaseHeld() {
    if (mouseHeld_) input_->QueuePointerUp(mouseX_, mouseY_, 0);
    mouseHeld_ = false;
    for (int i = 0; i < fingerCount_; ++i) {
        input_->QueueTouch(static_cast<int>(fingers_[static_cast<std::size_t>(i)]),
                           TouchPhase::Canceled, mouseX_, mouseY_);
    }
    fingerCount_ = 0;
    for (std::size_t k = 0; k < keysHeld_.size(); ++k) {
        if (keysHeld_[k]) input_->QueueKey(static_cast<Key>(k), false);
        keysHeld_[k] = false;
    }
}

EM_BOOL WebCanvas::OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
    auto* c = static_cast<WebCanvas*>(self);
    TouchPhase phase = TouchPhase::Moved;
    switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            phase = TouchPhase::Began;
            break;
        case EMSCRIPTEN_EVENT_TOUCHEND:
            phase = TouchPhase::Ended;
            break;
        case EMSCRIPTEN_EVENT_TOUCHCANCEL:
            phase = TouchPhase::Canceled;
            break;
        default:
            break;
    }
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& t = event->touches[i];
        if (!t.isChanged) continue;
        float x = 0, y = 0;
        c->ToPixels(static_cast<double>(t.clientX), static_cast<double>(t.clientY), x, y);
        long* end = c->fingers_.data() + c->fingerCount_;
        long* found = std::find(c->fingers_.data(), end, t.identifier);
        if (phase == TouchPhase::Began) {
            if (found != end || c->fingerCount_ == Input::kMaxTouches) continue;
            c->fingers_[static_cast<std::size_t>(c->fingerCount_++)] = t.identifier;
        } else if (found == end) {
            continue;  // began before the game listened, or beyond the fingers we follow
        } else if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
            std::copy(found + 1, end, found);
            --c->fingerCount_;
        }
        c->mouseX_ = x;
        c->mouseY_ = y;
        c->input_->QueueTouch(static_cast<int>(t.identifier), phase, x, y);
    }
    // Handled: no scrolling, zooming or mouse events made from the touch.
    return EM_TRUE;
}

EM_BOOL WebCanvas::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
    auto* c = static_cast<WebCanvas*>(self);
    if (event->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    float x = 0, y = 0;
    c->ToPixels(static_cast<double>(event->clientX), static_cast<double>(event->clientY), x, y);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            c->mouseHeld_ = true;
            c->input_->QueuePointerDown(x, y, 0);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (!c->mouseHeld_) return EM_FALSE;
            c->mouseHeld_ = false;
            c->input_->QueuePointerUp(x, y, 0);
            break;
        default:
            c->input_->QueuePointerMove(x, y);
            c->mouseX_ = x;
            c->mouseY_ = y;
            return EM_FALSE;
    }
    c->mouseX_ = x;
    c->mouseY_ = y;
    return EM_TRUE;
}

EM_BOOL WebCanvas::OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
    auto* c = static_cast<WebCanvas*>(self);
    Key key{};
    if (event->ctrlKey || event->metaKey || event->altKey || !MapKey(event->code, key)) {
        return EM_FALSE;  // the browser's own shortcuts keep working
    }
    const auto slot = static_cast<std::size_t>(key);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down && (event->repeat || c->keysHeld_[slot])) return EM_TRUE;
    if (!down && !c->keysHeld_[slot]) return EM_TRUE;
    c->keysHeld_[slot] = down;
    c->input_->QueueKey(key, down);
    return EM_TRUE;  // no page scrolling on the arrows and the space bar
}

EM_BOOL WebCanvas::OnBlur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebCanvas*>(self)->ReleaseHeld();
    return EM_FALSE;
}

EM_BOOL WebCanvas::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
    if (event->hidden) static_cast<WebCanvas*>(self)->ReleaseHeld();
    return EM_FALSE;
}

EM_BOOL WebCanvas::OnContextLost(int, const void*, void* self) {
    static_cast<WebCanvas*>(self)->contextLost_ = true;
    return EM_TRUE;  // lets the browser restore it
}

EM_BOOL WebCanvas::OnContextRestored(int, const void*, void* self) {
    auto* c = static_cast<WebCanvas*>(self);
    c->contextLost_ = false;
    c->EnableExtensions();
    ++c->contextGeneration_;
    return EM_TRUE;
}

}  // namespace platform
