#include "game/level/tray_simulation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr BlockType A = BlockType::Heart;
constexpr BlockType B = BlockType::Star;
constexpr BlockType C = BlockType::Moon;

using Tray = std::vector<BlockType>;

struct OrderCase {
  Tray sequence;
  Tray ordered;
};

TEST(TrayOrder, GroupsByFirstAppearanceLargestGroupFirst) {
  const OrderCase cases[] = {
      {{A, B, B, C, A, B}, {B, B, B, A, A, C}},
      {{A, B, A, B}, {A, A, B, B}},
      {{A, A, B, B}, {A, A, B, B}},  // tray A A B, B arrives: equal sizes keep their order
      {{A, A, B, A}, {A, A, A, B}},
      {{A, B, B}, {B, B, A}},  // A slides from the front to the back
      {{C}, {C}},
      {{}, {}},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(TrayOrder(c.sequence), c.ordered);
}

TEST(TrayOrder, KeepsTheOrderOfBlocksInsideAGroup) {
  struct Item {
    BlockType symbol;
    int id;
  };
  const std::vector<Item> items = {{A, 1}, {B, 2}, {A, 3}, {B, 4}, {B, 5}};
  std::vector<int> ids;
  for (const Item& item : TrayOrder(items, [](const Item& i) { return i.symbol; })) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<int>{2, 4, 5, 1, 3}));
}

struct MatchCase {
  Tray tray;
  int32_t count;    // runs of three the first pass finds
  int32_t matched;  // blocks matched by the whole resolution
  Tray after;       // the settled tray
};

// Each row is reached the way a gum pull reaches it: every block arrives before the
// tray resolves.
TEST(TrayMatches, CountsRunsOfThreeAtTheFrontAndResolvesAfterTheLastArrival) {
  const MatchCase cases[] = {
      {{A, A, A, B}, 1, 3, {B}},
      {{A, A, A, B, B, B}, 2, 6, {}},
      {{A, A, A, A, A, A, B}, 2, 6, {B}},
      {{A, A, A, A, B, B, B}, 1, 6, {A}},  // the re-sort brings the Bs to the front
      {{B, B, A, A}, 0, 0, {B, B, A, A}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tray));
    EXPECT_EQ(CountTrayMatches(c.tray, 7), (TrayMatch{c.count > 0, c.count}));

    TraySimulation tray({{C, 3}});
    tray.SetAddingCount(static_cast<int32_t>(c.tray.size()));
    for (BlockType symbol : c.tray) ASSERT_EQ(tray.Arrive(symbol), ArrivalResult::Placed);
    EXPECT_EQ(tray.Tray(), c.tray);  // arrivals already kept it in tray order
    EXPECT_EQ(tray.IsResolving(), c.count > 0);
    tray.FinishResolution();
    EXPECT_FALSE(tray.IsResolving());
    EXPECT_EQ(tray.Tray(), c.after);
    EXPECT_EQ(tray.MatchedBlocks(), c.matched);
    EXPECT_EQ(tray.Outcome(), TrayOutcome::Playing);
  }
}

TEST(TraySimulation, TheWinAndLossTestWaitsForTheLastPass) {
  // A full tray: the first pass alone would leave B B B A and meet nothing; the
  // second pass meets the objective and frees the tray.
  TraySimulation won({{B, 3}});
  won.SetAddingCount(7);
  for (BlockType symbol : {A, A, A, A, B, B, B}) won.Arrive(symbol);
  ASSERT_TRUE(won.IsResolving());
  won.FinishResolution();
  EXPECT_EQ(won.Outcome(), TrayOutcome::Won);
  EXPECT_EQ(won.Tray(), Tray{A});
  EXPECT_EQ(won.Income(), 6);  // Hearts have no objective: they count as well

  // An ordinary tap: the first pass meets one objective, the second the other.
  TraySimulation met({{B, 3}, {C, 3}}, 7, {B, B, B, B, C, C});
  met.Tap(C);  // B B B B C C C: Bs, then the Cs the re-sort brings forward
  EXPECT_EQ(met.Outcome(), TrayOutcome::Won);
  EXPECT_EQ(met.Tray(), Tray{B});
  EXPECT_EQ(met.MatchedBlocks(), 6);
  EXPECT_EQ(met.Income(), 6);
}

