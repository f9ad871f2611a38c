// The game end to end through the binary: scripts of taps, the autoplayer, broken levels.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

#include "engine/math/math.h"
#include "engine/tween/ease.h"
#include "support/binary.h"
#include "support/sweep.h"

namespace {

using nlohmann::json;
using tapheap_test::ReadFile;
using tapheap_test::ReadJsonLines;

// A row of blocks along x: from the scene's camera every block's centre is in sight.
using tapheap_test::RowLevel;

class GameBinaryTest : public tapheap_test::GameRunTest {};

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
  std::vector<std::string> args = {"--headless", "--autoplay", "--data-dir", P("data"), "--dump", P("dump.json")};
  // The sanitizer and emulated builds play the first 20: the same code, a fifth of the time.
  if (tapheap_test::kSampled) {
    shipped = 20;
    args.insert(args.end(), {"--play-levels", "20"});
  }
  auto r = Run(args);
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

// Camera, hints and settings: each run starts the binary on a level placed in the scene
// with its own data directory, so a second run in the same one sees what the first stored.
class CameraAndSettingsBinaryTest : public tapheap_test::BinaryTest {
 protected:
  struct Run_ {
    std::vector<json> trace;
    json dump;
  };
  Run_ RunIn(const std::string& data, const std::string& script, int frames, bool useCameraRotation = true) {
    json level = json::parse(RowLevel({"Heart", "Star", "Moon"}, R"([{"blockType":"Paw","count":1}])"));
    level["useCameraRotation"] = useCameraRotation;
    Write("level.json", level.dump());
    Write("script.txt", script);
    auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P(data),
                  "--trace", P("trace.jsonl"), "--dump", P("dump.json"), "--frames", std::to_string(frames), "--dev"});
    EXPECT_EQ(r.status, 0) << r.err;
    return {ReadJsonLines(dir / "trace.jsonl"), json::parse(ReadFile(dir / "dump.json"))};
  }
  static json SceneValues() { return json::parse(ReadFile(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "scene.json")); }
  // The pivot's turn since the scene put it there, as an angle about its own local y;
  // fails when the turn has a part about another axis.
  static float TurnAboutLocalY(const json& dump) {
    const json values = SceneValues();
    const json& e = values["camera"]["pivotEulerAngles"];
    const engine::Quat start = engine::QuatFromEuler({e["x"].get<float>(), e["y"].get<float>(), e["z"].get<float>()});
    const json& q = dump["camera"]["pivotRotation"]["quaternion"];
    const engine::Quat now(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>());
    const engine::Quat turn = glm::inverse(start) * now;
    EXPECT_NEAR(turn.x, 0, 1e-4f);
    EXPECT_NEAR(turn.z, 0, 1e-4f);
    return engine::Rad2Deg(2 * std::atan2(turn.y, turn.w));
  }
  static std::vector<bool> Tutorials(const json& dump) { return dump["ui"]["tutorials"].get<std::vector<bool>>(); }
  static int Count(const std::vector<json>& trace, const std::string& kind) {
    int n = 0;
    for (auto& l : trace) n += l["kind"] == kind;
    return n;
  }
};

// Press, a first move past the orbit threshold (seen one event late), then a move of
// 60 px to the right that orbits; released at 0.65 s.
const char* kOrbitRight = "0.5 down 0 100 300\n0.55 drag 0 160 300\n0.6 drag 0 220 300\n0.65 up 0 220 300\n";

TEST_F(CameraAndSettingsBinaryTest, DragToTheRightTurnsThePivotAboutItsLocalYAndRunsOn) {
  // The orbit event is delivered before frame 36; its run-on then adds the tween's whole
  // value at each of the next frames for cameraRotateTime.
  const json values = SceneValues();
  const float m = values["gameManager"]["cameraRotationMultiplier"];
  const float T = values["gameManager"]["cameraRotateTime"];
  const int runOnFrames = static_cast<int>(std::lround(T * 60));
  float expected = 60 * m;
  for (int k = 1; k <= runOnFrames; ++k)
    expected += 60 * m * (1 - engine::tween::Evaluate(engine::tween::Ease::OutQuad, k / (T * 60)));

  const float atRelease = TurnAboutLocalY(RunIn("a", kOrbitRight, 39).dump);
  const float midway = TurnAboutLocalY(RunIn("b", kOrbitRight, 36 + runOnFrames / 2).dump);
  const float done = TurnAboutLocalY(RunIn("c", kOrbitRight, 36 + runOnFrames).dump);
  const float later = TurnAboutLocalY(RunIn("d", kOrbitRight, 36 + runOnFrames + 60).dump);
  EXPECT_GT(atRelease, 60 * m);
  EXPECT_LT(atRelease, midway);
  EXPECT_LT(midway, done);
  EXPECT_NEAR(done, expected, 0.05f);
  EXPECT_FLOAT_EQ(later, done);

  // A press at 0.7 s (before frame 42) stops the run-on at once: the pivot stays as it
  // was after frame 41.
  const float beforePress = TurnAboutLocalY(RunIn("e", kOrbitRight, 41).dump);
  const float pressed = TurnAboutLocalY(RunIn("f", std::string(kOrbitRight) + "0.7 down 0 20 20\n0.75 up 0 20 20\n", 120).dump);
  EXPECT_FLOAT_EQ(pressed, beforePress);
  EXPECT_LT(pressed, done);
}

