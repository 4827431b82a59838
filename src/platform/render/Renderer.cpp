#include "platform/render/Renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/graphics/DrawRegistry.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/graphics/Material.hpp"
#include "platform/graphics/Mesh.hpp"
#include "platform/graphics/MeshRenderer.hpp"
#include "platform/graphics/TrailRenderer.hpp"
#include "platform/render/FrameGeometry.hpp"
#include "platform/render/Gl.hpp"
#include "platform/render/Shaders.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/TextLayout.hpp"
#include "platform/ui/UiDrawList.hpp"

namespace platform {

namespace {

using render::EffectVertex;
using render::Frustum;

static_assert(sizeof(Vertex) == 6 * sizeof(float), "mesh vertices are tightly packed");
static_assert(sizeof(EffectVertex) == 9 * sizeof(float), "effect vertices are tightly packed");
static_assert(sizeof(UiVertex) == 18 * sizeof(float), "UI vertices are tightly packed");

// Per-instance data of the mesh pass, read by attributes 2..7.
struct Instance {
    std::array<float, 16> model;
    Color color;
    Color emission;
};

struct GpuMesh {
    gl::VertexArray vao;
    gl::Buffer vertices;
    gl::Buffer indices;
    GLsizei indexCount = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    bool faceted = false;
    // In upload order: a sort key that is the same on every run, unlike the address.
    std::uint32_t serial = 0;
    std::uint64_t lastUsed = 0;  // frame
};

struct GpuTexture {
    gl::Texture texture;
    std::uint32_t version = 0;
    const void* source = nullptr;
    int width = 0;
    int height = 0;
    bool linear = true;
    std::uint64_t lastUsed = 0;
    std::uint32_t serial = 0;  // first seen order, for sorting
    // Whether every texel is the same (a plain look's picture), worked out once per version.
    std::uint32_t checkedVersion = 0;
    const void* checkedSource = nullptr;
    bool oneColor = false;
    Color color;
};

// One screen-space list, drawn in (layer, order).
struct UiLayer {
    const UiDrawList* list;
    int layer;
    std::uint64_t order;
};

struct ProgramInfo;

struct MeshDraw {
    const GpuMesh* mesh;
    const Texture* texture;  // the material's picture, or null
    const ProgramInfo* program;
    std::uint32_t textureKey;  // 0 without a picture
    std::uint32_t instance;
    float depth;  // squared distance to the camera: front to back, or back to front if blended
    bool mirrored;
    render::HeightRange height;  // of its world box
};

// Data rewritten every frame, once per frame. Each upload gives the buffer fresh storage, so
// the driver need not wait for draws still reading the old contents (a software rasterizer
// otherwise stalls on them).
struct StreamBuffer {
    gl::Buffer buffer;
    GLsizeiptr capacity = 0;

    void Create() { buffer = gl::MakeBuffer(); }
    GLuint id() const { return buffer.get(); }

    void Upload(GLenum target, const void* data, GLsizeiptr size) {
        glBindBuffer(target, id());
        // Grows by doubling, so the size asked for settles once warm.
        if (size > capacity) capacity = std::max<GLsizeiptr>(size, capacity * 2);
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
        if (size > 0) glBufferSubData(target, 0, size, data);
    }
};

struct ProgramInfo {
    gl::Program program;
    GLint viewProj = -1;
    GLint inverseViewProj = -1;
    GLint cameraPos = -1;
    GLint skyZenith = -1;
    GLint skyHorizon = -1;
    GLint skyNadir = -1;
    GLint fog = -1;
    GLint lightDir = -1;
    GLint lightColor = -1;
    GLint ambientSky = -1;
    GLint ambientGround = -1;
    GLint specular = -1;
    GLint texture = -1;
    GLint mode = -1;
    GLint screenSize = -1;

    void Locate() {
        const GLuint p = program.get();
        viewProj = glGetUniformLocation(p, "uViewProj");
        inverseViewProj = glGetUniformLocation(p, "uInverseViewProj");
        cameraPos = glGetUniformLocation(p, "uCameraPos");
        skyZenith = glGetUniformLocation(p, "uSkyZenith");
        skyHorizon = glGetUniformLocation(p, "uSkyHorizon");
        skyNadir = glGetUniformLocation(p, "uSkyNadir");
        fog = glGetUniformLocation(p, "uFog");
        lightDir = glGetUniformLocation(p, "uLightDir");
        lightColor = glGetUniformLocation(p, "uLightColor");
        ambientSky = glGetUniformLocation(p, "uAmbientSky");
        ambientGround = glGetUniformLocation(p, "uAmbientGround");
        specular = glGetUniformLocation(p, "uSpecular");
        texture = glGetUniformLocation(p, "uTexture");
        mode = glGetUniformLocation(p, "uMode");
        screenSize = glGetUniformLocation(p, "uScreenSize");
    }
};

// Meshes wind counter-clockwise about their outward normals (right-hand rule on the raw
// coordinates). The view's depth flip mirrors that, so on screen their front faces turn
// clockwise.
constexpr GLenum kFrontFace = GL_CW;
constexpr GLenum kMirroredFrontFace = GL_CCW;

// GPU copies of meshes and textures not drawn for five minutes are let go, looked for every ten
// seconds.
constexpr std::uint64_t kKeepFrames = 5 * 60 * 60;
constexpr std::uint64_t kForgetCheckFrames = 600;

enum EffectMode : GLint { kTextured = 0, kRound = 1, kRibbon = 2 };

// The sky's grid: rows at these heights (in half screens) above and below the horizon, closest
// where the gradient turns fastest, so colours worked out per grid point look the same as ones
// worked out per pixel; few rows, since each costs a software rasterizer its whole width.
constexpr std::array<float, 6> kSkyRows{0.006f, 0.02f, 0.05f, 0.12f, 0.3f, 0.7f};
constexpr int kSkyColumns = 2;  // lines of one height bow a little across a tilted view
constexpr std::size_t kSkyMaxRows = 2 * kSkyRows.size() + 3;
// Solid boxes the sky leaves out, and the spans they cover in one band of the grid.
constexpr std::size_t kMaxSolids = 64;
constexpr std::size_t kMaxSkyHulls = 4;
constexpr std::size_t kSkyMaxPieces = kSkyColumns + kMaxSkyHulls;
constexpr std::size_t kSkyGridFloats = (kSkyMaxRows - 1) * kSkyMaxPieces * 6 * 2;

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

float NearestDistanceSquared(const Bounds& box, Vector3 point) {
    auto gap = [](float p, float c, float e) {
        const float d = std::fabs(p - c) - e;
        return d > 0 ? d * d : 0.0f;
    };
    return gap(point.x, box.center.x, box.extents.x) + gap(point.y, box.center.y, box.extents.y) +
           gap(point.z, box.center.z, box.extents.z);
}

void Uniform3(GLint location, Color c) {
    if (location >= 0) glUniform3f(location, c.r, c.g, c.b);
}

void Uniform3(GLint location, Vector3 v) {
    if (location >= 0) glUniform3f(location, v.x, v.y, v.z);
}

void SetInstanceAttributes(GLintptr offset) {
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(gl::kModel0 + column, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset + column * 4 * sizeof(float)));
    }
    glVertexAttribPointer(gl::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset + offsetof(Instance, color)));
    glVertexAttribPointer(gl::kEmission, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset + offsetof(Instance, emission)));
}

