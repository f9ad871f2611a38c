/*
 * Finds a screen point where a tap would reach a given block, and tells whether a block still
 * stands in its cell. Each candidate point must pass two tests: the physics ray has to hit the
 * block's collider first, and a walk along the same ray through the lattice must not meet another
 * occupied cell before it.
 */
#include "game/input/block_sight.h"

#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/board/grid_manager.h"
#include "game/level/game_manager.h"
#include "game/rules/board_rules.h"

namespace {

// Whether the tap's picking takes `b` along `ray` (world), whose collider it hits at
// `distance`: no other block's cell comes first on the ray.
bool PickedByTheLatticeWalk(Block* b, const engine::Ray& ray, float distance) {
  const GameManager* gm = GameManager::Instance();
  const GridManager* grids = GridManager::Instance();
  // With no lattice to walk, the physics hit alone decides.
  if (!gm || !gm->currentLevel || !grids || !b->occupiedGrid) return true;
  // In the level's local space cells are one unit apart and their positions equal their indices.
  // The origin is transformed with w = 1 to include the level's offset; the direction goes through
  // the 3 x 3 part, which leaves the offset out.
  const engine::Mat4 toLattice = gm->currentLevel->transform()->worldToLocalMatrix();
  const auto first = FirstOccupiedCell(engine::Vec3(toLattice * engine::Vec4(ray.origin, 1)),
                                       glm::mat3(toLattice) * glm::normalize(ray.direction),
                                       gm->currentLevel->gridLength, distance, [&](engine::IVec3 c) {
                                         const Grid* g = grids->GetGrid(c);
                                         return g != nullptr && g->IsOccupied();
                                       });
  // Finding no occupied cell within the hit distance also accepts the block; a different cell
  // found first rejects it.
  return !first || first->cell == b->occupiedGrid->gridIndex;
}

}  // namespace

std::optional<engine::Vec2> VisibleScreenPoint(Block* b, engine::Camera* cam) {
  if (!b || !cam) return std::nullopt;
  engine::Transform* camT = cam->transform();
  const engine::Vec3 centre = b->transform()->position();
  // Zero comes first, so the centre is tried before the rest: (0, 0), (0.3, 0), (-0.3, 0), then
  // the three points above and the three below.
  static constexpr float kOffsets[] = {0, 0.3f, -0.3f};
  for (float dy : kOffsets)
    for (float dx : kOffsets) {
      // Offsets follow the camera's axes, so they stay sideways and upward on the screen however
      // the heap is turned.
      const engine::Vec3 world = centre + camT->right() * dx + camT->up() * dy;
      const engine::Vec3 sp = cam->WorldToScreenPoint(world);
      if (sp.z <= 0 || sp.x < 1 || sp.y < 1 || sp.x >= engine::Screen::width() - 1 ||
          sp.y >= engine::Screen::height() - 1)
        continue;
      const engine::Vec2 p(sp.x, sp.y);
      engine::RaycastHit hit;
      if (!engine::Physics::Raycast(cam->ScreenPointToRay(p), hit, 1e6f, 1u << kBlockLayer)) continue;
      if (!hit.collider || hit.collider->GetComponent<Block>() != b) continue;
      if (!PickedByTheLatticeWalk(b, cam->ScreenPointToRay(p), hit.distance)) continue;
      return p;
    }
  return std::nullopt;
}

bool StandsOnHeap(const Block* b) {
  // Comparing with the cell's own reference matters because a block keeps occupiedGrid after it
  // has left the cell.
  return b && b->occupiedGrid && !b->isInInventory && !b->isMatched && b->gameObject()->activeInHierarchy() &&
         b->occupiedGrid->occupiedBlock.get() == b;
}
