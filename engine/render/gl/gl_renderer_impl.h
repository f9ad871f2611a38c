#pragma once
// The GL renderer's inside, shared by its files along the frame's seams: gl_renderer.cpp
// (setup, meshes on the GPU, the frame and the background), gl_atlas.cpp (the atlas page:
// UI pictures, registered painters, symbols), gl_text.cpp (the font and text), gl_world_pass.cpp
// (meshes, shadows, particles) and gl_ui_pass.cpp (canvases and the immediate-mode pass).
// Only these files include it.
// The browser build has no ImGui library: the immediate-mode pass (the testers' value
// debugger) is recorded there as everywhere but not painted.
#if defined(__EMSCRIPTEN__)
#define TAPHEAP_GL_IMGUI 0
#else
#define TAPHEAP_GL_IMGUI 1
#endif

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/atlas.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/visibility.h"

namespace engine {

class Camera;
class Image;
class Material;
class RectTransform;
class Renderer;
class Scene;
class SkinnedMeshRenderer;
class Text;
class Texture;
class Transform;

namespace gl_detail {


constexpr int kAtlasSize = 2048;
constexpr int kGlyphPixels = 64;   // glyphs are baked at this height and scaled
constexpr int kSpritePixels = 128;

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

inline uint32_t Pack(Color c) {
  auto b = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24;
}

struct Glyph {
  AtlasRegion region;
  int advance = 0;
};

// The picture every image without a sprite shows (""), the UI's "button" and "panel", then
// the registered painters' pictures.
void AddUiSprites(TextureAtlas& atlas);
// The text without its rich-text tags (a tag is <word> or </word>, no spaces inside).
std::string StripMarkup(const std::string& text);


}  // namespace gl_detail

struct GlRenderer::Impl {
  using GpuMesh = gl_detail::GpuMesh;
  using MeshVertex = gl_detail::MeshVertex;
  using MeshInstance = gl_detail::MeshInstance;
  using SpriteInstance = gl_detail::SpriteInstance;
  using UiVertex = gl_detail::UiVertex;
  using Glyph = gl_detail::Glyph;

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
  TextureAtlas atlas{gl_detail::kAtlasSize, gl_detail::kAtlasSize};
  std::map<uint32_t, Glyph> glyphs;
  int glyphHeight = gl_detail::kGlyphPixels;
  std::function<void()> gui;
  bool imgui = false;
  // The fence of the last frame drawn. Nothing else holds the CPU back where no swap does
  // (an offscreen surface): the driver would queue frame upon frame, each keeping its
  // stream buffers, and memory would grow with the run.
  GLsync inFlight = nullptr;

  explicit Impl(const RendererConfig& config);
  ~Impl();

  // At most one frame in flight: waits until the previous frame has been drawn.
  void WaitForLastFrame();
  void LoadSymbols(const std::filesystem::path& dir);
  void LoadFont(const std::filesystem::path& file);
  GpuMesh Upload(const std::vector<MeshVertex>& verts, const std::vector<uint32_t>& idx);
  static void Free(GpuMesh& g);
  const GpuMesh* GpuFor(const std::shared_ptr<Mesh>& mesh);

  Vec4 UvOf(const std::shared_ptr<Texture>& t) const;

  // ---- frame ----------------------------------------------------------------------

  void Render(int width, int height);
  void Draw(GLenum mode, GLsizei count, GLsizei instances, int trianglesEach);
  void DrawBackground(Camera* cam);

  // What one material paints: its colour (or base colour) and the atlas rectangle of its main texture.
  std::pair<Vec4, Vec4> Surface(const std::shared_ptr<Material>& m) const;

  // Skinned renderers of one material, bent on the CPU and put into world space, so that
  // all of them draw in one call.
  struct SkinnedBatch {
    Vec4 color, uvRect;
    std::vector<MeshVertex> verts;
    std::vector<uint32_t> indices;
  };

  // `place` goes after the renderer's own transform (the straight-on view of what the camera carries).
  void AddSkinned(SkinnedMeshRenderer& r, SkinnedBatch& batch, const Mat4& place);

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

  // Window depth of the two passes: what the camera carries (everything under its transform) in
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

  void DrawWorld(Camera& cam);

  // How far along the view this renderer's world box reaches.
  static float ViewReach(const Renderer& r, Vec3 eye, Vec3 forward);

  // One batch of world-space vertices through the dynamic mesh, as a single identity instance.
  void DrawDynamic(const SkinnedBatch& b);
  void DrawSprites(const std::vector<SpriteInstance>& items, Vec3 right, Vec3 up, float softness, const Mat4& viewProj);

  struct ShadowDisc {
    SpriteInstance sprite;
    float softness;
  };

  // Each blob shadow of the world, sized from the renderers it spans, seen or not, so that
  // culling does not change its size.
  static std::vector<ShadowDisc> Shadows(Scene& scene, Transform* camTransform);

  // Flat on the floor: the quad spans x and z.
  void DrawShadows(const std::vector<ShadowDisc>& shadows, const Mat4& viewProj);

  // Particles nearer than `carriedDepth` along the view (a burst at something it carries) are tested
  // against the camera's pass, the others against the world's. Depth ranges as DrawWorld
  // left them; with carriedDepth 0 everything goes with the world.
  void DrawParticles(Camera& cam, const Mat4& viewProj, float carriedDepth);

  // ---- UI -------------------------------------------------------------------------

  std::vector<UiVertex> ui;

  void Quad(const std::array<Vec2, 4>& c, const Vec4& uv, Color color);

  // A control looks pressed while the mouse holds the press it took over it; a press that
  // began elsewhere (a drag turning the view) does not press what it passes over.
  static bool PressedHere(const RectTransform* rt);
  void DrawImage(const Image& img, const std::array<Vec3, 4>& w, bool pressed);
  void DrawText(const Text& t, const RectTransform& rt, const std::array<Vec3, 4>& w);
  void Walk(Transform* t);
  void DrawUi(int width, int height);
  void DrawImmediate(int width, int height);
};

}  // namespace engine
