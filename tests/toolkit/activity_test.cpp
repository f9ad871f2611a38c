/*
 * Checks the rules by which Activity switches between stopped and running, and by which Attempt
 * runs its listeners once a tryer approves. An Activity start passes through the running check,
 * the tryer, the state switch, the listeners and last the time stamp, and the tests pin that order
 * by refusing, throwing or leaving out one step at a time. Forced calls skip the tryer but not the
 * running check. The engine clock is shared by all of them, so the fixtures reset it around each
 * test and move it by hand.
 */
#include "toolkit/core/activity.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/services/log.h"
#include "engine/time/time.h"

namespace {

// Compared with what Activity logs, so rewording the message there makes the counts below miss.
constexpr const char* kNoTryer =
    "[Activity] - You tried to start an activity which has no tryer (if no one checks if the activity can start, it "
    "won't start).";

// The two counting listeners do more than count: an activity without listeners never moves its
// time stamps, so the tests that read stamps from this one depend on them.
class ToolkitActivity : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    activity.AddStartListener({&starts, [this] { ++starts; }});
    activity.AddStopListener({&stops, [this] { ++stops; }});
  }
  void TearDown() override { engine::Time::Reset(); }

  // The name is recorded before the answer is given, so a tryer that refuses shows up in the list
  // too. The delegate holds the fixture's pointer and must not outlive it.
  TryerDelegate Answer(bool answer, const char* name) {
    return [this, answer, name] {
      asked.push_back(name);
      return answer;
    };
  }

  engine::LogCapture capture;
  Activity<> activity;
  int starts = 0, stops = 0;
  std::vector<std::string> asked;
};

TEST_F(ToolkitActivity, TryStartWithoutApproverWarnsEveryTimeAndNeverStarts) {
  EXPECT_FALSE(activity.TryStart());
  // The flag, which permits a restart while running, does not stand in for a missing tryer: this
  // call warns as well, which makes two warnings.
  EXPECT_FALSE(activity.TryStart(true));
  EXPECT_FALSE(activity.IsActive());
  EXPECT_EQ(capture.Count(kNoTryer), 2);
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, kNoTryer));

  activity.ForceStart();
  EXPECT_TRUE(activity.IsActive());
  EXPECT_EQ(starts, 1);
}

