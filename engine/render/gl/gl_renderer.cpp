#include "engine/render/gl/gl_renderer.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/visible_change.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/render/atlas.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/gl/image_file.h"
#include "engine/render/gl/imgui_gui.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/visibility.h"
#include "engine/platform/screen.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

constexpr int kAtlasSize = 2048;
constexpr int kGlyphPixels = 64;   // glyphs are baked at this height and scaled
constexpr int kSpritePixels = 128;

// ---- shaders ------------------------------------------------------------------------

constexpr const char* kMeshVs = R"(#version 300 es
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

constexpr const char* kMeshFs = R"(#version 300 es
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
  float rim = pow(1.0 - max(dot(n, view), 0.0), 3.0) * 0.35;
  vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse) + vec3(rim);
  fragColor = vec4(lit, base.a);
}
)";

constexpr const char* kBackgroundVs = R"(#version 300 es
out float vY;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  vY = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.999, 1.0);
}
)";

constexpr const char* kBackgroundFs = R"(#version 300 es
precision mediump float;
in float vY;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() { fragColor = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, vY)), 1.0); }
)";

// Camera-facing quads: particles and the blob shadow (which lies flat: uFlat = 1).
constexpr const char* kSpriteVs = R"(#version 300 es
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

constexpr const char* kSpriteFs = R"(#version 300 es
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

constexpr const char* kUiVs = R"(#version 300 es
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

constexpr const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() { fragColor = texture(uAtlas, vUv) * vColor; }
)";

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

