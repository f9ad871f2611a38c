/*
 * Picks the mesh renderers to draw for one camera and the mesh to use for each. Collect works in
 * stages: it turns usable CellOccluders into world-to-lattice matrices, gathers candidates while
 * noting which rest in a cell and which fill one, sorts the filled cells' keys, marks the buried
 * renderers, and emits those in view and not marked. Marking has to wait for the sort, since it
 * finds neighbours by binary search. A lattice is known by its index in occluders_, which minFill_
 * and neighbours_ share.
 */
#include "engine/render/visibility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/component_wise.hpp>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

constexpr float kRestTolerance = 0.02f;  // of a cell
constexpr int kCellBits = 18;            // per axis in a cell key
constexpr int kCellLimit = 1 << (kCellBits - 1);

// Packs a lattice index and a cell into one number: 8 bits of occluder above three 18-bit axes, 62
// bits in use. Adding 131072 makes each coordinate non-negative, so cell -1 is stored as 131071.
// On false, key is left unwritten.
bool KeyOf(int occluder, IVec3 c, uint64_t& key) {
  if (occluder > 255) return false;
  for (int i = 0; i < 3; ++i)
    if (c[i] <= -kCellLimit || c[i] >= kCellLimit) return false;
  auto part = [](int v) { return static_cast<uint64_t>(v + kCellLimit); };
  key = static_cast<uint64_t>(occluder) << (3 * kCellBits) | part(c.x) << (2 * kCellBits) | part(c.y) << kCellBits |
        part(c.z);
  return true;
}

bool Opaque(const Renderer& r) {
  const std::shared_ptr<Material> m = r.sharedMaterial();
  if (!m) return true;
  const Color c = m->HasProperty(Material::kBaseColor) && !m->HasProperty(Material::kColor)
                      ? m->GetColor(Material::kBaseColor)
                      : m->color();
  return c.a >= 0.999f;
}

}  // namespace

// GLM stores columns, so row i is gathered across them. A point is inside when x, y and z lie
// between -w and w in clip space, which makes each plane row 3 plus or minus another row. The
// planes are not normalised, because Intersects looks just at the sign.
Frustum Frustum::FromViewProjection(const Mat4& m) {
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Frustum f;
  f.planes[0] = row(3) + row(0);
  f.planes[1] = row(3) - row(0);
  f.planes[2] = row(3) + row(1);
  f.planes[3] = row(3) - row(1);
  f.planes[4] = row(3) + row(2);
  f.planes[5] = row(3) - row(2);
  return f;
}

bool Frustum::Intersects(const Bounds& box) const {
  for (const Vec4& p : planes) {
    const Vec3 n(p);
    // The box's corner farthest along the plane's inward normal.
    if (glm::dot(n, box.center) + glm::dot(glm::abs(n), box.extents) + p.w < 0) return false;
  }
  return true;
}

float ScreenPixels(const Bounds& box, const Camera& cam, float screenHeight) {
  const float diameter = 2 * glm::length(box.extents);
  if (cam.orthographic) return cam.orthoHalfHeight > 0 ? diameter / (2 * cam.orthoHalfHeight) * screenHeight : screenHeight;
  const Transform* t = cam.transform();
  const float depth = glm::dot(box.center - t->position(), t->forward());
  const float viewHeight = 2 * depth * std::tan(glm::radians(cam.fieldOfView) * 0.5f);
  // Infinity keeps a box at or behind the eye above any finite low-detail threshold.
  if (depth <= 0 || viewHeight <= 0) return std::numeric_limits<float>::infinity();
  return diameter / viewHeight * screenHeight;
}

namespace {

// A box about `box`'s centre as wide as the mesh's bounding sphere: unlike the world box it
// keeps its size however the renderer is turned, so a mesh carried by a turning camera
// keeps its detail. For a renderer that is not turned it equals the world box's diagonal.
Bounds TurnFree(const MeshRenderer& r, const Bounds& box) {
  const Mat4 m = r.transform()->localToWorldMatrix();
  const float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
  const float radius = glm::length(r.mesh->bounds().extents) * scale;
  // Dividing by the square root of 3 makes the length of the extents equal radius again, which is
  // what ScreenPixels measures.
  return Bounds{box.center, Vec3(radius / std::sqrt(3.0f))};
}

}  // namespace

