/*
 * Checks how Value stores an assignment, filters it, compares it with the old value and tells its
 * listeners. Most tests attach a recorder, assign, and then compare the recorded calls with the
 * current and previous values. Together they fix the order of work: the new value is stored, the
 * filter may replace it, and listeners run last.
 */
#include "toolkit/core/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Keeps the values it is notified with in call order, so a test can check both how often and with
// what a listener was called.
template <class T>
struct Seen {
  std::vector<T> values;
  void On(T v) { values.push_back(v); }
};

TEST(ToolkitValue, SetNotifiesOnlyOnChangeWithEmptyValuesHandled) {
  using Opt = std::optional<int>;
  struct Case {
    const char* what;
    Opt from, to;
    bool notified;
  } cases[] = {
      {"equal values", 3, 3, false},      {"different values", 3, 4, true}, {"empty to value", {}, 4, true},
      {"empty to empty", {}, {}, false},  {"value to empty", 3, {}, true},
  };
  for (const auto& c : cases) {
    Value<Opt> v(c.from);
    Seen<Opt> seen;
    v.AddChangeListener({&seen, &Seen<Opt>::On});
    v.Set(c.to);
    EXPECT_EQ(seen.values.size(), c.notified ? 1u : 0u) << c.what;
    // EXPECT_EQ does not stop the test, so this guard keeps the index off an empty vector in the
    // cases that expect no call.
    if (c.notified) {
      EXPECT_EQ(seen.values[0], c.to) << c.what;
    }
    // Holds for unchanged assignments as well: in the first case, setting 3 over 3 leaves both
    // previous and current at 3.
    EXPECT_EQ(v.PreviousValue(), c.from) << c.what;
    EXPECT_EQ(v.CurrentValue(), c.to) << c.what;
  }
}

TEST(ToolkitValue, PointersAreEmptyWhenNullAndCompareByIdentity) {
  auto one = std::make_shared<int>(1);
  // Holds an equal number at another address. Replacing one with it counts as a change, while the
  // repeated Set(one) does not.
  auto sameNumber = std::make_shared<int>(1);
  Value<std::shared_ptr<int>> v;
  Seen<std::shared_ptr<int>> seen;
  v.AddChangeListener({&seen, &Seen<std::shared_ptr<int>>::On});
  v.Set(nullptr);
  EXPECT_TRUE(seen.values.empty()) << "null to null";
  v.Set(one);
  v.Set(one);
  v.Set(sameNumber);
  EXPECT_EQ(seen.values, (std::vector<std::shared_ptr<int>>{one, sameNumber}));
  EXPECT_FALSE(v.Is(one));
  EXPECT_TRUE(v.Is(sameNumber));

  int x = 0;
  Value<int*> raw;
  EXPECT_FALSE(raw.Is(nullptr)) << "empty current value is never equal";
  raw.Set(&x);
  EXPECT_TRUE(raw.Is(&x));
}

TEST(ToolkitValue, PlainValuesAreNeverEmpty) {
  Value<int> v;
  // A default int is 0 and counts as a real value, unlike a null pointer. Setting 0 over it is
  // therefore no change, and an empty string likewise equals itself.
  EXPECT_TRUE(v.Is(0));
  Seen<int> seen;
  v.AddChangeListener({&seen, &Seen<int>::On});
  v.Set(0);
  EXPECT_TRUE(seen.values.empty());
  Value<std::string> s;
  EXPECT_TRUE(s.Is(""));
}

TEST(ToolkitValue, ForceUpdateAlwaysNotifiesAndDontUpdateNever) {
  Value<int> v(5);
  Seen<int> seen;
  v.AddChangeListener({&seen, &Seen<int>::On});
  v.SetAndForceUpdate(5);
  EXPECT_EQ(seen.values, (std::vector<int>{5}));
  // Skips the listeners but still moves the old value along: current becomes 8 and previous
  // becomes 5.
  v.SetAndDontUpdate(8);
  EXPECT_EQ(seen.values.size(), 1u);
  EXPECT_EQ(v.Get(), 8);
  EXPECT_EQ(v.GetPreviousValue(), 5);
}

