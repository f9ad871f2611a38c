/*
 * Tests how a text script becomes timed input events and how those events are played. ParseScript
 * reads lines of a time, an event name and arguments, and looks the name up in a ScriptEvents
 * table, whose entry checks the arguments and returns the action to run later. LoadScript adds the
 * file checks in front of that. ScriptPlayer then turns times into frame numbers and runs the
 * actions through a ScriptContext, which can also defer work to the next frame. The last test goes
 * through engine::Input, which is shared static state and has to be reset around it.
 */
#include "app/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/input/input.h"
#include "support/files.h"

namespace {

using app::ParseScript;
using app::Script;
using app::ScriptEvents;

// The expected events are listed in file order, which is not necessarily the order of their times.
struct GoodCase {
  const char* text;
  std::vector<std::pair<double, std::string>> events;  // time, name
};

TEST(ScriptParseTest, ReadsGoodScripts) {
  // Beyond plain lines, these cover an empty text, comments after an event, Windows line ends,
  // tabs and repeated spaces, a last line without a newline, and numbers with exponents.
  const GoodCase cases[] = {
      {"", {}},
      {"# only a comment\n\n   \n", {}},
      {"0 tap 10 20", {{0, "tap"}}},
      {"0.5 down 0 10 20\n0.6 drag 0 12.5 20\n0.7 up 0 14 20   # released\n",
       {{0.5, "down"}, {0.6, "drag"}, {0.7, "up"}}},
      {"1 exit 1 0 0\r\n2 mouse 3 4\r\n", {{1, "exit"}, {2, "mouse"}}},
      {"\t3   keydown   N\n3.1 keyup LeftControl\n4 quit", {{3, "keydown"}, {3.1, "keyup"}, {4, "quit"}}},
      {"2 tap 1 1\n1 tap 2 2\n", {{2, "tap"}, {1, "tap"}}},  // kept in file order
      {"0 down 1023 -5 1e3", {{0, "down"}}},  // the highest pointer id
      {"86400 tap 1000000 -1000000", {{86400, "tap"}}},  // the bounds themselves
  };
  // A default table already knows the built-in events such as tap, down and quit, and one table
  // can serve any number of parses.
  ScriptEvents events;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto script = ParseScript(c.text, "s.txt", events);
    // Stops the test on a wrong count, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(script.events.size(), c.events.size());
    for (size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_DOUBLE_EQ(script.events[i].time, c.events[i].first);
      EXPECT_EQ(script.events[i].name, c.events[i].second);
      EXPECT_TRUE(script.events[i].action);
    }
  }
}

// The text is a std::string rather than a character pointer because some cases contain NUL bytes
// and others are built at run time.
struct BadCase {
  std::string text;
  std::string message;
};

