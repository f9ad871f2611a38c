/*
 * Checks when a rescue is offered, when it can be bought and which tray slots a revive empties.
 * Cases start from one of two base states, in play or lost, and most change a flag or two, so a
 * row shows the condition that decides it.
 */
#include "game/rules/rescue_rules.h"

#include <gtest/gtest.h>

namespace {

RescueState Playing() { return RescueState{}; }
RescueState Lost() {
  RescueState s;
  s.levelOver = s.lost = true;
  s.trayBlocks = 7;
  return s;
}

TEST(RescueRulesTest, EachRescueIsOfferedOnlyWhenItCanChangeSomething) {
  // The state is taken by value, so a change touches only its own row and the base state stays as
  // built.
  const auto with = [](RescueState s, auto change) {
    change(s);
    return s;
  };
  // Undo needs the last tapped block in the tray and no match or gum pull under way. Revive needs
  // the loss itself: levelOver without lost, as after a win, is not enough.
  const struct {
    const char* what;
    Rescue rescue;
    RescueState state;
    bool offered;
  } cases[] = {
      {"undo after a tap", Rescue::Undo, with(Playing(), [](auto& s) { s.lastTapInTray = true; }), true},
      {"undo with nothing tapped", Rescue::Undo, Playing(), false},
      {"undo while a match waits", Rescue::Undo,
       with(Playing(), [](auto& s) { s.lastTapInTray = s.resolving = true; }), false},
      {"undo during a gum pull", Rescue::Undo,
       with(Playing(), [](auto& s) { s.lastTapInTray = s.gumPulling = true; }), false},
      {"undo after the loss", Rescue::Undo, with(Lost(), [](auto& s) { s.lastTapInTray = true; }), false},
      {"extra slot", Rescue::ExtraSlot, Playing(), true},
      {"a second extra slot", Rescue::ExtraSlot, with(Playing(), [](auto& s) { s.extraSlotUsed = true; }), false},
      {"revive in play", Rescue::Revive, Playing(), false},
      {"revive after the loss", Rescue::Revive, Lost(), true},
      {"a second revive", Rescue::Revive, with(Lost(), [](auto& s) { s.revived = true; }), false},
      {"revive after a win", Rescue::Revive, with(Lost(), [](auto& s) { s.lost = false; }), false},
      {"hint", Rescue::Hint, Playing(), true},
      {"hint while one shows", Rescue::Hint, with(Playing(), [](auto& s) { s.hintShown = true; }), false},
      {"hint while one is sought", Rescue::Hint, with(Playing(), [](auto& s) { s.hintSearching = true; }), false},
      {"show me in play", Rescue::ShowMe, Playing(), false},
      {"show me after the loss", Rescue::ShowMe, Lost(), true},
      {"anything during the replay", Rescue::ExtraSlot, with(Playing(), [](auto& s) { s.showMe = true; }), false},
  };
  for (const auto& c : cases) EXPECT_EQ(RescueOffered(c.rescue, c.state), c.offered) << c.what;
}

TEST(RescueRulesTest, APriceIsPaidFromMoneyThatCoversIt) {
  EXPECT_TRUE(RescueBuyable(Rescue::Hint, Playing(), 10, 10));
  EXPECT_FALSE(RescueBuyable(Rescue::Hint, Playing(), 9, 10));
  EXPECT_TRUE(RescueBuyable(Rescue::ShowMe, Lost(), 0, 0));  // free
  // Money alone does not decide: 100 covers the price of 1, but a revive is not offered in play.
  EXPECT_FALSE(RescueBuyable(Rescue::Revive, Playing(), 100, 1));
}

TEST(RescueRulesTest, ReviveSendsHomeTheBackOfTheTray) {
  // Slots come back last first and at most three: 7 blocks give 6, 5 and 4, while 2 blocks give
  // just 1 and 0.
  EXPECT_EQ(ReviveReturns(7), (std::vector<int32_t>{6, 5, 4}));
  EXPECT_EQ(ReviveReturns(2), (std::vector<int32_t>{1, 0}));
  EXPECT_TRUE(ReviveReturns(0).empty());
}

}  // namespace