TEST(ToolkitValue, FilterRewritesEveryAssignment) {
  Value<int> v(15);  // the constructor does not filter
  int filterCalls = 0;
  v.SetFilter([&](int, int next) {
    ++filterCalls;
    return std::clamp(next, 0, 10);
  });
  EXPECT_EQ(v.Get(), 15);
  v.Set(3);  // no listener yet: the filter still runs
  EXPECT_EQ(filterCalls, 1);

  Seen<int> seen;
  v.AddChangeListener({&seen, &Seen<int>::On});
  // The filter turns 15 into 10, which differs from the current 3, so listeners get 10. The next
  // call yields 10 again and stays silent.
  v.Set(15);
  v.Set(15);
  EXPECT_EQ(seen.values, (std::vector<int>{10})) << "the second Set(15) is filtered to the same 10";
  // The silent setter is filtered too: -4 is stored as 0, and the previous value is the filtered
  // 10.
  v.SetAndDontUpdate(-4);
  EXPECT_EQ(v.Get(), 0);
  EXPECT_EQ(v.PreviousValue(), 10);

  // A null filter removes the clamp, so 99 is stored as given.
  v.SetFilter(nullptr);
  v.Set(99);
  EXPECT_EQ(v.Get(), 99);
}

// The change test uses the filter's result, not the argument. Set(2) becomes 1 over 1 and notifies
// nobody, while the forced call with 3 also stores 1 but reports it regardless.
TEST(ToolkitValue, FilterKeepingThePreviousValue) {
  Value<int> v(1);
  v.SetFilter([](int previous, int) { return previous; });
  Seen<int> seen;
  v.AddChangeListener({&seen, &Seen<int>::On});
  v.Set(2);
  EXPECT_TRUE(seen.values.empty());
  v.SetAndForceUpdate(3);
  EXPECT_EQ(seen.values, (std::vector<int>{1}));
}

// The raw value is stored before the filter runs, and an exception does not roll it back. Callers
// that catch it find 7 as current and 1 as previous, with no listener told.
TEST(ToolkitValue, FailingFilterLeavesTheUnfilteredValueAndCallsNoListener) {
  Value<int> v(1);
  Seen<int> seen;
  v.AddChangeListener({&seen, &Seen<int>::On});
  v.SetFilter([](int, int) -> int { throw std::runtime_error("bad"); });
  EXPECT_THROW(v.Set(7), std::runtime_error);
  EXPECT_EQ(v.PreviousValue(), 1);
  EXPECT_EQ(v.CurrentValue(), 7);
  EXPECT_TRUE(seen.values.empty());
}

TEST(ToolkitValue, ListenersSeeFinalStateAndTheSameValueWhenOneAssignsAgain) {
  Value<int> v(1);
  std::vector<std::string> log;
  v.AddChangeListener({&log, [&](int x) {
                         log.push_back("first " + std::to_string(x) + " prev " + std::to_string(v.PreviousValue()));
                         // Assigns from inside a notification. The nested Set tells both listeners
                         // about 3 before the outer loop reaches the second one with its own 2.
                         // That listener's last call thus carries 2 while the value already holds
                         // 3.
                         if (x == 2) v.Set(3);
                       }});
  Seen<int> second;
  v.AddChangeListener({&second, &Seen<int>::On});
  v.Set(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first 2 prev 1", "first 3 prev 2"}));
  EXPECT_EQ(second.values, (std::vector<int>{3, 2})) << "inner Set runs fully, then the outer one goes on with 2";
  EXPECT_EQ(v.Get(), 3);
}

// Adding the same listener twice makes two entries, and one removal takes away just one, so a
// single call remains.
TEST(ToolkitValue, RemoveChangeListener) {
  Value<int> v;
  Seen<int> seen;
  v.AddChangeListener({&seen, &Seen<int>::On});
  v.AddChangeListener({&seen, &Seen<int>::On});
  v.RemoveChangeListener({&seen, &Seen<int>::On});
  v.Set(1);
  EXPECT_EQ(seen.values.size(), 1u);
}

}  // namespace