TEST(ScriptParseTest, NamesTheLineAndWhatIsWrong) {
  const BadCase cases[] = {
      {"0 tap 1 1\n# fine\n1 jump 3 4\n", "script.txt:3: unknown event 'jump'"},
      {"soon tap 1 1", "script.txt:1: time 'soon' is not a number of seconds"},
      {"1.5s tap 1 1", "script.txt:1: time '1.5s' is not a number of seconds"},
      {"inf tap 1 1", "script.txt:1: time 'inf' is not a number of seconds"},
      {"\n-1 tap 1 1", "script.txt:2: time -1 is negative"},
      {"2", "script.txt:1: no event after the time"},
      {"1 tap 1", "script.txt:1: tap takes 2 arguments (X Y), got 1"},
      {"1 tap 1 2 3", "script.txt:1: tap takes 2 arguments (X Y), got 3"},
      {"1 quit now", "script.txt:1: quit takes no arguments, got 1"},
      {"1 keydown", "script.txt:1: keydown takes 1 argument (KEY), got 0"},
      {"1 tap x 2", "script.txt:1: tap X: 'x' is not a number"},
      {"1 down 0.5 1 2", "script.txt:1: down ID: '0.5' is not a whole number"},
      {"1 drag 0 1 nan", "script.txt:1: drag Y: 'nan' is not a number"},
      {"1 keyup Hyper", "script.txt:1: keyup KEY: unknown key 'Hyper'"},
      {"1 TAP 1 1", "script.txt:1: unknown event 'TAP'"},
      {"0 tap 1 1\n1e300 tap 1 1", "script.txt:2: time 1e300 is later than 86400 s (a day)"},
      {"86400.5 quit", "script.txt:1: time 86400.5 is later than 86400 s (a day)"},
      {"1 tap 1e39 0", "script.txt:1: tap X: 1e39 is beyond a 32-bit number"},
      {"1 mouse 0 -1000001", "script.txt:1: mouse Y: -1000001 is farther than 1000000 pixels from the origin"},
      {"1 up 0 3e38 0", "script.txt:1: up X: 3e38 is farther than 1000000 pixels from the origin"},
      {"1 down -1 5 5", "script.txt:1: down ID: -1 is outside 0..1023"},
      {"1 drag 1024 5 5", "script.txt:1: drag ID: 1024 is outside 0..1023"},
      {"1 down 2147483648 1 2",
       "script.txt:1: down ID: 2147483648 is out of range: a whole number from -2147483648 to 2147483647"},
      {"1 up -99999999999 1 2",
       "script.txt:1: up ID: -99999999999 is out of range: a whole number from -2147483648 to 2147483647"},
      // A bad word is quoted as a short excerpt, however long it is.
      {std::string(5'000'000, '7') + "x tap 1 1",
       "script.txt:1: time '" + std::string(37, '7') + "...' is not a number of seconds"},
      {"1 " + std::string(1'000'000, 'y'), "script.txt:1: unknown event '" + std::string(37, 'y') + "...'"},
      {"1 keyup " + std::string(100, 'K'), "script.txt:1: keyup KEY: unknown key '" + std::string(37, 'K') + "...'"},
      // Text after a NUL byte is not dropped as the end of the file.
      {std::string("0.5 tap 1 1\n1 tap 2 2\0 garbage", 29), "script.txt:2: a NUL byte at column 10: a script is plain text"},
      {std::string("\0", 1), "script.txt:1: a NUL byte at column 1: a script is plain text"},
  };
  ScriptEvents events;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseScript(c.text, "script.txt", events);
      ADD_FAILURE() << "no error";
    } catch (const app::ScriptError& e) {
      // The right side is a std::string, so the contents are compared and not the pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(ScriptParseTest, AByteOrderMarkAtTheStartIsNoPartOfTheFirstLine) {
  // The literal is split after the mark because a hex escape takes every hex digit that follows:
  // joined, the 0 of 0.5 would become part of the last escape.
  const Script script = ParseScript("\xEF\xBB\xBF" "0.5 tap 1 1\n1 quit\n", "script.txt", ScriptEvents());
  ASSERT_EQ(script.events.size(), 2u);
  EXPECT_EQ(script.events[0].time, 0.5);
  // The mark adds nothing to the line count, and lines are numbered from 1.
  EXPECT_EQ(script.events[0].line, 1);
  // Only at the start: elsewhere it is a character of a word, and named as one.
  EXPECT_THROW(ParseScript("0.5 tap 1 1\n\xEF\xBB\xBF" "1 quit\n", "script.txt", ScriptEvents()), app::ScriptError);
}

