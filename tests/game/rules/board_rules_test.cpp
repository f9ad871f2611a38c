#include "game/rules/board_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::IVec3;

TEST(RespondToTap, RefusesFirstThenAsksTheFeature) {
  struct Case {
    const char* name;
    TapState state;
    TapResponse response;
  };
  const Case cases[] = {
      {"a plain block leaves", {}, TapResponse::Leaves},
      {"a closed barrel only knocks", {.heldBy = FeatureType::Barrel}, TapResponse::Knocks},
      {"an unfinished gum starts its pull", {.heldBy = FeatureType::Gum}, TapResponse::Pulls},
      {"a block in the tray", {.isInInventory = true}, TapResponse::Refused},
      {"a matched block", {.isMatched = true}, TapResponse::Refused},
      {"while the tray resolves", {.isControlInProgress = true, .heldBy = FeatureType::Barrel}, TapResponse::Refused},
      {"a tap while a pull runs", {.isGumInProgress = true}, TapResponse::Refused},
      {"a pulled block while a pull runs", {.isGumInProgress = true, .isGumBlock = true}, TapResponse::Leaves},
      {"a pulled block while the tray resolves",
       {.isControlInProgress = true, .isGumInProgress = true, .isGumBlock = true},
       TapResponse::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RespondToTap(c.state), c.response);
  }
}

TEST(BreaksBarrel, OnlyAFaceNeighbourBreaksAClosedBarrel) {
  const IVec3 barrel{1, 1, 1};
  struct Case {
    IVec3 leaving;
    bool broke;
    bool breaks;
  };
  const Case cases[] = {
      {{2, 1, 1}, false, true},  {{0, 1, 1}, false, true},  {{1, 0, 1}, false, true},
      {{1, 2, 1}, false, true},  {{1, 1, 0}, false, true},  {{1, 1, 2}, false, true},
      {{2, 2, 1}, false, false},  // diagonal
      {{2, 2, 2}, false, false},  // corner
      {{3, 1, 1}, false, false},  // two steps away
      {{1, 1, 1}, false, false},  // its own cell
      {{2, 1, 1}, true, false},   // already broken
      {{1, 1, 1 + 65536}, false, false},  // far apart must not wrap into a neighbour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.leaving.x << "," << c.leaving.y << "," << c.leaving.z);
    EXPECT_EQ(BreaksBarrel(barrel, c.broke, c.leaving), c.breaks);
  }
}

TEST(BarrelsBrokenBy, OneDepartureBreaksEveryClosedNeighbourAtOnce) {
  const std::vector<BarrelState> barrels = {
      {{0, 0, 0}, false}, {{2, 0, 0}, false}, {{2, 1, 0}, false}, {{1, 0, 1}, true}, {{1, 1, 0}, false}};
  EXPECT_EQ(BarrelsBrokenBy({1, 0, 0}, barrels), (std::vector<size_t>{0, 1, 4}));
  EXPECT_TRUE(BarrelsBrokenBy({5, 5, 5}, barrels).empty());
}

TEST(GumStrandToward, NamesTheStrandFacingAFaceNeighbour) {
  const IVec3 self{1, 1, 1};
  EXPECT_EQ(GumStrandToward(self, {2, 1, 1}), GumStrand::Right);
  EXPECT_EQ(GumStrandToward(self, {0, 1, 1}), GumStrand::Left);
  EXPECT_EQ(GumStrandToward(self, {1, 0, 1}), GumStrand::Down);
  EXPECT_EQ(GumStrandToward(self, {1, 2, 1}), GumStrand::Up);
  EXPECT_EQ(GumStrandToward(self, {1, 1, 0}), GumStrand::Back);
  EXPECT_EQ(GumStrandToward(self, {1, 1, 2}), GumStrand::Forward);
  EXPECT_EQ(GumStrandToward(self, {2, 2, 1}), std::nullopt);
  EXPECT_EQ(GumStrandToward(self, self), std::nullopt);
}

TEST(LinkGums, LinksFaceNeighboursInSearchOrder) {
  // An L: 0 at the corner, 1 to its right, 2 above it, 3 diagonal to 0.
  const std::vector<IVec3> cells = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const auto links = LinkGums(cells);
  EXPECT_EQ(links[0], (std::vector<GumLink>{{1, GumStrand::Right}, {2, GumStrand::Up}}));
  EXPECT_EQ(links[1], (std::vector<GumLink>{{0, GumStrand::Left}, {3, GumStrand::Up}}));
  EXPECT_EQ(links[3], (std::vector<GumLink>{{1, GumStrand::Down}, {2, GumStrand::Left}}));
}

TEST(SweepGumGroup, SweepsDepthFirstAndTheLastGumReachedSetsTheCount) {
  const std::vector<IVec3> row = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const std::vector<IVec3> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  struct Case {
    const char* name;
    std::vector<IVec3> cells;
    size_t start;
    std::vector<bool> finished;
    std::vector<size_t> swept;
    std::optional<int32_t> addingCount;
  };
  const Case cases[] = {
      {"a lone gum sends itself", {{0, 0, 0}, {5, 5, 5}}, 0, {false, false}, {0}, 1},
      {"a pair announces both", {{0, 0, 0}, {0, 0, 1}}, 1, {false, false}, {1, 0}, 2},
      // Three in a row send three blocks but announce two, wherever the tap lands.
      {"a row tapped at its end", row, 0, {false, false, false}, {0, 1, 2}, 2},
      {"a row tapped in its middle", row, 1, {false, false, false}, {1, 0, 2}, 2},
      {"a row tapped at its other end", row, 2, {false, false, false}, {2, 1, 0}, 2},
      // 0 -> 1 -> 3 -> 2: depth first, not breadth first (which would give 0, 1, 2, 3).
      {"a square", square, 0, {false, false, false, false}, {0, 1, 3, 2}, 3},
      {"a finished gum ends the sweep there", row, 0, {false, true, false}, {0}, 2},
      {"a finished gum pulls nothing", row, 1, {true, true, true}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> finished = c.finished;
    const GumPull pull = SweepGumGroup(c.start, LinkGums(c.cells), finished);
    EXPECT_EQ(pull.swept, c.swept);
    EXPECT_EQ(pull.addingCount, c.addingCount);
    for (size_t g : c.swept) EXPECT_TRUE(finished[g]);
  }
}

}  // namespace