TEST(TrayMatches, SkipsEmptySlotsAndPassesOverOtherSymbols) {
  const std::vector<std::optional<BlockType>> slots = {A, std::nullopt, B, A, A, std::nullopt, B};
  const auto at = [&](int32_t i) { return slots[i]; };
  EXPECT_EQ(CountTrayMatches(7, at), (TrayMatch{true, 1}));  // A, (B passed over), A, A
  EXPECT_EQ(CountTrayMatches(4, at), (TrayMatch{false, 0}));  // only slots 0 to 3 are looked at
  EXPECT_EQ(CountTrayMatches(Tray{A, A, A}, 2), (TrayMatch{false, 0}));
}

TEST(TraySimulation, CountsObjectivesLikeTheGameManager) {
  TraySimulation tray({{A, 3}, {B, 3}});
  for (int i = 0; i < 3; ++i) tray.Tap(A);
  EXPECT_EQ(tray.Objectives()[0].count, 0);
  EXPECT_EQ(tray.Income(), 3);
  // Heart is met: further hearts are matched but not counted.
  for (int i = 0; i < 3; ++i) tray.Tap(A);
  EXPECT_EQ(tray.Income(), 3);
  EXPECT_EQ(tray.MatchedBlocks(), 6);
  // A symbol without objective counts.
  for (int i = 0; i < 3; ++i) tray.Tap(C);
  EXPECT_EQ(tray.Income(), 6);
  EXPECT_EQ(tray.Outcome(), TrayOutcome::Playing);
  tray.Tap(B);
  tray.Tap(B);
  EXPECT_EQ(tray.Outcome(), TrayOutcome::Playing);
  tray.Tap(B);
  EXPECT_EQ(tray.Outcome(), TrayOutcome::Won);
  EXPECT_EQ(tray.Income(), 9);
  EXPECT_EQ(tray.Tap(A), ArrivalResult::Refused);  // the attempt is over
}

TEST(TraySimulation, LosesWhenASettledChangeFillsEverySlot) {
  TraySimulation tray({{A, 3}});
  const BlockType singles[] = {BlockType::Clover, BlockType::Crown, BlockType::Fire, BlockType::Leaf,
                               BlockType::Moon,   BlockType::Paw,   BlockType::Sun};
  for (int i = 0; i < 6; ++i) tray.Tap(singles[i]);
  EXPECT_EQ(tray.Outcome(), TrayOutcome::Playing);
  tray.Tap(singles[6]);
  EXPECT_EQ(tray.Outcome(), TrayOutcome::Lost);
}

TEST(TraySimulation, WinTestComesBeforeTheFullTray) {
  TraySimulation tray({}, 1);  // no objectives: won at the first settled change
  tray.Tap(B);
  EXPECT_EQ(tray.Tray().size(), 1u);
  EXPECT_EQ(tray.Outcome(), TrayOutcome::Won);
}

TEST(TraySimulation, OnlyTheArrivalThatReachesZeroResolves) {
  TraySimulation tray({{C, 3}});
  tray.SetAddingCount(1);
  tray.Arrive(A);  // reaches 0: settles, nothing to match
  tray.Arrive(A);  // -1: placed, no resolution
  tray.Arrive(A);  // -2
  EXPECT_EQ(tray.Tray(), (Tray{A, A, A}));
  EXPECT_FALSE(tray.IsResolving());
  // The next tap resolves the waiting three as well.
  tray.Tap(B);
  EXPECT_EQ(tray.Tray(), (Tray{B}));
  EXPECT_EQ(tray.MatchedBlocks(), 3);
}

