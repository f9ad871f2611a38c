// Through the binary: taps on vanishing blocks, overlapping punches, the Control key's
// pointer, stores the game may not use, and stored numbers at their limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "support/binary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tapheap_test::ReadFile;
using tapheap_test::ReadJsonLines;

// One block of a test level: its type and the lattice cell it starts in.
struct Placed {
  const char* blockType;
  int x, y, z;
};

// Writes a level of x by y by z cells holding just these blocks, each with the feature type None.
// `objectives` is the JSON text of the objective list, "[]" for none; text that does not parse
// throws, which fails the test.
std::string LevelJson(int x, int y, int z, const std::vector<Placed>& blocks, const std::string& objectives) {
  json level;
  level["levelObjectiveList"] = json::parse(objectives);
  level["gridLength"] = {{"x", x}, {"y", y}, {"z", z}};
  level["levelDataList"] = json::array();
  for (const Placed& b : blocks)
    level["levelDataList"].push_back({{"levelBlockData", {{"blockType", b.blockType}, {"featureType", "None"}}},
                                      {"gridIndex", {{"x", b.x}, {"y", b.y}, {"z", b.z}}}});
  return level.dump(2);
}

// Three Hearts in a row: tapped at 0.5, 0.8 and 1.1 s they match.
std::string ThreeHearts(const std::string& objectives) {
  return LevelJson(3, 1, 1, {{"Heart", 0, 0, 0}, {"Heart", 1, 0, 0}, {"Heart", 2, 0, 0}}, objectives);
}
constexpr const char* kTapThreeHearts = "0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n";