TEST(ScriptParseTest, RegisteredEventsParseTheirOwnArguments) {
  ScriptEvents events;
  std::vector<std::string> seen;
  // The argument names set how many arguments a line must have and label them in messages. The
  // function runs while parsing, so bad arguments are found before playback, and it returns the
  // action that runs later.
  events.Register("tapcell", {"X", "Y", "Z"}, [&](const std::vector<std::string>& a) -> app::ScriptAction {
    int x = app::ParseIntArg(a[0], "X"), y = app::ParseIntArg(a[1], "Y"), z = app::ParseIntArg(a[2], "Z");
    // The error carries only the argument's part of the message. The parser puts the file, line
    // and event name in front, giving s.txt:2: tapcell X: cell -1 is outside the grid.
    if (x < 0) throw app::ScriptArgumentError("X: cell " + a[0] + " is outside the grid");
    // The numbers are captured by value because these locals are gone when the action runs. The
    // list is captured by reference and must outlive the script.
    return [&seen, x, y, z](app::ScriptContext&) { seen.push_back(std::to_string(x + y + z)); };
  });
  auto script = ParseScript("1 tapcell 1 2 3\n", "s.txt", events);
  ASSERT_EQ(script.events.size(), 1u);
  EXPECT_EQ(script.events[0].name, "tapcell");
  EXPECT_THROW(ParseScript("1 tapcell 1 2", "s.txt", events), app::ScriptError);
  try {
    ParseScript("\n1 tapcell -1 2 3", "s.txt", events);
  } catch (const app::ScriptError& e) {
    EXPECT_STREQ(e.what(), "s.txt:2: tapcell X: cell -1 is outside the grid");
  }
  // Empty has none of the built-in events, so even tap is unknown to it.
  EXPECT_THROW(ParseScript("1 tap 1 1", "s.txt", ScriptEvents::Empty()), app::ScriptError);
}

TEST(ScriptLoadTest, UnreadableFileNamesIt) {
  try {
    app::LoadScript("/nonexistent/dir/s.txt", ScriptEvents());
    FAIL() << "no error";
  } catch (const app::ScriptError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/dir/s.txt: cannot open the script: No such file or directory");
  }
}

TEST(ScriptLoadTest, AScriptBeyondTheSizeLimitIsRefused) {
  // One byte over the limit, and all of it a single comment line. The content is otherwise valid,
  // so only the size can be the reason for the refusal.
  std::string text(app::kMaxScriptBytes + 1, '#');
  try {
    ParseScript(text, "big.txt", ScriptEvents());
    FAIL() << "no error";
  } catch (const app::ScriptError& e) {
    EXPECT_STREQ(e.what(), "big.txt: the script is 16777217 bytes, more than the limit of 16777216");
  }
  const std::filesystem::path big = std::filesystem::temp_directory_path() / "tapheap-script-big.txt";
  std::ofstream(big, std::ios::binary) << text;
  try {
    // The same limit applies when loading from disk, and the message then starts with the full
    // path instead of a given label.
    app::LoadScript(big, ScriptEvents());
    FAIL() << "no error";
  } catch (const app::ScriptError& e) {
    EXPECT_EQ(e.what(), big.string() + ": the script is 16777217 bytes, more than the limit of 16777216");
  }
  std::filesystem::remove(big);
}

