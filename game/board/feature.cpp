/*
 * Defaults for features to extend or replace; Gum, for one, calls the base Initialize and Remap
 * before doing its own part.
 */
#include "game/board/feature.h"

#include "game/board/block.h"
#include "game/board/grid.h"

void Feature::Initialize(Block* block) {
  featuredBlock = engine::Ref<Block>(block);
  // A copy, not updated later; without a block or cell the old value stays.
  if (block && block->occupiedGrid) gridIndex = block->occupiedGrid->gridIndex;
}

bool Feature::TapCondition() { return false; }

void Feature::GoToInventoryCondition(Block*) {}

void Feature::Remap(const engine::CloneMap& m) { featuredBlock.Remap(m); }
