/*
 * Checks how a run of the game starts, ends and reports, both from its command line and through
 * the Runtime class. The BinaryTest cases hand arguments to Run and judge the exit status, the
 * output streams and the files left in a temporary folder. Status 0 means the run finished, 1 that
 * it failed under way, and 2 that its input was refused. The RuntimeTest cases stay in this
 * process, attach hooks to a Runtime and call Run or Main, which shows the order in which the
 * hooks fire. The data folder and scene registry are shared by the whole process, so tests put
 * them back afterwards.
 */
#include "app/runtime.h"

#include "support/binary.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/scene.h"
#include "engine/services/log.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tapheap_test::BinaryTest;
using tapheap_test::MakeTempDir;
using tapheap_test::ReadFile;
using tapheap_test::ReadJsonLines;

namespace {

TEST_F(BinaryTest, HeadlessRunWritesTraceAndDump) {
  // A profile from an earlier run shows up in the dump.
  engine::Paths::SetDataDir(dir / "data");
  // Written from this process into the folder that --data-dir names below, so the run finds it as
  // an earlier profile.
  engine::Store::SetInt("LevelKey", 4);
  engine::Store::SetInt("Sounds", 0);
  // Closed before the run opens the same folder, and the folder setting is then dropped so later
  // tests do not inherit it.
  engine::Store::Close();
  engine::Paths::SetDataDir({});

  auto r = Run({"--headless", "--frames", "10", "--data-dir", P("data"), "--trace", P("trace.jsonl"), "--dump",
                P("dump.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  auto lines = ReadJsonLines(dir / "trace.jsonl");
  int scenes = 0;
  for (auto& l : lines) {
    // Asserted before the keys are read: on a json value that is not const, [] adds a missing key
    // as null instead of failing.
    ASSERT_TRUE(l.contains("frame") && l.contains("time") && l.contains("kind")) << l;
    if (l["kind"] == "scene") {
      ++scenes;
      EXPECT_EQ(l["index"], 1);  // the game scene
      EXPECT_EQ(l["frame"], 0);
    }
  }
  EXPECT_EQ(scenes, 1);

  json dump = json::parse(ReadFile(dir / "dump.json"));
  EXPECT_EQ(dump["frame"], 10);
  // A headless run advances by a fixed sixtieth of a second a frame, so ten frames give about
  // 0.1667 s however fast the machine is.
  EXPECT_NEAR(dump["time"].get<double>(), 10.0 / 60, 1e-6);
  EXPECT_EQ(dump["timeScale"], 1.0);
  // Compares the whole store, so a run that added a key of its own would fail too.
  EXPECT_EQ(dump["store"], (json{{"LevelKey", 4}, {"Sounds", 0}}));
}

TEST_F(BinaryTest, RunLengthFollowsTheScript) {
  struct Case {
    const char* script;
    int frames;
  };
  // Frames are counted at 60 a second: 5 s is 300, 1 s plus 5 s is 360, and a quit at 0.5 s is 30.
  // In the last script the tap at 9 s comes after the quit and does not lengthen the run.
  const Case cases[] = {
      {"", 300},                            // no events: 5 s
      {"# nothing\n1 tap 10 10\n", 360},    // last event + 5 s
      {"0.5 quit\n9 tap 1 1\n", 30},        // quit ends the run after its frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto script = Write("script.txt", c.script);
    auto r = Run({"--headless", "--data-dir", P("data"), "--script", script.string(), "--dump", P("dump.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(ReadFile(dir / "dump.json"))["frame"], c.frames);
  }
  // Leaving the script out altogether must give the same length as an empty one.
  auto r = Run({"--headless", "--data-dir", P("data"), "--dump", P("dump.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(ReadFile(dir / "dump.json"))["frame"], 300);
}

TEST_F(BinaryTest, BadScriptExitsBeforeAnythingRuns) {
  auto script = Write("script.txt", "0 tap 1 1\n\n3 jump 1\n");
  auto r = Run({"--headless", "--data-dir", P("data"), "--script", script.string(), "--trace", P("trace.jsonl"),
                "--dump", P("dump.json")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(script.string() + ":3: unknown event 'jump'"), std::string::npos) << r.err;
  // Neither output file may exist, which shows that the script is read in full before the outputs
  // are created.
  EXPECT_FALSE(fs::exists(dir / "trace.jsonl"));
  EXPECT_FALSE(fs::exists(dir / "dump.json"));
}

TEST_F(BinaryTest, BadCommandLinesExitWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Each case has one bad argument and the text the error must contain. "0x960" is read as a width
  // of zero, not as a hexadecimal number.
  const Case cases[] = {
      {{"--headless", "--bogus"}, "--bogus"},
      {{"--headless", "--frames", "-1"}, "--frames"},
      {{"--headless", "--frames", "ten"}, "--frames"},
      {{"--headless", "--screen", "540"}, "--screen"},
      {{"--headless", "--screen", "0x960"}, "--screen"},
      {{"--headless", "--seed", "-3"}, "--seed"},
      {{"--headless", "--script", "/nonexistent/s.txt"}, "/nonexistent/s.txt: cannot open the script"},
      {{"--headless", "--trace", "/nonexistent/dir/t.jsonl"}, "/nonexistent/dir/t.jsonl"},
      {{"--headless", "--dump", "/nonexistent/dir/d.json"}, "/nonexistent/dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    auto args = c.args;
    // Goes in right after --headless, which takes no value, so no option is parted from its value
    // and the bad argument stays last.
    args.insert(args.begin() + 1, {"--data-dir", P("data")});
    auto r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
}

// What the game would have taken for "not given", or read without end, is refused by name
// before anything runs.
TEST_F(BinaryTest, InputsThatCannotBeMeantExitWithStatus2NamingThem) {
  // A real level is the base of the altered copies, so each is refused for the one thing changed
  // in it and not for a missing field.
  const std::string level = ReadFile(fs::path(TAPHEAP_CONTENT_DIR) / "levels" / "001.json");
  // The length 12 covers the zero byte and the 11 characters after it. Without it the string would
  // end at the zero byte and nothing would be added.
  Write("nul.json", level + std::string("\0{\"more\": 1}", 12));
  json far = json::parse(level);
  // Replaces these two keys and keeps the rest of the level. 3e38 still fits in a float, whose
  // largest value is about 3.4e38, so conversion alone would not reveal it and a range check has
  // to.
  far.merge_patch({{"useCameraZ", true}, {"cameraZ", 3e38}});
  Write("far.json", far.dump());
  // No one ever writes to this pipe, so a plain open for reading would wait forever. The kind of
  // file has to be found out first.
  ASSERT_EQ(mkfifo(P("pipe.json").c_str(), 0600), 0);
  fs::create_directories(dir / "levels");
  // The unnamed stream is destroyed at the end of the statement, so the level is on disk before
  // the run reads it. It is a good level, which leaves 02.json as the one to be named.
  std::ofstream(dir / "levels" / "01.json") << level;
  fs::create_directory(dir / "levels" / "02.json");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The first case stops at "line " because the number depends on how long the level file is. The
  // others give the reason in full.
  const Case cases[] = {
      {{"--level", P("nul.json")}, P("nul.json") + ": line "},
      {{"--level", P("far.json")}, P("far.json") + ": cameraZ: 3e+38 is out of range"},
      {{"--level", P("pipe.json")}, P("pipe.json") + ": is a named pipe (FIFO), not a level file"},
      {{"--script", P("pipe.json")}, P("pipe.json") + ": is a named pipe (FIFO), not a script"},
      {{"--level", "/dev/zero"}, "/dev/zero: is a character device, not a level file"},
      {{"--level", P("absent.json")}, P("absent.json") + ": cannot open the level file: No such file or directory"},
      {{"--levels", P("levels")}, P("levels/02.json") + ": is a directory, not a level file"},
      {{"--level", ""}, "--level: the file name is empty"},
      {{"--script", ""}, "--script: the file name is empty"},
      {{"--dump", ""}, "--dump: the file name is empty"},
      {{"--levels", ""}, "--levels: the folder name is empty"},
      {{"--at", "1"}, "--at: gives the time of a --screenshot"},
      {{"--at", "nan", "--screenshot", P("shot.png")}, "--at: expected a finite number of seconds, got 'nan'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // One frame keeps the run short should an input be accepted by mistake.
    std::vector<std::string> args{"--headless", "--frames", "1", "--data-dir", P("data")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// A write the run could not make is a failed run, whatever was written before it.
TEST_F(BinaryTest, ATraceOrDumpOnAFullDiskExitsWith1) {
  // /dev/full opens normally and fails on writing, so the fault shows up only once the run is
  // under way. That is why the status is 1 here, but 2 for an output path that cannot be opened.
  // With so little output the error may not appear until the stream is flushed.
  for (const char* option : {"--trace", "--dump"}) {
    SCOPED_TRACE(option);
    const auto r = Run({"--headless", "--frames", "3", "--data-dir", P("data"), option, "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/dev/full: No space left on device"), std::string::npos) << r.err;
  }
}

TEST_F(BinaryTest, WithoutHeadlessItSaysSoAndRunsHeadless) {
  auto r = Run({"--frames", "2", "--data-dir", P("data"), "--dump", P("dump.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The notice goes to standard output; the run itself still succeeds.
  EXPECT_NE(r.out.find("running headless"), std::string::npos) << r.out;
  EXPECT_EQ(json::parse(ReadFile(dir / "dump.json"))["frame"], 2);
}

TEST_F(BinaryTest, HelpListsTheOptions) {
  auto r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--headless", "--frames", "--data-dir", "--script", "--trace", "--dump", "--seed",
                          "--screen", "--editor"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  // Every option reads alike: its name, at most one word for its value, then what it does
  // on the same line (a check's own description would be printed after the value's word).
  std::istringstream lines(r.out);
  int options = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  -")) continue;
    ++options;
    // Allows an optional "-h,", the long name, at most one word of letters, then two or more
    // spaces and a capital. "  --frames N  Stop" matches, while "  --frames N INT  Stop" does not,
    // as a single space follows the N.
    EXPECT_TRUE(std::regex_match(line, std::regex("  (-h,)?--[a-z-]+( [A-Za-z]+)? {2,}[A-Z].*"))) << line;
  }
  EXPECT_GT(options, 10) << r.out;  // the loop saw the option lines
}

// In-process runs: the extension points the game uses.
class RuntimeTest : public ::testing::Test {
 protected:
  // The registry is cleared before each test as well as after it, so scenes left by any other test
  // in the process cannot leak in.
  void SetUp() override {
    dir = MakeTempDir();
    engine::SceneManager::ClearRegistry();
    options.headless = true;
    options.dataDir = dir / "data";
  }
  void TearDown() override {
    engine::SceneManager::Unload();
    engine::SceneManager::ClearRegistry();
    // The data folder setting is dropped before the folder itself is deleted.
    engine::Paths::SetDataDir({});
    fs::remove_all(dir);
  }
  fs::path dir;
  app::Options options;
};

TEST_F(RuntimeTest, GameHooksScriptEventsAndDumpProviders) {
  app::Runtime rt;
  std::vector<std::string> seen;
  // Records when the scene is built; the expected list below puts this after the start hook.
  rt.RegisterScene(1, "Game", [&](engine::Scene& s) { seen.push_back("build " + s.name); });
  rt.AddStartHook([&] { seen.push_back("start"); });
  // Called with the event's arguments, it returns the action to run at the event's time. The name
  // is copied into that action because the argument list belongs to the caller and the action runs
  // later.
  rt.Events().Register("click", {"NAME"}, [&](const std::vector<std::string>& a) -> app::ScriptAction {
    std::string name = a[0];
    return [&, name](app::ScriptContext& c) { seen.push_back("click " + name + " @" + std::to_string(c.frame())); };
  });
  rt.AddFrameHook([&] {
    EXPECT_EQ(engine::SceneManager::Active().buildIndex, 1);
    // Frames count from 0, so 4 is the fifth. Without this request the run would last until 5 s
    // after the script's last event.
    if (engine::Time::frameCount() == 4) app::RequestQuit();  // the 5th frame is the last
  });
  rt.AddDumpProvider([](json& d) { d["level"] = {{"index", 2}}; });
  // 0.05 s at 60 frames a second is 3 frames, hence the "@3" expected below.
  std::ofstream(dir / "s.txt") << "0.05 click Play\n";
  options.script = dir / "s.txt";
  options.dump = dir / "dump.json";
  ASSERT_EQ(rt.Run(options), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "build Game", "click Play @3"}));
  EXPECT_EQ(rt.framesRun(), 5);
  json dump = json::parse(ReadFile(dir / "dump.json"));
  EXPECT_EQ(dump["frame"], 5);
  EXPECT_EQ(dump["level"]["index"], 2);
  // A store with nothing in it is dumped as an empty object, not as null.
  EXPECT_EQ(dump["store"], json::object());
}

TEST_F(RuntimeTest, OptionsHooksAddAndCheckOptions) {
  app::Runtime rt;
  int level = 0;
  rt.AddOptionsHook([&](CLI::App& cli) { cli.add_option("--level", level, "Level to play"); });
  // Runs after parsing, when level already holds the value given. The UsageError it throws becomes
  // status 2 and a message on standard error.
  rt.AddParsedHook([&](const app::Options&) {
    if (level < 0) throw app::UsageError("--level must not be negative");
  });
  // Kept in a variable because both argument arrays hold a pointer into it.
  std::string data = (dir / "data").string();
  const char* good[] = {"tapheap", "--headless", "--frames", "1", "--data-dir", data.c_str(), "--level", "3"};
  EXPECT_EQ(rt.Main(8, good), 0);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(rt.options().frames, 1);
  // Main is called a second time on the same Runtime, so the hooks must work again for a fresh
  // command line.
  const char* bad[] = {"tapheap", "--headless", "--frames", "1", "--data-dir", data.c_str(), "--level", "-2"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(rt.Main(8, bad), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("--level must not be negative"), std::string::npos);
}

TEST_F(RuntimeTest, ErrorDuringTheRunExitsWith1) {
  app::Runtime rt;
  // Run catches what a hook throws and turns it into a status and a message, so the exception does
  // not reach the test.
  rt.AddFrameHook([] { throw std::runtime_error("the heap fell over"); });
  options.frames = 3;
  testing::internal::CaptureStderr();
  EXPECT_EQ(rt.Run(options), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the heap fell over"), std::string::npos);
}

TEST(ScreenSizeTest, Parses) {
  EXPECT_EQ(app::ParseScreenSize("540x960"), (std::pair{540, 960}));
  EXPECT_EQ(app::ParseScreenSize("1x1"), (std::pair{1, 1}));
  // 16384 is the largest side accepted; 16385 is refused below.
  EXPECT_EQ(app::ParseScreenSize("16384x16384"), (std::pair{16384, 16384}));
  // Near misses: a capital X, spaces, signs, zero, a missing or third number. 99999999999 is
  // beyond a 32-bit int and must be refused rather than wrap around to some other size.
  for (const char* bad : {"", "540", "x960", "540x", "540X960", "-1x5", "0x5", "5x0", "5x5x5", "a x b", " 5x5",
                          "16385x5", "5x99999999999"})
    EXPECT_EQ(app::ParseScreenSize(bad), std::nullopt) << bad;
}

}  // namespace
