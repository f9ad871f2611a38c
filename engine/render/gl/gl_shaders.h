#pragma once
// The GL renderer's shader programs: GLSL ES 3.00 sources and their compiling.
//
// Rules:
//  - Mesh: instanced; per instance a model matrix, a colour and the atlas rectangle of the
//    picture (zero size: none). The picture shows where the mesh's UVs lie in 0..1 and is
//    laid over the colour, lightened toward white; diffuse light, ambient and a rim.
//  - Background: a full-screen triangle at the far plane, a gradient from bottom to top.
//  - Sprite: camera-facing (or, given other axes, flat) quads of a centre, a size and a
//    colour, a soft round edge; particles and blob shadows.
//  - UI: screen-space triangles in pixels, the atlas times the vertex colour.
//  - Program throws RenderError with the driver's log when a source does not compile or link.
#include <GLES3/gl3.h>

namespace engine::gl_detail {

extern const char* const kMeshVs;
extern const char* const kMeshFs;
extern const char* const kBackgroundVs;
extern const char* const kBackgroundFs;
extern const char* const kSpriteVs;
extern const char* const kSpriteFs;
extern const char* const kUiVs;
extern const char* const kUiFs;

GLuint Program(const char* vs, const char* fs);

}  // namespace engine::gl_detail
