// The difficulty players: the greedy player's order of preference, the careful player's
// look-ahead, and seeded plays that repeat.
#include "tools/levelcheck/players.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using T = BlockType;

// A row of blocks (every one can be tapped) on a tray that already holds `tray`.
BoardSimulation Position(std::vector<T> row, std::vector<T> tray, std::vector<LevelObjective> objectives,
                         int32_t slots = kDefaultTraySlotCount) {
  std::vector<BoardBlock> blocks;
  for (size_t i = 0; i < row.size(); ++i) blocks.push_back({.symbol = row[i], .cell = {static_cast<int>(i), 0, 0}});
  return BoardSimulation(std::move(blocks), {static_cast<int>(row.size()), 1, 1},
                         TraySimulation(std::move(objectives), slots, std::move(tray)));
}

// Plays `player` from `board` to the end; true on a win.
bool PlaysToAWin(Player player, BoardSimulation board, uint64_t seed = 1) {
  std::mt19937_64 random(seed);
  while (board.Tray().Outcome() == TrayOutcome::Playing) {
    const std::optional<size_t> tap = NextTap(player, board, random);
    if (!tap) return false;
    board.Tap(*tap);
  }
  return board.Tray().Outcome() == TrayOutcome::Won;
}

TEST(GreedyPlayer, PrefersAWinThenObjectivesThenAShortTrayThenASymbolInTheTray) {
  struct Case {
    const char* name;
    BoardSimulation board;
    T expected;  // the symbol of the tap it must take
  };
  const Case cases[] = {
      {"a tap that wins at once", Position({T::Moon, T::Sun}, {T::Sun, T::Sun}, {{T::Sun, 3}}), T::Sun},
      {"never a tap that loses at once",
       Position({T::Moon, T::Sun}, {T::Sun, T::Sun}, {{T::Heart, 3}}, 3), T::Sun},
      {"the match that an objective counts",
       Position({T::Moon, T::Sun}, {T::Moon, T::Moon, T::Sun, T::Sun}, {{T::Sun, 6}}), T::Sun},
      {"a match before a pair",
       Position({T::Star, T::Moon}, {T::Moon, T::Moon, T::Star}, {{T::Heart, 3}}), T::Moon},
      {"a symbol in the tray before a new one", Position({T::Star, T::Moon, T::Leaf}, {T::Moon}, {{T::Heart, 3}}),
       T::Moon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint64_t seed = 1; seed <= 5; ++seed) {  // the order holds whatever the tie-breaks
      std::mt19937_64 random(seed);
      const std::optional<size_t> tap = NextTap(Player::Greedy, c.board, random);
      ASSERT_TRUE(tap.has_value());
      EXPECT_EQ(c.board.Blocks()[*tap].symbol, c.expected);
    }
  }
}

TEST(CarefulPlayer, SeesALossTwoTapsAheadThatTheGreedyPlayerWalksInto) {
  // One Moon in the tray and one on the board: pairing them looks good, but the tray then
  // fills with Suns before the third arrives, which never comes.
  const BoardSimulation board = Position({T::Moon, T::Sun, T::Sun, T::Sun}, {T::Moon}, {{T::Sun, 3}}, 4);
  std::mt19937_64 random(1);
  EXPECT_EQ(board.Blocks()[*NextTap(Player::Greedy, board, random)].symbol, T::Moon);
  EXPECT_EQ(board.Blocks()[*NextTap(Player::Careful, board, random)].symbol, T::Sun);
  EXPECT_FALSE(PlaysToAWin(Player::Greedy, board));
  EXPECT_TRUE(PlaysToAWin(Player::Careful, board));
}

TEST(Players, NoMoveLeavesNoTapAndAStuckPlayLoses) {
  // A closed barrel is never a move: nothing can be tapped.
  std::vector<BoardBlock> blocks = {{.symbol = T::Sun, .cell = {0, 0, 0}, .heldBy = FeatureType::Barrel}};
  const BoardSimulation board(blocks, {1, 1, 1}, TraySimulation({{T::Sun, 3}}));
  for (Player player : {Player::Greedy, Player::Careful}) {
    SCOPED_TRACE(PlayerName(player));
    std::mt19937_64 random(1);
    EXPECT_EQ(NextTap(player, board, random), std::nullopt);
  }
}

TEST(Players, SeededPlaysRepeatAndTheirWinRatesAreShares) {
  // Two symbols beyond the objective's and a small tray: some plays win, some lose.
  LevelDefinition level;
  level.gridLength = {3, 3, 1};
  const T symbols[] = {T::Sun, T::Moon, T::Star, T::Moon, T::Sun, T::Leaf, T::Star, T::Leaf, T::Sun};
  for (int i = 0; i < 9; ++i) level.levelDataList.push_back({{symbols[i], FeatureType::None}, {i % 3, i / 3, 0}});
  level.levelObjectiveList = {{T::Sun, 3}};
  for (Player player : {Player::Greedy, Player::Careful}) {
    SCOPED_TRACE(PlayerName(player));
    const double rate = WinRate(player, level, 40, 7, 4);
    EXPECT_EQ(rate, WinRate(player, level, 40, 7, 4));
    EXPECT_GE(rate, 0.0);
    EXPECT_LE(rate, 1.0);
    const PlayStats once = PlayOnce(player, level, 7, 3, 4);
    const PlayStats again = PlayOnce(player, level, 7, 3, 4);
    EXPECT_EQ(once.won, again.won);
    EXPECT_EQ(once.taps, again.taps);
    EXPECT_LE(once.fullestTray, 4);
  }
}

}  // namespace