// Mesh, textured mesh, faceted, sky, effect, UI, outlined UI and plain UI.
constexpr std::size_t kProgramCount = 8;

}  // namespace

// The renderer's side of a frame: drawables hand it their primitives, it sorts and draws them.
struct Renderer::Impl final : DrawContext {
    ProgramInfo meshProgram;
    ProgramInfo texturedProgram;
    ProgramInfo facetedProgram;
    ProgramInfo skyProgram;
    ProgramInfo effectProgram;
    ProgramInfo uiProgram;
    ProgramInfo uiOutlineProgram;
    ProgramInfo uiPlainProgram;
    // Sent to compile by StartPrograms, waited for by Finish.
    std::array<gl::PendingProgram, kProgramCount> pendingPrograms;
    bool canQueryCompletion = false;
    bool finished = false;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        // A renderer let go before Finish: its shaders were never attached for good.
        for (const gl::PendingProgram& pending : pendingPrograms) {
            if (pending.vertex != 0) glDeleteShader(pending.vertex);
            if (pending.fragment != 0) glDeleteShader(pending.fragment);
        }
    }

    gl::VertexArray skyVao;
    StreamBuffer skyVertices;
    // Screen positions of the sky's grid, made each frame around where the horizon is.
    std::array<float, kSkyGridFloats> skyGrid{};
    // World boxes of this frame's solid opaque draws (merged where they make one box).
    std::vector<Bounds> solids;
    gl::Texture white;

    StreamBuffer instanceBuffer;
    gl::VertexArray effectVao;
    StreamBuffer effectVertices;
    StreamBuffer effectIndices;
    gl::VertexArray uiVao;
    StreamBuffer uiVertices;
    StreamBuffer uiIndices;

    // By the mesh's and the texture's ids, which no later one takes: a copy stays on the GPU
    // across scene loads for as long as it is drawn.
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    std::uint64_t lastSceneSerial = 0;
    std::uint64_t sceneStart = 0;  // the frame the active scene was first drawn
    std::uint64_t frame = 0;
    std::uint32_t meshSerials = 0;
    std::uint32_t textureSerials = 0;

    // Reused every frame.
    std::vector<MeshDraw> ground;  // painted first, without depth, when nothing can be behind it
    std::vector<render::HeightRange> groundHeights;
    float lowestOther = 0;  // the lowest point of the other draws
    std::vector<MeshDraw> opaque;
    std::vector<MeshDraw> transparent;
    // Opaque runs of one instanced draw each, ordered by their nearest member.
    struct Run {
        std::uint32_t first, count;
        float nearest;
        bool faceted;
    };
    std::vector<Run> runs;
    std::vector<MeshDraw> runOrdered;
    std::vector<Instance> instances;
    std::vector<Instance> sortedInstances;
    std::vector<UiLayer> uiLayers;
    std::vector<GlyphQuad> glyphs;
    Font boxFont;  // until a real one is given, labels draw as boxes
    const Font* labelFont = nullptr;
    FrameCaptureSink* captureSink = nullptr;
    Screen* screen = nullptr;
    std::vector<EffectVertex> effectVertexData;
    // Effects by kind, each drawn with one mode: ribbons, round spots, then glyphs.
    std::vector<std::uint32_t> ribbonIndices;
    std::vector<std::uint32_t> roundIndices;
    std::vector<std::uint32_t> glyphIndices;
    std::vector<std::uint32_t> effectIndexData;
    std::vector<std::uint16_t> indexScratch;
    std::vector<UiVertex> uiVertexData;
    std::vector<std::uint32_t> uiIndexData;

    RenderSettings settings;
    RenderStats stats;
    int width = 0;
    int height = 0;
    bool drewFrame = false;

    // The view of the frame being collected.
    struct View {
        bool seesWorld = false;  // a camera looks at the world
        Frustum frustum;
        Vector3 position, right, up;
        float now = 0;
        float fogEndSquared = 0;
    } view;

    // The two halves of Create (see Renderer::Start).
    void StartPrograms(bool completionQuery);
    bool ProgramsReady() const;
    bool Finish(std::string& error);
    void Draw(Engine& engine);
    bool BeginFrame(Engine& engine);
    void Collect(Engine& engine, const Camera* camera, const Matrix4& viewProj);
    void DrawWorld(const Camera& camera, const Matrix4& viewProj);
    void DrawOpaque(const Camera& camera, const Matrix4& viewProj);
    bool OrderGround();
    void DrawSky(const Camera& camera, const Matrix4& viewProj);
    GLsizei FillSkyGrid(const Camera& camera, const Matrix4& viewProj, const Matrix4& inverse);
    void DrawTransparent();
    void DrawEffects(const Camera& camera, const Matrix4& viewProj);
    void DrawUi();
    const GpuMesh* MeshFor(const Mesh& mesh);
    GLuint TextureFor(const Texture* texture);
    std::uint32_t TextureKey(const Texture* texture);
    bool OneColor(const Texture& texture, Color& color);
    void SetMeshUniforms(const ProgramInfo& p, const Camera& camera, const Matrix4& viewProj);
    void UploadInstances();
    void OrderRuns();
    void DrawMeshes(std::span<const MeshDraw> draws, std::size_t firstInstance, bool blended);
    void UploadEffects();
    void UploadUi();

    // DrawContext: what the drawables hand over.
    void DrawMesh(const Mesh& mesh, const Matrix4& world, const Material* material) override;
    void DrawBillboard(Vector3 center, float size, Color color) override;
    void DrawRibbon(const TrailRenderer& trail, Vector3 head) override;
    void DrawText(const Matrix4& world, std::string_view text, float lineHeight, TextAlign align,
                  Color color) override;
    void DrawUi(const UiDrawList& list, int layer, std::uint64_t order) override;
    struct SkyColors {
        Color zenith, horizon, nadir;
    };
    SkyColors SkyColorsFor(const Camera& camera) const;
    void SetSkyUniforms(const ProgramInfo& p, const Camera& camera, Vector3 cameraPosition);
    void ForgetUnused();
};

