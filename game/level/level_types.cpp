/*
 * Holds the names of the block symbols and features and converts both ways between name and
 * enumeration value. The position of a name in its table is the value, so the tables and the
 * enumerations must keep the same order.
 */
#include "game/level/level_types.h"

namespace {

// Heart has value 4 and stands at index 4. A table with too few names would still compile, with
// empty names at its end.
constexpr std::array<std::string_view, kBlockTypeCount> kBlockTypeNames = {
    "Clover", "Crown", "DropWater", "Fire",    "Heart",  "Leaf", "Moon",
    "Paw",    "Rocket", "Seashell", "Shield", "Star",   "Sun",  "World",
};

constexpr std::array<std::string_view, kFeatureTypeCount> kFeatureTypeNames = {
    "None", "Barrel", "Gum"};

}  // namespace

const std::array<BlockType, kBlockTypeCount>& AllBlockTypes() {
  static const std::array<BlockType, kBlockTypeCount> all = [] {
    std::array<BlockType, kBlockTypeCount> types{};
    for (int32_t i = 0; i < kBlockTypeCount; ++i) types[i] = static_cast<BlockType>(i);
    return types;
  }();
  return all;
}

std::string_view BlockTypeName(BlockType type) {
  const auto value = static_cast<int32_t>(type);
  // An enumeration can hold a value cast from outside its range, such as 14, which would index
  // past the table.
  if (value < 0 || value >= kBlockTypeCount) return {};
  return kBlockTypeNames[value];
}

std::optional<BlockType> ParseBlockType(std::string_view name) {
  for (int32_t i = 0; i < kBlockTypeCount; ++i) {
    if (kBlockTypeNames[i] == name) return static_cast<BlockType>(i);
  }
  return std::nullopt;
}

std::string_view FeatureTypeName(FeatureType type) {
  const auto value = static_cast<int32_t>(type);
  if (value < 0 || value >= kFeatureTypeCount) return {};
  return kFeatureTypeNames[value];
}

std::optional<FeatureType> ParseFeatureType(std::string_view name) {
  for (int32_t i = 0; i < kFeatureTypeCount; ++i) {
    if (kFeatureTypeNames[i] == name) return static_cast<FeatureType>(i);
  }
  return std::nullopt;
}
