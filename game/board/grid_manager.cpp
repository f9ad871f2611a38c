/*
 * Builds the cells of the current level and finds them by index. GridManager passes the level's
 * transform to GridCreator, whose new cells add themselves to gridList in Grid::Initialize. The
 * nesting of the build loops and the index formula in GetGrid must stay in step.
 */
#include "game/board/grid_manager.h"

#include "engine/core/scene.h"
#include "engine/services/log.h"
#include "game/level/game_manager.h"

void GridCreator::CreateGrid() {
  const Level* level = GameManager::Instance()->currentLevel.get();
  if (!level || !gameplayArea) {
    engine::Log::Error("GridCreator: no level to build the lattice for");
    return;
  }
  if (!gridPrefab) {
    engine::Log::Error("GridCreator: gridPrefab is not set");
    return;
  }
  const engine::IVec3 size = level->gridLength;
  GridManager::Instance()->latticeSize = size;
  // Cells sit at local 0 to size - 1, so the parent moves back by half of size - 1. A side of 4
  // shifts by -1.5, putting cells at -1.5, -0.5, 0.5 and 1.5.
  gameplayArea->setPosition(
      engine::Vec3(static_cast<float>(size.x - 1), static_cast<float>(size.y - 1), static_cast<float>(size.z - 1)) *
      -0.5f);
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y)
      for (int z = 0; z < size.z; ++z) {
        Grid* cell = engine::Instantiate(*gridPrefab, gameplayArea.get());
        cell->Initialize(x, y, z);
      }
}

void GridManager::Initialize() {
  if (!gridCreator) {
    engine::Log::Error("GridManager: gridCreator is not set");
    return;
  }
  const auto& level = GameManager::Instance()->currentLevel;
  gridCreator->gameplayArea.reset();
  if (level) gridCreator->gameplayArea = engine::Ref<engine::Transform>(level->transform());
  gridCreator->CreateGrid();
}

Grid* GridManager::GetGrid(int x, int y, int z) const {
  const engine::IVec3 n = latticeSize;
  if (n.x > 0 && n.y > 0 && n.z > 0 &&
      gridList.size() == static_cast<size_t>(n.x) * static_cast<size_t>(n.y) * static_cast<size_t>(n.z)) {
    // Every cell of a built lattice lies inside it, so nothing outside can match.
    if (x < 0 || y < 0 || z < 0 || x >= n.x || y >= n.y || z >= n.z) return nullptr;
    // In a 3 x 4 x 5 lattice, cell (1, 2, 3) is at (1 * 4 + 2) * 5 + 3 = 33.
    const size_t at = (static_cast<size_t>(x) * n.y + static_cast<size_t>(y)) * n.z + static_cast<size_t>(z);
    const auto& cell = gridList[at];
    // A matching count does not prove the order, so the cell's own index is checked; on a mismatch
    // the scan below decides.
    if (cell && cell->gridIndex == engine::IVec3(x, y, z)) return cell.get();
  }
  for (const auto& cell : gridList)
    if (cell && cell->gridIndex == engine::IVec3(x, y, z)) return cell.get();
  return nullptr;
}
