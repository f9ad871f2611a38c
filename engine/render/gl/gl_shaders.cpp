/*
 * Holds the GLSL text of four vertex and fragment shader pairs and turns such a pair into a linked
 * GL program. Program sends each source through Compile, then links the two results; a failure at
 * either step ends in a RenderError carrying the log. Both helpers need a current GL context.
 * Attribute locations are fixed in the sources, so vertex array setup has to use the same numbers.
 */
#include "engine/render/gl/gl_shaders.h"

#include <string>

#include "engine/render/gl/gl_renderer.h"

namespace engine::gl_detail {

// Locations 3 to 8 take the six vec4s of a MeshInstance in order. An attribute holds at most a
// vec4, so the model matrix arrives as four columns and is reassembled here.
const char* const kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aUvRect;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out vec4 vUvRect;
void main() {
  mat4 model = mat4(aM0, aM1, aM2, aM3);
  vec4 world = model * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(mat3(model) * aNormal);
  vUv = aUv;
  vColor = aColor;
  vUvRect = aUvRect;
  gl_Position = uViewProj * world;
}
)";

// Only the plain colour is lightened: a channel of 0.2 becomes 0.2 * 0.45 + 0.55 = 0.64, while the
// picture keeps its own colours. The rim is added after lighting, so it shows on unlit faces too.
const char* const kMeshFs = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in vec4 vUvRect;
uniform sampler2D uAtlas;
uniform vec3 uLightDir;   // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec4 base = vec4(mix(vColor.rgb, vec3(1.0), 0.55), vColor.a);
  if (vUvRect.z > 0.0 && vUv.x >= 0.0 && vUv.x <= 1.0 && vUv.y >= 0.0 && vUv.y <= 1.0) {
    vec4 pic = texture(uAtlas, vUvRect.xy + vUv * vUvRect.zw);
    base.rgb = mix(base.rgb, pic.rgb, pic.a);
  }
  float diffuse = max(dot(n, uLightDir), 0.0);
  vec3 view = normalize(uEye - vWorld);
  // Clamped: a face turned straight at the eye can round past 1, and pow of a negative is undefined.
  float rim = pow(1.0 - clamp(dot(n, view), 0.0, 1.0), 3.0) * 0.35;
  vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse) + vec3(rim);
  fragColor = vec4(lit, base.a);
}
)";

// Needs no vertex buffer: ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle covering
// the screen. vY reaches 2 at the top corner but runs 0 to 1 over the visible part.
const char* const kBackgroundVs = R"(#version 300 es
out float vY;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  vY = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* const kBackgroundFs = R"(#version 300 es
precision mediump float;
in float vY;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() { fragColor = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, vY)), 1.0); }
)";

// Camera-facing quads: particles and the blob shadow (which lies flat: uFlat = 1).
const char* const kSpriteVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 p = aCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCenterSize.w;
  vCorner = aCorner;
  vColor = aColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// The edge lies 0.5 from the centre, where d is 1. With uSoftness 0.5 the disc is solid up to d =
// 0.5 and half faded at 0.75. uSoftness must be above 0, as smoothstep is undefined for equal
// edges.
const char* const kSpriteFs = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
uniform float uSoftness;
out vec4 fragColor;
void main() {
  float d = length(vCorner) * 2.0;
  float a = 1.0 - smoothstep(1.0 - uSoftness, 1.0, d);
  if (a <= 0.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Pixel y counts up from the bottom: on a screen 800 wide, x = 200 maps to -0.5.
const char* const kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Glyph pictures are white with coverage in alpha, so this product tints text with the vertex
// colour.
const char* const kUiFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() { fragColor = texture(uAtlas, vUv) * vColor; }
)";

namespace {

GLuint Compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw RenderError(std::string("shader does not compile: ") + log);
  }
  return s;
}

}  // namespace

// The caller owns the returned program. Linking can fail although both sources compile, for
// instance when an input of the fragment shader has no matching vertex output.
GLuint Program(const char* vs, const char* fs) {
  GLuint p = glCreateProgram();
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Still attached, the shaders are only marked here; GL frees them along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    throw RenderError(std::string("shaders do not link: ") + log);
  }
  return p;
}

}  // namespace engine::gl_detail