TEST_F(ToolkitActivity, RunningActivityRefusesStartWithoutAskingOrWarning) {
  activity.ForceStart();
  // No tryer is set yet and still nothing is logged, because the running state is checked before
  // the tryer.
  EXPECT_FALSE(activity.TryStart());
  activity.SetStartTryer(Answer(true, "A"));
  EXPECT_FALSE(activity.TryStart());
  activity.ForceStart();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(ToolkitActivity, FirstRefusalEndsTheAsking) {
  activity.SetStartTryer(Answer(true, "A") + Answer(false, "B") + Answer(true, "C"));
  EXPECT_FALSE(activity.TryStart());
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(activity.IsActive());
  EXPECT_EQ(starts, 0);

  asked.clear();
  // Setting a tryer replaces the earlier chain; were it added instead, B would still refuse.
  activity.SetStartTryer(Answer(true, "A") + Answer(true, "C"));
  EXPECT_TRUE(activity.TryStart());
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(starts, 1);
}

TEST_F(ToolkitActivity, StopNeedsAnApproverUnlessForced) {
  activity.ForceStart();
  // A missing stop tryer refuses silently, unlike a missing start tryer, which warns.
  EXPECT_FALSE(activity.TryStop());
  EXPECT_TRUE(activity.IsActive());
  EXPECT_TRUE(capture.Lines().empty());

  activity.SetStopTryer(Answer(false, "no"));
  EXPECT_FALSE(activity.TryStop());
  activity.SetStopTryer(Answer(true, "yes"));
  EXPECT_TRUE(activity.TryStop());
  EXPECT_FALSE(activity.TryStop()) << "already stopped";
  EXPECT_EQ(stops, 1);

  activity.SetStopTryer(nullptr);
  activity.ForceStart();
  activity.ForceStop();
  // The second forced stop finds the activity stopped and calls no listener: one approved stop
  // plus one forced stop gives 2.
  activity.ForceStop();
  EXPECT_EQ(stops, 2);
  EXPECT_FALSE(activity.IsActive());
}

TEST_F(ToolkitActivity, TimeStampsMoveOnlyWhenListenersRan) {
  // Has no listeners, so both stamps stay at 0 although the clock stands at 2.
  Activity<> quiet;
  engine::Time::Advance(2.0);
  quiet.ForceStart();
  quiet.ForceStop();
  EXPECT_EQ(quiet.LastStartTime(), 0.0f);
  EXPECT_EQ(quiet.LastEndTime(), 0.0f);

  activity.ForceStart();
  EXPECT_FLOAT_EQ(activity.LastStartTime(), 2.0f);
  engine::Time::Advance(1.0);
  // With the flag, a running activity starts again: the listeners run a second time and the stamp
  // moves from 2 to 3.
  activity.ForceStart(true);
  EXPECT_EQ(starts, 2);
  EXPECT_FLOAT_EQ(activity.LastStartTime(), 3.0f);
  activity.SetStartTryer(Answer(true, "A"));
  engine::Time::Advance(1.0);
  EXPECT_TRUE(activity.TryStart(true));
  EXPECT_EQ(starts, 3);
  EXPECT_FLOAT_EQ(activity.LastStartTime(), 4.0f);
  activity.ForceStop();
  EXPECT_FLOAT_EQ(activity.LastEndTime(), 4.0f);
}

// The state switches before the listeners run and the stamp is written after them. A throw in
// between therefore leaves the activity running, skips the later listener and keeps the stamp at 0
// instead of 5.
TEST_F(ToolkitActivity, FailingListenerLeavesStateSwitchedAndTimeUnchanged) {
  bool laterCalled = false;
  activity.AddStartListener({&activity, [] { throw std::runtime_error("start failed"); }});
  activity.AddStartListener({&laterCalled, [&] { laterCalled = true; }});
  engine::Time::Advance(5.0);
  EXPECT_THROW(activity.ForceStart(), std::runtime_error);
  EXPECT_TRUE(activity.IsActive());
  EXPECT_FALSE(laterCalled);
  EXPECT_EQ(activity.LastStartTime(), 0.0f);
}

TEST_F(ToolkitActivity, FailingApproverLeavesStateUnchanged) {
  // The return type is spelled out because a body that only throws would be deduced as void.
  activity.SetStartTryer([]() -> bool { throw std::runtime_error("approver failed"); });
  EXPECT_THROW(activity.TryStart(), std::runtime_error);
  EXPECT_FALSE(activity.IsActive());
  EXPECT_EQ(starts, 0);
}

TEST_F(ToolkitActivity, StopListenerMayStartAgain) {
  // This works only because the activity already counts as stopped when its stop listeners run;
  // otherwise the forced start would be ignored and the starts would stay at 1.
  activity.AddStopListener({&activity, [this] { activity.ForceStart(); }});
  activity.ForceStart();
  activity.ForceStop();
  EXPECT_TRUE(activity.IsActive());
  EXPECT_EQ(starts, 2);
}

TEST(ToolkitActivityWithParameter, KeepsTheParameterOfTheLastStart) {
  engine::LogCapture capture;
  Activity<int> a;
  std::vector<int> stopAsked;
  a.SetStartTryer([](int p) { return p != 3; });
  a.SetStopTryer([&](int p) {
    stopAsked.push_back(p);
    return true;
  });
  EXPECT_FALSE(a.TryStart(3));
  EXPECT_EQ(a.Parameter(), 0) << "refused: unchanged";
  EXPECT_TRUE(a.TryStart(5));
  // The tryer would accept 7, but the running check comes first, so neither this call nor the
  // forced 9 replaces the stored 5.
  EXPECT_FALSE(a.TryStart(7));
  a.ForceStart(9);
  EXPECT_EQ(a.Parameter(), 5);
  EXPECT_TRUE(a.TryStop());
  // The stop tryer is handed the parameter stored at the start, since TryStop takes none here.
  EXPECT_EQ(stopAsked, (std::vector<int>{5}));
  EXPECT_EQ(a.Parameter(), 5);

  a.SetStartTryer(nullptr);
  EXPECT_FALSE(a.TryStart(1));
  EXPECT_EQ(capture.Count(kNoTryer), 1);
  a.ForceStart(1);
  EXPECT_EQ(a.Parameter(), 1);
  EXPECT_TRUE(a.IsActive());
}

class ToolkitAttempt : public ::testing::Test {
 protected:
  void SetUp() override { engine::Time::Reset(); }
  void TearDown() override { engine::Time::Reset(); }
};

TEST_F(ToolkitAttempt, TryNeedsATryerAndStampsOnlyWithListeners) {
  Attempt<> attempt;
  EXPECT_FALSE(attempt.Try());
  attempt.SetTryer([] { return true; });
  engine::Time::Advance(1.0);
  EXPECT_TRUE(attempt.Try());
  // Approval alone does not move the stamp: without listeners it stays at 0 while the clock reads
  // 1.
  EXPECT_EQ(attempt.LastExecutionTime(), 0.0f);

  int runs = 0;
  attempt.AddListener({&runs, [&] { ++runs; }});
  EXPECT_TRUE(attempt.Try());
  EXPECT_EQ(runs, 1);
  EXPECT_FLOAT_EQ(attempt.LastExecutionTime(), 1.0f);

  attempt.SetTryer([] { return false; });
  EXPECT_FALSE(attempt.Try());
  EXPECT_EQ(runs, 1);
}

// Unlike the start tryers of an Activity, a refusal does not end the asking here. False then true
// approves, true then false refuses, and all four names are recorded.
TEST_F(ToolkitAttempt, CombinedTryerCallsAllAndTheLastDecides) {
  Attempt<> attempt;
  std::vector<std::string> asked;
  auto answer = [&](bool a, const char* name) {
    return TryerDelegate([&asked, a, name] {
      asked.push_back(name);
      return a;
    });
  };
  attempt.SetTryer(answer(false, "A") + answer(true, "B"));
  EXPECT_TRUE(attempt.Try());
  attempt.SetTryer(answer(true, "C") + answer(false, "D"));
  EXPECT_FALSE(attempt.Try());
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(ToolkitAttempt, ArgumentsReachTryerAndListeners) {
  Attempt<int, std::string> attempt;
  std::vector<std::string> got;
  attempt.SetTryer([&](int n, std::string s) {
    got.push_back("try " + std::to_string(n) + s);
    return n > 0;
  });
  attempt.AddListener({&got, [&](int n, std::string s) { got.push_back("run " + std::to_string(n) + s); }});
  engine::Time::Advance(2.0);
  EXPECT_FALSE(attempt.Try(0, "x"));
  EXPECT_TRUE(attempt.Try(2, "y"));
  // The 0 fails the tryer's n > 0, so the first call leaves only its "try" entry; the 2 passes and
  // reaches the listener with the same arguments.
  EXPECT_EQ(got, (std::vector<std::string>{"try 0x", "try 2y", "run 2y"}));
  EXPECT_FLOAT_EQ(attempt.LastExecutionTime(), 2.0f);

  Attempt<int> single;
  single.SetTryer([](int n) { return n == 1; });
  EXPECT_TRUE(single.Try(1));
  EXPECT_FALSE(single.Try(2));
}

}  // namespace
