#pragma once
// The OpenGL ES 3.0 back end: draws the active scene's render data and its UI.
//
// Rules:
//  - GLSL ES 3.00 only; nothing of desktop GL.
//  - One frame, in this order: background gradient, the world's meshes (opaque meshes,
//    opaque skinned meshes, the blob shadows, translucent meshes, translucent skinned
//    meshes), the same for the renderers under the main camera, particles, the UI
//    canvases (bottom first), the immediate-mode pass (the GUI pass the frame just recorded,
//    then the SetImmediateGui callback).
//  - Renderers under the main camera move with it and are drawn in front of the
//    world whatever its depth: nothing in the world hides them. Particles are tested
//    against whichever of the two lies at their depth.
//  - Without a directional light in the scene the light is fixed to the camera's view, so
//    turning the camera about the scene shows other faces under the same light and what the
//    camera carries looks the same at any turn. A directional light of the scene lights
//    along its own forward axis.
//  - Blob shadows (blob_shadow.h) lie under the world only, never under what the camera
//    carries.
//  - Mesh renderers are drawn as the visibility pass picks them (visibility.h): none out of
//    view, buried in a CellOccluder's lattice or scaled to nothing; small ones with their
//    low-detail mesh. A blob shadow still spans every renderer it names, seen or not.
//  - Mesh renderers are instanced by mesh and blend mode: renderers of one mesh, however
//    many, are one draw call; their colour and face picture are per-instance data.
//  - Skinned mesh renderers are bent by their blend shapes on the CPU every frame and drawn
//    one call per material and blend mode.
//  - A material's main texture is found in the atlas by the texture's name; a mesh's UVs
//    inside 0..1 show the picture over the colour, outside 0..1 the plain colour.
//  - Every picture (the UI's own "button" and "panel", the registered painters' pictures
//    (atlas.h), symbols, glyphs) lives in one atlas page, so the UI is one
//    draw call unless it is split by the immediate-mode pass.
//  - Every mesh is drawn as it is: a rounded look is the mesh's own (its owner registers
//    one), the picture on a face is where its UVs put it.
//  - NeedsFrame says whether a frame would show anything new: a visible change marked since
//    the last frame drawn (see engine/core/visible_change.h), another size, or a frame
//    callback (which may draw anything). The caller decides whether to draw; Render always
//    draws.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace engine {

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int worldDrawCalls = 0;  // of drawCalls, those of the 3D world: meshes, shadows, particles
};

struct RendererConfig {
  // symbols.png and symbols.json from the symbol baker; a missing file draws plain tiles
  // with a warning.
  std::filesystem::path symbolsDir;
  // A bold sans TTF; empty: looked up among the system's fonts (see FindUiFont).
  std::filesystem::path font;
};

class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first bold sans font found among the system's fonts; throws RenderError naming the
// Debian package to install when there is none.
std::filesystem::path FindUiFont();

class GlRenderer {
 public:
  // Needs a current GL ES 3.0 context. Throws RenderError.
  explicit GlRenderer(const RendererConfig& config);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws the active scene into the current framebuffer of this size.
  void Render(int width, int height);
  const RenderStats& lastFrame() const;
  // Whether a frame of this size would differ from the last one drawn; true before the first.
  bool NeedsFrame(int width, int height) const;
  // Frames drawn so far.
  long long framesDrawn() const { return framesDrawn_; }
  // The last frame drawn for a dump: {drawCalls, worldDrawCalls, triangles, size [w, h],
  // framesDrawn}; null before the first.
  nlohmann::json FrameDump() const;

  // Called inside every frame's immediate-mode pass (a debug menu); none by default.
  void SetImmediateGui(std::function<void()> gui);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  // The visible-change count and size of the last frame drawn.
  unsigned long long drawnAt_ = 0;
  int drawnWidth_ = 0, drawnHeight_ = 0;
  long long framesDrawn_ = 0;
};

}  // namespace engine
