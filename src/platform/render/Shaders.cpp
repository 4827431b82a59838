/*
 * Builds GL programs in separate steps, so that many can be compiled side by side, and holds the
 * shader sources they are built from. A PendingProgram carries each pair through: StartProgram
 * compiles and attaches both stages, LinkProgram sends the link, ProgramDone may poll it, and
 * FinishProgram waits and returns the program or an error. Compile errors therefore surface only
 * in FinishProgram. World shaders take sky, fog and highlight functions from one shared chunk, so
 * they must be started with the sky turned on; the UI shaders work in screen units and need none
 * of it.
 */
#include "platform/render/Shaders.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace platform::gl {

namespace {

// Shared by everything drawn in the world so distant things melt into the sky behind them.
constexpr const char* kSkyChunk = R"(
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyNadir;
uniform vec3 uCameraPos;
uniform vec2 uFog; // start and end distance
vec3 skyColor(vec3 dir) {
    float e = dir.y;
    // Most of the change within a few degrees of the horizon; flat beyond 0.4 either way (the
    // renderer's clear gives the lowest colour where the screen is all below that).
    return e >= 0.0 ? mix(uSkyHorizon, uSkyZenith, sqrt(min(e * 2.5, 1.0)))
                    : mix(uSkyHorizon, uSkyNadir, sqrt(min(-e * 2.5, 1.0)));
}
// The sky colour behind a point and how much of it covers the point (alpha).
// The highlight's falloff, max(c, 0) to the 48th, by squaring: a software rasterizer's pow is an
// exp2 and a log2 per pixel.
float highlight(float c) {
    float x2 = max(c, 0.0) * max(c, 0.0);
    float x4 = x2 * x2;
    float x16 = x4 * x4 * x4 * x4;
    return x16 * x16 * x16;
}
vec4 fogOf(vec3 world) {
    vec3 toPoint = world - uCameraPos;
    float d = length(toPoint);
    return vec4(skyColor(toPoint / max(d, 1e-4)), smoothstep(uFog.x, uFog.y, d));
}
)";

// Both stages at high precision, so uniforms shared between them match.
constexpr const char* kHeader = "#version 300 es\nprecision highp float;\n";

// Passes explicit lengths because a string_view need not end in a NUL; GL joins the pieces in
// order. Four pieces is the limit set by the two arrays, and pieces beyond it are ignored, so a
// longer list needs larger arrays. The compile status is not asked here, since asking would wait
// for the compiler.
GLuint StartCompile(GLenum type, std::span<const std::string_view> parts) {
    GLuint shader = glCreateShader(type);
    std::array<const char*, 4> texts{};
    std::array<GLint, 4> lengths{};
    const std::size_t count = std::min(parts.size(), texts.size());
    for (std::size_t i = 0; i < count; ++i) {
        texts[i] = parts[i].data();
        lengths[i] = static_cast<GLint>(parts[i].size());
    }
    glShaderSource(shader, static_cast<GLsizei>(count), texts.data(), lengths.data());
    glCompileShader(shader);
    return shader;
}

