// Random taps through the pointer path on the shipped levels with barrels and gum: the
// game never gets stuck and never holds a block in two places.
#include <gtest/gtest.h>

#include <random>

#include <fmt/format.h>

#include "game/level/level_file.h"
#include "tests/game/game_fixture.h"

namespace {

const std::filesystem::path kLevels = std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels";

class FeatureRandomPlayTest : public gametest::GameTest {
 protected:
  static bool OnBoard(const Block* b) {
    return !b->isInInventory && !b->isMatched && b->gameObject()->activeSelf() && b->occupiedGrid &&
           b->occupiedGrid->occupiedBlock.get() == b;
  }
  // A block is in the tray or on its cell, never both.
  static void ExpectConsistent() {
    for (const auto& slot : tray()->slots) {
      if (!slot->IsOccupied()) continue;
      const Block* b = slot->occupiedBlock.get();
      ASSERT_TRUE(b->isInInventory) << BlockTypeName(b->blockType) << " in a slot but not in the tray";
      ASSERT_NE(b->occupiedGrid->occupiedBlock.get(), b) << BlockTypeName(b->blockType) << " in a slot and on its cell";
    }
    for (const auto& ref : game()->allBlocks) {
      if (ref->isInInventory) {
        ASSERT_NE(ref->occupiedGrid->occupiedBlock.get(), ref.get());
      }
    }
  }
};

TEST_F(FeatureRandomPlayTest, RandomTapsOnTheFeatureLevelsNeverLeaveTheGameStuck) {
  std::mt19937 random(20240611);
  int taps = 0;
  for (int level = 13; level <= 20; ++level) {
    const std::filesystem::path file = kLevels / fmt::format("{:03}.json", level);
    SCOPED_TRACE(file.string());
    // Attempts follow one another until the level has had 40 taps.
    const int levelStart = taps;
    for (int attempt = 0; attempt < 40 && taps - levelStart < 40; ++attempt) {
      LoadPlaced(LoadLevelFile(file));
      Step();
      while (taps - levelStart < 40 && !game()->isLevelOver) {
        std::vector<Block*> board;
        for (const auto& ref : game()->allBlocks)
          if (OnBoard(ref.get())) board.push_back(ref.get());
        ASSERT_FALSE(board.empty()) << "the level waits for a tap with no block left to tap";
        Block* target = board[std::uniform_int_distribution<size_t>(0, board.size() - 1)(random)];
        const engine::Vec2 jitter{std::uniform_real_distribution<float>(-8, 8)(random),
                                  std::uniform_real_distribution<float>(-8, 8)(random)};
        const engine::Vec2 at = ScreenPointOf(target) + jitter;
        Press(at);
        Release(at);
        ++taps;
        // Sometimes the next tap comes during a pull or a resolution.
        const int frames = std::uniform_int_distribution<int>(1, 40)(random);
        for (int f = 0; f < frames; ++f) {
          Step();
          ExpectConsistent();
          if (HasFatalFailure()) return;
        }
      }
      // Left alone, every pull and resolution runs out: the level has ended, or it waits
      // for a tap on a block that is still there.
      StepFor(2.0f);
      ExpectConsistent();
      EXPECT_FALSE(game()->isGumInProgress);
      EXPECT_FALSE(tray()->isControlInProgress);
      bool anyOnBoard = false;
      for (const auto& ref : game()->allBlocks) anyOnBoard |= OnBoard(ref.get());
      EXPECT_TRUE(game()->isLevelOver || anyOnBoard);
    }
  }
  EXPECT_EQ(taps, 8 * 40);
  // The taps reached both features.
  EXPECT_GT(SoundCount(SoundType::GumStretch), 0);
  EXPECT_GT(SoundCount(SoundType::WoordBlast), 0);
}

}  // namespace