namespace {

struct ProgramSource {
    const char* name;
    const char* vertex;
    const char* fragment;
    bool withSky;
    const char* defines = "";
};
const std::array<ProgramSource, kProgramCount> kProgramSources{{
    {"mesh", gl::kMeshVertexShader, gl::kMeshFragmentShader, true},
    {"textured mesh", gl::kMeshVertexShader, gl::kMeshFragmentShader, true, "#define TEXTURED\n"},
    {"faceted", gl::kFacetedVertexShader, gl::kColorFragmentShader, true},
    {"sky", gl::kSkyVertexShader, gl::kSkyFragmentShader, true},
    {"effect", gl::kEffectVertexShader, gl::kEffectFragmentShader, true},
    {"ui", gl::kUiVertexShader, gl::kUiFragmentShader, false},
    {"ui outline", gl::kUiOutlineVertexShader, gl::kUiOutlineFragmentShader, false},
    {"ui plain", gl::kUiVertexShader, gl::kColorFragmentShader, false},
}};

}  // namespace

void Renderer::Impl::StartPrograms(bool completionQuery) {
    for (std::size_t i = 0; i < kProgramSources.size(); ++i) {
        const ProgramSource& s = kProgramSources[i];
        pendingPrograms[i] = gl::StartProgram(s.name, s.vertex, s.fragment, s.withSky, s.defines);
    }
    for (gl::PendingProgram& p : pendingPrograms) gl::LinkProgram(p);
    canQueryCompletion = completionQuery;
    // On their way to the driver now, not at the first call that waits.
    glFlush();
}

bool Renderer::Impl::ProgramsReady() const {
    if (!canQueryCompletion) return true;
    for (const gl::PendingProgram& pending : pendingPrograms) {
        if (pending.program && !gl::ProgramDone(pending)) return false;
    }
    return true;
}