// The driver's log of a shader that did not compile; empty when it did.
std::string CompileLog(GLuint shader) {
    // Asking for the status waits until the compile is over, so this belongs after every program
    // has been sent.
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return {};
    GLint size = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
    // The reported length counts the closing NUL and is 0 when there is no log. At least one
    // zeroed character keeps text[0] readable.
    std::vector<char> text(static_cast<std::size_t>(size > 1 ? size : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    // A failure without a log still needs some text, because the caller takes an empty string to
    // mean that this stage compiled.
    return text[0] != '\0' ? std::string(text.data()) : std::string("did not compile");
}

}  // namespace

// The header comes first because GLSL ES wants #version ahead of everything else; the defines
// follow so that they reach the sky chunk and the body, and the chunk precedes the body that calls
// its functions. Both stages get the same defines and the same sky uniforms.
PendingProgram StartProgram(std::string_view name, std::string_view vertexSource,
                            std::string_view fragmentSource, bool withSky,
                            std::string_view defines) {
    PendingProgram pending;
    pending.name = name;
    const std::array<std::string_view, 4> skyVertex{kHeader, defines, kSkyChunk, vertexSource};
    const std::array<std::string_view, 3> plainVertex{kHeader, defines, vertexSource};
    const std::array<std::string_view, 4> skyFragment{kHeader, defines, kSkyChunk, fragmentSource};
    const std::array<std::string_view, 3> plainFragment{kHeader, defines, fragmentSource};
    // The arrays differ in length and so in type, which is why each branch makes its own call
    // instead of picking an array first.
    pending.vertex = withSky ? StartCompile(GL_VERTEX_SHADER, skyVertex)
                             : StartCompile(GL_VERTEX_SHADER, plainVertex);
    pending.fragment = withSky ? StartCompile(GL_FRAGMENT_SHADER, skyFragment)
                               : StartCompile(GL_FRAGMENT_SHADER, plainFragment);
    pending.program = Program(glCreateProgram());
    // Attaching does not need a finished compile. A stage that fails to compile makes the link
    // fail, which is where it gets noticed.
    glAttachShader(pending.program.get(), pending.vertex);
    glAttachShader(pending.program.get(), pending.fragment);
    return pending;
}

void LinkProgram(PendingProgram& pending) {
    glLinkProgram(pending.program.get());
}

// `done` starts as true, so if the query writes nothing the answer is yes, and the caller goes on
// to FinishProgram, which waits properly instead of polling for ever.
bool ProgramDone(const PendingProgram& pending) {
    constexpr GLenum kCompletionStatus = 0x91B1;  // GL_COMPLETION_STATUS_KHR
    GLint done = GL_TRUE;
    glGetProgramiv(pending.program.get(), kCompletionStatus, &done);
    return done != GL_FALSE;
}

// Takes the program out of `pending`, so call it once for each started program, after LinkProgram.
// Reading the link status is what waits. `error` is written only on failure.
Program FinishProgram(PendingProgram& pending, std::string& error) {
    Program program = std::move(pending.program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        // Say which stage failed when one did; the link's own log otherwise.
        if (std::string log = CompileLog(pending.vertex); !log.empty()) {
            error = pending.name + " vertex shader: " + log;
        } else if (log = CompileLog(pending.fragment); !log.empty()) {
            error = pending.name + " fragment shader: " + log;
        } else {
            GLint size = 0;
            glGetProgramiv(program.get(), GL_INFO_LOG_LENGTH, &size);
            std::vector<char> text(static_cast<std::size_t>(size > 1 ? size : 1), '\0');
            glGetProgramInfoLog(program.get(), static_cast<GLsizei>(text.size()), nullptr,
                                text.data());
            error = pending.name + " link: " + text.data();
        }
        // The caller recognises failure by the empty program, so the one that did not link is
        // dropped here.
        program = Program();
    }
    // Flagged for deletion: they go with the program.
    glDeleteShader(pending.vertex);
    glDeleteShader(pending.fragment);
    // The names are no longer ours to use; zero is a value glDeleteShader ignores.
    pending.vertex = pending.fragment = 0;
    return program;
}

// Dividing the normal by each column's squared length and then multiplying by the matrix leaves a
// division by the scale: with scale 2 on x, x / 4 * 2 = x / 2. This holds for rotation and scale,
// not for shear, and the 1e-8 floor covers an axis scaled to zero. Diffuse light wraps past the
// edge: a dot product of 1 gives 1, 0 gives about 0.23, and -0.3 or less gives 0. uLightDir is
// used as it comes, so it must have unit length. vLocal is written even for the plain fragment
// shader, which does not declare it.
const char* const kMeshVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
out vec3 vNormal;
out vec3 vHalf;
out vec4 vLit;
out vec3 vEmission;
out vec4 vFog;
out vec3 vLocal;
void main() {
    vLocal = aPosition;
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    // Inverse-transpose of rotation * scale without a matrix inverse.
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / max(s2, vec3(1e-8))));
    vNormal = n;
    // The diffuse and ambient light change slowly over a triangle: per corner. Only the
    // highlight, which is sharp, is worked out per pixel.
    float ndl = dot(n, uLightDir);
    float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vLit = vec4(aColor.rgb * (ambient + uLightColor * diffuse), aColor.a);
    vHalf = normalize(uLightDir + normalize(uCameraPos - world.xyz));
    vEmission = aEmission.rgb;
    // Per vertex: fog changes slowly across a triangle and the software rasterizer is the cost.
    vFog = fogOf(world.xyz);
    gl_Position = uViewProj * world;
}
)";

