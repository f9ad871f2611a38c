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
  for (const auto& cell : gridList)
    if (cell && cell->gridIndex == engine::IVec3(x, y, z)) return cell.get();
  return nullptr;
}
