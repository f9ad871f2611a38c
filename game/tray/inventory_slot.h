#pragma once
// One slot of the tray; its place, rotation and scale are set in the scene.
#include "engine/core/component.h"
#include "engine/core/object.h"

class Block;

class InventorySlot : public engine::ComponentOf<InventorySlot> {
 public:
  static constexpr float kMoveTime = 0.5f;

  engine::Ref<Block> occupiedBlock;

  // A matched block that was switched off still occupies its slot until the tray clears it.
  bool IsOccupied() const { return occupiedBlock.exists(); }

  // Takes the block with its animation: the arriving block (isInitial) jumps in an arc,
  // the others slide in a straight line.
  void Insert(Block* block, bool isInitial);
  void EmptySlot() { occupiedBlock.reset(); }

  void Remap(const engine::CloneMap& m) override;
};