GLuint Program(const char* vs, const char* fs) {
  GLuint p = glCreateProgram();
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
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

// ---- geometry -----------------------------------------------------------------------

struct MeshVertex {
  Vec3 pos, normal;
  Vec2 uv;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

struct MeshInstance {
  Mat4 model;
  Vec4 color;
  Vec4 uvRect;
};
static_assert(sizeof(MeshInstance) == sizeof(float) * 24);

struct SpriteInstance {
  Vec4 centerSize;
  Vec4 color;
};

struct UiVertex {
  Vec2 pos;
  Vec2 uv;
  uint32_t color;
};

uint32_t Pack(Color c) {
  auto b = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24;
}

// ---- procedural UI sprites ----------------------------------------------------------

void AddUiSprites(TextureAtlas& atlas) {
  const int n = kSpritePixels;
  std::vector<uint8_t> white(4 * 4 * 4, 255);
  atlas.Add("", 4, 4, white.data());
  // Buttons and panels: white rounded boxes with a slightly darker rim (tinted by the image colour).
  auto box = [n](float radius) {
    return PaintPixels(n, [n, radius](float x, float y) {
      float d = RoundedBoxDistance(x, y, 0.98f, radius);
      float a = PaintCoverage(d, n);
      float shade = d > -0.08f ? 0.82f : 1.0f - 0.1f * (1 - y) * 0.5f;
      return Vec4(shade, shade, shade, a);
    });
  };
  atlas.Add("button", n, n, box(0.45f).data());
  atlas.Add("panel", n, n, box(0.25f).data());
  // The owner's pictures, in the order registered.
  for (const AtlasPainter& p : AtlasPainters::All())
    if (!atlas.Add(p.name, p.size, p.size, PaintPixels(p.size, p.paint).data()))
      Log::Warning("Renderer: picture \"" + p.name + "\" does not fit in the atlas");
}

// ---- text ---------------------------------------------------------------------------

struct Glyph {
  AtlasRegion region;
  int advance = 0;
};

std::string StripMarkup(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string tag = text.substr(i + 1, close - i - 1);
        if (!tag.empty() && tag.find(' ') == std::string::npos) {
          i = close;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::filesystem::path FindUiFont() {
  static const char* const kCandidates[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
  };
  std::string looked;
  for (const char* c : kCandidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(c, ec)) return c;
    looked += std::string(looked.empty() ? "" : ", ") + c;
  }
  throw RenderError("no bold sans font found (looked for " + looked +
                    "); install the Debian package fonts-dejavu-core");
}

struct GlRenderer::Impl {
  RenderStats stats;
  GLuint meshProgram = 0, backgroundProgram = 0, spriteProgram = 0, uiProgram = 0;
  GLuint atlasTexture = 0;
  GLuint emptyVao = 0;
  GLuint instanceVbo = 0, spriteVao = 0, spriteQuadVbo = 0, spriteInstanceVbo = 0;
  GLuint uiVao = 0, uiVbo = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Mesh*, std::weak_ptr<Mesh>> meshOwners;
  GpuMesh dynamicMesh;  // refilled for every batch of skinned meshes
  std::vector<Vec3> bakedVerts, bakedNormals;
  TextureAtlas atlas{kAtlasSize, kAtlasSize};
  std::map<uint32_t, Glyph> glyphs;
  int glyphHeight = kGlyphPixels;
  std::function<void()> gui;
  bool imgui = false;
  // The fence of the last frame drawn. Nothing else holds the CPU back where no swap does
  // (an offscreen surface): the driver would queue frame upon frame, each keeping its
  // stream buffers, and memory would grow with the run.
  GLsync inFlight = nullptr;

  explicit Impl(const RendererConfig& config) {
    meshProgram = Program(kMeshVs, kMeshFs);
    backgroundProgram = Program(kBackgroundVs, kBackgroundFs);
    spriteProgram = Program(kSpriteVs, kSpriteFs);
    uiProgram = Program(kUiVs, kUiFs);
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);

    AddUiSprites(atlas);
    LoadSymbols(config.symbolsDir);
    const std::filesystem::path fontFile = config.font.empty() ? FindUiFont() : config.font;
    LoadFont(fontFile);
    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.width(), atlas.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 atlas.pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    dynamicMesh = Upload({}, {});

    // Sprites: a unit quad of corners -0.5..0.5 and per-instance centre, size and colour.
    glGenVertexArrays(1, &spriteVao);
    glBindVertexArray(spriteVao);
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenBuffers(1, &spriteQuadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, spriteQuadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &spriteInstanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, spriteInstanceVbo);
    for (int i = 0; i < 2; ++i) {
      glEnableVertexAttribArray(1 + i);
      glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance),
                            reinterpret_cast<void*>(sizeof(Vec4) * i));
      glVertexAttribDivisor(1 + i, 1);
    }

    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(sizeof(Vec2)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(sizeof(Vec2) * 2));
    glBindVertexArray(0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    LoadImGuiFont(fontFile.string());
    imgui = ImGui_ImplOpenGL3_Init("#version 300 es");
  }

  ~Impl() {
    if (inFlight) glDeleteSync(inFlight);
    if (imgui) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    for (auto& [m, g] : meshes) Free(g);
    Free(dynamicMesh);
    glDeleteTextures(1, &atlasTexture);
    GLuint buffers[] = {instanceVbo, spriteQuadVbo, spriteInstanceVbo, uiVbo};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {emptyVao, spriteVao, uiVao};
    glDeleteVertexArrays(3, vaos);
    for (GLuint p : {meshProgram, backgroundProgram, spriteProgram, uiProgram}) glDeleteProgram(p);
  }

  // At most one frame in flight: waits until the previous frame has been drawn.
  void WaitForLastFrame() {
    if (!inFlight) return;
    constexpr GLuint64 kTimeoutNs = 10'000'000'000;  // a stalled driver must not hang the run
    glClientWaitSync(inFlight, GL_SYNC_FLUSH_COMMANDS_BIT, kTimeoutNs);
    glDeleteSync(inFlight);
    inFlight = nullptr;
  }

  void LoadSymbols(const std::filesystem::path& dir) {
    std::filesystem::path png = dir / "symbols.png", index = dir / "symbols.json";
    try {
      std::ifstream in(index);
      if (!in) throw std::runtime_error(index.string() + ": cannot open");
      nlohmann::json j = nlohmann::json::parse(in);
      int cell = j.at("cell").get<int>();
      Image8 sheet = ReadPng(png);
      const auto& names = j.at("names");
      int perRow = std::max(sheet.width / std::max(cell, 1), 1);
      std::vector<uint8_t> px(static_cast<size_t>(cell) * cell * 4);
      for (size_t k = 0; k < names.size(); ++k) {
        int cx = static_cast<int>(k) % perRow * cell, cy = static_cast<int>(k) / perRow * cell;
        if (cy + cell > sheet.height) throw std::runtime_error(png.string() + ": smaller than its index says");
        for (int row = 0; row < cell; ++row)
          std::copy_n(&sheet.rgba[(static_cast<size_t>(cy + row) * sheet.width + cx) * 4], cell * 4,
                      &px[static_cast<size_t>(row) * cell * 4]);
        atlas.Add(names[k].get<std::string>(), cell, cell, px.data());
      }
    } catch (const std::exception& e) {
      Log::Warning(std::string("Renderer: no symbol pictures (") + e.what() + "); blocks show plain tiles");
    }
  }

  void LoadFont(const std::filesystem::path& file) {
    if (!TTF_WasInit() && TTF_Init() < 0) throw RenderError(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
    TTF_Font* font = TTF_OpenFont(file.string().c_str(), kGlyphPixels * 3 / 4);
    if (!font) throw RenderError(file.string() + ": cannot open font (" + TTF_GetError() + ")");
    glyphHeight = TTF_FontHeight(font);
    // Latin letters, digits and punctuation, and the few symbols the HUD uses.
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 127; ++c) codes.push_back(c);
    for (uint32_t c : {0xD7u, 0x2713u, 0xB7u}) codes.push_back(c);
    for (uint32_t c : codes) {
      if (!TTF_GlyphIsProvided32(font, c)) continue;
      int minx, maxx, miny, maxy, advance;
      if (TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance) < 0) continue;
      Glyph g;
      g.advance = advance;
      if (c != ' ') {
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
        if (!s) continue;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba) continue;
        std::vector<uint8_t> px(static_cast<size_t>(rgba->w) * rgba->h * 4);
        for (int row = 0; row < rgba->h; ++row)
          std::copy_n(static_cast<uint8_t*>(rgba->pixels) + row * rgba->pitch, rgba->w * 4, &px[static_cast<size_t>(row) * rgba->w * 4]);
        std::string key = "glyph:" + std::to_string(c);
        if (atlas.Add(key, rgba->w, rgba->h, px.data())) g.region = *atlas.Find(key);
        SDL_FreeSurface(rgba);
      }
      glyphs[c] = g;
    }
    TTF_CloseFont(font);
  }

  GpuMesh Upload(const std::vector<MeshVertex>& verts, const std::vector<uint32_t>& idx) {
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(MeshVertex), verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(sizeof(Vec3)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(sizeof(Vec3) * 2));
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
    // Instance attributes come from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int i = 0; i < 6; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), reinterpret_cast<void*>(sizeof(Vec4) * i));
      glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(idx.size());
    return g;
  }

  static void Free(GpuMesh& g) {
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteVertexArrays(1, &g.vao);
    g = {};
  }

  const GpuMesh* GpuFor(const std::shared_ptr<Mesh>& mesh) {
    if (mesh->triangles.empty()) return nullptr;
    auto it = meshes.find(mesh.get());
    if (it != meshes.end() && meshOwners[mesh.get()].lock() == mesh) return &it->second;
    if (it != meshes.end()) Free(it->second);
    std::vector<MeshVertex> verts(mesh->vertices.size());
    for (size_t i = 0; i < verts.size(); ++i)
      verts[i] = {mesh->vertices[i], i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0),
                  i < mesh->uv.size() ? mesh->uv[i] : Vec2(-1)};
    meshes[mesh.get()] = Upload(verts, mesh->triangles);
    meshOwners[mesh.get()] = mesh;
    return &meshes[mesh.get()];
  }

  Vec4 UvOf(const std::shared_ptr<Texture>& t) const {
    if (!t) return Vec4(0);
    auto r = atlas.Find(t->name);
    return r ? atlas.UvRect(*r) : Vec4(0);
  }

  // ---- frame ----------------------------------------------------------------------

  void Render(int width, int height) {
    WaitForLastFrame();
    stats = {};
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera* cam = SceneManager::HasActive() ? Camera::main() : nullptr;
    DrawBackground(cam);
    if (cam) {
      const int before = stats.drawCalls;
      DrawWorld(*cam);
      stats.worldDrawCalls = stats.drawCalls - before;
    }
    DrawUi(width, height);
    DrawImmediate(width, height);
    inFlight = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
  }

  void Draw(GLenum mode, GLsizei count, GLsizei instances, int trianglesEach) {
    if (instances <= 0 || count <= 0) return;
    glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, nullptr, instances);
    ++stats.drawCalls;
    stats.triangles += trianglesEach * instances;
  }

  void DrawBackground(Camera* cam) {
    Color c = cam ? cam->clearColor : Color{0.55f, 0.72f, 0.9f, 1};
    Vec3 bottom(c.r, c.g, c.b);
    Vec3 top = glm::mix(bottom, Vec3(1), 0.45f);
    glUseProgram(backgroundProgram);
    glUniform3fv(glGetUniformLocation(backgroundProgram, "uTop"), 1, &top.x);
    glUniform3fv(glGetUniformLocation(backgroundProgram, "uBottom"), 1, &bottom.x);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats.drawCalls;
    stats.triangles += 2;
  }

  // What one material paints: its colour (or base colour) and the atlas rectangle of its main texture.
  std::pair<Vec4, Vec4> Surface(const std::shared_ptr<Material>& m) const {
    Color col = m ? (m->HasProperty(Material::kBaseColor) && !m->HasProperty(Material::kColor) ? m->GetColor(Material::kBaseColor) : m->color()) : Color{};
    return {Vec4(col.r, col.g, col.b, col.a), m ? UvOf(m->mainTexture()) : Vec4(0)};
  }

  // Skinned renderers of one material, bent on the CPU and put into world space, so that
  // all of them draw in one call.
  struct SkinnedBatch {
    Vec4 color, uvRect;
    std::vector<MeshVertex> verts;
    std::vector<uint32_t> indices;
  };

  void AddSkinned(SkinnedMeshRenderer& r, SkinnedBatch& batch) {
    r.BakeMesh(bakedVerts, bakedNormals);
    const Mat4& model = r.transform()->localToWorldMatrix();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    const uint32_t base = static_cast<uint32_t>(batch.verts.size());
    const auto& uv = r.mesh->uv;
    for (size_t i = 0; i < bakedVerts.size(); ++i) {
      Vec3 n = normalMatrix * bakedNormals[i];
      batch.verts.push_back({Vec3(model * Vec4(bakedVerts[i], 1)), glm::length(n) > 1e-12f ? glm::normalize(n) : Vec3(0, 1, 0),
                             i < uv.size() ? uv[i] : Vec2(-1)});
    }
    for (uint32_t t : r.mesh->triangles)
      if (t < bakedVerts.size()) batch.indices.push_back(base + t);
  }

  // The meshes of one pass: instanced batches keyed translucent after opaque, then by
  // mesh; skinned batches keyed translucent after opaque, then by material in the order
  // first met.
  struct MeshBatch {
    const GpuMesh* gpu;
    std::vector<MeshInstance> instances;
  };
  struct PassItems {
    std::map<std::pair<bool, const GpuMesh*>, MeshBatch> batches;
    std::vector<std::pair<const Material*, bool>> skinnedKeys;
    std::vector<SkinnedBatch> skinned;
    bool empty() const { return batches.empty() && skinned.empty(); }
  };

  // Window depth of the two passes: what the camera carries (and what is under it) in
  // front of everything in the world, each pass depth-tested in itself. Splitting the
  // range instead of clearing the depth between them keeps the world's depth for the
  // particles, which are drawn last against both.
  static constexpr float kCarriedDepthEnd = 0.125f;

  // Towards the light in the camera's view (x right, y up, z forward) when the scene has
  // no directional light: from the upper left, a little behind the viewer. Tied to the
  // view, so a turn of the scene shows other faces under the same light and whatever the
  // camera carries is lit alike at any turn.
  static constexpr Vec3 kViewLightDir{-0.2075f, 0.4036f, -0.8911f};

  VisibilityPass visibility;

  void DrawWorld(Camera& cam) {
    Scene& scene = SceneManager::Active();
    Transform* camTransform = cam.transform();
    // Index 0: the world; 1: renderers under the camera, which move with it.
    PassItems passes[2];
    const Vec3 eye = camTransform->position(), viewForward = camTransform->forward();
    float carriedDepth = 0;  // how far along the view the camera's pass reaches
    std::vector<ShadowDisc> shadows = Shadows(scene, camTransform);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (const VisibleMesh& v : visibility.Collect(scene, cam, Vec2(viewport[2], viewport[3]))) {
      const GpuMesh* gpu = GpuFor(*v.mesh);
      if (!gpu) continue;
      const bool carried = v.renderer->transform()->IsChildOf(camTransform);
      if (carried) carriedDepth = std::max(carriedDepth, ViewReach(*v.renderer, eye, viewForward));
      auto [color, uvRect] = Surface(v.renderer->sharedMaterial());
      MeshInstance inst{v.renderer->transform()->localToWorldMatrix(), color, uvRect};
      bool translucent = color.w < 0.999f;
      auto& b = passes[carried].batches[{translucent, gpu}];
      b.gpu = gpu;
      b.instances.push_back(inst);
    }
    for (SkinnedMeshRenderer* r : scene.FindAll<SkinnedMeshRenderer>()) {
      if (!r->enabled() || !r->mesh || r->mesh->triangles.empty()) continue;
      const bool carried = r->transform()->IsChildOf(camTransform);
      if (carried) carriedDepth = std::max(carriedDepth, ViewReach(*r, eye, viewForward));
      PassItems& pass = passes[carried];
      std::shared_ptr<Material> m = r->sharedMaterial();
      auto [color, uvRect] = Surface(m);
      std::pair<const Material*, bool> key{m.get(), color.w < 0.999f};
      auto at = std::find(pass.skinnedKeys.begin(), pass.skinnedKeys.end(), key);
      if (at == pass.skinnedKeys.end()) {
        pass.skinnedKeys.push_back(key);
        pass.skinned.push_back({color, uvRect, {}, {}});
        at = pass.skinnedKeys.end() - 1;
      }
      AddSkinned(*r, pass.skinned[at - pass.skinnedKeys.begin()]);
    }
    Mat4 viewProj = cam.viewProjectionMatrix();
    Vec3 lightDir = glm::normalize(camTransform->rotation() * kViewLightDir);
    Vec3 lightColor(0.75f), ambient(0.45f);
    for (Light* l : scene.FindAll<Light>()) {
      if (!l->enabled() || l->type != LightType::Directional) continue;
      lightDir = -l->transform()->forward();
      lightColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity * 0.75f;
      break;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // The view matrix is left-handed; the projection flips it, so outward faces wind clockwise on screen.
    glFrontFace(glm::determinant(viewProj) < 0 ? GL_CCW : GL_CW);
    auto useMeshProgram = [&] {
      glUseProgram(meshProgram);
      glUniformMatrix4fv(glGetUniformLocation(meshProgram, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
      glUniform3fv(glGetUniformLocation(meshProgram, "uLightDir"), 1, &lightDir.x);
      glUniform3fv(glGetUniformLocation(meshProgram, "uLightColor"), 1, &lightColor.x);
      glUniform3fv(glGetUniformLocation(meshProgram, "uAmbient"), 1, &ambient.x);
      glUniform3fv(glGetUniformLocation(meshProgram, "uEye"), 1, &eye.x);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, atlasTexture);
      glUniform1i(glGetUniformLocation(meshProgram, "uAtlas"), 0);
    };
    auto blendFor = [](bool translucent) {
      if (translucent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    };
    // Opaque meshes, opaque skinned meshes, the shadow (world only), translucent meshes,
    // translucent skinned meshes.
    auto drawPass = [&](PassItems& pass, bool withShadow) {
      for (bool translucent : {false, true}) {
        if (translucent && withShadow) DrawShadows(shadows, viewProj);
        useMeshProgram();
        blendFor(translucent);
        for (auto& [key, b] : pass.batches) {
          if (key.first != translucent) continue;
          glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
          glBufferData(GL_ARRAY_BUFFER, b.instances.size() * sizeof(MeshInstance), b.instances.data(), GL_STREAM_DRAW);
          glBindVertexArray(b.gpu->vao);
          Draw(GL_TRIANGLES, b.gpu->indexCount, static_cast<GLsizei>(b.instances.size()), b.gpu->indexCount / 3);
        }
        for (size_t i = 0; i < pass.skinned.size(); ++i) {
          if (pass.skinnedKeys[i].second != translucent || pass.skinned[i].indices.empty()) continue;
          DrawDynamic(pass.skinned[i]);
        }
      }
    };
    const bool anyCarried = !passes[1].empty();
    if (anyCarried) glDepthRangef(kCarriedDepthEnd, 1);
    drawPass(passes[0], !shadows.empty());
    if (anyCarried) {
      glDepthRangef(0, kCarriedDepthEnd);
      drawPass(passes[1], false);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    DrawParticles(cam, viewProj, anyCarried ? carriedDepth : 0);
    glDepthRangef(0, 1);
    glDisable(GL_DEPTH_TEST);
  }

  // How far along the view this renderer's world box reaches.
  static float ViewReach(const Renderer& r, Vec3 eye, Vec3 forward) {
    const Bounds box = r.bounds();
    float farthest = 0;
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
      farthest = std::max(farthest, glm::dot(box.center + sign * box.extents - eye, forward));
    }
    return farthest;
  }

  // One batch of world-space vertices through the dynamic mesh, as a single identity instance.
  void DrawDynamic(const SkinnedBatch& b) {
    MeshInstance inst{Mat4(1), b.color, b.uvRect};
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof inst, &inst, GL_STREAM_DRAW);
    glBindVertexArray(dynamicMesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicMesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, b.verts.size() * sizeof(MeshVertex), b.verts.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynamicMesh.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, b.indices.size() * sizeof(uint32_t), b.indices.data(), GL_STREAM_DRAW);
    const GLsizei count = static_cast<GLsizei>(b.indices.size());
    Draw(GL_TRIANGLES, count, 1, count / 3);
  }

  void DrawSprites(const std::vector<SpriteInstance>& items, Vec3 right, Vec3 up, float softness, const Mat4& viewProj) {
    if (items.empty()) return;
    glUseProgram(spriteProgram);
    glUniformMatrix4fv(glGetUniformLocation(spriteProgram, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(glGetUniformLocation(spriteProgram, "uRight"), 1, &right.x);
    glUniform3fv(glGetUniformLocation(spriteProgram, "uUp"), 1, &up.x);
    glUniform1f(glGetUniformLocation(spriteProgram, "uSoftness"), softness);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, items.size() * sizeof(SpriteInstance), items.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(items.size()));
    ++stats.drawCalls;
    stats.triangles += 2 * static_cast<int>(items.size());
    glDepthMask(GL_TRUE);
  }

  struct ShadowDisc {
    SpriteInstance sprite;
    float softness;
  };

  // Each blob shadow of the world, sized from the renderers it spans, seen or not, so that
  // culling does not change its size.
  static std::vector<ShadowDisc> Shadows(Scene& scene, Transform* camTransform) {
    std::vector<ShadowDisc> out;
    const std::vector<BlobShadow*> shadows = scene.FindAll<BlobShadow>();
    if (shadows.empty()) return out;
    const std::vector<MeshRenderer*> renderers = scene.FindAll<MeshRenderer>();
    for (BlobShadow* shadow : shadows) {
      Transform* root = shadow->transform();
      if (!shadow->enabled() || root->IsChildOf(camTransform)) continue;
      Bounds span;
      bool any = false;
      for (MeshRenderer* r : renderers) {
        if (!r->enabled() || !r->castShadows || !r->transform()->IsChildOf(root) || r->transform()->IsChildOf(camTransform))
          continue;
        Vec3 p = r->transform()->position();
        if (!any) span = Bounds{p, Vec3(0)};
        else span.Encapsulate(p);
        any = true;
      }
      if (!any) continue;
      Vec3 centre(span.center.x, span.min().y - shadow->drop, span.center.z);
      float size = std::max(span.size().x, span.size().z) + shadow->margin;
      const Color& c = shadow->color;
      out.push_back({{Vec4(centre, size), Vec4(c.r, c.g, c.b, c.a)}, shadow->softness});
    }
    return out;
  }

  // Flat on the floor: the quad spans x and z.
  void DrawShadows(const std::vector<ShadowDisc>& shadows, const Mat4& viewProj) {
    for (const ShadowDisc& d : shadows) DrawSprites({d.sprite}, Vec3(1, 0, 0), Vec3(0, 0, 1), d.softness, viewProj);
  }

  // Particles nearer than `carriedDepth` along the view (a burst at something it carries) are tested
  // against the camera's pass, the others against the world's. Depth ranges as DrawWorld
  // left them; with carriedDepth 0 everything goes with the world.
  void DrawParticles(Camera& cam, const Mat4& viewProj, float carriedDepth) {
    const Vec3 eye = cam.transform()->position(), forward = cam.transform()->forward();
    std::vector<SpriteInstance> world, carried;
    for (ParticleSystem* ps : SceneManager::Active().FindAll<ParticleSystem>())
      for (const Particle& p : ps->particles()) {
        float fade = p.lifetime > 0 ? std::clamp(1 - p.age / p.lifetime, 0.0f, 1.0f) : 1;
        SpriteInstance item{Vec4(p.position, p.size), Vec4(p.color.r, p.color.g, p.color.b, p.color.a * fade)};
        (glm::dot(p.position - eye, forward) < carriedDepth ? carried : world).push_back(item);
      }
    if (carriedDepth > 0) glDepthRangef(kCarriedDepthEnd, 1);
    DrawSprites(world, cam.transform()->right(), cam.transform()->up(), 0.35f, viewProj);
    if (carriedDepth > 0) glDepthRangef(0, kCarriedDepthEnd);
    DrawSprites(carried, cam.transform()->right(), cam.transform()->up(), 0.35f, viewProj);
  }

  // ---- UI -------------------------------------------------------------------------

  std::vector<UiVertex> ui;

  void Quad(const std::array<Vec2, 4>& c, const Vec4& uv, Color color) {
    // Corners: bottom left, top left, top right, bottom right; uv rows from the top.
    uint32_t col = Pack(color);
    Vec2 t0(uv.x, uv.y + uv.w), t1(uv.x, uv.y), t2(uv.x + uv.z, uv.y), t3(uv.x + uv.z, uv.y + uv.w);
    ui.insert(ui.end(), {{c[0], t0, col}, {c[1], t1, col}, {c[2], t2, col}, {c[0], t0, col}, {c[2], t2, col}, {c[3], t3, col}});
  }

  // A control looks pressed while the mouse holds the press it took over it; a press that
  // began elsewhere (a drag turning the view) does not press what it passes over.
  static bool PressedHere(const RectTransform* rt) {
    if (!Input::GetMouseButton(0)) return false;
    const GameObject* took = UiEventSystem::PressedObject(0);
    if (!took || !took->transform()->IsChildOf(rt->transform())) return false;
    return RectTransform::ContainsScreenPoint(rt, Vec2(Input::mousePosition()));
  }

  void DrawImage(const Image& img, const std::array<Vec3, 4>& w, bool pressed) {
    std::array<Vec2, 4> c{Vec2(w[0]), Vec2(w[1]), Vec2(w[2]), Vec2(w[3])};
    auto region = atlas.Find(img.sprite);
    if (!region) region = atlas.Find("");
    Color col = img.color;
    if (pressed) {
      Vec2 mid = (c[0] + c[2]) * 0.5f;
      for (auto& p : c) p = mid + (p - mid) * 0.94f;
      col = {col.r * 0.82f, col.g * 0.82f, col.b * 0.82f, col.a};
    }
    if (img.keepAspect && region->height > 0) {
      Vec2 mid = (c[0] + c[2]) * 0.5f;
      Vec2 ux = (c[3] - c[0]) * 0.5f, uy = (c[1] - c[0]) * 0.5f;
      float lw = glm::length(ux), lh = glm::length(uy), want = static_cast<float>(region->width) / region->height;
      if (lw > 0 && lh > 0) {
        if (lw / lh > want) ux *= (lh * want) / lw;
        else uy *= (lw / want) / lh;
      }
      c = {mid - ux - uy, mid - ux + uy, mid + ux + uy, mid + ux - uy};
    }
    Quad(c, atlas.UvRect(*region), col);
  }

  void DrawText(const Text& t, const RectTransform& rt, const std::array<Vec3, 4>& w) {
    std::string text = t.markup ? StripMarkup(t.text) : t.text.get();
    if (text.empty()) return;
    Rect r = rt.rect();
    if (r.width <= 0 || r.height <= 0) return;
    Vec2 origin(w[0]), ux = (Vec2(w[3]) - origin) / r.width, uy = (Vec2(w[1]) - origin) / r.height;  // per canvas unit
    float scale = static_cast<float>(t.fontSize) / glyphHeight;  // canvas units per glyph pixel
    // Decode UTF-8 and wrap at spaces to the rectangle's width.
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
      unsigned char b = static_cast<unsigned char>(text[i]);
      int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      uint32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
      for (int k = 1; k < n && i + k < text.size(); ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      codes.push_back(c);
      i += n;
    }
    auto advance = [&](uint32_t c) {
      auto it = glyphs.find(c);
      return (it != glyphs.end() ? it->second.advance : glyphHeight / 2) * scale;
    };
    std::vector<std::vector<uint32_t>> lines(1);
    float lineWidth = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
      uint32_t c = codes[i];
      if (c == '\n') {
        lines.emplace_back();
        lineWidth = 0;
        continue;
      }
      float a = advance(c);
      if (lineWidth + a > r.width && c != ' ' && !lines.back().empty()) {
        // Move the last word to the next line when there is a space to break at.
        auto& line = lines.back();
        auto space = std::find(line.rbegin(), line.rend(), ' ');
        std::vector<uint32_t> carry;
        if (space != line.rend()) {
          auto cut = space.base();
          carry.assign(cut, line.end());
          line.erase(cut - 1, line.end());
        }
        lines.push_back(carry);
        lineWidth = 0;
        for (uint32_t k : carry) lineWidth += advance(k);
      }
      lines.back().push_back(c);
      lineWidth += a;
    }
    Vec2 align = AlignmentFraction(t.alignment);
    float lineHeight = glyphHeight * scale;
    float blockHeight = lineHeight * lines.size();
    float top = r.height - (r.height - blockHeight) * (1 - align.y);  // from the rectangle's bottom
    bool light = t.color->r * 0.3f + t.color->g * 0.59f + t.color->b * 0.11f > 0.5f;
    for (int pass = light ? 0 : 1; pass < 2; ++pass) {
      // Pass 0: a dark drop shadow under light text, so numbers read on any background.
      Color col = pass == 0 ? Color{0.1f, 0.12f, 0.25f, t.color->a * 0.55f} : t.color.get();
      Vec2 shadow = pass == 0 ? Vec2(0.05f, -0.07f) * static_cast<float>(t.fontSize) : Vec2(0);
      float y = top;
      for (auto& line : lines) {
        float width = 0;
        for (uint32_t c : line) width += advance(c);
        float x = (r.width - width) * align.x;
        y -= lineHeight;
        for (uint32_t c : line) {
          auto it = glyphs.find(c);
          if (it != glyphs.end() && it->second.region.width > 0) {
            const AtlasRegion& g = it->second.region;
            float gx = x + shadow.x, gy = y + shadow.y, gw = g.width * scale, gh = g.height * scale;
            auto at = [&](float px, float py) { return origin + ux * px + uy * py; };
            Quad({at(gx, gy), at(gx, gy + gh), at(gx + gw, gy + gh), at(gx + gw, gy)}, atlas.UvRect(g), col);
          }
          x += advance(c);
        }
      }
    }
  }

  void Walk(Transform* t) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return;
    if (auto* rt = go->GetComponent<RectTransform>()) {
      auto corners = rt->WorldCorners();
      Button* button = go->GetComponent<Button>();
      bool pressed = button && button->interactable && button->enabled() && PressedHere(rt);
      if (auto* img = go->GetComponent<Image>(); img && img->enabled() && img->color->a > 0) DrawImage(*img, corners, pressed);
      if (auto* txt = go->GetComponent<Text>(); txt && txt->enabled() && txt->color->a > 0) DrawText(*txt, *rt, corners);
    }
    for (int i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i));
  }

  void DrawUi(int width, int height) {
    if (!SceneManager::HasActive()) return;
    ui.clear();
    for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder()) {
      canvas->LayoutIfMarked();
      Walk(canvas->transform());
    }
    if (ui.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram);
    glUniform2f(glGetUniformLocation(uiProgram, "uScreen"), static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glUniform1i(glGetUniformLocation(uiProgram, "uAtlas"), 0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, ui.size() * sizeof(UiVertex), ui.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ui.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(ui.size() / 3);
    glBindVertexArray(0);
  }

  void DrawImmediate(int width, int height) {
    if (!imgui) return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
    Vec3 mouse = Input::mousePosition();
    io.MousePos = ImVec2(mouse.x, static_cast<float>(height) - mouse.y);
    io.MouseDown[0] = Input::GetMouseButton(0);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    DrawGuiPassWithImGui(Gui::LastPass(), static_cast<float>(height) / static_cast<float>(std::max(Screen::height(), 1)));
    if (gui) gui();
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    if (data && data->CmdListsCount > 0) {
      ImGui_ImplOpenGL3_RenderDrawData(data);
      for (int i = 0; i < data->CmdListsCount; ++i) {
        stats.drawCalls += data->CmdLists[i]->CmdBuffer.Size;
        stats.triangles += data->CmdLists[i]->IdxBuffer.Size / 3;
      }
    }
  }
};

GlRenderer::GlRenderer(const RendererConfig& config) : impl_(std::make_unique<Impl>(config)) {}
GlRenderer::~GlRenderer() = default;
void GlRenderer::Render(int width, int height) {
  impl_->Render(width, height);
  // Taken after drawing: the layout the UI pass ran marks changes that this frame shows.
  drawnAt_ = VisibleChange::Count();
  drawnWidth_ = width;
  drawnHeight_ = height;
  ++framesDrawn_;
}
bool GlRenderer::NeedsFrame(int width, int height) const {
  return framesDrawn_ == 0 || VisibleChange::Count() != drawnAt_ || width != drawnWidth_ || height != drawnHeight_ ||
         impl_->gui;
}
const RenderStats& GlRenderer::lastFrame() const { return impl_->stats; }
void GlRenderer::SetImmediateGui(std::function<void()> gui) { impl_->gui = std::move(gui); }

}  // namespace engine
