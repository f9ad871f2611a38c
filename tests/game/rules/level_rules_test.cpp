/*
 * Runs tables of cases through three level rules: which template a stored level number picks,
 * whether a matched block counts towards the objectives, and whether the level is won, lost or
 * still open.
 */
#include "game/rules/level_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr BlockType A = BlockType::Heart;
constexpr BlockType B = BlockType::Star;
constexpr BlockType C = BlockType::Moon;

TEST(TemplateIndex, RepeatsTheTemplatesAfterTheLast) {
  struct Case {
    int32_t stored, templates;
    std::optional<int32_t> index;
  };
  // Indices wrap around: 7 of 5 gives 2. A plain % would leave -1 negative, so it must be brought
  // up to 4, and zero templates must give no index, since a remainder by zero is undefined.
  const Case cases[] = {
      {0, 5, 0}, {4, 5, 4}, {7, 5, 2}, {5, 5, 0}, {2147483647, 12, 2147483647 % 12},
      {-1, 5, 4},  // a damaged profile still picks a template
      {3, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored << " of " << c.templates);
    EXPECT_EQ(TemplateIndex(c.stored, c.templates), c.index);
  }
}

TEST(CountMatchedBlock, CountsAgainstTheObjectivesUntilTheyAreMet) {
  struct Case {
    const char* name;
    std::vector<LevelObjective> before;
    BlockType matched;
    bool counted;
    std::vector<LevelObjective> after;
  };
  const Case cases[] = {
      {"an open objective goes down", {{A, 3}, {B, 3}}, A, true, {{A, 2}, {B, 3}}},
      {"a met objective stops the count", {{A, 0}, {B, 3}}, A, false, {{A, 0}, {B, 3}}},
      {"an overshot objective stops it too", {{A, -2}}, A, false, {{A, -2}}},
      {"a symbol without objective counts", {{A, 3}}, C, true, {{A, 3}}},
      {"no objectives at all", {}, C, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule lowers the objectives in place, so it works on a copy. It returns false and changes
    // nothing once the symbol's objective is at zero or below.
    std::vector<LevelObjective> objectives = c.before;
    EXPECT_EQ(CountMatchedBlock(objectives, c.matched), c.counted);
    EXPECT_EQ(objectives, c.after);
  }
}

TEST(WinLoseTest, WinsFirstThenLosesOnAFullTray) {
  struct Case {
    const char* name;
    std::vector<LevelObjective> objectives;
    int32_t slotCount;
    int32_t occupied;  // slots 0 .. occupied-1 hold a block
    LevelOutcome outcome;
  };
  // Zero or less meets an objective, and an empty list counts as met. With no slots there is no
  // free one either, so open objectives then mean a loss.
  const Case cases[] = {
      {"met objectives win", {{A, 0}, {B, -1}}, 7, 2, LevelOutcome::Won},
      {"no objectives win", {}, 7, 1, LevelOutcome::Won},
      {"a win beats a full tray", {{A, 0}}, 7, 7, LevelOutcome::Won},
      {"a free slot keeps playing", {{A, 3}}, 7, 6, LevelOutcome::Playing},
      {"a full tray loses", {{A, 3}}, 7, 7, LevelOutcome::Lost},
      {"no slots lose", {{A, 3}}, 0, 0, LevelOutcome::Lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WinLoseTest(c.objectives, c.slotCount, [&](int32_t i) { return i < c.occupied; }), c.outcome);
  }
}

}  // namespace
