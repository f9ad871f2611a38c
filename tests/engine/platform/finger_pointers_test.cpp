#include "engine/platform/finger_pointers.h"

#include <gtest/gtest.h>

namespace {

// Two fingers pinch with ids 10 and 11; a finger lifted frees its id for the next one, so
// ids stay small and a finger never takes one still held.
TEST(FingerPointersTest, EachFingerDownTakesTheLowestFreeIdUntilLifted) {
  engine::FingerPointers<long> fingers(10);
  EXPECT_EQ(fingers.Get(7, false), -1);  // not down: no id made up for a stray move
  EXPECT_EQ(fingers.Get(7, true), 10);
  EXPECT_EQ(fingers.Get(3, true), 11);
  EXPECT_EQ(fingers.Get(7, true), 10);  // a second down of a held finger keeps its id
  fingers.Lift(7);
  EXPECT_EQ(fingers.Get(7, false), -1);
  EXPECT_EQ(fingers.Get(9, true), 10);
  EXPECT_EQ(fingers.Get(5, true), 12);
  EXPECT_EQ(fingers.Get(3, false), 11);
}

}  // namespace