class PlayGuardsTest : public tapheap_test::BinaryTest {
 protected:
  tapheap_test::Result Play(const std::string& level, const std::string& script, std::vector<std::string> more = {}) {
    Write("level.json", level);
    Write("script.txt", script);
    std::vector<std::string> args{"--headless", "--level",  P("level.json"), "--script", P("script.txt"),
                                  "--data-dir", P("data"), "--trace",       P("trace.jsonl"), "--dump",
                                  P("dump.json")};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  json Dump() { return json::parse(ReadFile(dir / "dump.json")); }
  std::vector<json> Trace() { return ReadJsonLines(dir / "trace.jsonl"); }
  // The frame numbers of the trace lines of one kind whose field has this value, in the order of
  // the trace. Lines without the field are passed over, so their number is also how often the
  // event happened.
  std::vector<int> Frames(const std::string& kind, const std::string& field, const json& value) {
    std::vector<int> frames;
    for (auto& l : Trace())
      if (l["kind"] == kind && l.contains(field) && l[field] == value) frames.push_back(l["frame"]);
    return frames;
  }
  // Values in the store of the data directory before the run.
  void Plant(const std::map<std::string, int>& values) {
    // The store is written from the test's own process, through the engine's code. It has to be
    // closed before the game opens the same file, and the data directory is reset so that later
    // code in this process does not go on using it.
    engine::Paths::SetDataDir(dir / "data");
    for (auto& [key, value] : values) engine::Store::SetInt(key, value);
    engine::Store::Close();
    engine::Paths::SetDataDir({});
  }
};

TEST_F(PlayGuardsTest, TapOnAVanishingBlockLeavesTheTrayEmpty) {
  // The three Hearts match and vanish in the tray's front slots; the last tap lands on
  // slot 0 while the first Heart is still there.
  auto r = Play(LevelJson(5, 1, 5, {{"Heart", 0, 0, 0}, {"Heart", 2, 0, 0}, {"Heart", 4, 0, 0}, {"Star", 0, 0, 2}},
                          R"([{"blockType":"Sun","count":3}])"),
                "0.5 tapcell 0 0 0\n0.7 tapcell 2 0 0\n0.9 tapcell 4 0 0\n1.3 tap 110 120\n");
  ASSERT_EQ(r.status, 0) << r.err;
  json d = Dump();
  for (auto& slot : d["tray"]) EXPECT_EQ(slot, nullptr) << d["tray"];
  int matched = 0;
  for (auto& b : d["blocks"]) {
    EXPECT_FALSE(b["isInInventory"].get<bool>()) << b;
    // A matched block must have finished vanishing by the time of the dump; one still active would
    // be a leftover.
    if (b["isMatched"].get<bool>()) {
      ++matched;
      EXPECT_FALSE(b["active"].get<bool>()) << b;
    }
  }
  EXPECT_EQ(matched, 3);
  EXPECT_EQ(Frames("sound", "sound", "Tap").size(), 3u);  // the last tap: no sound...
  EXPECT_EQ(Frames("haptic", "pulse", "light").size(), 3u);  // ...and no pulse
}

TEST_F(PlayGuardsTest, ObjectiveCountIsBackAtScaleOneHalfASecondAfterAMatch) {
  // Nine Hearts are asked for and three are matched, so 6 remain, the level is not won and the
  // counter stays in use. 120 frames are 2 s, which leaves time after the last tap at 1.1 s.
  auto r = Play(ThreeHearts(R"([{"blockType":"Heart","count":9}])"), kTapThreeHearts, {"--frames", "120"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto matches = Frames("sound", "sound", "MatchCombo1");
  ASSERT_EQ(matches.size(), 3u);
  json d = Dump();
  // A dump taken sooner could catch the counter in the middle of its punch, and the scale below
  // would then prove nothing, so the test stops here.
  ASSERT_GE(d["frame"].get<int>() - matches[0], 30);  // 0.5 s after the match
  EXPECT_EQ(d["ui"]["objectives"][0]["text"], "6");
  // Compared exactly: a punch that starts during another must not leave the text at a scale in
  // between.
  EXPECT_EQ(d["ui"]["objectives"][0]["scale"], 1.0);
}

TEST_F(PlayGuardsTest, LeftControlWhileTheMouseIsDownAddsASecondPointer) {
  // The mouse is never released, so both pointers are still down when the run ends at frame 60, 1
  // s in. The key belongs to the testers' tools and needs --dev.
  auto r = Play(ThreeHearts("[]"), "0.5 down 0 100 300\n0.6 keydown LeftControl\n", {"--frames", "60", "--dev"});
  ASSERT_EQ(r.status, 0) << r.err;
  json input = Dump()["input"];
  EXPECT_EQ(input["state"], "TwoDown");
  ASSERT_EQ(input["pointers"].size(), 2u) << input;
  EXPECT_EQ(input["pointers"][0]["id"], 0);
  EXPECT_NE(input["pointers"][1]["id"], 0);
  EXPECT_EQ(input["pointers"][1]["x"], 100.0);  // at the mouse
  EXPECT_EQ(input["pointers"][1]["y"], 300.0);
}

TEST_F(PlayGuardsTest, DumpReportsTheMainCameraLocalPosition) {
  auto r = Play(ThreeHearts("[]"), "", {"--frames", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The expected position is read from the shipped scene, so moving the camera there does not
  // break the test.
  json authored = json::parse(ReadFile(fs::path(TAPHEAP_CONTENT_DIR) / "scene.json"))["camera"]["localPosition"];
  json expected = {authored["x"], authored["y"], authored["z"]};
  json got = Dump()["camera"]["localPosition"];
  // The size is settled first because the loop below reads three elements, and a missing one would
  // throw instead of failing with a clear message.
  ASSERT_EQ(got.size(), 3u) << got;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i].get<double>(), expected[i].get<double>(), 1e-5) << got;
}

// ---- The store ----

struct UnusableStore {
  // One way to make a store unusable. `make` spoils the data directory after the test has prepared
  // it, and `reason` is the text the error must contain. As `make` is a plain function pointer,
  // its lambdas cannot capture anything.
  const char* name;
  bool needsUnprivileged;  // permissions do not stop root: the run drops to nobody
  void (*make)(const fs::path& data);
  const char* reason;
};

const UnusableStore kUnusableStores[] = {
    {"a folder in place of the store", false,
     [](const fs::path& data) { fs::create_directories(data / "store.sqlite"); }, "Is a directory"},
    {"a store the game may not read", true,
     [](const fs::path& data) { fs::permissions(data / "store.sqlite", fs::perms::none); }, "Permission denied"},
    {"a store the game may not write", true,
     [](const fs::path& data) { fs::permissions(data / "store.sqlite", fs::perms::all & ~fs::perms::owner_write &
                                                                            ~fs::perms::group_write &
                                                                            ~fs::perms::others_write); },
     "cannot be written"},
    {"a data directory the game may not write", true,
     [](const fs::path& data) {
       // The file itself is opened to everyone, so that the folder alone stands in the way: SQLite
       // has to create its journal files beside the database.
       fs::permissions(data / "store.sqlite", fs::perms::all);
       fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     },
     "cannot be written"},
    // No store yet: the reason is the folder's, not the database library's "unable to open".
    {"a fresh store in a folder the game may not write", true,
     [](const fs::path& data) {
       // The files go before the folder loses its write permission, as removing them needs it.
       // Removing one that is not there is no error.
       for (const char* f : {"store.sqlite", "store.sqlite-wal", "store.sqlite-shm"}) fs::remove(data / f);
       fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     },
     "cannot be written: Permission denied"},
};

TEST_F(PlayGuardsTest, StoreThatCannotBeOpenedOrWrittenStopsTheRunBeforeAnyPlayAndIsKept) {
  const bool root = geteuid() == 0;
  for (const UnusableStore& c : kUnusableStores) {
    SCOPED_TRACE(c.name);
    const fs::path data = dir / "data";
    // Each case starts from nothing. This works for a user other than root because the end of the
    // loop gives the owner back the rights to the folder.
    fs::remove_all(data);
    fs::remove_all(dir / "out");
    // The trace goes to a folder apart from the data directory, so that it can still be written
    // when the data directory cannot.
    fs::create_directories(dir / "out");
    launcher.clear();
    if (c.needsUnprivileged && root) {
      // The skip leaves the whole test, not just this case; the first case needs no other user and
      // has run by then.
      if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to drop root";
      launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
      // The unprivileged user must be able to pass through the test's folder and to write the
      // trace, or the run would fail for a reason other than the store.
      fs::permissions(dir, fs::perms::all);
      fs::permissions(dir / "out", fs::perms::all);
    }
    // The first case needs the store's path free for its folder, so nothing is planted there. The
    // comparison is with the name in the table: change both together.
    if (std::string(c.name) != "a folder in place of the store") {
      Plant({{"LevelKey", 4}});
      // Everything is opened up first, so the restrictions that `make` adds are the ones under
      // test.
      fs::permissions(data, fs::perms::all);
    }
    c.make(data);
    Write("level.json", ThreeHearts("[]"));
    Write("script.txt", kTapThreeHearts);
    fs::permissions(dir / "level.json", fs::perms::all);
    fs::permissions(dir / "script.txt", fs::perms::all);
    auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir",
                  data.string(), "--trace", P("out/trace.jsonl")});
    // Cleared at once, so that no later run in this test is started as the other user.
    launcher.clear();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find((data / "store.sqlite").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // A trace may exist, but a scene line in it would mean that the game had gone on past the bad
    // store.
    for (auto& line : ReadJsonLines(dir / "out" / "trace.jsonl")) EXPECT_NE(line["kind"], "scene") << line;

    // The rights come back before the folder is listed, which its owner could not count on
    // otherwise. No entry may have "broken" in its name: the store must not have been set aside.
    fs::permissions(data, fs::perms::owner_all);
    for (auto& e : fs::directory_iterator(data))
      EXPECT_EQ(e.path().filename().string().find("broken"), std::string::npos) << e.path();
    // Three outcomes are possible: a store file, which must still hold the planted level 4; the
    // folder of the first case, which must still be a folder; or no store at all, as in the last
    // case, where there is nothing to compare.
    if (fs::is_regular_file(data / "store.sqlite")) {
      fs::permissions(data / "store.sqlite", fs::perms::owner_read | fs::perms::owner_write);
      engine::Paths::SetDataDir(data);
      EXPECT_EQ(engine::Store::GetInt("LevelKey"), 4);  // the progress is still there
      engine::Store::Close();
      engine::Paths::SetDataDir({});
    } else if (fs::exists(data / "store.sqlite")) {
      EXPECT_TRUE(fs::is_directory(data / "store.sqlite"));
    }
    EXPECT_EQ(r.err.find("(prepare)"), std::string::npos) << r.err;
  }
}

// ---- Stored numbers at their limits ----

TEST_F(PlayGuardsTest, MoneyAtTheTopStaysThereAfterAWin) {
  // A win adds coins, and one coin more than `INT_MAX` would overflow a signed int, so the sum has
  // to stop at the top.
  Plant({{"MoneyCountKey", INT_MAX}});
  auto r = Play(ThreeHearts(R"([{"blockType":"Heart","count":3}])"),
                std::string(kTapThreeHearts) + "3.0 click ContinueButton\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;  // no overflow caught by a sanitizer
  json d = Dump();
  EXPECT_EQ(d["store"]["MoneyCountKey"], INT_MAX);
  // No level was planted, so the 1 shows that the win was counted. Without this, money that stayed
  // put could just mean that nothing was won.
  EXPECT_EQ(d["store"]["LevelKey"], 1);
  EXPECT_EQ(d["ui"]["totalCoinText"], std::to_string(INT_MAX));
}

TEST_F(PlayGuardsTest, LevelIndexAtTheTopNeverShowsANegativeLevel) {
  // The label shows the index plus one, as index 0 reads "Level 1". At `INT_MAX` that sum would
  // overflow, and the win would push the index itself over as well; both must stay at `INT_MAX`.
  Plant({{"LevelKey", INT_MAX}});
  auto r = Play(ThreeHearts(R"([{"blockType":"Heart","count":3}])"),
                std::string(kTapThreeHearts) + "3.0 click ContinueButton\n");
  ASSERT_EQ(r.status, 0) << r.err;
  json d = Dump();
  EXPECT_EQ(d["store"]["LevelKey"], INT_MAX);
  for (auto& label : d["ui"]["levelTexts"]) EXPECT_EQ(label, "Level " + std::to_string(INT_MAX));
  for (auto& l : Trace()) {
    // The kind is checked first because `level` is a number in analytics lines but a severity such
    // as "warning" in log lines.
    if (l["kind"] == "analytics") {
      EXPECT_EQ(l["level"], INT_MAX) << l;
    }
  }
  // -2147483648 is what `INT_MAX` + 1 becomes when it wraps. Searching the raw text covers every
  // kind of line, not just analytics.
  EXPECT_EQ(ReadFile(dir / "trace.jsonl").find("-2147483648"), std::string::npos);
}

TEST_F(PlayGuardsTest, StoredNegativeMoneyAndLevelReadAsZeroWithAWarning) {
  Plant({{"MoneyCountKey", -5}, {"LevelKey", -3}});
  auto r = Play(ThreeHearts("[]"), "", {"--frames", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  json d = Dump();
  EXPECT_EQ(d["ui"]["totalCoinText"], "0");
  // The stored -3 counts as index 0, which is shown as level 1.
  EXPECT_EQ(d["ui"]["levelTexts"][0], "Level 1");
  int warnings = 0;
  for (auto& l : Trace())
    if (l["kind"] == "log" && l["level"] == "warning") {
      const std::string text = l["text"];
      // Adds 1 for a line that names either key, and still 1 if it names both.
      warnings += text.find("MoneyCountKey") != std::string::npos || text.find("LevelKey") != std::string::npos;
    }
  // Exactly two lines for the two bad values, so a warning repeated at each read would fail the
  // test too.
  EXPECT_EQ(warnings, 2);
}

}  // namespace
