// What the binary and the level checker refuse up front (exit 2, nothing run) and what they
// survive: levels beyond the size limits, scripts and options that no run can mean, and a
// level that does not fit in memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/binary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tapheap_test::Quote;
using tapheap_test::ReadFile;
using ::testing::HasSubstr;

// A level with no blocks and no objectives, so that the size of its lattice is the one thing a
// test varies. A test that wants an objective overwrites the empty list.
json Lattice(int x, int y, int z) {
  return {{"levelObjectiveList", json::array()},
          {"gridLength", {{"x", x}, {"y", y}, {"z", z}}},
          {"levelDataList", json::array()}};
}

class LimitsTest : public tapheap_test::BinaryTest {
 protected:
  tapheap_test::Result RunGame(std::vector<std::string> args) {
    // The common options go in front, so the options a test passes follow them. `args` is a copy,
    // and the caller's list stays as it was.
    args.insert(args.begin(), {"--headless", "--data-dir", P("data")});
    return Run(args);
  }

  // Runs a program under a limit on its address space.
  tapheap_test::Result RunLimited(long kilobytes, const std::vector<std::string>& args) {
    // The shell sets the limit on itself, in units of 1024 bytes, and `exec` then puts the game in
    // the shell's place. The game thus inherits the limit, and the status that comes back is its
    // own: a death by signal is not turned into a shell's exit code.
    std::string cmd = "ulimit -v " + std::to_string(kilobytes) + "; exec " + Quote(TAPHEAP_BINARY);
    for (auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote(P("out.txt")) + " 2>" + Quote(P("err.txt")) + " </dev/null";
    int raw = std::system(cmd.c_str());
    // `std::system` returns a wait status, which holds an exit code only if the program exited by
    // itself. A program ended by a signal, as `abort` ends it, gives -1 here and so cannot pass
    // for an error exit with status 1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir / "out.txt"), ReadFile(dir / "err.txt")};
  }

  // The level checker is looked for in the folder of the game's binary.
  static fs::path LevelCheck() { return fs::path(TAPHEAP_BINARY).parent_path() / "levelcheck"; }
};

TEST_F(LimitsTest, AnEmptyLatticeWithNothingToMatchLoadsAndRuns) {
  json level = Lattice(0, 0, 0);
  // An objective with a count of 0 is present but asks for no match, which is a different input
  // from the empty list that `Lattice` gives.
  level["levelObjectiveList"] = json::array({{{"blockType", "Heart"}, {"count", 0}}});
  Write("empty.json", level.dump());
  Write("script.txt", "0.5 tap 270 480\n");
  auto r = RunGame({"--level", P("empty.json"), "--script", P("script.txt"), "--dump", P("dump.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  json d = json::parse(ReadFile(dir / "dump.json"));
  EXPECT_EQ(d["level"]["gridLength"], json::array({0, 0, 0}));
  EXPECT_TRUE(d["blocks"].empty());
}

TEST_F(LimitsTest, AHugeLatticeIsRefusedAtOnceNamingGridLength) {
  Write("huge.json", Lattice(100000, 100000, 100000).dump());
  // 100000 cubed is 10^15 cells, so the size has to be refused from the numbers alone, before room
  // is made for the cells.
  auto game = RunGame({"--level", P("huge.json"), "--trace", P("trace.jsonl")});
  EXPECT_EQ(game.status, 2);
  EXPECT_THAT(game.err, HasSubstr(P("huge.json") + ": gridLength.x: lattice size 100000 is more than the limit"));
  EXPECT_EQ(ReadFile(dir / "trace.jsonl"), "");

  ASSERT_TRUE(fs::exists(LevelCheck())) << LevelCheck();
  // Here it is the product that is too large: 1000 x 1000 x 1 is 1000000 cells, and the message
  // names `gridLength` as a whole where the first file's names `gridLength.x`.
  Write("cells.json", Lattice(1000, 1000, 1).dump());
  // Both files go to one call, so the test also shows that the checker goes on to the second file
  // after it has refused the first.
  const std::string cmd = Quote(LevelCheck().string()) + " " + Quote(P("huge.json")) + " " + Quote(P("cells.json")) +
                          " >" + Quote(P("out.txt")) + " 2>" + Quote(P("err.txt"));
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  const std::string err = ReadFile(dir / "err.txt");
  EXPECT_THAT(err, HasSubstr(P("huge.json") + ": gridLength.x: lattice size 100000"));
  EXPECT_THAT(err, HasSubstr(P("cells.json") + ": gridLength: the 1000x1000x1 lattice has 1000000 cells"));
  EXPECT_EQ(ReadFile(dir / "out.txt"), "");  // neither was called winnable
}

TEST_F(LimitsTest, ALevelTooLargeForMemoryIsAnErrorNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#elif TAPHEAP_EMULATED
  GTEST_SKIP() << "the emulator's own code buffer is larger than the limit";
#else
  // Within the level limits, but a quarter of a million cells do not fit in the limit.
  Write("big.json", Lattice(1000, 250, 1).dump());
  // 120 * 1024 units of 1024 bytes are 120 MiB, against a lattice of 1000 x 250 = 250000 cells.
  constexpr long kLimit = 120 * 1024;
  auto r = RunLimited(kLimit, {"--headless", "--frames", "2", "--data-dir", P("data"), "--level", P("big.json")});
  // Status 1 is a run that failed, 2 would be a level refused up front, and -1 a game ended by a
  // signal.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("tapheap: error: out of memory"));
  // The same limit is ample for a shipped level: the level's size is what ran out.
  r = RunLimited(kLimit, {"--headless", "--frames", "2", "--data-dir", P("data")});
  EXPECT_EQ(r.status, 0) << r.err;
#endif
}

TEST_F(LimitsTest, ScriptsBeyondTheirBoundsExitBeforeAnythingRuns) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"0.5 tap 10 10\n1e300 tap 10 10\n", "script.txt:2: time 1e300 is later than 86400 s"},
      {"0.5 tap 1e39 0\n", "script.txt:1: tap X: 1e39 is beyond a 32-bit number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Write("script.txt", c.script);
    auto r = RunGame({"--script", P("script.txt"), "--trace", P("trace.jsonl")});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // Stricter than an empty trace: the script is refused before the trace file is even created.
    EXPECT_FALSE(fs::exists(dir / "trace.jsonl"));
  }
}

TEST_F(LimitsTest, OptionsThatCannotBeMeantAreRefusedUpFront) {
  fs::create_directories(dir / "folder");
  Write("file", "");
  fs::create_directories(dir / "links");
  // The link's target is never created. The good level copied beside it means the folder cannot be
  // refused for holding no level at all.
  fs::create_symlink(dir / "links" / "gone.json", dir / "links" / "00.json");
  fs::copy_file(fs::path(TAPHEAP_CONTENT_DIR) / "levels" / "001.json", dir / "links" / "01.json");
  // The numbers sit just past a limit or far beyond it: 5184001 is one more than 86400 s at 60
  // frames a second, and 4294967296 is 2^32, one more than the largest 32-bit seed. The folder
  // /proc/self exists but takes no new files, so that path passes a check of its folder and fails
  // on writing.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--dump", P("folder")}, "--dump: " + P("folder") + " is a directory"},
      {{"--dump", P("file") + "/dump.json"}, "--dump: " + P("file") + " is not a directory"},
      {{"--dump", P("missing") + "/dump.json"}, "--dump: directory " + P("missing") + " does not exist"},
      {{"--dump", "/proc/self/dump.json"}, "--dump: cannot write /proc/self/dump.json"},
      {{"--autoplay", "--play-levels", "0"}, "--play-levels: expected a number of levels from 1 to 10000, got '0'"},
      {{"--autoplay", "--play-levels", "99999999999999"}, "--play-levels: expected a number of levels from 1 to"},
      {{"--frames", "5184001"}, "--frames: expected a number of frames from 0 to 5184000, got '5184001'"},
      {{"--screen", "100000x960"}, "--screen: expected WIDTHxHEIGHT in pixels, each from 1 to 16384"},
      {{"--seed", "4294967296"}, "--seed: expected a seed from 0 to 4294967295, got '4294967296'"},
      {{"--levels", P("links")}, P("links") + "/00.json: is a dangling link to " + P("links") + "/gone.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    auto args = c.args;
    args.insert(args.end(), {"--trace", P("trace.jsonl")});
    auto r = RunGame(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // An empty trace file is allowed here, but a line in it would mean that something had run.
    EXPECT_FALSE(fs::exists(dir / "trace.jsonl") && !ReadFile(dir / "trace.jsonl").empty());
  }
  // A dump path that is only checked leaves no file behind when the run stops early.
  auto r = RunGame({"--dump", P("d.json"), "--trace", P("missing") + "/t.jsonl"});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(dir / "d.json"));
}

}  // namespace