// A pipe or a device would block the start or never end: refused before a byte is read.
TEST(ScriptLoadTest, OnlyARegularFileIsRead) {
  const std::filesystem::path dir = tapheap_test::MakeTempDir("script");
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
  std::filesystem::create_directory(dir / "folder.txt");
  // A link is reported together with its target, while the same device opened directly is named
  // without one.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir / "pipe.txt", "is a named pipe (FIFO), not a script"},
      {dir / "zero.txt", "is a link to /dev/zero, a character device, not a script"},
      {dir / "folder.txt", "is a directory, not a script"},
      {"/dev/zero", "is a character device, not a script"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    try {
      app::LoadScript(path, ScriptEvents());
      ADD_FAILURE() << "no error";
    } catch (const app::ScriptError& e) {
      EXPECT_EQ(e.what(), path.string() + ": " + reason);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(ScriptTimingTest, EventGoesToTheFirstFrameAtOrAfterItsTime) {
  const double step = 1.0 / 60;
  // Frame n stands for the time n times the step, so the result is time divided by step, rounded
  // up and at least 1. With 60 frames a second, 0.02 s is 1.2 frames and goes to frame 2, and 0.51
  // s is 30.6 and goes to 31. The exact 1/60 must stay in frame 1 despite rounding, and a time too
  // large for an int is held at INT_MAX.
  const std::pair<double, int> cases[] = {
      {0, 1}, {0.001, 1}, {1.0 / 60, 1}, {0.02, 2}, {0.5, 30}, {0.51, 31}, {10, 600}, {1e12, INT_MAX},
  };
  for (auto [time, frame] : cases) EXPECT_EQ(app::DeliveryFrame(time, step), frame) << time;
}

// Records what each action did and at which frame.
class RecordingContext : public app::ScriptContext {
 public:
  // Only a reference is kept, so the player must outlive the context.
  explicit RecordingContext(app::ScriptPlayer& p) : player(p) {}
  void NextFrame(app::ScriptAction a) override { player.Defer(std::move(a)); }
  void RequestQuit() override { quit = true; }
  int frame() const override { return current; }
  app::ScriptPlayer& player;
  // Set by the test before each Deliver call, in place of a running game loop's counter.
  int current = 0;
  bool quit = false;
};

TEST(ScriptPlayerTest, DeliversByFrameInFileOrderAndDefersToTheNextFrame) {
  ScriptEvents events;
  std::vector<std::pair<int, std::string>> log;
  RecordingContext* ctx = nullptr;
  events.Register("mark", {"NAME"}, [&](const std::vector<std::string>& a) -> app::ScriptAction {
    std::string name = a[0];
    // The name is copied because it is a local of the registering function, while the log belongs
    // to the test and is shared by all actions.
    return [&, name](app::ScriptContext& c) {
      log.emplace_back(c.frame(), name);
      // The inner action is queued during frame 30 and must not run before frame 31, although the
      // script has no event there.
      if (name == "twice") c.NextFrame([&](app::ScriptContext& c2) { log.emplace_back(c2.frame(), "again"); });
    };
  });
  // b and a fall into the same frame (2): file order wins over time order.
  auto script = ParseScript("0.03 mark b\n0.02 mark a\n0 mark first\n0.5 mark twice\n0.5 mark same\n1 quit\n",
                            "s.txt", events);
  // At 60 frames a second, 0.03 s and 0.02 s are 1.8 and 1.2 frames, so both round up to frame 2.
  // The marks at 0.5 s go to frame 30 and quit to frame 60.
  app::ScriptPlayer player(std::move(script), 1.0 / 60);
  RecordingContext context(player);
  ctx = &context;
  // The loop allows one frame beyond the expected 60, so a quit delivered late shows up as a wrong
  // frame number below.
  for (int f = 1; f <= 61 && !context.quit; ++f) {
    context.current = f;
    player.Deliver(*ctx);
  }
  EXPECT_EQ(log, (std::vector<std::pair<int, std::string>>{
                     {1, "first"}, {2, "b"}, {2, "a"}, {30, "twice"}, {30, "same"}, {31, "again"}}));
  EXPECT_TRUE(context.quit);
  EXPECT_EQ(context.current, 60);
  EXPECT_TRUE(player.Finished());
}

TEST(ScriptPlayerTest, TapPressesAndReleasesOneFrameLater) {
  // Clears any pointer or key state that an earlier test may have left in the static input.
  engine::Input::Reset();
  app::ScriptPlayer player(ParseScript("0 tap 100 200", "s.txt", ScriptEvents()), 1.0 / 60);
  RecordingContext context(player);
  context.current = 1;
  // Deliver comes before BeginFrame: the action queues the press, and BeginFrame makes it visible
  // to the queries for this frame.
  player.Deliver(context);
  engine::Input::BeginFrame();
  EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
  EXPECT_EQ(engine::Input::pointerCount(), 1);
  // The script's only event has been delivered, but its release is still waiting for the next
  // frame, so the player must not report the end yet.
  EXPECT_FALSE(player.Finished());
  context.current = 2;
  player.Deliver(context);
  engine::Input::BeginFrame();
  EXPECT_TRUE(engine::Input::GetMouseButtonUp(0));
  EXPECT_EQ(engine::Input::pointerCount(), 0);
  EXPECT_TRUE(player.Finished());
  // Leaves the static input clean for the tests that run after this one.
  engine::Input::Reset();
}

}  // namespace
