// The game end to end through the binary: scripts of taps, the autoplayer, broken levels.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

#include "support/binary.h"

namespace {

using nlohmann::json;
using tapheap_test::ReadFile;
using tapheap_test::ReadJsonLines;

// A row of blocks along x: from the scene's camera every block's centre is in sight.
std::string RowLevel(const std::vector<std::string>& symbols, const std::string& objectives) {
  json level;
  level["levelObjectiveList"] = json::parse(objectives);
  level["gridLength"] = {{"x", symbols.size()}, {"y", 1}, {"z", 1}};
  level["levelDataList"] = json::array();
  for (size_t i = 0; i < symbols.size(); ++i)
    level["levelDataList"].push_back({{"levelBlockData", {{"blockType", symbols[i]}, {"featureType", "None"}}},
                                      {"gridIndex", {{"x", i}, {"y", 0}, {"z", 0}}}});
  return level.dump(2);
}

class GameBinaryTest : public tapheap_test::BinaryTest {
 protected:
  // Runs a script on a level placed in the scene; returns the trace lines.
  std::vector<json> Play(const std::string& level, const std::string& script, tapheap_test::Result* result = nullptr) {
    Write("level.json", level);
    Write("script.txt", script);
    auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data"),
                  "--trace", P("trace.jsonl"), "--dump", P("dump.json")});
    EXPECT_EQ(r.status, 0) << r.err;
    if (result) *result = r;
    return ReadJsonLines(dir / "trace.jsonl");
  }
  json Dump() { return json::parse(ReadFile(dir / "dump.json")); }

  static int Count(const std::vector<json>& trace, const std::string& kind, const std::string& field,
                   const json& value) {
    int n = 0;
    for (auto& l : trace)
      if (l["kind"] == kind && l.contains(field) && l[field] == value) ++n;
    return n;
  }
  static std::vector<int> Frames(const std::vector<json>& trace, const std::string& kind, const std::string& field,
                                 const json& value) {
    std::vector<int> f;
    for (auto& l : trace)
      if (l["kind"] == kind && l.contains(field) && l[field] == value) f.push_back(l["frame"]);
    return f;
  }
};

TEST_F(GameBinaryTest, RoadOfOneTapFromTapToWin) {
  auto trace = Play(RowLevel({"Heart", "Star", "Heart", "Heart"}, R"([{"blockType":"Heart","count":3}])"),
                    "0.5 tapcell 0 0 0\n1.0 tapcell 1 0 0\n1.5 tapcell 2 0 0\n2.0 tapcell 3 0 0\n");
  EXPECT_EQ(Count(trace, "sound", "sound", "Tap"), 4);
  EXPECT_EQ(Count(trace, "haptic", "pulse", "light"), 4);
  auto matches = Frames(trace, "sound", "sound", "MatchCombo1");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0], matches[2]);  // the three blocks of a match in one frame
  EXPECT_EQ(Count(trace, "haptic", "pulse", "medium"), 3);
  EXPECT_EQ(Count(trace, "log", "text", "Success"), 1);
  EXPECT_EQ(Count(trace, "sound", "sound", "LevelCompleted"), 1);
  EXPECT_EQ(Count(trace, "sound", "sound", "LevelFinish"), 0);  // the Star is still in the tray
  EXPECT_EQ(Count(trace, "haptic", "pulse", "success"), 1);
  int completed = 0;
  for (auto& l : trace)
    if (l["kind"] == "analytics" && l["event"] == "completed" && l["level"] == 1) ++completed;
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Count(trace, "log", "text", "XXXLevelCompleted1"), 1);

  json d = Dump();
  EXPECT_EQ(d["store"]["LevelKey"], 1);
  EXPECT_EQ(d["income"], 3);
  EXPECT_EQ(d["tray"][0], "Star");
  EXPECT_TRUE(d["ui"]["successPanel"].get<bool>());
  EXPECT_EQ(d["ui"]["incomeText"], "3");
  EXPECT_EQ(d["level"]["template"], nullptr);
  EXPECT_TRUE(d["ui"]["objectives"][0]["tick"].get<bool>());
  // The analytics back end keeps the events beside the log lines.
  auto events = ReadJsonLines(dir / "data" / "analytics.jsonl");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "started");
  EXPECT_EQ(events[1]["event"], "completed");
}

