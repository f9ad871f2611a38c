/*
 * Solves one small board in a single search and again in slices, and requires the same line and
 * the same number of states from both. Step() does one slice and returns true once the search has
 * ended; result() is read only after that. A second test covers a search cut short by its budget
 * and searches destroyed before they end.
 */
#include "game/level/sliced_solve.h"

#include <gtest/gtest.h>

#include "game/level/level_file.h"

namespace {

// A heap of 3 x 3 x 1: three symbols, three of each, nine to match.
LevelDefinition Nine() {
  return ParseLevelText(R"({"levelObjectiveList": [{"blockType": "Heart", "count": 3}, {"blockType": "Star", "count": 3},
    {"blockType": "Sun", "count": 3}], "gridLength": {"x": 3, "y": 3, "z": 1}, "levelDataList": [
    {"levelBlockData": {"blockType": "Heart", "featureType": "None"}, "gridIndex": {"x": 0, "y": 0, "z": 0}},
    {"levelBlockData": {"blockType": "Star", "featureType": "None"}, "gridIndex": {"x": 1, "y": 0, "z": 0}},
    {"levelBlockData": {"blockType": "Sun", "featureType": "None"}, "gridIndex": {"x": 2, "y": 0, "z": 0}},
    {"levelBlockData": {"blockType": "Star", "featureType": "None"}, "gridIndex": {"x": 0, "y": 1, "z": 0}},
    {"levelBlockData": {"blockType": "Sun", "featureType": "None"}, "gridIndex": {"x": 1, "y": 1, "z": 0}},
    {"levelBlockData": {"blockType": "Heart", "featureType": "None"}, "gridIndex": {"x": 2, "y": 1, "z": 0}},
    {"levelBlockData": {"blockType": "Sun", "featureType": "None"}, "gridIndex": {"x": 0, "y": 2, "z": 0}},
    {"levelBlockData": {"blockType": "Heart", "featureType": "None"}, "gridIndex": {"x": 1, "y": 2, "z": 0}},
    {"levelBlockData": {"blockType": "Star", "featureType": "None"}, "gridIndex": {"x": 2, "y": 2, "z": 0}}]})",
                        "nine.json");
}

TEST(SlicedSolveTest, SlicesGiveTheWholeSearchsAnswerInAsManyStepsAsItsStatesNeed) {
  // For example, heart, heart, star, sun fills all four slots without a three.
  const BoardSimulation board = BoardSimulation::FromLevel(Nine(), 4);  // a tight tray: some lines lose
  const SolveResult whole = SolveFrom(board, SolveOptions{.slotCount = 4});
  ASSERT_EQ(whole.verdict, Verdict::Winnable);
  // One state a step, two a step, and a slice larger than the whole search, which must end in the
  // first step.
  for (size_t slice : {size_t{1}, size_t{2}, whole.states + 5}) {
    SCOPED_TRACE(slice);
    SlicedSolve sliced(board, SolveOptions{.slotCount = 4}, slice);
    // Starts at 1 because the loop counts only the calls that return false, not the one that
    // finishes.
    size_t steps = 1;
    while (!sliced.Step()) ++steps;
    EXPECT_EQ(sliced.result().line, whole.line);
    EXPECT_EQ(sliced.result().states, whole.states);
    // Division rounded up: with slices of 2, 9 states need 5 steps, and 10 states also need 5,
    // with no empty step at the end.
    EXPECT_EQ(steps, (whole.states + slice - 1) / slice);
  }
}

TEST(SlicedSolveTest, TheBudgetEndsTheSearchAndAnAbandonedOneStops) {
  const BoardSimulation board = BoardSimulation::FromLevel(Nine(), 4);
  SlicedSolve bounded(board, SolveOptions{.slotCount = 4, .budget = 1}, 1);
  while (!bounded.Step()) {
  }
  EXPECT_EQ(bounded.result().verdict, Verdict::Unknown);
  // Destroyed mid-way and before its first slice: the worker is joined either way.
  { SlicedSolve abandoned(board, SolveOptions{.slotCount = 4}, 1); }
  {
    SlicedSolve abandoned(board, SolveOptions{.slotCount = 4}, 1);
    // False means the search is still unfinished when the closing brace destroys it.
    EXPECT_FALSE(abandoned.Step());
  }
}

}  // namespace