// The picture is looked up by direction: straight towards -z gives uv (0.5, 0.5), +x gives u 0.75,
// and straight up gives v 0. The clamp keeps acos defined when rounding pushes d.y past 1. The
// picture multiplies only the lit colour; highlight and emission are added after it. Interpolation
// shortens normals, hence the normalize. The highlight is narrow: a cosine of 0.95 leaves about
// 0.085. The sum is capped at 1 before the fog is mixed in, so a bright surface cannot shine
// through it.
const char* const kMeshFragmentShader = R"(
uniform vec3 uLightColor;
uniform float uSpecular;
in vec3 vNormal;
in vec3 vHalf;
in vec4 vLit;
in vec3 vEmission;
in vec4 vFog;
#ifdef TEXTURED
uniform sampler2D uTexture;
in vec3 vLocal;
#endif
out vec4 fragColor;
void main() {
    vec4 color = vLit;
#ifdef TEXTURED
    // Per pixel from the direction, so the picture has no stretched triangles and its seam
    // (at +z, the back) no wobble.
    vec3 d = normalize(vLocal);
    vec2 uv = vec2(atan(d.x, -d.z) * 0.15915494 + 0.5, acos(clamp(d.y, -1.0, 1.0)) * 0.31830989);
    color *= texture(uTexture, uv);
#endif
    vec3 rgb = color.rgb + uLightColor * (uSpecular * highlight(dot(normalize(vNormal), vHalf)));
    rgb += vEmission;
    fragColor = vec4(mix(min(rgb, vec3(1.0)), vFog.rgb, vFog.a), color.a);
}
)";

// Does the whole of the mesh pair's work for untextured meshes and sends on one finished colour.
// The formulas must stay in step with that pair, or faceted and smooth meshes would be lit
// differently side by side. Fog again comes after the cap at 1, and changes the colour but not the
// alpha.
const char* const kFacetedVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uSpecular;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / max(s2, vec3(1e-8))));
    // The mesh shader's light, here once per corner: a flat face's normal is the same at every
    // pixel, so its light is too.
    float ndl = dot(n, uLightDir);
    float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 color = aColor.rgb * (ambient + uLightColor * diffuse);
    vec3 toEye = normalize(uCameraPos - world.xyz);
    vec3 h = normalize(uLightDir + toEye);
    color += uLightColor * (uSpecular * highlight(dot(n, h)));
    color += aEmission.rgb;
    vec4 fog = fogOf(world.xyz);
    vColor = vec4(mix(min(color, vec3(1.0)), fog.rgb, fog.a), aColor.a);
    gl_Position = uViewProj * world;
}
)";

// Declares only vColor. A vertex shader may write further outputs, as the UI one does with vUv,
// and still link with it.
const char* const kColorFragmentShader = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Unprojects the point at the near and far planes and takes the difference as the ray, so the
// camera's position is not needed. Each point is divided by its own w before subtracting. Setting
// z equal to w places the sky at the far plane, behind everything else.
const char* const kSkyVertexShader = R"(
layout(location = 0) in vec2 aPosition;
uniform mat4 uInverseViewProj;
out vec3 vColor;
void main() {
    // The sky's colour along the view ray through this grid point; the grid hugs the horizon,
    // so between its points the gradient looks as it would per pixel.
    vec4 nearPoint = uInverseViewProj * vec4(aPosition, -1.0, 1.0);
    vec4 farPoint = uInverseViewProj * vec4(aPosition, 1.0, 1.0);
    vColor = skyColor(normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w));
    gl_Position = vec4(aPosition, 1.0, 1.0);
}
)";

// Adds no fog, because this colour is what fog fades towards.
const char* const kSkyFragmentShader = R"(
in vec3 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor, 1.0);
}
)";

// Positions arrive in world space already, so there is no model matrix to apply.
const char* const kEffectVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 6) in vec4 aColor;
layout(location = 8) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
out vec4 vFog;
void main() {
    vFog = fogOf(aPosition);
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// For a round particle r is 0 at the centre and 1 at the middle of each side: solid up to 0.55,
// clear from 1, so the square's corners vanish. A ribbon has v across it and u along it; it is
// clear at u = 0 and reaches full strength at 0.2. The discard limit is about one step of an 8-bit
// alpha (1/255 is roughly 0.0039), too faint to see.
const char* const kEffectFragmentShader = R"(
uniform sampler2D uTexture;
uniform int uMode; // 0 textured, 1 round particle, 2 ribbon with soft edges
in vec4 vColor;
in vec2 vUv;
in vec4 vFog;
out vec4 fragColor;
void main() {
    vec4 color = vColor;
    if (uMode == 0) {
        color *= texture(uTexture, vUv);
    } else if (uMode == 1) {
        float r = length(vUv * 2.0 - 1.0);
        color.a *= 1.0 - smoothstep(0.55, 1.0, r);
    } else {
        float edge = abs(vUv.y * 2.0 - 1.0);
        // Fades in behind its object, which would otherwise be painted over from behind.
        color.a *= (1.0 - smoothstep(0.35, 1.0, edge)) * smoothstep(0.0, 0.2, vUv.x);
    }
    if (color.a <= 0.004) discard;
    fragColor = vec4(mix(color.rgb, vFog.rgb, vFog.a), color.a);
}
)";

