/*
 * Turns the level's cell list into blocks: each entry's cell comes from the grid manager and its
 * symbol's template from the game manager's table, and a copy of the template is initialised on
 * the cell with the entry's data.
 */
#include "game/level/level.h"

#include <fmt/format.h>

#include "engine/core/scene.h"
#include "engine/services/log.h"
#include "game/board/block.h"
#include "game/board/grid.h"
#include "game/board/grid_manager.h"
#include "game/level/game_manager.h"

void Level::Initialize() {
  GridManager* grids = GridManager::Instance();
  GameManager* game = GameManager::Instance();
  for (size_t i = 0; i < levelDataList.size(); ++i) {
    const LevelData& entry = levelDataList[i];
    const engine::IVec3 index = entry.gridIndex;
    Grid* cell = grids->GetGrid(index.x, index.y, index.z);
    // A bad entry, here or at the template test below, is logged and skipped, so the entries after
    // it still get their blocks.
    if (!cell) {
      engine::Log::Error(
          fmt::format("Level: levelDataList[{}]: no cell ({}, {}, {}) in the lattice", i, index.x, index.y, index.z));
      continue;
    }
    const LevelBlockData& data = entry.levelBlockData;
    const BlockData* row = game->FindBlockData(data.blockType);
    if (!row || !row->blockPrefab) {
      engine::Log::Error(
          fmt::format("Level: levelDataList[{}]: no block template for {}", i, BlockTypeName(data.blockType)));
      continue;
    }
    Block* block = engine::Instantiate(*row->blockPrefab);
    block->Initialize(cell, data);
  }
  if (useLevelPosition) transform()->setPosition(levelPosition);
}