bool Renderer::Impl::Finish(std::string& error) {
    const std::array<ProgramInfo*, kProgramCount> infos{
        &meshProgram,   &texturedProgram, &facetedProgram,   &skyProgram,
        &effectProgram, &uiProgram,       &uiOutlineProgram, &uiPlainProgram};
    bool built = true;
    for (std::size_t i = 0; i < kProgramCount; ++i) {
        std::string failure;
        infos[i]->program = gl::FinishProgram(pendingPrograms[i], failure);
        if (!infos[i]->program) {
            // The first failure is the one reported; the rest are still cleaned up.
            if (built) error = failure;
            built = false;
            continue;
        }
        infos[i]->Locate();
    }
    if (!built) return false;

    skyVao = gl::MakeVertexArray();
    skyVertices.Create();
    glBindVertexArray(skyVao.get());
    glEnableVertexAttribArray(gl::kPosition);

    // Untextured draws sample a white pixel, so one shader serves both.
    white = gl::MakeTexture();
    const std::array<std::uint8_t, 4> pixel{255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, white.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    instanceBuffer.Create();
    effectVao = gl::MakeVertexArray();
    effectVertices.Create();
    effectIndices.Create();
    uiVao = gl::MakeVertexArray();
    uiVertices.Create();
    uiIndices.Create();
    for (GLuint vao : {effectVao.get(), uiVao.get()}) {
        glBindVertexArray(vao);
        for (GLuint slot : {gl::kPosition, gl::kUv, gl::kColor}) glEnableVertexAttribArray(slot);
    }
    glBindVertexArray(uiVao.get());
    for (GLuint slot : {gl::kOutline, gl::kReach, gl::kBox}) glEnableVertexAttribArray(slot);
    glBindVertexArray(0);

    opaque.reserve(512);
    solids.reserve(kMaxSolids);
    runs.reserve(64);
    runOrdered.reserve(512);
    transparent.reserve(64);
    instances.reserve(512);
    sortedInstances.reserve(512);
    uiLayers.reserve(8);
    glyphs.reserve(64);
    effectVertexData.reserve(1024);
    ribbonIndices.reserve(512);
    roundIndices.reserve(1024);
    glyphIndices.reserve(256);
    effectIndexData.reserve(1536);

    const GLenum status = glGetError();
    if (status != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(status) + " while setting up the renderer";
        return false;
    }
    return true;
}

const GpuMesh* Renderer::Impl::MeshFor(const Mesh& mesh) {
    const std::vector<Vertex>& vertices = mesh.vertices();
    const std::vector<std::uint32_t>& indices = mesh.indices();
    if (vertices.empty() || indices.empty()) return nullptr;
    // A mesh does not change once made.
    auto it = meshes.find(mesh.id());
    if (it != meshes.end()) {
        it->second.lastUsed = frame;
        return &it->second;
    }
    GpuMesh gpu;
    gpu.lastUsed = frame;
    gpu.indexCount = static_cast<GLsizei>(indices.size());
    gpu.faceted = mesh.faceted();
    gpu.serial = ++meshSerials;
    gpu.vao = gl::MakeVertexArray();
    gpu.vertices = gl::MakeBuffer();
    gpu.indices = gl::MakeBuffer();
    glBindVertexArray(gpu.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(gl::kPosition);
    glVertexAttribPointer(gl::kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(gl::kNormal);
    glVertexAttribPointer(gl::kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.get());
    if (vertices.size() <= 0xFFFF) {
        // Half the index memory for every mesh the game makes.
        indexScratch.assign(indices.begin(), indices.end());
        gpu.indexType = GL_UNSIGNED_SHORT;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indexScratch.size() * sizeof(std::uint16_t)),
                     indexScratch.data(), GL_STATIC_DRAW);
    } else {
        gpu.indexType = GL_UNSIGNED_INT;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    // Instance attributes: enabled once; their pointers move with each draw's first instance.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id());
    for (GLuint slot = gl::kModel0; slot <= gl::kEmission; ++slot) {
        glEnableVertexAttribArray(slot);
        glVertexAttribDivisor(slot, 1);
    }
    SetInstanceAttributes(0);
    glBindVertexArray(0);
    ++stats.meshUploads;
    return &meshes.emplace(mesh.id(), std::move(gpu)).first->second;
}

GLuint Renderer::Impl::TextureFor(const Texture* texture) {
    if (!texture || texture->width <= 0 || texture->height <= 0 ||
        texture->rgba.size() < static_cast<std::size_t>(texture->width) *
                                   static_cast<std::size_t>(texture->height) * 4) {
        return white.get();
    }
    GpuTexture& gpu = textures[texture->id.value()];
    gpu.lastUsed = frame;
    if (gpu.texture && gpu.version == texture->version && gpu.source == texture->rgba.data() &&
        gpu.width == texture->width && gpu.height == texture->height &&
        gpu.linear == texture->linearFilter) {
        return gpu.texture.get();
    }
    if (!gpu.texture) gpu.texture = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, gpu.texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->rgba.data());
    const GLint filter = texture->linearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gpu.version = texture->version;
    gpu.source = texture->rgba.data();
    gpu.width = texture->width;
    gpu.height = texture->height;
    gpu.linear = texture->linearFilter;
    ++stats.textureUploads;
    return gpu.texture.get();
}

std::uint32_t Renderer::Impl::TextureKey(const Texture* texture) {
    if (!texture) return 0;
    GpuTexture& gpu = textures[texture->id.value()];
    if (gpu.serial == 0) gpu.serial = ++textureSerials;
    gpu.lastUsed = frame;
    return gpu.serial;
}

bool Renderer::Impl::OneColor(const Texture& texture, Color& color) {
    const std::size_t texels =
        static_cast<std::size_t>(std::max(texture.width, 0)) * std::max(texture.height, 0);
    if (texels == 0 || texture.rgba.size() < texels * 4) return false;
    GpuTexture& gpu = textures[texture.id.value()];
    gpu.lastUsed = frame;
    if (gpu.checkedVersion != texture.version || gpu.checkedSource != texture.rgba.data()) {
        gpu.checkedVersion = texture.version;
        gpu.checkedSource = texture.rgba.data();
        const std::uint8_t* p = texture.rgba.data();
        gpu.oneColor = true;
        for (std::size_t i = 4; i < texels * 4 && gpu.oneColor; i += 4) {
            gpu.oneColor = p[i] == p[0] && p[i + 1] == p[1] && p[i + 2] == p[2] && p[i + 3] == p[3];
        }
        gpu.color = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    color = gpu.color;
    return gpu.oneColor;
}

void Renderer::Impl::ForgetUnused() {
    // Meshes and textures die with their scenes and widgets, and an id never comes back, so a
    // copy not drawn for a long while is let go: a scene that runs for hours gathers none.
    // What a scene shows only now and then (the finish, the game-over screen) stays meanwhile.
    if (frame % kForgetCheckFrames != 0) return;
    auto stale = [this](const auto& entry) { return frame - entry.second.lastUsed > kKeepFrames; };
    std::erase_if(meshes, stale);
    std::erase_if(textures, stale);
}

void Renderer::Impl::Collect(Engine& engine, const Camera* camera, const Matrix4& viewProj) {
    ground.clear();
    lowestOther = std::numeric_limits<float>::infinity();
    opaque.clear();
    solids.clear();
    transparent.clear();
    instances.clear();
    effectVertexData.clear();
    ribbonIndices.clear();
    roundIndices.clear();
    glyphIndices.clear();
    uiLayers.clear();
    view.seesWorld = camera != nullptr;
    if (camera) {
        const Transform& t = camera->transform();
        view.frustum = Frustum::FromViewProjection(viewProj);
        view.position = t.position();
        view.right = t.right();
        view.up = t.up();
        view.now = engine.time().time();
        // Past the fog's end a mesh is drawn in exactly the sky's colour, so it need not be drawn.
        view.fogEndSquared = settings.fogEnd * settings.fogEnd;
    }
    engine.drawables().DrawAll(*this);
}

void Renderer::Impl::DrawMesh(const Mesh& mesh, const Matrix4& world, const Material* material) {
    if (!view.seesWorld) return;
    const Bounds bounds = MeshWorldBounds(mesh, world);
    if (!view.frustum.Intersects(bounds) ||
        NearestDistanceSquared(bounds, view.position) > view.fogEndSquared) {
        ++stats.meshesCulled;
        return;
    }
    const float depth = (bounds.center - view.position).SqrMagnitude();
    const Mesh* drawn = &mesh;
    while (drawn->farDetail() && depth >= drawn->farDistance() * drawn->farDistance()) {
        drawn = drawn->farDetail();
    }
    const GpuMesh* gpu = MeshFor(*drawn);
    if (!gpu) return;
    Instance instance;
    instance.model = world.m;
    instance.color = material ? material->color() : Color{1, 0, 1, 1};
    instance.emission = material ? material->emission() : Color{0, 0, 0, 1};
    const auto index = static_cast<std::uint32_t>(instances.size());
    instances.push_back(instance);
    const Texture* picture = material ? material->texture() : nullptr;
    // A picture in one colour (a plain look) samples the same everywhere: the colour alone is
    // the same, without the per-pixel wrapping.
    if (Color texel; picture && OneColor(*picture, texel)) {
        instances.back().color = {instance.color.r * texel.r, instance.color.g * texel.g,
                                  instance.color.b * texel.b, instance.color.a * texel.a};
        picture = nullptr;
    }
    // Pictures are wrapped per pixel, so only plain faceted meshes take the per-vertex light.
    const ProgramInfo* program = picture        ? &texturedProgram
                                 : gpu->faceted ? &facetedProgram
                                                : &meshProgram;
    const MeshDraw draw{gpu,
                        picture,
                        program,
                        TextureKey(picture),
                        index,
                        depth,
                        render::Determinant3x3(world) < 0,
                        {bounds.min().y, bounds.max().y}};
    const bool blended = instances.back().color.a < 0.999f;
    if (mesh.ground() && !blended) {
        ground.push_back(draw);
    } else {
        (blended ? transparent : opaque).push_back(draw);
        lowestOther = std::min(lowestOther, draw.height.bottom);
    }
    // Only unturned: then the world box is the mesh's own box, not a bigger one around it.
    if (mesh.solid() && !blended && solids.size() < kMaxSolids && world(0, 1) == 0 &&
        world(0, 2) == 0 && world(1, 0) == 0 && world(1, 2) == 0 && world(2, 0) == 0 &&
        world(2, 1) == 0) {
        solids.push_back(bounds);
    }
    ++stats.meshesDrawn;
}

void Renderer::Impl::DrawBillboard(Vector3 center, float size, Color color) {
    if (!view.seesWorld) return;
    render::AppendBillboard(effectVertexData, roundIndices, center, view.right, view.up, size,
                            color);
    ++stats.particles;
}

void Renderer::Impl::DrawRibbon(const TrailRenderer& trail, Vector3 head) {
    if (!view.seesWorld) return;
    render::AppendRibbon(effectVertexData, ribbonIndices, trail, trail.points(), head, view.now,
                         view.position);
}

void Renderer::Impl::DrawText(const Matrix4& world, std::string_view text, float lineHeight,
                              TextAlign align, Color color) {
    if (!view.seesWorld) return;
    const Font& font = labelFont ? *labelFont : boxFont;
    // The layout wants units per em.
    const float fontLine = font.lineHeight() > 0 ? font.lineHeight() : 1;
    TextAlignment alignment;
    alignment.horizontal = align == TextAlign::Left    ? HorizontalAlign::Left
                           : align == TextAlign::Right ? HorizontalAlign::Right
                                                       : HorizontalAlign::Center;
    alignment.vertical = VerticalAlign::Middle;
    LayoutText(font, text, lineHeight / fontLine, alignment, 0, glyphs);
    // The text lies in the object's xy plane, read from -z (where the camera looks from).
    for (const GlyphQuad& q : glyphs) {
        const auto base = static_cast<std::uint32_t>(effectVertexData.size());
        effectVertexData.push_back({world.MultiplyPoint3x4({q.x0, q.y0, 0}), q.u0, q.v1, color});
        effectVertexData.push_back({world.MultiplyPoint3x4({q.x1, q.y0, 0}), q.u1, q.v1, color});
        effectVertexData.push_back({world.MultiplyPoint3x4({q.x1, q.y1, 0}), q.u1, q.v0, color});
        effectVertexData.push_back({world.MultiplyPoint3x4({q.x0, q.y1, 0}), q.u0, q.v0, color});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) glyphIndices.push_back(base + i);
    }
}

void Renderer::Impl::DrawUi(const UiDrawList& list, int layer, std::uint64_t order) {
    // Insertion keeps the layers sorted without allocating (std::stable_sort may).
    uiLayers.push_back(UiLayer{&list, layer, order});
    for (std::size_t i = uiLayers.size() - 1; i > 0; --i) {
        const UiLayer& a = uiLayers[i - 1];
        const UiLayer& b = uiLayers[i];
        if (a.layer != b.layer ? a.layer < b.layer : a.order < b.order) break;
        std::swap(uiLayers[i - 1], uiLayers[i]);
    }
}

Renderer::Impl::SkyColors Renderer::Impl::SkyColorsFor(const Camera& camera) const {
    const Color background = camera.backgroundColor;
    const Color horizon = Mix(background, Color{1, 1, 1, 1}, settings.horizonWhitening);
    return {background, horizon, Mix(horizon, background, 0.35f)};
}

void Renderer::Impl::SetSkyUniforms(const ProgramInfo& p, const Camera& camera,
                                    Vector3 cameraPosition) {
    const SkyColors sky = SkyColorsFor(camera);
    Uniform3(p.skyZenith, sky.zenith);
    Uniform3(p.skyHorizon, sky.horizon);
    Uniform3(p.skyNadir, sky.nadir);
    Uniform3(p.cameraPos, cameraPosition);
    if (p.fog >= 0)
        glUniform2f(p.fog, settings.fogStart, std::max(settings.fogEnd, settings.fogStart + 0.01f));
}

void Renderer::Impl::SetMeshUniforms(const ProgramInfo& p, const Camera& camera,
                                     const Matrix4& viewProj) {
    glUseProgram(p.program.get());
    SetSkyUniforms(p, camera, view.position);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.data());
    Uniform3(p.lightDir, Normalized(settings.lightDirection));
    Uniform3(p.lightColor, settings.lightColor);
    Uniform3(p.ambientSky, settings.ambientSky);
    Uniform3(p.ambientGround, settings.ambientGround);
    if (p.specular >= 0) glUniform1f(p.specular, settings.specular);
    if (p.texture >= 0) glUniform1i(p.texture, 0);
}

