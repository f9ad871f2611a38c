/*
 * Owns the OpenGL objects and draws a frame in a fixed order: background, world, UI, then the
 * immediate pass. The constructor builds programs, atlas texture and vertex layouts, and meshes
 * are uploaded the first time GpuFor is asked for them, so a current GL context is needed from
 * construction to destruction. A fence left by each frame holds back the next one until the GPU is
 * done. The outer GlRenderer remembers the size and change count of the last frame to tell whether
 * a new one is needed.
 */
#include "engine/render/gl/gl_renderer_impl.h"

#if TAPHEAP_GL_IMGUI
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#endif

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/core/visible_change.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_shaders.h"
#if TAPHEAP_GL_IMGUI
#include "engine/render/gl/imgui_gui.h"
#endif
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

using namespace gl_detail;

GlRenderer::Impl::Impl(const RendererConfig& config) {
  meshProgram = Program(kMeshVs, kMeshFs);
  backgroundProgram = Program(kBackgroundVs, kBackgroundFs);
  spriteProgram = Program(kSpriteVs, kSpriteFs);
  uiProgram = Program(kUiVs, kUiFs);
  glGenVertexArrays(1, &emptyVao);
  // Has to exist before the first Upload, which ties this buffer into the layout of each mesh.
  glGenBuffers(1, &instanceVbo);

  // The page goes to the GPU once, in the glTexImage2D call below, so whatever adds to the atlas
  // has to run before that.
  AddUiSprites(atlas);
  LoadSymbols(config.symbolsDir);
  const std::filesystem::path fontFile = config.font.empty() ? FindUiFont() : config.font;
  LoadFont(fontFile);
  glGenTextures(1, &atlasTexture);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.width(), atlas.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               atlas.pixels().data());
  // The minifying filter set next reads mipmaps; with only the base level the texture would be
  // incomplete and not sample properly.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // Even with no data this builds the full vertex layout; only the buffers are empty.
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
  // Two Vec4s per instance at locations 1 and 2, offsets 0 and 16. The divisor of 1 steps them
  // once per sprite while the corners step per vertex.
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
  // Colour is four bytes after the two Vec2s, normalized so that 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(sizeof(Vec2) * 2));
  glBindVertexArray(0);

#if TAPHEAP_GL_IMGUI
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // A null name keeps Dear ImGui from reading or writing a settings file.
  ImGui::GetIO().IniFilename = nullptr;
  LoadImGuiFont(fontFile.string());
  imgui = ImGui_ImplOpenGL3_Init("#version 300 es");
#endif
}

GlRenderer::Impl::~Impl() {
  if (inFlight) glDeleteSync(inFlight);
#if TAPHEAP_GL_IMGUI
  // The backend keeps its state in the ImGui context, so it is shut down before the context is
  // destroyed.
  if (imgui) ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
#endif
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
void GlRenderer::Impl::WaitForLastFrame() {
  // Null before the first frame, and throughout under Emscripten, where Render makes no fence.
  if (!inFlight) return;
  constexpr GLuint64 kTimeoutNs = 10'000'000'000;  // a stalled driver must not hang the run
  // The flush bit makes sure the fence itself reaches the GPU; otherwise the wait might be for a
  // command never sent. After 10 seconds the frame goes ahead regardless, as the result is not
  // looked at.
  glClientWaitSync(inFlight, GL_SYNC_FLUSH_COMMANDS_BIT, kTimeoutNs);
  glDeleteSync(inFlight);
  inFlight = nullptr;
}

GpuMesh GlRenderer::Impl::Upload(const std::vector<MeshVertex>& verts, const std::vector<uint32_t>& idx) {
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
  // The index buffer binding is stored in the vertex array, so this has to happen while g.vao is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
  // Instance attributes come from the shared instance buffer.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // Six Vec4s per instance fill locations 3 to 8, the last at offset 80, each stepping once per
  // instance.
  for (int i = 0; i < 6; ++i) {
    glEnableVertexAttribArray(3 + i);
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), reinterpret_cast<void*>(sizeof(Vec4) * i));
    glVertexAttribDivisor(3 + i, 1);
  }
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(idx.size());
  return g;
}

void GlRenderer::Impl::Free(GpuMesh& g) {
  glDeleteBuffers(1, &g.vbo);
  glDeleteBuffers(1, &g.ibo);
  glDeleteVertexArrays(1, &g.vao);
  // Clearing the handles makes a second Free harmless, since OpenGL ignores deletes of name 0.
  g = {};
}

