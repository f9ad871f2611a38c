#pragma once
// One cell of the lattice: its index and the block standing on it.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "game/level/level_types.h"

class Block;

class Grid : public engine::ComponentOf<Grid> {
 public:
  engine::IVec3 gridIndex{0};
  // Carried for the scene editor; nothing reads it.
  BlockType targetBlockType = BlockType::Clover;
  engine::Ref<Block> occupiedBlock;

  bool IsOccupied() const { return occupiedBlock.exists(); }

  // Sets up a new cell: index, local position and its place in the grid manager's list.
  void Initialize(int x, int y, int z);
  void OccupyGrid(Block* block);
  void Unoccupy();

  void Remap(const engine::CloneMap& m) override;
};