TEST(TraySimulation, RefusesWhileResolvingAndDropsIntoAFullTray) {
  TraySimulation resolving({{C, 3}});
  resolving.SetAddingCount(3);
  for (int i = 0; i < 3; ++i) resolving.Arrive(A);
  ASSERT_TRUE(resolving.IsResolving());
  EXPECT_EQ(resolving.Arrive(B), ArrivalResult::Refused);
  EXPECT_EQ(resolving.AddingCount(), 0);  // a refused block is not an arrival
  resolving.FinishResolution();
  EXPECT_EQ(resolving.Arrive(B), ArrivalResult::Placed);

  // Two slots filled by a pull that expected fewer arrivals: the arrival that fills
  // the tray resolves it, so the level is decided.
  TraySimulation full({{C, 3}}, 2);
  full.SetAddingCount(1);
  EXPECT_EQ(full.Arrive(A), ArrivalResult::Placed);
  EXPECT_EQ(full.Outcome(), TrayOutcome::Playing);
  EXPECT_EQ(full.Arrive(B), ArrivalResult::Placed);
  EXPECT_EQ(full.Outcome(), TrayOutcome::Lost);
  EXPECT_EQ(full.Tray(), (Tray{A, B}));
  EXPECT_EQ(full.Tap(C), ArrivalResult::Refused);  // the attempt is over

  // A full tray holding an unresolved run of three is matched, not lost.
  TraySimulation run({{C, 3}}, 3, {A, A, A});
  run.SetAddingCount(5);
  EXPECT_EQ(run.Arrive(B), ArrivalResult::Dropped);
  ASSERT_TRUE(run.IsResolving());
  run.FinishResolution();
  EXPECT_EQ(run.Tray(), Tray{});
  EXPECT_EQ(run.Outcome(), TrayOutcome::Playing);
}

LevelData Cell(BlockType symbol, int x, int y, int z, FeatureType feature = FeatureType::None) {
  return {{symbol, feature}, {x, y, z}};
}

struct PlayCase {
  const char* name;
  LevelDefinition level;
  PlayOutcome outcome;
  size_t taps;
};

LevelDefinition Level(engine::IVec3 size, std::vector<LevelData> cells, std::vector<LevelObjective> objectives) {
  LevelDefinition level;
  level.gridLength = size;
  level.levelDataList = std::move(cells);
  level.levelObjectiveList = std::move(objectives);
  return level;
}

TEST(PlayLevel, FollowsTheBoardRules) {
  constexpr FeatureType kBarrel = FeatureType::Barrel;
  constexpr FeatureType kGum = FeatureType::Gum;
  const PlayCase cases[] = {
      {"takes the objective symbol three at a time",
       Level({6, 1, 1}, {Cell(A, 0, 0, 0), Cell(B, 1, 0, 0), Cell(A, 2, 0, 0), Cell(B, 3, 0, 0), Cell(A, 4, 0, 0),
                         Cell(B, 5, 0, 0)},
             {{A, 3}}),
       PlayOutcome::Won, 3},
      {"a barrel opens when a face neighbour leaves",
       Level({3, 1, 1}, {Cell(A, 0, 0, 0, kBarrel), Cell(A, 1, 0, 0), Cell(A, 2, 0, 0)}, {{A, 3}}),
       PlayOutcome::Won, 3},
      {"a barrel without a face neighbour stays shut",
       Level({4, 2, 1}, {Cell(A, 0, 0, 0, kBarrel), Cell(A, 1, 1, 0), Cell(A, 2, 0, 0)}, {{A, 3}}),
       PlayOutcome::NoMoves, 2},
      {"two gums arrive together",
       Level({3, 1, 1}, {Cell(A, 0, 0, 0, kGum), Cell(A, 1, 0, 0, kGum), Cell(A, 2, 0, 0)}, {{A, 3}}),
       PlayOutcome::Won, 2},
      // The whole group is expected: the tray resolves after its last arrival.
      {"a gum row of three matches at once",
       Level({4, 1, 1}, {Cell(A, 0, 0, 0, kGum), Cell(A, 1, 0, 0, kGum), Cell(A, 2, 0, 0, kGum), Cell(B, 3, 0, 0)},
             {{A, 3}}),
       PlayOutcome::Won, 1},
      {"a gum row of three and nothing else to tap",
       Level({3, 1, 1}, {Cell(A, 0, 0, 0, kGum), Cell(A, 1, 0, 0, kGum), Cell(A, 2, 0, 0, kGum)}, {{A, 3}}),
       PlayOutcome::Won, 1},
      {"a gum square of four sends all four",
       Level({2, 2, 1}, {Cell(A, 0, 0, 0, kGum), Cell(A, 1, 0, 0, kGum), Cell(A, 0, 1, 0, kGum), Cell(B, 1, 1, 0, kGum)},
             {{A, 3}}),
       PlayOutcome::Won, 1},
      {"an objective without blocks enough",
       Level({2, 1, 1}, {Cell(A, 0, 0, 0), Cell(A, 1, 0, 0)}, {{A, 3}}), PlayOutcome::NoMoves, 2},
      {"seven singles fill the tray",
       Level({8, 1, 1},
             {Cell(A, 0, 0, 0), Cell(BlockType::Clover, 1, 0, 0), Cell(BlockType::Crown, 2, 0, 0),
              Cell(BlockType::Fire, 3, 0, 0), Cell(BlockType::Leaf, 4, 0, 0), Cell(BlockType::Moon, 5, 0, 0),
              Cell(BlockType::Paw, 6, 0, 0), Cell(BlockType::Sun, 7, 0, 0)},
             {{A, 3}}),
       PlayOutcome::TrayFull, 7},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayResult result = PlayLevel(c.level);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.taps.size(), c.taps);
  }
}

}  // namespace