TEST_F(GameBinaryTest, TrayKeepsTrayOrder) {
  Play(RowLevel({"Star", "Heart", "Moon", "Heart"}, R"([{"blockType":"Heart","count":3}])"),
       "0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n1.4 tapcell 3 0 0\n");
  json d = Dump();
  json expected = {"Heart", "Heart", "Star", "Moon", nullptr, nullptr, nullptr};
  EXPECT_EQ(d["tray"], expected);
  EXPECT_EQ(d["addingCount"], 0);
  EXPECT_FALSE(d["isControlInProgress"].get<bool>());
  EXPECT_EQ(d["input"]["state"], "Idle");
  int inTray = 0;
  for (auto& b : d["blocks"]) inTray += b["isInInventory"].get<bool>();
  EXPECT_EQ(inTray, 4);
}

TEST_F(GameBinaryTest, FullTrayWithoutMatchLosesAndRetryReplays) {
  std::vector<std::string> seven{"Clover", "Crown", "Fire", "Heart", "Leaf", "Moon", "Paw"};
  std::string script;
  for (int i = 0; i < 7; ++i) script += std::to_string(0.5 + 0.3 * i) + " tapcell " + std::to_string(i) + " 0 0\n";
  script += "5.0 click RetryButton\n";
  auto trace = Play(RowLevel(seven, R"([{"blockType":"Heart","count":3}])"), script);
  EXPECT_EQ(Count(trace, "log", "text", "Fail"), 1);
  EXPECT_EQ(Count(trace, "scene", "index", 1), 2);
  EXPECT_EQ(Count(trace, "sound", "sound", "LevelFail"), 1);
  EXPECT_EQ(Count(trace, "haptic", "pulse", "failure"), 1);
  EXPECT_EQ(Count(trace, "log", "text", "XXXLevelFailed1"), 1);
  json d = Dump();
  EXPECT_FALSE(d["store"].contains("LevelKey"));  // a loss replays the same level
  EXPECT_FALSE(d["ui"]["failedPanel"].get<bool>());
  EXPECT_EQ(d["tray"][0], nullptr);  // a fresh attempt
  EXPECT_EQ(d["ui"]["levelTexts"][0], "Level 1");
}

TEST_F(GameBinaryTest, ContinueStoresTheCoinsAndLoadsTheNextScene) {
  // Win, press the success panel's control, and see the coins stored and the next scene.
  auto trace = Play(RowLevel({"Heart", "Heart", "Heart"}, R"([{"blockType":"Heart","count":3}])"),
                    "0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n3.0 click ContinueButton\n");
  EXPECT_EQ(Count(trace, "sound", "sound", "LevelFinish"), 1);  // every block matched
  EXPECT_EQ(Count(trace, "scene", "index", 1), 2);
  json d = Dump();
  EXPECT_EQ(d["store"]["MoneyCountKey"], 3);
  EXPECT_EQ(d["store"]["LevelKey"], 1);
  EXPECT_EQ(d["ui"]["totalCoinText"], "3");
  EXPECT_FALSE(d["ui"]["successPanel"].get<bool>());
}

