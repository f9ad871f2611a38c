#pragma once
// Base of the block features (barrel, gum). A block calls the three operations; the
// base behaviour remembers the block and its cell, keeps the block on a tap and ignores
// departures of other blocks.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "game/level/level_types.h"

class Block;

class Feature : public engine::SearchableBase<Feature> {
 public:
  // The feature's kind as set in its template.
  FeatureType featureType = FeatureType::None;
  // Lattice index of the held block's cell.
  engine::IVec3 gridIndex{0};
  engine::Ref<Block> featuredBlock;

  // Called once, after every block stands on its cell.
  virtual void Initialize(Block* block);
  // Asked when the held block is tapped; false keeps the block on the board.
  virtual bool TapCondition();
  // Told, before its cell is cleared, about every block that leaves the board.
  virtual void GoToInventoryCondition(Block* block);

  void Remap(const engine::CloneMap& m) override;

 protected:
  Feature() = default;
  Feature(const Feature&) = default;
};
