#include "game/rules/tray_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(PlanArrival, PlacesUnlessFullAndResolvesAtZeroOrOnAFullTray) {
  struct Case {
    const char* name;
    int32_t occupied, capacity, addingCount;  // addingCount after this arrival lowered it
    ArrivalPlan plan;
  };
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

}  // namespace