TEST_F(CameraAndSettingsBinaryTest, PinchZoomsWithinTheLimitsOnlyWhereTheLevelAllowsIt) {
  struct Case {
    const char* to;  // where the second finger moves from (300, 400); the first stays at (100, 400)
    bool useCameraRotation;
    float factor;
  } cases[] = {
      {"400 400", true, 0.2f},  // spread by 100 px from factor 1: 1 - 2 = -1, held at 0.2
      {"150 400", true, 3.0f},  // together by 150 px: 1 + 3 = 4, held at 3
      {"400 400", false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string script = std::string("0.5 down 0 100 400\n0.5 down 1 300 400\n0.6 drag 1 ") + c.to + "\n";
    auto run = RunIn(std::string("zoom") + c.to[0] + (c.useCameraRotation ? "y" : "n"), script, 60, c.useCameraRotation);
    EXPECT_NEAR(run.dump["camera"]["zoomFactor"].get<float>(), c.factor, 1e-5f);
    EXPECT_EQ(run.dump["input"]["state"], "TwoDown");
  }
}

TEST_F(CameraAndSettingsBinaryTest, HintsGoFromTapToOrbitToNone) {
  EXPECT_EQ(Tutorials(RunIn("fresh", "", 10).dump), (std::vector<bool>{true, false, false}));
  auto tapped = RunIn("tapped", "0.5 tapcell 1 0 0\n", 60);
  EXPECT_EQ(Tutorials(tapped.dump), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(tapped.dump["store"]["TutorialShownKey"], 1);
  // Tap, orbit, then skip to the next level: no hint there.
  auto played = RunIn("played", std::string("0.3 tapcell 1 0 0\n") + kOrbitRight + "1.5 keydown N\n1.6 keyup N\n", 150);
  EXPECT_EQ(played.dump["store"]["Tutorial2ShownKey"], 1);
  EXPECT_EQ(Tutorials(played.dump), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Count(played.trace, "scene"), 2);
}

TEST_F(CameraAndSettingsBinaryTest, SettingsAreStoredAppliedAndKeptForTheNextRun) {
  auto first = RunIn("profile",
                     "0.5 click SettingsButton\n0.6 click SoundsToggle\n0.7 click MusicToggle\n"
                     "0.8 click VibrationsToggle\n",
                     60);
  EXPECT_EQ(first.dump["store"]["Sounds"], 0);
  EXPECT_EQ(first.dump["store"]["Musics"], 0);
  EXPECT_EQ(first.dump["store"]["Vibrations"], 0);
  EXPECT_TRUE(first.dump["options"]["listenerPaused"].get<bool>());
  EXPECT_FALSE(first.dump["options"]["musicPlaying"].get<bool>());
  EXPECT_TRUE(first.dump["ui"]["settingsPanel"].get<bool>());
  std::vector<bool> music;
  for (auto& l : first.trace)
    if (l["kind"] == "music") music.push_back(l["playing"]);
  EXPECT_EQ(music, (std::vector<bool>{true, false}));  // started with the scene, stopped by the toggle

  auto second = RunIn("profile", "0.5 tapcell 1 0 0\n", 60);
  EXPECT_EQ(Count(second.trace, "haptic"), 0);
  EXPECT_EQ(Count(second.trace, "music"), 0);
  EXPECT_EQ(Count(second.trace, "sound"), 1);  // the tap's cue is still played, the listener holds it
  EXPECT_EQ(second.dump["options"],
            json({{"soundsOn", false}, {"musicsOn", false}, {"vibrationsOn", false}, {"listenerPaused", true},
                  {"musicPlaying", false}}));
  EXPECT_FALSE(second.dump["ui"]["settingsPanel"].get<bool>());
  EXPECT_TRUE(second.dump["blocks"][1]["isInInventory"].get<bool>());

  // The close button shuts the panel, and the taps reach the heap again.
  auto closed = RunIn("closing", "0.5 click SettingsButton\n0.6 click SettingsCloseButton\n0.8 tapcell 1 0 0\n", 90);
  EXPECT_FALSE(closed.dump["ui"]["settingsPanel"].get<bool>());
  EXPECT_EQ(Count(closed.trace, "haptic"), 1);
}

}  // namespace
