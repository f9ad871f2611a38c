/*
 * Checks how InlineFunction stores, moves and releases what it holds. Captured counters and a
 * shared_ptr's use count reveal which calls happened and how many copies of a callable are alive.
 */
#include "engine/tween/inline_function.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

using engine::tween::InlineFunction;

namespace {

TEST(InlineFunction, SmallCallablesStayInsideAndLargeOnesStillWork) {
  int hits = 0;
  InlineFunction<int(int)> small = [&hits](int x) { return x + ++hits; };
  EXPECT_TRUE(small.IsInline());
  // The call raises hits to 1 first, so the result is 10 + 1. The call after the move raises it to
  // 2, which shows that the captured reference moved along.
  EXPECT_EQ(small(10), 11);

  std::array<int, 32> big{};
  big[31] = 5;
  InlineFunction<int(int)> large = [big](int x) { return x * big[31]; };
  EXPECT_FALSE(large.IsInline());
  EXPECT_EQ(large(3), 15);

  // Moves keep the callable working and leave the source empty, inline or not.
  InlineFunction<int(int)> movedSmall = std::move(small);
  InlineFunction<int(int)> movedLarge = std::move(large);
  EXPECT_FALSE(small);
  EXPECT_FALSE(large);
  EXPECT_EQ(movedSmall(0), 2);
  EXPECT_EQ(movedLarge(2), 10);
  // The target already holds a callable here, so the assignment has to replace it: 1 * 5 gives 5.
  movedSmall = std::move(movedLarge);
  EXPECT_EQ(movedSmall(1), 5);
}

TEST(InlineFunction, DestroysWhatItHoldsExactlyOnce) {
  auto token = std::make_shared<int>(0);
  {
    InlineFunction<void()> f = [token] {};
    InlineFunction<void()> g = std::move(f);
    std::array<char, 64> pad{};
    InlineFunction<void()> h = [token, pad] { (void)pad; };
    // The owners are token itself, the callable now in g and the one in h. The move left no copy
    // behind in f.
    EXPECT_EQ(token.use_count(), 3);
    h = nullptr;
    EXPECT_EQ(token.use_count(), 2);
  }
  EXPECT_EQ(token.use_count(), 1);
}

TEST(InlineFunction, AnEmptyStdFunctionGivesAnEmptyCallable) {
  std::function<void()> none;
  // An empty std::function is still an object that can be wrapped. Without a check for emptiness,
  // f would test true and calling it would throw.
  InlineFunction<void()> f = none;
  EXPECT_FALSE(f);
  int calls = 0;
  std::function<void()> some = [&] { ++calls; };
  InlineFunction<void()> g = some;
  ASSERT_TRUE(g);
  g();
  EXPECT_EQ(calls, 1);
}

}  // namespace