namespace {

constexpr BlockType kSingles[] = {BlockType::Clover, BlockType::Crown, BlockType::Fire, BlockType::Leaf,
                                  BlockType::Paw,    BlockType::Sun,   BlockType::World};

BoardBlock Plain(BlockType symbol, engine::IVec3 cell) { return {symbol, cell}; }
BoardBlock Gummed(BlockType symbol, engine::IVec3 cell) { return {symbol, cell, FeatureType::Gum, true}; }

TEST(BoardSimulation, AGumRowThatNeedsMoreSlotsThanAreFreeAlwaysDecidesTheLevel) {
  // Three gums in a row, fewer slots free than gums: the tray fills before the group's
  // last arrival and resolves then. No symbol can make a three here, so the pull ends
  // in a loss, never with the level left open.
  for (int occupied = 4; occupied <= 6; ++occupied) {
    SCOPED_TRACE(occupied);
    const std::vector<BlockType> tray(std::begin(kSingles), std::begin(kSingles) + occupied);
    BoardSimulation board({Gummed(A, {0, 0, 0}), Gummed(B, {1, 0, 0}), Gummed(C, {2, 0, 0}), Plain(A, {4, 0, 0})},
                          {5, 1, 1}, TraySimulation({{A, 3}}, 7, tray));
    board.Tap(1);
    EXPECT_EQ(board.Tray().Outcome(), TrayOutcome::Lost);
  }
}

TEST(BoardSimulation, AGumGroupResolvesTheTrayOnceAfterItsLastArrival) {
  // The tray holds one heart; the pull sends heart, heart, star: all three arrive
  // before the tray resolves, so the hearts match and the star stays in the tray.
  BoardSimulation board({Gummed(A, {0, 0, 0}), Gummed(A, {1, 0, 0}), Gummed(B, {2, 0, 0}), Plain(B, {4, 0, 0})},
                        {5, 1, 1}, TraySimulation({{B, 3}}, 7, {A}));
  EXPECT_EQ(board.Sends(0), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(board.Tap(0), 4);
  EXPECT_EQ(board.Tray().MatchedBlocks(), 3);
  EXPECT_EQ(board.Tray().Tray(), (std::vector<BlockType>{B}));
  EXPECT_FALSE(board.Blocks()[2].onBoard);
}

TEST(BoardSimulation, APulledBlockRefusedByAWaitingMatchStaysAsAPlainBlock) {
  // Six in the tray, two of them hearts; the pull sends heart, star, star. The heart
  // fills the tray with a three at its front, which is matched at once; the stars find
  // that match waiting and stay on their cells as plain blocks.
  BoardSimulation board({Gummed(A, {0, 0, 0}), Gummed(B, {1, 0, 0}), Gummed(B, {2, 0, 0}), Plain(B, {4, 0, 0})},
                        {5, 1, 1},
                        TraySimulation({{B, 3}}, 7, {A, A, kSingles[0], kSingles[1], kSingles[2], kSingles[3]}));
  board.Tap(0);
  EXPECT_EQ(board.Tray().MatchedBlocks(), 3);
  EXPECT_EQ(board.Tray().Outcome(), TrayOutcome::Playing);
  for (size_t i : {size_t{1}, size_t{2}}) {
    const BoardBlock& star = board.Blocks()[i];
    EXPECT_TRUE(star.onBoard);
    EXPECT_EQ(star.heldBy, FeatureType::None);
    EXPECT_TRUE(star.gumFinished);
    EXPECT_TRUE(board.CanTap(i));
    EXPECT_EQ(board.Sends(i), (std::vector<size_t>{i}));
  }
}

TEST(BoardSimulation, DeparturesBreakBarrelsWhetherTappedOrPulled) {
  const BoardBlock barrelLeft{A, {0, 0, 0}, FeatureType::Barrel};
  const BoardBlock barrelUp{B, {1, 1, 0}, FeatureType::Barrel};
  const BoardBlock barrelDiagonal{C, {2, 1, 0}, FeatureType::Barrel};
  // A plain block at (1, 0, 0) opens both face neighbours in one departure.
  BoardSimulation tapped({barrelLeft, barrelUp, barrelDiagonal, Plain(C, {1, 0, 0})}, {3, 2, 1},
                         TraySimulation({{A, 3}}));
  EXPECT_FALSE(tapped.CanTap(0));  // a closed barrel only knocks
  EXPECT_EQ(tapped.BarrelsBrokenBy(3), 2);
  tapped.Tap(3);
  EXPECT_TRUE(tapped.CanTap(0));
  EXPECT_TRUE(tapped.CanTap(1));
  EXPECT_FALSE(tapped.CanTap(2));
  // The same cell left by a gum pull.
  BoardSimulation pulled({barrelLeft, barrelUp, barrelDiagonal, Gummed(C, {1, 0, 0})}, {3, 2, 1},
                         TraySimulation({{A, 3}}));
  pulled.Tap(3);
  EXPECT_TRUE(pulled.CanTap(0));
  EXPECT_TRUE(pulled.CanTap(1));
  EXPECT_FALSE(pulled.CanTap(2));
}

TEST(ChooseTap, PlansForTheSlotsAGumGroupTakes) {
  const auto any = [](size_t) { return true; };
  // Five singles in the tray: the pair of gums would fill it and lose, the plain
  // heart would not.
  const std::vector<BlockType> five(std::begin(kSingles), std::begin(kSingles) + 5);
  BoardSimulation crowded({Gummed(A, {0, 0, 0}), Gummed(B, {1, 0, 0}), Plain(A, {3, 0, 0})}, {4, 1, 1},
                          TraySimulation({{A, 3}}, 7, five));
  EXPECT_EQ(ChooseTap(crowded, any), 2u);
  // Two hearts and two stars in the tray: the pair completes both threes at once.
  BoardSimulation ready({Plain(A, {3, 0, 0}), Gummed(A, {0, 0, 0}), Gummed(B, {1, 0, 0})}, {4, 1, 1},
                        TraySimulation({{A, 6}}, 7, {A, A, B, B}));
  EXPECT_EQ(ChooseTap(ready, any), 1u);
  // Nothing a tap would move: only closed barrels, or no candidate allowed.
  BoardSimulation shut({{A, {0, 0, 0}, FeatureType::Barrel}}, {1, 1, 1}, TraySimulation({{A, 3}}));
  EXPECT_EQ(ChooseTap(shut, any), std::nullopt);
  EXPECT_EQ(ChooseTap(ready, [](size_t) { return false; }), std::nullopt);
}

}  // namespace
