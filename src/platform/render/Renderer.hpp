#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/FrameDrawer.hpp"
#include "platform/math/Math.hpp"

namespace platform {

class Engine;
class Font;

// What the last frame cost the GPU side.
struct RenderStats {
    int drawCalls = 0;     // glDraw* calls
    int meshesDrawn = 0;   // mesh renderers that passed culling
    int meshesCulled = 0;  // mesh renderers outside the view
    int triangles = 0;     // of meshes, effects and UI
    int particles = 0;
    int meshUploads = 0;     // meshes sent to the GPU this frame (0 once warm)
    int textureUploads = 0;  // UI textures sent this frame
    int groundPainted = 0;   // 1 when the ground was painted without depth
};

// How the world is lit. The sky comes from the main camera's background colour: lighter at
// the horizon, deeper overhead; fog fades distant things into the sky behind them.
struct RenderSettings {
    Vector3 lightDirection{-0.35f, 0.88f, -0.42f};  // towards the light: above, front, left
    // Sun plus sky add up to about 1 on a face looking up, so light colours keep their hue
    // instead of washing out to white.
    Color lightColor{0.56f, 0.54f, 0.50f, 1};
    Color ambientSky{0.48f, 0.51f, 0.55f, 1};     // on faces looking up
    Color ambientGround{0.34f, 0.32f, 0.34f, 1};  // on faces looking down
    float specular = 0.12f;
    float fogStart = 30;             // distance from the camera where fog begins
    float fogEnd = 80;               // distance where only sky is left
    float horizonWhitening = 0.45f;  // horizon: background mixed towards white
    Color zenithColor{0.33f, 0.60f, 0.93f, 1};
    float zenithAmount = 0.55f;  // overhead: background mixed towards zenithColor
};

// Takes the screen capture the game asked for from the frame being drawn, once the game's own
// layers are in the drawing buffer and before the ad overlay's. What it does with the pixels is
// the backend's: it should not hold the frame up (read back and encode later, or let the
// browser encode).
class FrameCaptureSink {
  public:
    virtual void CaptureDrawn(const std::filesystem::path& file, int width, int height) = 0;

  protected:
    ~FrameCaptureSink() = default;
};

// Draws the engine's world and UI with OpenGL ES 3.0 (WebGL 2 compatible): lit meshes,
// particles, trails, 3D text, then the UI canvases. Meshes and textures are uploaded once and
// kept while they are drawn, across scene loads. A backend sets it as the engine's FrameDrawer; the
// GL context must be current whenever it is used and must outlive it.
class Renderer final : public FrameDrawer {
  public:
    // Null, with the reason in `error`, when shaders or buffers cannot be made.
    static std::unique_ptr<Renderer> Create(std::string& error);
    // Create in two halves, for a backend with other work before its first frame: Start sends
    // the shader programs to be compiled and waits for nothing (a driver builds them meanwhile,
    // a browser off its main thread); Finish waits for them and makes the rest, false with the
    // reason when something cannot be made. Nothing is drawn before Finish succeeded. With
    // `completionQuery` (GL_KHR_parallel_shader_compile turned on) ProgramsReady says whether
    // Finish would still wait; without, it always says yes.
    static std::unique_ptr<Renderer> Start(bool completionQuery);
    bool ProgramsReady() const;
    bool Finish(std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void DrawFrame(Engine& engine) override;

    // The frame drawn last (before the buffers are swapped) as RGBA8 rows from the top, alpha
    // forced opaque. False when nothing has been drawn.
    bool ReadFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const;

    // UI layers from this sort order up are the ad overlay's, left out of screen captures.
    static constexpr int kOverlayLayer = 32000;
    // With a sink set, a requested capture is handed to it while the frame is drawn (and taken
    // from the screen's requests); without one the request is left for the backend.
    void SetCaptureSink(FrameCaptureSink* sink);

    // The font TextLabel components are drawn with; not owned, kept until replaced. Without one
    // labels show the UI's box font.
    void SetLabelFont(const Font* font);

    const RenderStats& stats() const;
    RenderSettings& settings();

    // Made by Create: Impl is only defined inside the renderer.
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