void Renderer::Impl::UploadInstances() {
    // Ground, opaque then transparent, each in draw order, so a run of one mesh is one contiguous
    // instanced draw.
    sortedInstances.clear();
    for (const MeshDraw& d : ground) sortedInstances.push_back(instances[d.instance]);
    for (const MeshDraw& d : opaque) sortedInstances.push_back(instances[d.instance]);
    for (const MeshDraw& d : transparent) sortedInstances.push_back(instances[d.instance]);
    if (sortedInstances.empty()) return;
    instanceBuffer.Upload(GL_ARRAY_BUFFER, sortedInstances.data(),
                          static_cast<GLsizeiptr>(sortedInstances.size() * sizeof(Instance)));
}

void Renderer::Impl::DrawMeshes(std::span<const MeshDraw> draws, std::size_t firstInstance,
                                bool blended) {
    std::size_t start = 0;
    while (start < draws.size()) {
        std::size_t end = start + 1;
        // Blended draws keep their back-to-front order, one at a time.
        if (!blended) {
            while (end < draws.size() && draws[end].mesh == draws[start].mesh &&
                   draws[end].texture == draws[start].texture &&
                   draws[end].program == draws[start].program &&
                   draws[end].mirrored == draws[start].mirrored) {
                ++end;
            }
        }
        const GpuMesh& mesh = *draws[start].mesh;
        const Texture* picture = draws[start].texture;
        const bool newProgram = start == 0 || draws[start].program != draws[start - 1].program;
        if (newProgram) glUseProgram(draws[start].program->program.get());
        if (newProgram || picture != draws[start - 1].texture) {
            glBindTexture(GL_TEXTURE_2D, TextureFor(picture));
        }
        glFrontFace(draws[start].mirrored ? kMirroredFrontFace : kFrontFace);
        glBindVertexArray(mesh.vao.get());
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id());
        SetInstanceAttributes(static_cast<GLintptr>((firstInstance + start) * sizeof(Instance)));
        const auto count = static_cast<GLsizei>(end - start);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr, count);
        ++stats.drawCalls;
        stats.triangles += mesh.indexCount / 3 * count;
        start = end;
    }
    glFrontFace(kFrontFace);
}

