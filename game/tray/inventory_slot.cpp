/*
 * Puts a block into this slot by making it a child of the slot and tweening its local position,
 * rotation and scale to the slot's own.
 */
#include "game/tray/inventory_slot.h"

#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "game/board/block.h"
#include "game/level/game_manager.h"

namespace tw = engine::tween;

void InventorySlot::Insert(Block* block, bool isInitial) {
  engine::Transform* t = block->transform();
  // A block re-sorted in mid-move still has tweens running, which would compete with the new ones.
  tw::KillTarget(t);
  // The targets below are local, so they mean this slot's place only once it is the parent.
  t->SetParent(transform(), true);
  occupiedBlock = engine::Ref<Block>(block);
  if (isInitial) {
    const auto& level = GameManager::Instance()->currentLevel;
    const float jumpHeight = level ? static_cast<float>(level->gridLength.y) : 0.f;
    tw::LocalJump(t, engine::Vec3(0), jumpHeight, 1, kMoveTime, false);
  } else {
    tw::LocalMove(t, engine::Vec3(0), kMoveTime, false);
  }
  tw::LocalRotate(t, engine::Vec3(0), kMoveTime, tw::RotateMode::Shortest);
  tw::Scale(t, engine::Vec3(1), kMoveTime);
}

void InventorySlot::Remap(const engine::CloneMap& m) { occupiedBlock.Remap(m); }
