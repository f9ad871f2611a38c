/*
 * Checks how the tray takes an arriving block and how it clears matches. PlanArrival decides
 * whether a block is placed and whether the tray resolves. ResolveTray repeats match passes, each
 * removing runs of three from the front and re-sorting the rest, until no run is left there.
 * RunMatchPass is a single such pass, while TrayOrder and CountTrayMatches serve to confirm the
 * results.
 */
#include "game/rules/tray_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(PlanArrival, PlacesUnlessFullAndResolvesAtZeroOrOnAFullTray) {
  struct Case {
    const char* name;
    int32_t occupied, capacity, addingCount;  // addingCount after this arrival lowered it
    ArrivalPlan plan;
  };
  // With room to spare only an exact 0 resolves: -1, a block beyond the announced ones, does not.
  // Filling the last slot resolves whatever the count, as with 6 of 7 taken, and a full tray
  // places nothing but still resolves.
  const Case cases[] = {
      {"the announced last arrival", 2, 7, 0, {true, true}},
      {"an arrival with more to come", 2, 7, 1, {true, false}},
      {"an arrival beyond the announced ones", 2, 7, -1, {true, false}},
      {"the arrival that fills the tray, more to come", 6, 7, 1, {true, true}},
      {"the arrival that fills the tray, beyond the announced", 6, 7, -1, {true, true}},
      {"an arrival on a full tray", 7, 7, 0, {false, true}},
      {"an arrival on a full tray, more to come", 7, 7, 3, {false, true}},
      {"a tray without slots", 0, 0, 0, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanArrival(c.occupied, c.capacity, c.addingCount), c.plan);
  }
}

constexpr BlockType A = BlockType::Heart;
constexpr BlockType B = BlockType::Star;
constexpr BlockType C = BlockType::Moon;
constexpr BlockType D = BlockType::Sun;

using Tray = std::vector<BlockType>;

TEST(ResolveTray, MatchesPassAfterPassUntilNoRunOfThreeStandsAtTheFront) {
  struct Case {
    const char* name;
    Tray tray;  // in tray order, as arrivals leave it
    int32_t slotCount;
    std::vector<int32_t> runsPerPass;
    Tray settled;
  };
  // For four A and three B, pass one removes A A A and leaves A B B B. The re-sort puts the larger
  // group first, B B B A, so pass two can clear the B run and only A stays.
  const Case cases[] = {
      {"nothing to match", {B, B, A, A}, 7, {}, {B, B, A, A}},
      {"an empty tray", {}, 7, {}, {}},
      {"one run, the rest stays", {A, A, A, B}, 7, {1}, {B}},
      {"two groups of three in one pass", {A, A, A, B, B, B}, 7, {2}, {}},
      {"six of a kind in one pass", {A, A, A, A, A, A, B}, 7, {2}, {B}},
      {"the re-sort brings three to the front", {A, A, A, A, B, B, B}, 7, {1, 1}, {A}},
      {"a pair stays behind the second pass", {A, A, A, A, B, B, B, C, C}, 9, {1, 1}, {C, C, A}},
      {"three passes", {A, A, A, A, B, B, B, B, C, C, C}, 11, {1, 1, 1}, {B, A}},
      {"the re-sort brings nothing", {A, A, A, A, B, B, C}, 7, {1}, {B, B, A, C}},
      {"a first group of six goes on into the next", {A, A, A, A, A, A, B, B, B}, 9, {3}, {}},
      // Only the first slotCount slots are looked at, in every pass.
      {"the re-sort brings a run from past the counted slots", {A, A, A, A, B, B, B}, 6, {1, 1}, {A}},
      {"a front too short for any run", {A, A, A}, 2, {}, {A, A, A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MatchPass> passes = ResolveTray(c.tray, c.slotCount);
    std::vector<int32_t> runs;
    Tray matched;
    for (const MatchPass& pass : passes) {
      runs.push_back(pass.runs);
      matched.insert(matched.end(), pass.matched.begin(), pass.matched.end());
      // Each pass takes whole runs of one symbol from the front and leaves a tray
      // in tray order.
      ASSERT_EQ(pass.matched.size(), 3u * static_cast<size_t>(pass.runs));
      for (size_t i = 0; i < pass.matched.size(); i += 3)
        EXPECT_TRUE(pass.matched[i] == pass.matched[i + 1] && pass.matched[i] == pass.matched[i + 2]);
      EXPECT_EQ(TrayOrder(pass.after), pass.after);
    }
    EXPECT_EQ(runs, c.runsPerPass);
    // No passes means nothing matched, so the tray as given is the settled one.
    const Tray settled = passes.empty() ? c.tray : passes.back().after;
    EXPECT_EQ(settled, c.settled);
    // A block is either matched or still in the tray, so one lost or doubled on the way shows up
    // here.
    EXPECT_EQ(matched.size() + settled.size(), c.tray.size());
    // Settled means settled: no run of three is left at the front.
    EXPECT_FALSE(CountTrayMatches(settled, c.slotCount).found);
  }
}

TEST(RunMatchPass, TakesTheFrontRunsAndReSortsTheRest) {
  EXPECT_EQ(RunMatchPass(Tray{A, A, A, A, B, B, B}, 1), (MatchPass{1, {A, A, A}, {B, B, B, A}}));
  // The pair of C moves ahead of the single D, as the larger group stands first.
  EXPECT_EQ(RunMatchPass(Tray{A, A, A, D, C, C}, 1), (MatchPass{1, {A, A, A}, {C, C, D}}));
  // More runs than the tray holds takes what is there.
  EXPECT_EQ(RunMatchPass(Tray{A, A, A}, 2), (MatchPass{2, {A, A, A}, {}}));
}

}  // namespace
