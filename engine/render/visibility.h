#pragma once
// What of the world a camera has to draw this frame, and with which mesh.
//
// Rules:
//  - A mesh renderer is drawn when it is enabled, active in the hierarchy, has a mesh with
//    triangles, has a box of some size (a model scaled to nothing draws nothing), and its
//    world box meets the view: anything wholly outside the frustum is left out.
//  - Cells: a CellOccluder's own local space holds a lattice of cells `cellSize` apart,
//    cell (i, j, k) centred at (i, j, k) * cellSize. A renderer whose cellOcclusion is not
//    Off and whose box centre lies on a cell centre (within 2% of a cell) rests in that cell.
//  - A resting Solid renderer fills its cell when it is opaque (first material's alpha at
//    least 0.999, or no material), its axes run along the lattice's, and its box spans at
//    least `minFill` of the cell along each axis.
//  - A resting renderer (Solid or Hideable) is not drawn when each of its cell's
//    neighbours is filled: the six face neighbours, with `neighbours` FacesAndEdges also
//    the twelve that share an edge, with All the eight corner ones too. Solids that meet
//    face to face need only the faces; solids with rounded edges or gaps between them
//    leave channels along their edges and corners that a view can look down. Filling is worked out from the renderers as they stand when
//    Collect is called, so a neighbour that moves away, switches off or shrinks uncovers
//    the cell in the same frame. Renderers out of view still fill their cells.
//  - Detail: a renderer with a lowDetailMesh whose box spans fewer than
//    lowDetailBelowPixels screen pixels (the box's bounding sphere, at its centre's depth)
//    is drawn with that mesh.
//  - Skinned renderers, particles and the UI are not handled here.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/render/mesh.h"

namespace engine {

class Camera;
class MeshRenderer;
class Scene;

// Marks a lattice whose filled cells hide what rests between them. Put it on the object
// whose local space the lattice's cells are laid out in.
class CellOccluder final : public ComponentOf<CellOccluder> {
 public:
  enum class Neighbours : uint8_t { Faces, FacesAndEdges, All };

  CellOccluder() = default;
  float cellSize = 1;
  float minFill = 0.9f;
  Neighbours neighbours = Neighbours::Faces;
};

// The six planes of a camera's view volume, pointing inward.
struct Frustum {
  Vec4 planes[6];
  static Frustum FromViewProjection(const Mat4& viewProj);
  // False only when the box lies wholly outside one of the planes.
  bool Intersects(const Bounds& box) const;
};

// Screen pixels spanned by a world box seen by the camera on a screen of that height: the
// diameter of its bounding sphere projected at the depth of its centre. A box at or behind
// the camera's eye counts as filling the screen.
float ScreenPixels(const Bounds& box, const Camera& cam, float screenHeight);

struct VisibleMesh {
  MeshRenderer* renderer;
  const std::shared_ptr<Mesh>* mesh;  // the renderer's mesh or its low-detail mesh
};

struct VisibilityStats {
  int considered = 0;  // mesh renderers that would draw something
  int outOfView = 0;
  int buried = 0;
  int lowDetail = 0;
};

// Picks the scene's mesh renderers that the camera sees, in creation order. Keeps its
// buffers from call to call; nothing else carries over, so every call sees the scene anew.
class VisibilityPass {
 public:
  const std::vector<VisibleMesh>& Collect(Scene& scene, const Camera& cam, Vec2 screenSize);
  const VisibilityStats& stats() const { return stats_; }

 private:
  struct Resting {
    size_t item;     // index into candidates_
    int occluder;    // index into occluders_
    IVec3 cell;
  };
  struct Candidate {
    MeshRenderer* renderer;
    Bounds box;
    bool inView;
  };
  std::vector<Candidate> candidates_;
  std::vector<Resting> resting_;
  std::vector<uint64_t> filled_;  // sorted keys of filled cells
  std::vector<Mat4> occluders_;   // world to lattice (cells one unit apart)
  std::vector<float> minFill_;
  std::vector<CellOccluder::Neighbours> neighbours_;
  std::vector<uint8_t> hidden_;
  std::vector<VisibleMesh> out_;
  VisibilityStats stats_;
};

}  // namespace engine
