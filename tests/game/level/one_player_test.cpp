// The built-in autoplayer and the level checker are one player: in the running game
// the autoplayer picks, tap after tap, the cells the checker's play of the same level
// taps.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "game/level/level_file.h"
#include "game/level/tray_simulation.h"
#include "tests/game/game_fixture.h"
#include "support/sweep.h"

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

// The checker's tap model against the game: on every shipped level the autoplayer,
// which taps only what the camera's ray hits first, never taps a block that the model
// calls unreachable (no face toward an empty cell or out of the lattice).
TEST_F(OnePlayerTest, AutoplayerNeverTapsABlockTheTapModelCallsUnreachable) {
  const auto levels = LoadLevelDirectory(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels");
  for (size_t i = 0; i < levels.size(); i += tapheap_test::kSweepStride) {
    const LevelFile& file = levels[i];
    SCOPED_TRACE(file.path.string());
    LoadPlaced(file.definition);
    Step();
    for (size_t taps = 0; taps <= file.definition.levelDataList.size(); ++taps) {
      if (ui()->levelSuccessPanel->activeInHierarchy() || ui()->levelFailedPanel->activeInHierarchy()) break;
      const auto choice = app::Autoplayer::ChooseBlock();
      if (!choice) break;
      // The heap as it stands in the scene, each block on its cell or gone.
      std::vector<BoardBlock> blocks;
      size_t chosen = 0;
      for (auto& ref : game()->allBlocks) {
        const Block* b = ref.get();
        if (!b || !b->occupiedGrid) continue;
        if (b == choice->block) chosen = blocks.size();
        blocks.push_back({b->blockType, b->occupiedGrid->gridIndex, FeatureType::None, false, false,
                          !b->isInInventory && !b->isMatched && b->gameObject()->activeInHierarchy()});
      }
      const BoardSimulation heap(std::move(blocks), file.definition.gridLength, TraySimulation({}));
      ASSERT_TRUE(heap.IsExposed(chosen)) << "tap " << taps + 1 << " on "
                                          << ::testing::PrintToString(choice->block->occupiedGrid->gridIndex);
      Tap(choice->block);
      StepFor(0.8f);
    }
  }
}

}  // namespace
