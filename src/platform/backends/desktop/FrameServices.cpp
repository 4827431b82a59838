#include "platform/backends/desktop/FrameServices.hpp"

#include <algorithm>
#include <cstring>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

DesktopFrameServices::DesktopFrameServices(Engine& engine, Renderer& renderer,
                                           Clock::time_point launch)
    : engine_(engine), renderer_(renderer), launch_(launch) {
    engine_.screen().canCapture = true;
    renderer_.SetCaptureSink(this);
}

DesktopFrameServices::~DesktopFrameServices() {
    FinishRead(true);
    FinishEncode(true);
    renderer_.SetCaptureSink(nullptr);
    engine_.screen().canCapture = false;
}

void DesktopFrameServices::BeforeStep() {
    // A load asked for during the frame happens at its end, so this frame draws this scene.
    const Scene& scene = engine_.activeScene();
    drawnScene_ = scene.buildIndex();
    if (drawnScene_ != lastRecorded_) drawnName_ = scene.name();
}

void DesktopFrameServices::AfterStep() {
    screenSaver_.Follow(engine_.screen().sleepTimeout, engine_.log());
    FinishEncode(false);
    if (!readThisFrame_) FinishRead(false);
    readThisFrame_ = false;
    // A capture the renderer could not take (nothing drawn this frame) is dropped.
    std::filesystem::path file;
    if (engine_.screen().TakeCapture(file)) {
        engine_.log().Warning("screen capture: no frame was drawn to capture");
    }
}

void DesktopFrameServices::AfterPresent() {
    if (drawnScene_ == lastRecorded_) return;
    lastRecorded_ = drawnScene_;
    for (const SceneFirstFrame& seen : firstFrames_) {
        if (seen.scene == drawnName_) return;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - launch_).count();
    firstFrames_.push_back({drawnName_, ms});
}

void DesktopFrameServices::CaptureDrawn(const std::filesystem::path& file, int width, int height) {
    // The newest request wins over one still being copied.
    DropRead();
    if (!readBuffer_) readBuffer_ = gl::MakeBuffer();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readBuffer_.get());
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 4, nullptr,
                 GL_STREAM_READ);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    readThisFrame_ = true;
    readFile_ = file;
    readWidth_ = width;
    readHeight_ = height;
}

void DesktopFrameServices::FinishRead(bool wait) {
    if (!fence_) return;
    // A frame later the copy is normally done; a slow one is looked at again next frame.
    constexpr GLuint64 kLongestWait = 2'000'000'000;  // ns, when the run is ending
    const GLenum waited =
        glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? kLongestWait : 0);
    if (waited != GL_ALREADY_SIGNALED && waited != GL_CONDITION_SATISFIED) {
        if (wait) {
            engine_.log().Warning("screen capture: the frame was not copied in time");
            DropRead();
        }
        return;
    }
    // One picture at a time: a capture asked for while the last is encoding waits for it.
    FinishEncode(true);
    const std::size_t row = static_cast<std::size_t>(readWidth_) * 4;
    const std::size_t size = row * static_cast<std::size_t>(readHeight_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readBuffer_.get());
    const auto* mapped = static_cast<const std::uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT));
    if (!mapped) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        engine_.log().Warning("screen capture: the copied frame could not be read");
        DropRead();
        return;
    }
    // GL's rows run from the bottom; the picture's from the top.
    pixels_.resize(size);
    for (std::size_t y = 0; y < static_cast<std::size_t>(readHeight_); ++y) {
        std::memcpy(pixels_.data() + y * row,
                    mapped + (static_cast<std::size_t>(readHeight_) - 1 - y) * row, row);
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    encodeFile_ = readFile_;
    encodeWidth_ = readWidth_;
    encodeHeight_ = readHeight_;
    DropRead();
    encoded_ = false;
    encoder_ = std::thread([this] {
        // The game's frames are opaque; what was read back of alpha is not the picture's.
        for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
        std::string error;
        if (!WritePng(encodeFile_, encodeWidth_, encodeHeight_, pixels_, error))
            encodeError_ = error;
        encoded_ = true;
    });
}

void DesktopFrameServices::DropRead() {
    if (fence_) glDeleteSync(fence_);
    fence_ = nullptr;
}

void DesktopFrameServices::FinishEncode(bool wait) {
    if (!encoder_.joinable() || (!wait && !encoded_)) return;
    encoder_.join();
    if (!encodeError_.empty()) {
        engine_.log().Warning("screen capture: ", encodeError_);
    } else {
        engine_.log().Info("screen capture: wrote ", encodeFile_.string(), " (", encodeWidth_, "x",
                           encodeHeight_, ")");
    }
    encodeError_.clear();
}

}  // namespace platform