void Renderer::Impl::UploadEffects() {
    effectIndexData.clear();
    effectIndexData.insert(effectIndexData.end(), ribbonIndices.begin(), ribbonIndices.end());
    effectIndexData.insert(effectIndexData.end(), roundIndices.begin(), roundIndices.end());
    effectIndexData.insert(effectIndexData.end(), glyphIndices.begin(), glyphIndices.end());
    glBindVertexArray(effectVao.get());
    effectVertices.Upload(GL_ARRAY_BUFFER, effectVertexData.data(),
                          static_cast<GLsizeiptr>(effectVertexData.size() * sizeof(EffectVertex)));
    const auto stride = static_cast<GLsizei>(sizeof(EffectVertex));
    glVertexAttribPointer(gl::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, position)));
    glVertexAttribPointer(gl::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, u)));
    glVertexAttribPointer(gl::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, color)));
    effectIndices.Upload(GL_ELEMENT_ARRAY_BUFFER, effectIndexData.data(),
                         static_cast<GLsizeiptr>(effectIndexData.size() * sizeof(std::uint32_t)));
}

void Renderer::Impl::DrawEffects(const Camera& camera, const Matrix4& viewProj) {
    if (ribbonIndices.empty() && roundIndices.empty() && glyphIndices.empty()) return;
    // Effects face the camera and may be seen from either side.
    glDisable(GL_CULL_FACE);
    glUseProgram(effectProgram.program.get());
    SetSkyUniforms(effectProgram, camera, view.position);
    glUniformMatrix4fv(effectProgram.viewProj, 1, GL_FALSE, viewProj.data());
    glUniform1i(effectProgram.texture, 0);
    UploadEffects();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, white.get());
    std::size_t first = 0;
    auto draw = [&](GLint mode, std::size_t count) {
        if (count == 0) return;
        glUniform1i(effectProgram.mode, mode);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(count / 3);
        first += count;
    };
    draw(kRibbon, ribbonIndices.size());
    draw(kRound, roundIndices.size());
    if (!glyphIndices.empty()) {
        const Font& font = labelFont ? *labelFont : boxFont;
        glBindTexture(GL_TEXTURE_2D, TextureFor(&font.atlas()));
        draw(kTextured, glyphIndices.size());
    }
}

void Renderer::Impl::UploadUi() {
    // Every layer's triangles in one upload; each keeps its batches and its order.
    uiVertexData.clear();
    uiIndexData.clear();
    for (const UiLayer& layer : uiLayers) {
        const UiDrawList& list = *layer.list;
        const auto base = static_cast<std::uint32_t>(uiVertexData.size());
        uiVertexData.insert(uiVertexData.end(), list.vertices.begin(), list.vertices.end());
        for (std::uint32_t i : list.indices) uiIndexData.push_back(base + i);
    }
    glBindVertexArray(uiVao.get());
    uiVertices.Upload(GL_ARRAY_BUFFER, uiVertexData.data(),
                      static_cast<GLsizeiptr>(uiVertexData.size() * sizeof(UiVertex)));
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glVertexAttribPointer(gl::kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, x)));
    glVertexAttribPointer(gl::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, u)));
    glVertexAttribPointer(gl::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    glVertexAttribPointer(gl::kOutline, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, outline)));
    glVertexAttribPointer(gl::kReach, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, reachU)));
    glVertexAttribPointer(gl::kBox, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, boxU0)));
    uiIndices.Upload(GL_ELEMENT_ARRAY_BUFFER, uiIndexData.data(),
                     static_cast<GLsizeiptr>(uiIndexData.size() * sizeof(std::uint32_t)));
}

void Renderer::Impl::DrawUi() {
    // On top, in screen pixels.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    std::size_t indexCount = 0;
    for (const UiLayer& layer : uiLayers) indexCount += layer.list->indices.size();
    if (indexCount == 0) {
        std::filesystem::path file;
        if (captureSink && screen->TakeCapture(file))
            captureSink->CaptureDrawn(file, width, height);
        return;
    }
    for (const ProgramInfo* p : {&uiOutlineProgram, &uiPlainProgram, &uiProgram}) {
        glUseProgram(p->program.get());
        glUniform2f(p->screenSize, static_cast<float>(width), static_cast<float>(height));
        if (p->texture >= 0) glUniform1i(p->texture, 0);
    }
    const ProgramInfo* program = &uiProgram;
    bool blending = true;
    UploadUi();
    glActiveTexture(GL_TEXTURE0);
    // A capture asked for this frame is taken before the ad network's overlay: a real network
    // shows its ads in a view of its own over the game, which a capture of the game never holds.
    std::filesystem::path captureFile;
    const bool capture = captureSink && screen->TakeCapture(captureFile);
    bool captured = false;
    std::size_t indexBase = 0;
    for (const UiLayer& layer : uiLayers) {
        if (capture && !captured && layer.layer >= kOverlayLayer) {
            captureSink->CaptureDrawn(captureFile, width, height);
            captured = true;
        }
        const UiDrawList& list = *layer.list;
        for (const UiBatch& batch : list.batches) {
            if (batch.indexCount == 0 ||
                static_cast<std::size_t>(batch.firstIndex) + batch.indexCount >
                    list.indices.size()) {
                continue;
            }
            // Only outlined glyphs pay for the outline's samples, and only textured triangles
            // for a texture's.
            const ProgramInfo* wanted = batch.outlined  ? &uiOutlineProgram
                                        : batch.texture ? &uiProgram
                                                        : &uiPlainProgram;
            if (wanted != program) {
                program = wanted;
                glUseProgram(program->program.get());
            }
            if (batch.texture) glBindTexture(GL_TEXTURE_2D, TextureFor(batch.texture));
            // An opaque colour blended over anything leaves just itself, alpha included.
            if (batch.opaque == blending) {
                blending = !batch.opaque;
                if (blending) {
                    glEnable(GL_BLEND);
                } else {
                    glDisable(GL_BLEND);
                }
            }
            const std::size_t first = indexBase + batch.firstIndex;
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
            ++stats.drawCalls;
            stats.triangles += static_cast<int>(batch.indexCount / 3);
        }
        indexBase += list.indices.size();
    }
    if (capture && !captured) captureSink->CaptureDrawn(captureFile, width, height);
}