const std::vector<VisibleMesh>& VisibilityPass::Collect(Scene& scene, const Camera& cam, Vec2 screenSize) {
  stats_ = {};
  candidates_.clear();
  resting_.clear();
  filled_.clear();
  occluders_.clear();
  minFill_.clear();
  neighbours_.clear();
  out_.clear();
  for (CellOccluder* o : scene.FindAll<CellOccluder>()) {
    if (!o->enabled() || !(o->cellSize > 0)) continue;
    // With cellSize 2, a local x of 6 becomes 3, so cell centres land on whole numbers and
    // rounding finds the cell.
    occluders_.push_back(glm::scale(Mat4(1), Vec3(1 / o->cellSize)) * o->transform()->worldToLocalMatrix());
    minFill_.push_back(o->minFill);
    neighbours_.push_back(o->neighbours);
  }
  const Frustum frustum = Frustum::FromViewProjection(cam.viewProjectionMatrix());
  for (MeshRenderer* r : scene.FindAll<MeshRenderer>()) {
    if (!r->enabled() || !r->mesh || r->mesh->triangles.empty()) continue;
    const Bounds box = r->bounds();
    if (!(box.extents.x > 0 || box.extents.y > 0 || box.extents.z > 0)) continue;  // scaled to nothing
    ++stats_.considered;
    const bool inView = frustum.Intersects(box);
    if (!inView) ++stats_.outOfView;
    if (!inView && r->cellOcclusion != CellOcclusion::Solid) continue;
    const size_t item = candidates_.size();
    candidates_.push_back({r, box, inView});
    if (r->cellOcclusion == CellOcclusion::Off) continue;
    for (int o = 0; o < static_cast<int>(occluders_.size()); ++o) {
      const Vec3 at = Vec3(occluders_[o] * Vec4(box.center, 1));
      const Vec3 cell = glm::round(at);
      if (glm::any(glm::greaterThan(glm::abs(at - cell), Vec3(kRestTolerance)))) continue;
      const IVec3 index(cell);
      uint64_t key;
      if (!KeyOf(o, index, key)) continue;
      resting_.push_back({item, o, index});
      // The first lattice that takes the renderer settles it, so it has at most one entry in
      // resting_ and one in filled_.
      if (r->cellOcclusion != CellOcclusion::Solid || !Opaque(*r)) break;
      // Fills the cell: axes along the lattice's and a box spanning most of it.
      const glm::mat3 m(occluders_[o] * r->transform()->localToWorldMatrix());
      bool aligned = true;
      Vec3 span(0);
      for (int a = 0; a < 3; ++a) {
        const float len = glm::length(m[a]);
        // A quarter turn still counts as aligned, since the largest component may be on any axis;
        // a tilt past about 2.6 degrees does not.
        if (!(len > 0) || glm::compMax(glm::abs(m[a])) < 0.999f * len) aligned = false;
        // Sums what the three mesh axes add along each lattice axis: a mesh 1 wide, scaled by 1.9
        // in cells of 2, spans 0.95 and meets a minFill of 0.9.
        span += glm::abs(m[a]) * r->mesh->bounds().size()[a];
      }
      if (aligned && glm::compMin(span) >= minFill_[o]) filled_.push_back(key);
      break;
    }
  }
  std::sort(filled_.begin(), filled_.end());
  auto filled = [&](int o, IVec3 c) {
    uint64_t key;
    return KeyOf(o, c, key) && std::binary_search(filled_.begin(), filled_.end(), key);
  };
  hidden_.assign(candidates_.size(), 0);
  for (const Resting& rest : resting_) {
    // Faces first: they decide most cells, and in one or two looks.
    const int reach = static_cast<int>(neighbours_[rest.occluder]) + 1;  // nonzero offsets allowed
    bool buried = true;
    for (int ring = 1; ring <= reach && buried; ++ring)
      for (int dx = -1; dx <= 1 && buried; ++dx)
        for (int dy = -1; dy <= 1 && buried; ++dy)
          for (int dz = -1; dz <= 1 && buried; ++dz)
            if (std::abs(dx) + std::abs(dy) + std::abs(dz) == ring && !filled(rest.occluder, rest.cell + IVec3(dx, dy, dz)))
              buried = false;
    if (buried) hidden_[rest.item] = 1;
  }
  for (size_t i = 0; i < candidates_.size(); ++i) {
    const Candidate& c = candidates_[i];
    if (!c.inView) continue;
    if (hidden_[i]) {
      ++stats_.buried;
      continue;
    }
    MeshRenderer* r = c.renderer;
    const std::shared_ptr<Mesh>* mesh = &r->mesh;
    if (r->lowDetailMesh && !r->lowDetailMesh->triangles.empty() && r->lowDetailBelowPixels > 0 &&
        ScreenPixels(TurnFree(*r, c.box), cam, screenSize.y) < r->lowDetailBelowPixels) {
      mesh = &r->lowDetailMesh;
      ++stats_.lowDetail;
    }
    // Points at the renderer's own shared_ptr, so the entry holds no share of the mesh and must
    // not outlive the renderer.
    out_.push_back({r, mesh});
  }
  return out_;
}

}  // namespace engine
