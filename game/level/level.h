#pragma once
// The level scene component and the two lookup tables that map symbols and features to
// their templates.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/level/level_types.h"

class Block;
class Feature;

// One row of the symbol table: the block template of a symbol and its picture.
struct BlockData {
  BlockType blockType = BlockType::Clover;
  // A template object carrying a Block whose own blockType already is this row's.
  engine::Ref<Block> blockPrefab;
  // Sprite name of the symbol's picture (heads-up display).
  std::string blockSprite;
};

// One row of the feature table.
struct FeatureData {
  FeatureType featureType = FeatureType::None;
  // A template object carrying a Feature-derived component.
  engine::Ref<Feature> featurePrefab;
};

// One level's layout and camera settings; the fields are those of LevelDefinition, by
// the same names (level->gridLength, level->levelDataList, ...).
class Level : public engine::ComponentOf<Level>, public LevelDefinition {
 public:
  Level() = default;
  explicit Level(const LevelDefinition& definition) : LevelDefinition(definition) {}

  const LevelDefinition& definition() const { return *this; }
  void SetDefinition(const LevelDefinition& definition) { static_cast<LevelDefinition&>(*this) = definition; }

  // Places a copy of the right block template on each listed cell, then moves the level
  // root to levelPosition when useLevelPosition is set. The lattice must be built.
  void Initialize();
};