bool Renderer::Impl::BeginFrame(Engine& engine) {
    ++frame;
    stats = RenderStats{};
    screen = &engine.screen();
    width = screen->width;
    height = screen->height;
    if (width <= 0 || height <= 0) return false;

    // At a scene load, what the last scene never drew is let go (most of it went with that
    // scene); what it drew stays for the next one, so a reload of a level uploads nothing again.
    if (engine.activeScene().loadSerial() != lastSceneSerial) {
        auto unused = [this](const auto& entry) { return entry.second.lastUsed < sceneStart; };
        std::erase_if(meshes, unused);
        std::erase_if(textures, unused);
        sceneStart = frame;
        lastSceneSerial = engine.activeScene().loadSerial();
    }
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return true;
}

void Renderer::Impl::DrawOpaque(const Camera& camera, const Matrix4& viewProj) {
    // Grouped by mesh, so a run of one mesh is one instanced draw.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    SetMeshUniforms(facetedProgram, camera, viewProj);
    SetMeshUniforms(meshProgram, camera, viewProj);
    SetMeshUniforms(texturedProgram, camera, viewProj);
    glActiveTexture(GL_TEXTURE0);
    // The ground is painted without depth when it can be; else it is drawn like the rest.
    if (!OrderGround()) {
        opaque.insert(opaque.end(), ground.begin(), ground.end());
        ground.clear();
    }
    // By keys that are the same on every run, so a scene costs the same each time: the per-vertex
    // light first and the per-pixel one after it, so hidden pixels of the dearer shader fail the
    // depth test; then by picture and mesh, so a run of one mesh is one instanced draw; inside a
    // run front to back, so what is behind is not shaded.
    std::sort(opaque.begin(), opaque.end(), [this](const MeshDraw& a, const MeshDraw& b) {
        const bool aFaceted = a.program == &facetedProgram;
        const bool bFaceted = b.program == &facetedProgram;
        if (aFaceted != bFaceted) return aFaceted;
        if (a.textureKey != b.textureKey) return a.textureKey < b.textureKey;
        if (a.mesh->serial != b.mesh->serial) return a.mesh->serial < b.mesh->serial;
        if (a.mirrored != b.mirrored) return b.mirrored;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.instance < b.instance;
    });
    std::sort(transparent.begin(), transparent.end(), [](const MeshDraw& a, const MeshDraw& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.instance < b.instance;
    });
    OrderRuns();
    UploadInstances();
    if (!ground.empty()) {
        // A depth test is the dearer half of a pixel under a software rasterizer, and the
        // ground is most of the pixels.
        glDisable(GL_DEPTH_TEST);
        DrawMeshes(ground, 0, false);
        glEnable(GL_DEPTH_TEST);
        ++stats.groundPainted;
    }
    DrawMeshes(opaque, ground.size(), false);
}

bool Renderer::Impl::OrderGround() {
    if (ground.empty()) return false;
    // Lowest layer first, far to near inside a layer; by mesh after that, so a run of one mesh
    // stays one instanced draw where the order allows.
    std::sort(ground.begin(), ground.end(), [](const MeshDraw& a, const MeshDraw& b) {
        if (a.height.top != b.height.top) return a.height.top < b.height.top;
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.mesh->serial != b.mesh->serial) return a.mesh->serial < b.mesh->serial;
        return a.instance < b.instance;
    });
    float lowest = lowestOther;
    for (const render::EffectVertex& v : effectVertexData) lowest = std::min(lowest, v.position.y);
    groundHeights.clear();
    for (const MeshDraw& d : ground) groundHeights.push_back(d.height);
    return render::GroundPaintable(groundHeights, view.position.y, lowest);
}

void Renderer::Impl::OrderRuns() {
    // Whole runs front to back too: a near run hides pixels of those behind it.
    runs.clear();
    for (std::size_t start = 0, end = 0; start < opaque.size(); start = end) {
        const MeshDraw& a = opaque[start];
        for (end = start + 1; end < opaque.size(); ++end) {
            const MeshDraw& b = opaque[end];
            if (b.program != a.program || b.textureKey != a.textureKey || b.mesh != a.mesh ||
                b.mirrored != a.mirrored) {
                break;
            }
        }
        runs.push_back(Run{static_cast<std::uint32_t>(start),
                           static_cast<std::uint32_t>(end - start), a.depth,
                           a.program == &facetedProgram});
    }
    // Runs as near as each other keep the key order (a sort that needs no heap).
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (a.faceted != b.faceted) return a.faceted;
        if (a.nearest != b.nearest) return a.nearest < b.nearest;
        return a.first < b.first;
    });
    runOrdered.clear();
    for (const Run& r : runs) {
        runOrdered.insert(runOrdered.end(), opaque.begin() + r.first,
                          opaque.begin() + r.first + r.count);
    }
    opaque.swap(runOrdered);
}