// Every shipped level, barrels and gum included, in one run.
TEST_F(GameBinaryTest, AutoplayWinsTheShippedLevels) {
  int shipped = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels"))
    shipped += e.path().extension() == ".json";
  ASSERT_GE(shipped, 20);
  auto r = Run({"--headless", "--autoplay", "--data-dir", P("data"), "--dump", P("dump.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::regex line(R"(level (\d+): (won|lost), (\d+) taps, [0-9.]+ s, (\d+) coins)");
  int levels = 0, coins = 0;
  std::istringstream out(r.out);
  for (std::string l; std::getline(out, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    ++levels;
    EXPECT_EQ(std::stoi(m[1]), levels);
    EXPECT_EQ(m[2], "won") << l;
    coins += std::stoi(m[4]);
  }
  EXPECT_EQ(levels, shipped) << r.out;
  json d = Dump();
  EXPECT_EQ(d["store"]["LevelKey"], shipped);
  EXPECT_EQ(d["store"]["MoneyCountKey"], coins);
}

TEST_F(GameBinaryTest, BrokenLevelExitsBeforeTheSceneStarts) {
  struct Case {
    std::string level;
    std::string field;
    std::string value;
  } cases[] = {
      {RowLevel({"Heart"}, "[]").replace(RowLevel({"Heart"}, "[]").find("\"x\": 0"), 6, "\"x\": 5"),
       "levelDataList[0].gridIndex", "(5, 0, 0)"},
      {RowLevel({"Heart"}, R"([{"blockType":"Hearts","count":3}])"), "levelObjectiveList[0].blockType", "Hearts"},
  };
  for (auto& c : cases) {
    Write("broken.json", c.level);
    auto r = Run({"--headless", "--level", P("broken.json"), "--data-dir", P("data"), "--trace", P("t.jsonl")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.field), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.value), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "t.jsonl"), "");  // nothing ran
  }
  std::filesystem::create_directories(dir / "empty");
  auto r = Run({"--headless", "--levels", P("empty"), "--data-dir", P("data")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no level files"), std::string::npos) << r.err;
}

TEST_F(GameBinaryTest, ScriptEventThatCannotBeCarriedOutNamesItsLine) {
  tapheap_test::Result r;
  Write("level.json", RowLevel({"Heart"}, "[]"));
  Write("script.txt", "0.5 tapcell 0 0 0\n1.0 tapcell 0 0 0\n");
  r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("script.txt:2:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(0, 0, 0)"), std::string::npos) << r.err;
  Write("script.txt", "0.5 click NoSuchButton\n");
  r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("script.txt:1:"), std::string::npos) << r.err;
  Write("script.txt", "0.5 tapcell 0 zero 0\n");
  r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("script.txt:1:"), std::string::npos) << r.err;
}

TEST_F(GameBinaryTest, LevelCameraDistanceIsAppliedByTheShippedAssembly) {
  json level = json::parse(RowLevel({"Heart", "Star"}, "[]"));
  level["useCameraZ"] = true;
  level["cameraZ"] = -12;
  Play(level.dump(), "0.2 tapcell 0 0 0\n");
  json d = Dump();
  ASSERT_TRUE(d.contains("camera")) << d.dump();
  EXPECT_FLOAT_EQ(d["camera"]["localPosition"][2].get<float>(), -12);
}

// A copy of the shipped content/ that a designer changes.
class ContentCopyTest : public GameBinaryTest {
 protected:
  void SetUp() override {
    GameBinaryTest::SetUp();
    std::filesystem::copy(TAPHEAP_CONTENT_DIR, dir / "content", std::filesystem::copy_options::recursive);
  }
  void EditScene(const std::function<void(json&)>& edit) {
    json scene = json::parse(ReadFile(dir / "content" / "scene.json"));
    edit(scene);
    std::ofstream(dir / "content" / "scene.json") << scene.dump(2);
  }
};

TEST_F(ContentCopyTest, ContentFolderSuppliesTheSceneValuesAndTheLevels) {
  EditScene([](json& s) { s["tray"]["slotCount"] = 4; });
  std::filesystem::remove_all(dir / "content" / "levels");
  std::filesystem::create_directories(dir / "content" / "levels");
  std::ofstream(dir / "content" / "levels" / "01.json") << RowLevel({"Moon", "Moon"}, "[]");
  auto r = Run({"--headless", "--content", P("content"), "--data-dir", P("data"), "--frames", "5", "--dump",
                P("dump.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  json d = Dump();
  EXPECT_EQ(d["tray"].size(), 4u);
  EXPECT_EQ(d["level"]["gridLength"], json::array({2, 1, 1}));

  // --levels still names the level folder.
  std::filesystem::create_directories(dir / "other");
  std::ofstream(dir / "other" / "01.json") << RowLevel({"Sun", "Sun", "Sun"}, "[]");
  r = Run({"--headless", "--content", P("content"), "--levels", P("other"), "--data-dir", P("data"), "--frames", "5",
           "--dump", P("dump.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Dump()["level"]["gridLength"], json::array({3, 1, 1}));
}

TEST_F(ContentCopyTest, SceneFileWithOneWrongTypeExitsBeforeTheSceneStarts) {
  EditScene([](json& s) { s["camera"]["fieldOfView"] = "wide"; });
  auto r = Run({"--headless", "--content", P("content"), "--data-dir", P("data"), "--trace", P("t.jsonl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(P("content/scene.json")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("camera.fieldOfView"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"wide\""), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir / "t.jsonl"), "");  // nothing ran

  r = Run({"--headless", "--content", P("nowhere"), "--data-dir", P("data")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--content " + P("nowhere")), std::string::npos) << r.err;
}

}  // namespace
