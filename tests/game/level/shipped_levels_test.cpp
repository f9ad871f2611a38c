// The shipped levels load, follow the content rules and can be won on the 7-slot tray.
#include <gtest/gtest.h>

#include <string>
#include <map>
#include <optional>
#include <set>
#include <algorithm>

#include "game/level/level_file.h"
#include "game/level/tray_simulation.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLevelDir = fs::path(TAPHEAP_CONTENT_DIR) / "levels";

class ShippedLevels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { levels = new std::vector<LevelFile>(LoadLevelDirectory(kLevelDir)); }
  static void TearDownTestSuite() {
    delete levels;
    levels = nullptr;
  }
  static std::vector<LevelFile>* levels;
};

std::vector<LevelFile>* ShippedLevels::levels = nullptr;

int32_t ObjectiveTotal(const LevelDefinition& level) {
  int32_t total = 0;
  for (const LevelObjective& o : level.levelObjectiveList) total += o.count;
  return total;
}

std::map<BlockType, int32_t> SymbolCounts(const LevelDefinition& level) {
  std::map<BlockType, int32_t> counts;
  for (const LevelData& d : level.levelDataList) counts[d.levelBlockData.blockType]++;
  return counts;
}

TEST_F(ShippedLevels, AreNumberedInPlayOrder) {
  ASSERT_GE(levels->size(), 100u);
  for (size_t i = 0; i < levels->size(); ++i) {
    std::string number = std::to_string(i + 1);
    while (number.size() < 3) number = "0" + number;  // file-name order is play order
    const std::string name = number + ".json";
    EXPECT_EQ((*levels)[i].path.filename().string(), name);
  }
}

// The first ten levels are the hand-made introduction; the generated ones after them
// follow the difficulty curve that the players of levelcheck measure.
constexpr size_t kIntroduction = 10;

TEST_F(ShippedLevels, FollowTheContentRules) {
  bool teachesZoom = false;
  bool hasLargeLattice = false;
  int32_t previousObjectives = 0;
  size_t previousSymbols = 0;
  for (size_t index = 0; index < levels->size(); ++index) {
    const LevelFile& file = (*levels)[index];
    SCOPED_TRACE(file.path.string());
    const LevelDefinition& level = file.definition;
    const bool introduction = index < kIntroduction;
    const auto counts = SymbolCounts(level);
    EXPECT_GE(counts.size(), 2u);
    EXPECT_LE(counts.size(), introduction ? 6u : 14u);
    for (const auto& [symbol, count] : counts) {
      EXPECT_EQ(count % 3, 0) << BlockTypeName(symbol);
    }
    const int32_t objectives = ObjectiveTotal(level);
    EXPECT_GE(objectives, 3);
    if (introduction) {
      EXPECT_LE(objectives, 15);
    }
    for (const LevelObjective& o : level.levelObjectiveList) {
      EXPECT_EQ(o.count % 3, 0) << BlockTypeName(o.blockType);
      EXPECT_LE(o.count, counts.count(o.blockType) ? counts.at(o.blockType) : 0) << BlockTypeName(o.blockType);
    }
    // The introduction rises step by step: never fewer objective blocks or symbols than
    // the level before. Later levels rise and rest by the solver's figures instead.
    if (introduction) {
      EXPECT_GE(objectives, previousObjectives);
      EXPECT_GE(counts.size(), previousSymbols);
    }
    previousObjectives = objectives;
    previousSymbols = counts.size();

    if (level.showTutorialZoom) {
      teachesZoom = true;
      EXPECT_TRUE(level.useCameraRotation) << "the zoom hint needs the pinch";
    }
    hasLargeLattice |= level.gridLength.x >= 4 && level.gridLength.y >= 4 && level.gridLength.z >= 4;
    if (level.gridLength.x >= 4 || level.gridLength.z >= 4) {
      EXPECT_TRUE(level.useCameraZ) << "a wide heap needs the camera farther away";
      EXPECT_LE(level.cameraZ, -11);
    }
  }
  EXPECT_FALSE(levels->front().definition.showTutorialZoom);
  EXPECT_EQ(levels->front().definition.gridLength, engine::IVec3(2, 2, 2));
  EXPECT_TRUE(teachesZoom);
  EXPECT_TRUE(hasLargeLattice);
}

// The later levels grow to a 6x6x6 heap of 200 blocks and more, use all fourteen
// symbols between them, and teach the zoom where the heap first gets 5 and 6 deep.
TEST_F(ShippedLevels, GrowToLargeHeapsAndTeachTheZoomWhereTheyFirstGetDeep) {
  std::set<BlockType> laterSymbols;
  int32_t deepest = 0;
  bool large = false;
  for (size_t index = 0; index < levels->size(); ++index) {
    const LevelDefinition& level = (*levels)[index].definition;
    const int32_t depth = std::min({level.gridLength.x, level.gridLength.y, level.gridLength.z});
    if (index >= kIntroduction) {
      for (const auto& [symbol, count] : SymbolCounts(level)) laterSymbols.insert(symbol);
      if (depth > deepest && depth >= 5) {
        EXPECT_TRUE(level.showTutorialZoom && level.useCameraRotation) << (*levels)[index].path << " is the first "
                                                                       << depth << " deep";
      }
    }
    deepest = std::max(deepest, depth);
    large |= depth >= 6 && level.levelDataList.size() >= 200;
  }
  EXPECT_EQ(laterSymbols.size(), static_cast<size_t>(kBlockTypeCount));
  EXPECT_TRUE(large);
}

bool Uses(const LevelDefinition& level, FeatureType feature) {
  for (const LevelData& d : level.levelDataList)
    if (d.levelBlockData.featureType == feature) return true;
  return false;
}

// A player meets barrels alone, then gum alone, before a level mixes them.
TEST_F(ShippedLevels, TeachEachFeatureAloneBeforeBothTogether) {
  std::optional<size_t> firstBarrel, firstGum, firstBoth;
  size_t featured = 0;
  for (size_t i = 0; i < levels->size(); ++i) {
    const LevelDefinition& level = (*levels)[i].definition;
    const bool barrel = Uses(level, FeatureType::Barrel), gum = Uses(level, FeatureType::Gum);
    featured += barrel || gum;
    if (barrel && !gum && !firstBarrel) firstBarrel = i;
    if (gum && !barrel && !firstGum) firstGum = i;
    if (barrel && gum && !firstBoth) firstBoth = i;
    if (barrel && !firstBarrel) ADD_FAILURE() << (*levels)[i].path << " brings barrels together with gum";
    if (gum && !firstGum) ADD_FAILURE() << (*levels)[i].path << " brings gum together with barrels";
  }
  EXPECT_GE(featured, 8u);
  ASSERT_TRUE(firstBarrel && firstGum && firstBoth);
  EXPECT_GT(*firstBoth, std::max(*firstBarrel, *firstGum));
  EXPECT_FALSE(Uses(levels->front().definition, FeatureType::Barrel) || Uses(levels->front().definition, FeatureType::Gum));
}

TEST_F(ShippedLevels, AreWinnableOnTheTray) {
  for (const LevelFile& file : *levels) {
    SCOPED_TRACE(file.path.string());
    EXPECT_EQ(PlayLevel(file.definition).outcome, PlayOutcome::Won);
    // Also when only blocks with a free face can be tapped, as on screen.
    PlayOptions exposed;
    exposed.exposedOnly = true;
    EXPECT_EQ(PlayLevel(file.definition, exposed).outcome, PlayOutcome::Won);
  }
}

}  // namespace
