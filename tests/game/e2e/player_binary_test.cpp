// A player's game through the binary: the testers' tools only with --dev, the home screen
// with its level map and replays, the pause panel and the mouse wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/binary.h"
#include "support/files.h"

namespace {

using nlohmann::json;
using tapheap_test::ReadFile;
using tapheap_test::ReadJsonLines;
using tapheap_test::RowLevel;

const std::string kHearts = RowLevel({"Heart", "Heart", "Heart"});

class PlayerBinaryTest : public tapheap_test::GameRunTest {
 protected:
  // A headless run with these options; the dump, or null when it failed.
  json RunWith(const std::string& script, std::vector<std::string> more) {
    Write("script.txt", script);
    std::vector<std::string> args{"--headless", "--script", P("script.txt"), "--trace", P("trace.jsonl"), "--dump",
                                  P("dump.json")};
    args.insert(args.end(), more.begin(), more.end());
    last = Run(args);
    EXPECT_EQ(last.status, 0) << last.err;
    return last.status == 0 ? json::parse(ReadFile(dir / "dump.json")) : json();
  }
  // Three levels of three Hearts each, in a folder of their own.
  std::string ThreeLevels() {
    std::filesystem::create_directories(dir / "levels");
    for (const char* name : {"levels/001.json", "levels/002.json", "levels/003.json"}) Write(name, kHearts);
    return P("levels");
  }
  // Three taps that win a level of three Hearts, from `at` seconds on.
  static std::string Win(double at) {
    std::string s;
    for (int x = 0; x < 3; ++x) s += std::to_string(at + 0.3 * x) + " tapcell " + std::to_string(x) + " 0 0\n";
    return s;
  }
  tapheap_test::Result last;
};

// The state that the testers' keys would change, without the frame and the clock.
json Played(json d) {
  for (const char* k : {"frame", "time"}) d.erase(k);
  return d;
}

TEST_F(PlayerBinaryTest, WithoutDevTheTestersKeysChangeNothingAndNoToolShows) {
  Write("level.json", RowLevel({"Heart", "Star", "Moon"}, R"([{"blockType":"Paw","count":1}])"));
  const std::string level = P("level.json");
  const std::string tap = "0.3 tapcell 0 0 0\n";
  const json plain = RunWith(tap, {"--level", level, "--data-dir", P("plain"), "--frames", "120"});
  EXPECT_EQ(plain["mode"], "player");
  EXPECT_FALSE(plain["ui"]["debugButton"].get<bool>());
  EXPECT_FALSE(plain["ui"]["hand"].get<bool>());
  EXPECT_FALSE(plain["ui"].contains("guiDebugger"));
  EXPECT_FALSE(plain["ui"].contains("debugPanel"));
  const char* keys[] = {"N", "B", "D", "LeftControl"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const std::string pressed = tap + "1.0 keydown " + key + "\n1.1 keyup " + key + "\n1.3 tap 510 930\n";
    const json d = RunWith(pressed, {"--level", level, "--data-dir", P(std::string("k") + key), "--frames", "120"});
    EXPECT_EQ(Played(d), Played(plain));
  }
  // The same with --dev: the tools are there, and N skips the level as before.
  const json dev = RunWith(tap + "1.0 keydown N\n1.1 keyup N\n", {"--level", level, "--data-dir", P("dev"), "--frames",
                                                                 "120", "--dev"});
  EXPECT_EQ(dev["mode"], "dev");
  EXPECT_TRUE(dev["ui"]["debugButton"].get<bool>());
  EXPECT_TRUE(dev["ui"]["hand"].get<bool>());
  EXPECT_TRUE(dev["ui"].contains("guiDebugger"));
  EXPECT_EQ(dev["store"]["LevelKey"], 1);
}

TEST_F(PlayerBinaryTest, ShowTouchesIsOffByDefaultAndBringsTheHandBackForTheNextRun) {
  Write("level.json", kHearts);
  const std::vector<std::string> opts{"--level", P("level.json"), "--data-dir", P("data"), "--frames", "90"};
  json d = RunWith("0.3 click SettingsButton\n0.5 click ShowTouchesToggle\n", opts);
  EXPECT_TRUE(d["ui"]["hand"].get<bool>());
  EXPECT_EQ(d["store"]["ShowTouches"], 1);
  d = RunWith("0.3 tap 100 100\n", opts);
  EXPECT_TRUE(d["ui"]["hand"].get<bool>()) << "kept for the next run";
  d = RunWith("0.3 click SettingsButton\n0.5 click ShowTouchesToggle\n", opts);
  EXPECT_FALSE(d["ui"]["hand"].get<bool>());
}

TEST_F(PlayerBinaryTest, AWindowRunWithoutOptionsOpensOnTheHomeScreen) {
  // No display here: the window run falls back to headless, and still starts at home.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Write("script.txt", "");
  auto r = Run({"--frames", "30", "--data-dir", P("data"), "--dump", P("dump.json")});
  unsetenv("SDL_VIDEODRIVER");
  ASSERT_EQ(r.status, 0) << r.err;
  json d = json::parse(ReadFile(dir / "dump.json"));
  EXPECT_TRUE(d["ui"]["home"]["active"].get<bool>());
  EXPECT_FALSE(d.contains("level")) << "no level is played at home";
  // A headless run starts in the level as it always has.
  d = RunWith("", {"--data-dir", P("data2"), "--frames", "30"});
  EXPECT_FALSE(d["ui"]["home"]["active"].get<bool>());
  EXPECT_EQ(d["level"]["template"], 0);
}

TEST_F(PlayerBinaryTest, PlayStartsTheNextLevelAndAWonLevelReplayedEarnsWithoutMovingTheLevelIndex) {
  const std::string levels = ThreeLevels();
  const std::vector<std::string> opts{"--home", "--levels", levels, "--data-dir", P("data")};
  json d = RunWith("0.2 quit\n", opts);
  ASSERT_TRUE(d["ui"]["home"]["active"].get<bool>());
  EXPECT_EQ(d["ui"]["home"]["levels"], json::parse(R"([{"won":false,"locked":false},{"won":false,"locked":true},{"won":false,"locked":true}])"));

  // Play, win level 1, Continue to level 2, pause there and go home.
  const std::string firstWin = "0.3 click PlayButton\n" + Win(1.0) + "4.0 click ContinueButton\n6.0 keydown Escape\n"
                               "6.1 keyup Escape\n6.5 click PauseHomeButton\n7.0 quit\n";
  d = RunWith(firstWin, opts);
  EXPECT_TRUE(d["ui"]["home"]["active"].get<bool>());
  EXPECT_EQ(d["ui"]["home"]["levels"], json::parse(R"([{"won":true,"locked":false},{"won":false,"locked":false},{"won":false,"locked":true}])"));
  EXPECT_EQ(d["store"]["LevelKey"], 1);
  EXPECT_EQ(d["store"]["MoneyCountKey"], 3);

  // A locked level takes no press; the won level 1 plays again and earns its coins.
  d = RunWith("0.3 click LevelButton 3\n0.6 click LevelButton 1\n" + Win(1.5) + "4.0 quit\n", opts);
  EXPECT_EQ(d["level"]["template"], 0);
  EXPECT_EQ(d["ui"]["levelTexts"][0], "Level 1");
  EXPECT_TRUE(d["ui"]["successPanel"].get<bool>());
  EXPECT_EQ(d["store"]["LevelKey"], 1) << "a replay does not move the level index";
  EXPECT_EQ(d["store"]["MoneyCountKey"], 6);
  int started = 0;
  for (const json& l : ReadJsonLines(dir / "trace.jsonl"))
    if (l["kind"] == "analytics" && l["event"] == "started") {
      EXPECT_EQ(l["level"], 1);
      ++started;
    }
  EXPECT_EQ(started, 1) << "the locked level 3 did not start";

  // After the replay's Continue the next level is the one at the level index.
  d = RunWith("0.3 click LevelButton 1\n" + Win(1.0) + "4.0 click ContinueButton\n6.0 quit\n", opts);
  EXPECT_EQ(d["level"]["template"], 1);
  EXPECT_EQ(d["store"]["LevelKey"], 1);
  EXPECT_EQ(d["store"]["MoneyCountKey"], 9);
}

TEST_F(PlayerBinaryTest, PauseStopsAFlightWhereItIsAndResumeEndsItAsItWouldHaveEnded) {
  Write("level.json", RowLevel({"Heart", "Star", "Moon"}, R"([{"blockType":"Paw","count":1}])"));
  const auto run = [&](const std::string& name, const std::string& script, int frames, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--level", P("level.json"), "--data-dir", P(name), "--frames", std::to_string(frames)};
    args.insert(args.end(), more.begin(), more.end());
    return RunWith(script, args);
  };
  // The tap's flight lasts 0.5 s; Escape comes 0.2 s into it.
  const std::string flight = "0.5 tapcell 0 0 0\n0.7 keydown Escape\n0.8 keyup Escape\n";
  const json soon = run("soon", flight, 60);
  const json later = run("later", flight, 60 + 120);
  ASSERT_TRUE(later["ui"]["pausePanel"]["active"].get<bool>());
  EXPECT_EQ(later["blocks"][0]["position"], soon["blocks"][0]["position"]) << "nothing moved in 2 s";
  EXPECT_EQ(later["time"], soon["time"]) << "the game clock stood still";
  EXPECT_EQ(later["timeScale"], 0);

  // Resumed, the flight runs its remaining 0.3 s and the level goes on as without a pause.
  const json unpaused = run("unpaused", "0.5 tapcell 0 0 0\n", 60 + 60);
  const json resumed = run("resumed", flight + "3.0 click PauseResumeButton\n", 180 + 60);
  EXPECT_FALSE(resumed["ui"]["pausePanel"]["active"].get<bool>());
  EXPECT_EQ(resumed["timeScale"], 1);
  EXPECT_EQ(resumed["blocks"], unpaused["blocks"]);
  EXPECT_NE(later["blocks"][0]["position"], unpaused["blocks"][0]["position"]) << "the pause came during the flight";
  EXPECT_EQ(resumed["tray"], unpaused["tray"]);

  // A tester's time scale comes back with Resume.
  const json scaled = run("scaled",
                          "0.2 click DebugButton\n0.4 slider TimeScaleSlider 2\n0.5 click DebugCloseButton\n"
                          "0.7 keydown Escape\n0.8 keyup Escape\n1.5 click PauseResumeButton\n",
                          120, {"--dev"});
  EXPECT_EQ(scaled["timeScale"], 2);
}

TEST_F(PlayerBinaryTest, PauseRestartPlaysTheLevelAgainAndAnEndedLevelDoesNotPause) {
  Write("level.json", kHearts);
  json d = RunWith("0.3 tapcell 0 0 0\n0.6 keydown Escape\n0.7 keyup Escape\n1.0 click PauseRestartButton\n",
                   {"--level", P("level.json"), "--data-dir", P("restart"), "--frames", "90"});
  EXPECT_EQ(d["tray"][0], nullptr) << "a fresh attempt";
  EXPECT_EQ(d["timeScale"], 1);
  d = RunWith(Win(0.3) + "3.0 keydown Escape\n3.1 keyup Escape\n",
              {"--level", P("level.json"), "--data-dir", P("won"), "--frames", "240"});
  EXPECT_TRUE(d["ui"]["successPanel"].get<bool>());
  EXPECT_FALSE(d["ui"]["pausePanel"]["active"].get<bool>());
}

TEST_F(PlayerBinaryTest, TheWheelZoomsWithinThePinchsLimitsWhereTheLevelAllowsIt) {
  json level = json::parse(kHearts);
  const struct {
    const char* wheel;
    bool useCameraRotation;
    const char* expect;  // "nearer", "nearest", "farthest" or "unchanged"
  } cases[] = {{"1", true, "nearer"},
               {"100", true, "nearest"},
               {"-100", true, "farthest"},
               {"1", false, "unchanged"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("wheel ") + c.wheel + (c.useCameraRotation ? "" : ", no zoom on this level"));
    level["useCameraRotation"] = c.useCameraRotation;
    level["showTutorialZoom"] = true;
    Write("level.json", level.dump());
    const json d = RunWith(std::string("0.5 wheel ") + c.wheel + "\n",
                           {"--level", P("level.json"), "--data-dir", P("w" + std::to_string(n++)), "--frames", "60"});
    const float f = d["camera"]["zoomFactor"];
    const float nearest = d["camera"]["zoomLimits"][0], farthest = d["camera"]["zoomLimits"][1];
    const std::string expect = c.expect;
    if (expect == "nearer") EXPECT_TRUE(f < 1 && f > nearest) << f;
    if (expect == "nearest") EXPECT_EQ(f, nearest);
    if (expect == "farthest") EXPECT_EQ(f, farthest);
    if (expect == "unchanged") EXPECT_EQ(f, 1);
    // The zoom hint's flag, as a pinch sets it.
    EXPECT_EQ(d["store"].contains("Tutorial3ShownKey"), c.useCameraRotation);
  }
  // Over an open panel the wheel does nothing.
  level["useCameraRotation"] = true;
  Write("level.json", level.dump());
  const json d = RunWith("0.3 click SettingsButton\n0.5 wheel 1\n",
                         {"--level", P("level.json"), "--data-dir", P("panel"), "--frames", "60"});
  EXPECT_EQ(d["camera"]["zoomFactor"], 1);
}

TEST_F(PlayerBinaryTest, ClickNamesAControlWithANumberAndAWheelNeedsItsSteps) {
  Write("level.json", kHearts);
  Write("script.txt", "0.5 wheel\n");
  auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("script.txt:1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("DY"), std::string::npos) << r.err;
  Write("script.txt", "0.5 click LevelButton 99\n");
  r = Run({"--headless", "--home", "--script", P("script.txt"), "--data-dir", P("data")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'LevelButton 99'"), std::string::npos) << r.err;
}

}  // namespace
