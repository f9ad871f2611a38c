#pragma once
// The vocabulary of a level: block symbols, block features and the plain records
// a level is authored from.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

// The fourteen block symbols. The tray groups and matches blocks by this value.
enum class BlockType : int32_t {
  Clover = 0,
  Crown = 1,
  DropWater = 2,
  Fire = 3,
  Heart = 4,
  Leaf = 5,
  Moon = 6,
  Paw = 7,
  Rocket = 8,
  Seashell = 9,
  Shield = 10,
  Star = 11,
  Sun = 12,
  World = 13,
};

inline constexpr int32_t kBlockTypeCount = 14;

enum class FeatureType : int32_t { None = 0, Barrel = 1, Gum = 2 };

inline constexpr int32_t kFeatureTypeCount = 3;

// Every symbol in value order.
const std::array<BlockType, kBlockTypeCount>& AllBlockTypes();

// "Heart" for BlockType::Heart; an empty view for a value outside the enumeration.
std::string_view BlockTypeName(BlockType type);
// Exact, case-sensitive match of a name returned by BlockTypeName.
std::optional<BlockType> ParseBlockType(std::string_view name);

// "None", "Barrel", "Gum"; an empty view for a value outside the enumeration.
std::string_view FeatureTypeName(FeatureType type);
std::optional<FeatureType> ParseFeatureType(std::string_view name);

// Blocks of one symbol the player must match. In a level it is the target; in the
// game manager's runtime copy `count` is the number still to match.
struct LevelObjective {
  BlockType blockType = BlockType::Clover;
  int32_t count = 0;
  friend bool operator==(const LevelObjective&, const LevelObjective&) = default;
};

// What stands on one cell.
struct LevelBlockData {
  BlockType blockType = BlockType::Clover;
  FeatureType featureType = FeatureType::None;
  friend bool operator==(const LevelBlockData&, const LevelBlockData&) = default;
};

// One occupied cell: lattice coordinates counted from 0 along x, y and z.
struct LevelData {
  LevelBlockData levelBlockData;
  engine::IVec3 gridIndex{0};
  friend bool operator==(const LevelData&, const LevelData&) = default;
};

// Every field of the level scene component, in the component's order. Level files
// load into this; the scene component copies it.
struct LevelDefinition {
  std::vector<LevelObjective> levelObjectiveList;
  engine::IVec3 gridLength{0};
  int32_t randomBlockTypeCount = 0;  // carried, not read by the game
  std::vector<LevelData> levelDataList;
  bool useCameraRotation = false;  // enables the two-finger zoom
  float closestCameraClamp = 0;    // carried, not read by the game
  float farthestCameraClamp = 0;   // carried, not read by the game
  bool showTutorialZoom = false;
  bool useCameraZ = false;
  float cameraZ = 0;
  bool useLevelPosition = false;
  engine::Vec3 levelPosition{0};
  friend bool operator==(const LevelDefinition&, const LevelDefinition&) = default;
};
