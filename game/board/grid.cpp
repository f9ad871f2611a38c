/*
 * Places a cell in the lattice and keeps the reference to its block.
 */
#include "game/board/grid.h"

#include "engine/core/transform.h"
#include "game/board/block.h"
#include "game/board/grid_manager.h"

void Grid::Initialize(int x, int y, int z) {
  gridIndex = engine::IVec3(x, y, z);
  transform()->setLocalPosition(engine::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
  // Appended without a duplicate check. The list order is the order of these calls, which
  // GridManager::GetGrid's direct lookup depends on.
  GridManager::Instance()->gridList.emplace_back(this);
}

void Grid::OccupyGrid(Block* block) { occupiedBlock = engine::Ref<Block>(block); }

void Grid::Unoccupy() { occupiedBlock.reset(); }

void Grid::Remap(const engine::CloneMap& m) { occupiedBlock.Remap(m); }