// Maps 0 to -1 and the full screen size to 1, with y = 0 at the bottom: on a screen 1280 wide, x =
// 320 lands at -0.5. Depth is the same for every vertex, so what is drawn later has to cover what
// came before.
const char* const kUiVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 6) in vec4 aColor;
layout(location = 8) in vec2 aUv;
uniform vec2 uScreenSize;
out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texel scales colour and alpha separately, so the result is not premultiplied. Only an exact
// zero is dropped, which keeps the faintest edge pixels.
const char* const kUiFragmentShader = R"(
uniform sampler2D uTexture;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
    vec4 color = vColor * texture(uTexture, vUv);
    // Blending a clear texel changes nothing; most of a glyph's or an icon's square is clear.
    if (color.a == 0.0) discard;
    fragColor = color;
}
)";

// Outline colour, reach and box are interpolated like the rest, so all corners of one glyph must
// carry the same values. The quad has to extend past the glyph by the reach, with uv running
// outside the box, or the outline would be cut off at its edge.
const char* const kUiOutlineVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 6) in vec4 aColor;
layout(location = 8) in vec2 aUv;
layout(location = 9) in vec4 aOutline;
layout(location = 10) in vec2 aReach;
layout(location = 11) in vec4 aBox;
uniform vec2 uScreenSize;
out vec4 vColor;
out vec2 vUv;
out vec4 vOutline;
out vec2 vReach;
out vec4 vBox;
void main() {
    vColor = aColor;
    vUv = aUv;
    vOutline = aOutline;
    vReach = aReach;
    vBox = aBox;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Reach and box are in texture coordinates, the box as low corner then high corner. The factor d
// puts the diagonal samples as far out as the straight ones. With an opaque outline and two
// samples half covered, clear is 0.5 * 0.5 = 0.25, so the outline covers 0.75. A glyph alpha of
// 0.6 then leaves under = 0.75 * 0.4 = 0.3 and alpha 0.9, the colour being two thirds glyph and
// one third outline. Dividing by alpha undoes the weighting for ordinary blending, and the discard
// before it prevents a division by zero.
const char* const kUiOutlineFragmentShader = R"(
uniform sampler2D uTexture;
in vec4 vColor;
in vec2 vUv;
in vec4 vOutline;
in vec2 vReach;
in vec4 vBox;
out vec4 fragColor;
// The glyph's coverage at p: none outside its box, where the texture holds other glyphs.
float glyphAt(vec2 p) {
    vec2 inside = step(vBox.xy, p) * step(p, vBox.zw);
    return texture(uTexture, p).a * inside.x * inside.y;
}
void main() {
    // The outline is the glyph in one colour at eight points around it, each blended over the
    // one before: together they leave uncovered the product of what each leaves. The glyph goes
    // over it, and the two leave as one layer what they did one over the other.
    const float d = 0.70710678;
    vec2 r = vReach;
    float a = vOutline.a;
    float clear = (1.0 - a * glyphAt(vUv + vec2(r.x, 0.0))) *
                  (1.0 - a * glyphAt(vUv - vec2(r.x, 0.0))) *
                  (1.0 - a * glyphAt(vUv + vec2(0.0, r.y))) *
                  (1.0 - a * glyphAt(vUv - vec2(0.0, r.y))) *
                  (1.0 - a * glyphAt(vUv + r * d)) *
                  (1.0 - a * glyphAt(vUv - r * d)) *
                  (1.0 - a * glyphAt(vUv + vec2(r.x, -r.y) * d)) *
                  (1.0 - a * glyphAt(vUv - vec2(r.x, -r.y) * d));
    vec2 inside = step(vBox.xy, vUv) * step(vUv, vBox.zw);
    vec4 glyph = vColor * texture(uTexture, vUv) * vec4(1.0, 1.0, 1.0, inside.x * inside.y);
    float under = (1.0 - clear) * (1.0 - glyph.a);
    float alpha = glyph.a + under;
    if (alpha == 0.0) discard;
    fragColor = vec4((glyph.rgb * glyph.a + vOutline.rgb * under) / alpha, alpha);
}
)";

}  // namespace platform::gl
