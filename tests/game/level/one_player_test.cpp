// The built-in autoplayer and the level checker are one player: in the running game
// the autoplayer picks, tap after tap, the cells the checker's play of the same level
// taps.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "game/level/tray_simulation.h"
#include "tests/game/game_fixture.h"

namespace {

class OnePlayerTest : public gametest::GameTest {};

TEST_F(OnePlayerTest, AutoplayerTapsTheCellsTheCheckerTaps) {
  using T = BlockType;
  // Star shows more blocks, but Heart comes first in the heap: the checker starts on
  // Heart, and so must the autoplayer.
  const LevelDefinition level = gametest::RowLevel(
      {T::Heart, T::Star, T::Heart, T::Star, T::Heart, T::Star, T::Star}, {{T::Heart, 3}, {T::Star, 3}});
  const PlayResult checker = PlayLevel(level);
  ASSERT_EQ(checker.outcome, PlayOutcome::Won);
  ASSERT_EQ(checker.taps.front(), engine::IVec3(0, 0, 0));

  LoadPlaced(level);
  Step();
  std::vector<engine::IVec3> played;
  while (!ui()->levelSuccessPanel->activeInHierarchy() && played.size() < checker.taps.size() + 2) {
    const auto choice = app::Autoplayer::ChooseBlock();
    ASSERT_TRUE(choice.has_value()) << "after " << ::testing::PrintToString(played) << " the checker tapped "
                                    << ::testing::PrintToString(checker.taps) << "; tray " << TrayText();
    played.push_back(choice->block->occupiedGrid->gridIndex);
    Tap(choice->block);
    StepFor(0.8f);
  }
  EXPECT_EQ(played, checker.taps);
  EXPECT_TRUE(ui()->levelSuccessPanel->activeInHierarchy());
  EXPECT_EQ(game()->income, checker.income);
}

}  // namespace