void Renderer::Impl::DrawSky(const Camera& camera, const Matrix4& viewProj) {
    // First, over every pixel the clear's colour is not already right for, without depth: a fill
    // with no depth test is the cheapest there is, cheaper than testing every pixel after the
    // meshes.
    Matrix4 inverse = Matrix4::Identity();
    viewProj.Inverse(inverse);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram.program.get());
    SetSkyUniforms(skyProgram, camera, view.position);
    glUniformMatrix4fv(skyProgram.inverseViewProj, 1, GL_FALSE, inverse.data());
    glBindVertexArray(skyVao.get());
    const GLsizei vertices = FillSkyGrid(camera, viewProj, inverse);
    if (vertices == 0) {
        glDepthMask(GL_TRUE);
        return;  // the clear has drawn all of it
    }
    skyVertices.Upload(
        GL_ARRAY_BUFFER, skyGrid.data(),
        static_cast<GLsizeiptr>(static_cast<std::size_t>(vertices) * 2 * sizeof(float)));
    glVertexAttribPointer(gl::kPosition, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

GLsizei Renderer::Impl::FillSkyGrid(const Camera& camera, const Matrix4& viewProj,
                                    const Matrix4& inverse) {
    // Where the horizon crosses the screen: a point far off level with the camera, ahead.
    std::array<float, kSkyMaxRows> rows{};
    std::size_t count = 0;
    float bottom = -1;
    const Vector3 forward = camera.transform().forward();
    const Vector3 level{forward.x, 0, forward.z};
    if (level.SqrMagnitude() > 1e-6f) {
        const Vector3 far = view.position + Normalized(level) * 1000.0f;
        const Vector4 clip = viewProj * Vector4{far.x, far.y, far.z, 1};
        if (clip.w > 0) {
            const float horizon = clip.y / clip.w;
            // Below this the clear has drawn the sky already.
            bottom = render::FlatSkyLine(inverse, horizon);
            auto add = [&](float y) {
                if (y > bottom && y < 1) rows[count++] = y;
            };
            add(horizon);
            for (float d : kSkyRows) {
                add(horizon + d);
                add(horizon - d);
            }
        }
    }
    if (bottom >= 1) return 0;
    rows[count++] = bottom;
    rows[count++] = 1;
    std::sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
    // What the solid draws will cover: the track hides much of the sky below the horizon.
    std::array<render::ScreenHull, kMaxSkyHulls> hulls{};
    const std::size_t hullCount =
        std::min(render::MergeBoxes(std::span<Bounds>(solids)), kMaxSkyHulls);
    for (std::size_t i = 0; i < hullCount; ++i) hulls[i] = render::ProjectBox(solids[i], viewProj);
    // A pixel and a half inside the outline, so rounding never leaves a pixel unpainted.
    const float margin = 3.0f / static_cast<float>(std::max(width, 1));
    std::size_t n = 0;
    auto corner = [&](float x, float y) {
        skyGrid[n++] = x;
        skyGrid[n++] = y;
    };
    auto quad = [&](float x0, float x1, float y0, float y1) {
        if (x1 <= x0) return;
        corner(x0, y0);
        corner(x1, y0);
        corner(x1, y1);
        corner(x0, y0);
        corner(x1, y1);
        corner(x0, y1);
    };
    struct Span {
        float left, right;
    };
    for (std::size_t r = 0; r + 1 < count; ++r) {
        const float y0 = rows[r], y1 = rows[r + 1];
        std::array<Span, kMaxSkyHulls> covered{};
        std::size_t spans = 0;
        for (std::size_t i = 0; i < hullCount; ++i) {
            float left = 0, right = 0;
            if (render::HullBand(hulls[i], y0, y1, left, right) && right - left > 2 * margin) {
                covered[spans++] = {left + margin, right - margin};
            }
        }
        // Left to right; a handful at most.
        for (std::size_t i = 1; i < spans; ++i) {
            for (std::size_t k = i; k > 0 && covered[k].left < covered[k - 1].left; --k) {
                std::swap(covered[k], covered[k - 1]);
            }
        }
        for (int c = 0; c < kSkyColumns; ++c) {
            const float x0 = -1 + 2 * static_cast<float>(c) / kSkyColumns;
            const float x1 = -1 + 2 * static_cast<float>(c + 1) / kSkyColumns;
            // The column's stretches between the covered spans.
            float from = x0;
            for (std::size_t k = 0; k < spans && from < x1; ++k) {
                if (covered[k].right <= from) continue;
                quad(from, std::min(covered[k].left, x1), y0, y1);
                from = std::max(from, covered[k].right);
            }
            quad(from, x1, y0, y1);
        }
    }
    return static_cast<GLsizei>(n / 2);
}

void Renderer::Impl::DrawTransparent() {
    // Blending from here on: straight alpha, destination alpha kept opaque; tested against the
    // opaque depth but not written, so what lies behind still shows.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    DrawMeshes(transparent, ground.size() + opaque.size(), true);
}

void Renderer::Impl::DrawWorld(const Camera& camera, const Matrix4& viewProj) {
    // Colour too: tiled GPUs then need not load the last frame. The sky's lowest colour, so the
    // sky need not be drawn where it has reached it (the lower part of the screen, mostly under
    // the track).
    const SkyColors sky = SkyColorsFor(camera);
    glClearColor(sky.nadir.r, sky.nadir.g, sky.nadir.b, 1);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawSky(camera, viewProj);
    DrawOpaque(camera, viewProj);
    DrawTransparent();
    DrawEffects(camera, viewProj);
    glDepthMask(GL_TRUE);
}

// One frame: what the drawables hand over, then the world (sky, opaque, transparent, effects)
// and the UI on top.
void Renderer::Impl::Draw(Engine& engine) {
    if (!BeginFrame(engine)) return;
    const Camera* camera = Camera::main(engine);
    Matrix4 viewProj = Matrix4::Identity();
    if (camera) {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        viewProj = camera->ProjectionMatrix(aspect) * camera->ViewMatrix();
    }
    Collect(engine, camera, viewProj);
    if (camera) {
        DrawWorld(*camera, viewProj);
    } else {
        const Color fallback{0.75f, 0.88f, 0.97f, 1};
        glClearColor(fallback.r, fallback.g, fallback.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    DrawUi();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    ForgetUnused();
    drewFrame = true;
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(std::string& error) {
    std::unique_ptr<Renderer> renderer = Start(false);
    if (!renderer->Finish(error)) return nullptr;
    return renderer;
}

std::unique_ptr<Renderer> Renderer::Start(bool completionQuery) {
    auto impl = std::make_unique<Impl>();
    impl->StartPrograms(completionQuery);
    return std::make_unique<Renderer>(std::move(impl));
}

bool Renderer::ProgramsReady() const {
    return impl_->ProgramsReady();
}

bool Renderer::Finish(std::string& error) {
    if (impl_->finished) return true;
    if (!impl_->Finish(error)) return false;
    impl_->finished = true;
    return true;
}

void Renderer::DrawFrame(Engine& engine) {
    if (!impl_->finished) return;
    impl_->Draw(engine);
}

bool Renderer::ReadFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    if (!impl_->drewFrame || impl_->width <= 0 || impl_->height <= 0) return false;
    width = impl_->width;
    height = impl_->height;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows run from the bottom.
    for (std::size_t top = 0, bottom = static_cast<std::size_t>(height) - 1; top < bottom;
         ++top, --bottom) {
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(top * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

void Renderer::SetCaptureSink(FrameCaptureSink* sink) {
    impl_->captureSink = sink;
}

void Renderer::SetLabelFont(const Font* font) {
    impl_->labelFont = font;
}

const RenderStats& Renderer::stats() const {
    return impl_->stats;
}

RenderSettings& Renderer::settings() {
    return impl_->settings;
}

}  // namespace platform