// Returns the GPU copy of a mesh, uploading it on first use; null when it has no triangles. The
// mesh pointer itself must not be null. A live mesh keeps the buffers of its first upload, so
// later edits to its vertices do not reach the GPU through here.
const GpuMesh* GlRenderer::Impl::GpuFor(const std::shared_ptr<Mesh>& mesh) {
  if (mesh->triangles.empty()) return nullptr;
  auto it = meshes.find(mesh.get());
  // The key is a bare address, which a new mesh can get after an old one is freed. The weak owner
  // tells them apart: if it no longer locks to this mesh, the old buffers are freed and replaced.
  if (it != meshes.end() && meshOwners[mesh.get()].lock() == mesh) return &it->second;
  if (it != meshes.end()) Free(it->second);
  std::vector<MeshVertex> verts(mesh->vertices.size());
  // Normals and uvs may be shorter than the vertices: a missing normal points up and a missing uv
  // becomes -1, outside the 0..1 range.
  for (size_t i = 0; i < verts.size(); ++i)
    verts[i] = {mesh->vertices[i], i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0),
                i < mesh->uv.size() ? mesh->uv[i] : Vec2(-1)};
  meshes[mesh.get()] = Upload(verts, mesh->triangles);
  meshOwners[mesh.get()] = mesh;
  return &meshes[mesh.get()];
}

// Looks the texture up by name. A null texture or a name not in the atlas gives all zeros, which
// no packed picture can have because Add refuses a width or height of 0.
Vec4 GlRenderer::Impl::UvOf(const std::shared_ptr<Texture>& t) const {
  if (!t) return Vec4(0);
  auto r = atlas.Find(t->name);
  return r ? atlas.UvRect(*r) : Vec4(0);
}

void GlRenderer::Impl::Render(int width, int height) {
  WaitForLastFrame();
  stats = {};
  glViewport(0, 0, width, height);
  // Clearing obeys the scissor box and the depth mask, so state left by an earlier pass could
  // leave part of the screen or the whole depth buffer uncleared.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Camera* cam = SceneManager::HasActive() ? Camera::main() : nullptr;
  DrawBackground(cam);
  if (cam) {
    // Counted as a difference, so the background's draw call is not taken for a world one.
    const int before = stats.drawCalls;
    DrawWorld(*cam);
    stats.worldDrawCalls = stats.drawCalls - before;
  }
  DrawUi(width, height);
  DrawImmediate(width, height);
#if !defined(__EMSCRIPTEN__)
  // The browser paces its frames itself and cannot wait on a fence.
  inFlight = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
  glFlush();
}

void GlRenderer::Impl::Draw(GLenum mode, GLsizei count, GLsizei instances, int trianglesEach) {
  if (instances <= 0 || count <= 0) return;
  glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, nullptr, instances);
  ++stats.drawCalls;
  // One call can draw many copies: 12 triangles with 5 instances add 60 triangles and a single
  // draw call.
  stats.triangles += trianglesEach * instances;
}

void GlRenderer::Impl::DrawBackground(Camera* cam) {
  Color c = cam ? cam->clearColor : Color{0.55f, 0.72f, 0.9f, 1};
  Vec3 bottom(c.r, c.g, c.b);
  // The top is the clear colour moved 45% towards white: a red of 0.19 becomes about 0.55.
  Vec3 top = glm::mix(bottom, Vec3(1), 0.45f);
  glUseProgram(backgroundProgram);
  glUniform3fv(glGetUniformLocation(backgroundProgram, "uTop"), 1, &top.x);
  glUniform3fv(glGetUniformLocation(backgroundProgram, "uBottom"), 1, &bottom.x);
  // With the depth test off nothing is written to the depth buffer either, so the world still
  // starts from a cleared one.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // The four corners use no vertex attributes, but a vertex array still has to be bound to draw.
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats.drawCalls;
  stats.triangles += 2;
}

GlRenderer::GlRenderer(const RendererConfig& config) : impl_(std::make_unique<Impl>(config)) {}
GlRenderer::~GlRenderer() = default;
nlohmann::json GlRenderer::FrameDump() const {
  // Before the first frame there are no figures to report, so the dump is JSON null.
  if (framesDrawn_ == 0) return nullptr;
  const RenderStats& s = lastFrame();
  return {{"drawCalls", s.drawCalls},
          {"worldDrawCalls", s.worldDrawCalls},
          {"triangles", s.triangles},
          {"size", {drawnWidth_, drawnHeight_}},
          {"framesDrawn", framesDrawn_}};
}

void GlRenderer::Render(int width, int height) {
  impl_->Render(width, height);
  // Taken after drawing: the layout the UI pass ran marks changes that this frame shows.
  drawnAt_ = VisibleChange::Count();
  drawnWidth_ = width;
  drawnHeight_ = height;
  ++framesDrawn_;
}
bool GlRenderer::NeedsFrame(int width, int height) const {
  // A set immediate gui asks for a frame every time; otherwise a changed count or size is needed
  // once the first frame is drawn.
  return framesDrawn_ == 0 || VisibleChange::Count() != drawnAt_ || width != drawnWidth_ || height != drawnHeight_ ||
         impl_->gui;
}
const RenderStats& GlRenderer::lastFrame() const { return impl_->stats; }
void GlRenderer::SetImmediateGui(std::function<void()> gui) { impl_->gui = std::move(gui); }

}  // namespace engine
