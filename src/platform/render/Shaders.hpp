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
};

// Compiles and links a GLSL ES 3.00 pair; an empty program and the driver's log on failure. Both
// sources get the version line and default precision put in front, and with `withSky` the
// shared skyColor/fogOf functions and their uniforms.
Program BuildProgram(std::string_view name, std::string_view vertexSource,
                     std::string_view fragmentSource, bool withSky, std::string& error);

// Lit meshes drawn instanced: per-instance model matrix, colour and emission.
extern const char* const kMeshVertexShader;
extern const char* const kMeshFragmentShader;
// The same light worked out per vertex, for faceted meshes without a picture.
extern const char* const kFacetedVertexShader;
extern const char* const kFacetedFragmentShader;
// The sky gradient behind everything, coloured per point of a grid over the screen.
extern const char* const kSkyVertexShader;
extern const char* const kSkyFragmentShader;
// Unlit world-space quads: particles, the trail ribbon, 3D text.
extern const char* const kEffectVertexShader;
extern const char* const kEffectFragmentShader;
// Screen-space UI triangles.
extern const char* const kUiVertexShader;
extern const char* const kUiFragmentShader;

}  // namespace platform::gl
