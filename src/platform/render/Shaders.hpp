#pragma once

#include <string>
#include <string_view>

#include "platform/render/Gl.hpp"

namespace platform::gl {

// Fixed attribute slots shared by the shaders and the vertex layouts.
enum Attribute : GLuint {
    kPosition = 0,
    kNormal = 1,
    kModel0 = 2,  // four columns: 2..5
    kColor = 6,
    kEmission = 7,
    kUv = 8,
    // UI vertices' outlined glyphs.
    kOutline = 9,
    kReach = 10,
    kBox = 11,
};

// A GLSL ES 3.00 pair sent to be compiled, then linked, not yet waited for: every program's
// shaders sent to compile before any is linked, and every program linked before any status is
// asked, lets a driver build them side by side (and a browser off its main thread) instead of
// stalling on each in turn. Both sources get the version line and default precision put in
// front, and with `withSky` the shared skyColor/fogOf functions and their uniforms.
struct PendingProgram {
    std::string name;
    Program program;
    GLuint vertex = 0;
    GLuint fragment = 0;
};
// `defines` (lines of "#define NAME") go after the version line, in both stages.
PendingProgram StartProgram(std::string_view name, std::string_view vertexSource,
                            std::string_view fragmentSource, bool withSky,
                            std::string_view defines = "");
// Sends the link, once every program has been started.
void LinkProgram(PendingProgram& pending);
// Whether the link is over, without waiting: GL_COMPLETION_STATUS_KHR, which only a context
// with GL_KHR_parallel_shader_compile turned on may be asked.
bool ProgramDone(const PendingProgram& pending);
// Waits for the link: the program, or an empty one and the driver's log in `error`.
Program FinishProgram(PendingProgram& pending, std::string& error);

// Lit meshes drawn instanced: per-instance model matrix, colour and emission. With TEXTURED
// defined, the material's picture is wrapped round it per pixel; a software rasterizer runs both
// sides of a branch, so a plain mesh has a program without it.
extern const char* const kMeshVertexShader;
extern const char* const kMeshFragmentShader;
// The same light worked out per vertex, for faceted meshes without a picture.
extern const char* const kFacetedVertexShader;
// The interpolated colour as it is: after kFacetedVertexShader, and after kUiVertexShader for
// untextured UI triangles.
extern const char* const kColorFragmentShader;
// The sky gradient behind everything, coloured per point of a grid over the screen.
extern const char* const kSkyVertexShader;
extern const char* const kSkyFragmentShader;
// Unlit world-space quads: particles, the trail ribbon, 3D text.
extern const char* const kEffectVertexShader;
extern const char* const kEffectFragmentShader;
// Screen-space UI triangles.
extern const char* const kUiVertexShader;
extern const char* const kUiFragmentShader;
// The same for batches of outlined glyphs: each glyph's outline worked out per pixel.
extern const char* const kUiOutlineVertexShader;
extern const char* const kUiOutlineFragmentShader;

}  // namespace platform::gl
