/*
 * Covers the listener list behind Message and the equality that removal depends on. A Listener
 * pairs a callable with a receiver or key; AddListener appends it, RemoveListener looks for an
 * equal one, and Send calls the entries in order and notes the time. Most cases have Recorder
 * objects append names to a shared log, so the log shows both who was called and in what order.
 * The later tests change the list, throw or send again from inside a listener.
 */
#include "toolkit/core/message.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/time/time.h"

namespace {

using Trevalin::Listener;

struct Recorder {
  std::vector<std::string>* log;
  std::string name;
  void OnSend() { log->push_back(name); }
  void OnValue(int v) { log->push_back(name + std::to_string(v)); }
  void OnConst() const { log->push_back(name + "c"); }
};

struct Base {
  virtual ~Base() = default;
  int calls = 0;
  void Hit() { ++calls; }
};
struct Other {
  int pad = 0;
};
// Other comes first and has a member, so the Base part normally sits at a different address from
// the Derived object itself. Listener equality must hold even though the two pointers differ.
struct Derived : Other, Base {};

void FreeA() {}
void FreeB() {}

TEST(ToolkitListenerIdentity, EqualWhenSameCallableOnSameReceiver) {
  std::vector<std::string> log;
  Recorder a{&log, "a"}, b{&log, "b"};
  Derived d;
  // A lambda is identified by its key alone, since closures cannot be compared: two different
  // bodies under &a are equal, and the same empty body under &a and &b is not. A method bound to
  // &a still differs from a lambda keyed with &a.
  struct Case {
    const char* what;
    Listener<> x, y;
    bool equal;
  } cases[] = {
      {"same method, same object", {&a, &Recorder::OnSend}, {&a, &Recorder::OnSend}, true},
      {"same method, other object", {&a, &Recorder::OnSend}, {&b, &Recorder::OnSend}, false},
      {"other method, same object", {&a, &Recorder::OnSend}, {&a, &Recorder::OnConst}, false},
      {"same object through base and derived pointer",
       {&d, &Base::Hit},
       {static_cast<Base*>(&d), &Base::Hit},
       true},
      {"same free function", {&FreeA}, {&FreeA}, true},
      {"other free function", {&FreeA}, {&FreeB}, false},
      {"lambdas with the same key", {&a, [] {}}, {&a, [&log] { log.clear(); }}, true},
      {"lambdas with other keys", {&a, [] {}}, {&b, [] {}}, false},
      {"keyed lambda and method on the key", {&a, [] {}}, {&a, &Recorder::OnSend}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.x == c.y, c.equal) << c.what;
}

// A missing function or a null receiver makes a listener empty, even when the other half is given,
// as with the null Recorder and a real method.
TEST(ToolkitListenerIdentity, NullCallablesAreEmpty) {
  Recorder* none = nullptr;
  void (*noFunction)() = nullptr;
  EXPECT_TRUE(Listener<>().Empty());
  EXPECT_TRUE(Listener<>(nullptr).Empty());
  EXPECT_TRUE(Listener<>(noFunction).Empty());
  EXPECT_TRUE(Listener<>(none, &Recorder::OnSend).Empty());
  EXPECT_TRUE(Listener<>(none, std::function<void()>()).Empty());
  EXPECT_FALSE(Listener<>(&FreeA).Empty());
}

class ToolkitMessage : public ::testing::Test {
 protected:
  // The clock is shared by the whole program, so it is reset on both sides of a test; otherwise
  // the exact times expected below would depend on which tests ran earlier.
  void SetUp() override { engine::Time::Reset(); }
  void TearDown() override { engine::Time::Reset(); }

  std::vector<std::string> log;
  Recorder a{&log, "A"}, b{&log, "B"}, c{&log, "C"};
  Message<> message;
};

TEST_F(ToolkitMessage, CallsInOrderOfAdditionOncePerEntry) {
  message.AddListener({&a, &Recorder::OnSend});
  message.AddListener({&b, &Recorder::OnSend});
  message.AddListener({&a, &Recorder::OnSend});
  message.Send();
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(ToolkitMessage, RemoveTakesOutTheMostRecentEqualEntry) {
  message.AddListener({&a, &Recorder::OnSend});
  message.AddListener({&b, &Recorder::OnSend});
  message.AddListener({&a, &Recorder::OnSend});
  message.AddListener({&c, &Recorder::OnSend});
  // The list is A, B, A, C. Taking out the last A leaves A, B, C, while taking out the first would
  // leave B, A, C, so the log tells the two apart.
  message.RemoveListener({&a, &Recorder::OnSend});
  message.Send();
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ToolkitMessage, RemovingAbsentOrEmptyListenerChangesNothing) {
  message.AddListener({&a, &Recorder::OnSend});
  message.AddListener({});  // ignored
  message.RemoveListener({&b, &Recorder::OnSend});
  // Same receiver but another method, so it is not equal to the entry and A must stay.
  message.RemoveListener({&a, &Recorder::OnConst});
  message.RemoveListener({});
  message.Send();
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

TEST_F(ToolkitMessage, LastCallTimeFollowsSendsThatReachAListener) {
  engine::Time::Advance(1.5);
  message.Send();
  EXPECT_EQ(message.LastCallTime(), 0.0f) << "no listener, no time";

  message.AddListener({&a, &Recorder::OnSend});
  message.Send();
  EXPECT_FLOAT_EQ(message.LastCallTime(), 1.5f);

  engine::Time::Advance(2.0);
  message.Clear();
  message.Send();
  EXPECT_FLOAT_EQ(message.LastCallTime(), 1.5f) << "cleared: nothing called, time kept";
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(ToolkitMessage, FailingListenerStopsTheRestAfterTheTimeIsSet) {
  engine::Time::Advance(3.0);
  message.AddListener({&a, &Recorder::OnSend});
  // &log serves only as the key here; the lambda captures nothing.
  message.AddListener({&log, [] { throw std::runtime_error("boom"); }});
  message.AddListener({&b, &Recorder::OnSend});
  EXPECT_THROW(message.Send(), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
  // The time was stored before the first listener ran, so it stands although the send was cut
  // short.
  EXPECT_FLOAT_EQ(message.LastCallTime(), 3.0f);
}

TEST_F(ToolkitMessage, SendRunsOverTheListAsItStoodWhenItBegan) {
  // A removes itself and adds C; B clears the list. All that were there run once.
  Listener<> self;
  self = Listener<>(&a, [&] {
    log.push_back("A");
    message.RemoveListener(self);
    message.AddListener({&c, &Recorder::OnSend});
  });
  message.AddListener(self);
  message.AddListener({&b, [&] {
                         log.push_back("B");
                         message.Clear();
                         message.AddListener({&c, &Recorder::OnSend});
                       }});
  message.AddListener({&a, &Recorder::OnConst});
  message.Send();
  // "Ac" is logged although B had already cleared the list, and C, added twice during the send, is
  // not called yet.
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "Ac"}));

  log.clear();
  message.Send();
  // After A the live list is B, Ac, C; B then empties it and adds C once, so a single C is left.
  EXPECT_EQ(log, (std::vector<std::string>{"C"})) << "only what B left behind";
}

TEST_F(ToolkitMessage, ListenerMaySendAgain) {
  int depth = 0;
  message.AddListener({&depth, [&] {
                         // The calls nest: depth 1 and 2 each send again, and depth 3 stops,
                         // giving three calls in all.
                         if (++depth < 3) message.Send();
                       }});
  message.Send();
  EXPECT_EQ(depth, 3);
}

TEST(ToolkitMessageArgs, EveryListenerGetsTheSameArguments) {
  std::vector<std::string> got;
  Message<std::string, int, double> m;
  struct Mutator {
    std::vector<std::string>* got;
    void On(std::string s, int i, double d) {
      got->push_back(s + ":" + std::to_string(i) + ":" + std::to_string(d));
      // Changes only this call's own copy; the second receiver must still see "hi".
      s = "changed";
    }
  } x{&got}, y{&got};
  m.AddListener({&x, &Mutator::On});
  m.AddListener({&y, &Mutator::On});
  m.Send("hi", 2, 0.5);
  EXPECT_EQ(got, (std::vector<std::string>{"hi:2:0.500000", "hi:2:0.500000"}));

  m.RemoveListener({&x, &Mutator::On});
  got.clear();
  m.Send("again", 1, 0);
  EXPECT_EQ(got.size(), 1u);
}

TEST(ToolkitMessageArgs, MemberTakingConstReferenceAndFreeFunction) {
  static int freeCalls = 0;
  struct R {
    std::string last;
    void On(const std::string& s) { last = s; }
  } r;
  Message<std::string> m;
  m.AddListener({&r, &R::On});
  // The plus sign turns the lambda into a plain function pointer, which is possible only without
  // captures; that is why freeCalls is static.
  m.AddListener(+[](std::string) { ++freeCalls; });
  m.Send("text");
  EXPECT_EQ(r.last, "text");
  EXPECT_EQ(freeCalls, 1);
}

}  // namespace
