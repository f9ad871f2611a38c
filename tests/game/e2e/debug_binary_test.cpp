// The testers' debug panel through the binary: its controls reached by script events,
// read back through the dump.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/binary.h"
#include "support/files.h"

namespace {

using nlohmann::json;

// Three Hearts in a row along x, all needed: three taps win and store the level index.
const char* kWinnableLevel = R"({
  "levelObjectiveList": [{"blockType": "Heart", "count": 3}],
  "gridLength": {"x": 3, "y": 1, "z": 1},
  "levelDataList": [
    {"levelBlockData": {"blockType": "Heart", "featureType": "None"}, "gridIndex": {"x": 0, "y": 0, "z": 0}},
    {"levelBlockData": {"blockType": "Heart", "featureType": "None"}, "gridIndex": {"x": 1, "y": 0, "z": 0}},
    {"levelBlockData": {"blockType": "Heart", "featureType": "None"}, "gridIndex": {"x": 2, "y": 0, "z": 0}}]})";

// The panel, the value debugger and their keys are testers' tools: every run passes --dev.
class DebugBinaryTest : public tapheap_test::GameRunTest {
 protected:
  // Set in the constructor so that each Play call in a test already has the flag. Calls to Run
  // spell out their own arguments and have to pass --dev themselves.
  DebugBinaryTest() { playArgs = {"--dev"}; }
};

TEST_F(DebugBinaryTest, SliderSetsTheTimeScaleAndTheReadoutSettlesAtSixty) {
  // A script line is a time, an event and its arguments. The panel has to be open before its
  // slider can be moved, and the tap at 3.0 comes long enough after the change for the readout to
  // settle.
  Play(kWinnableLevel, "0.2 click DebugButton\n0.5 slider TimeScaleSlider 2\n3.0 tapcell 0 0 0\n");
  json d = Dump();
  EXPECT_EQ(d["timeScale"], 2);
  EXPECT_TRUE(d["ui"]["debugPanel"].get<bool>());
  EXPECT_EQ(d["ui"]["timeScaleText"], "Current Time Scale : 2.0");
  EXPECT_EQ(d["ui"]["lastActionText"], "Last Action\nTime Scale set to : 2.0");
  // 1000 / 60 = 16.7 ms. The time scale is 2 here, so the readout must measure unscaled frame
  // time.
  EXPECT_EQ(d["ui"]["fpsText"], "MS: 16.7\nFPS:  60");
}

TEST_F(DebugBinaryTest, ResetDataEmptiesTheStoreAndClosingLeavesThePanelShut) {
  // The three taps come first because winning is what puts something into the store; otherwise the
  // reset would have nothing to remove. Closing comes last, so the last action text is that of the
  // close and not of the reset.
  Play(kWinnableLevel,
       "0.3 tapcell 0 0 0\n0.6 tapcell 1 0 0\n0.9 tapcell 2 0 0\n"
       "3.0 click DebugButton\n3.2 click ResetDataButton\n3.4 click DebugCloseButton\n");
  json d = Dump();
  EXPECT_TRUE(d["ui"]["successPanel"].get<bool>()) << "the reset button is reached over the result panel";
  EXPECT_EQ(d["store"], json::object());
  EXPECT_FALSE(d["ui"]["debugPanel"].get<bool>());
  EXPECT_EQ(d["ui"]["lastActionText"], "Last Action\nDebug Panel Closed");
}

TEST_F(DebugBinaryTest, SliderEventOnAMissingOrShutSliderNamesItsLine) {
  const struct {
    const char* script;
    const char* says;
  } cases[] = {{"0.2 slider NoSuchSlider 1\n", "NoSuchSlider"},
               {"0.2 slider TimeScaleSlider 2\n", "TimeScaleSlider"},  // the panel is shut
               {"0.2 click DebugButton\n0.4 click DebugCloseButton\n0.6 slider TimeScaleSlider 2\n", "TimeScaleSlider"}};
  // The level file is shared by all the runs below; only the script is rewritten for each.
  Write("level.json", kWinnableLevel);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Write("script.txt", c.script);
    auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data"), "--dev"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("slider"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // A word in place of the number is a different failure from an unreachable slider: it must exit
  // with exactly 2 and mention VALUE, while the cases above only need a non-zero status.
  Write("script.txt", "0.2 slider TimeScaleSlider fast\n");
  auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data"), "--dev"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("VALUE"), std::string::npos) << r.err;
}

// The value debugger's corner button is the top right 63 px square; script positions have
// their origin at the bottom left, so on the 540 x 960 screen it is x 477..539, y 897..960.
const char* kCornerTap = " tap 510 930\n";

TEST_F(DebugBinaryTest, ThePanelsSwitchGivesTheValueDebuggerRowsThatTheCornerButtonShows) {
  // The single tap in the script explains two of the rows: one of three hearts has left, so 2
  // blocks remain, and the tray holds 1 of its 7 slots.
  const json rows = json::array({json::array({"Frame ms", "16.7"}), json::array({"Draw calls", "0"}),
                                 json::array({"Blocks left", "2"}), json::array({"Tray", "1/7"})});
  const std::string rowsOn = "0.2 tapcell 0 0 0\n0.5 click DebugButton\n0.7 click GuiDebuggerButton\n";
  // Corner button and panel switch are independent. Rows appear only when the debugger is open and
  // the switch is ON, so the table covers each of them being off while the other is on. The last
  // press, at x 470, lands 7 px left of the button's edge at 477.
  const struct {
    const char* what;
    std::string script;
    bool open;
    json rows;
    const char* switchText;
  } cases[] = {
      {"never opened", rowsOn, false, json::array(), "Value Rows\nON"},
      {"opened by the corner", rowsOn + "2.0" + kCornerTap, true, rows, "Value Rows\nON"},
      {"closed by a second press", rowsOn + "2.0" + kCornerTap + "2.5" + kCornerTap, false, json::array(),
       "Value Rows\nON"},
      {"open with the rows switched off again", rowsOn + "2.0" + kCornerTap + "2.5 click GuiDebuggerButton\n", true,
       json::array(), "Value Rows\nOFF"},
      {"a press beside the button", rowsOn + "2.0 tap 470 930\n", false, json::array(), "Value Rows\nON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Play(kWinnableLevel, c.script);
    json d = Dump();
    // Must be fatal: d is not const, so indexing a missing key would insert a null instead of
    // failing, and the checks below would compare against that.
    ASSERT_TRUE(d["ui"].contains("guiDebugger")) << d["ui"].dump();
    EXPECT_EQ(d["ui"]["guiDebugger"]["open"], c.open);
    EXPECT_EQ(d["ui"]["guiDebugger"]["rows"], c.rows);
    EXPECT_EQ(d["ui"]["guiDebugger"]["switch"], c.switchText);
    EXPECT_EQ(d["tray"].size(), 7u);
  }
}

TEST_F(DebugBinaryTest, TheCornerButtonTakesItsPressAwayFromTheBlockBeneath) {
  // Two fingers spread apart zoom the largest shipped heap in until its blocks fill the
  // screen, the corner included.
  std::string zoom = "0.5 down 0 230 700\n0.5 down 1 310 700\n";
  // Twenty steps of 0.02 s, from 0.52 to 0.90. Finger 0 goes from (230, 700) to (30, 600) and
  // finger 1 from (310, 700) to (510, 800), so their distance grows from 80 to 520 px, 6.5 times.
  for (int i = 1; i <= 20; ++i)
    zoom += fmt::format("{0:.2f} drag 0 {1} {2}\n{0:.2f} drag 1 {3} {4}\n", 0.5 + 0.02 * i, 230 - 10 * i, 700 - 5 * i,
                        310 + 10 * i, 700 + 5 * i);
  // The fingers lift exactly where the last drag left them, so lifting adds no further movement.
  zoom += "1.0 up 0 30 600\n1.0 up 1 510 800\n";
  const std::string level = tapheap_test::ReadFile(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels" / "096.json");
  const struct {
    const char* what;
    const char* tap;
    bool open;
    bool trayEmpty;
  } cases[] = {
      {"on the button", kCornerTap, true, true},
      {"beside it, on a block", " tap 470 930\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Play(level, zoom + "2.0" + c.tap);
    json d = Dump();
    EXPECT_EQ(d["ui"]["guiDebugger"]["open"], c.open);
    // Seven nulls are the seven empty slots, so a block that got the press would show up as a
    // non-null entry.
    EXPECT_EQ(d["tray"] == json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}), c.trayEmpty)
        << d["tray"].dump();
  }
}

TEST_F(DebugBinaryTest, ResetTimeScaleSetsTheScaleBackToOne) {
  // The slider goes to 3 first, so that a scale of 1 at the end can only come from the reset and
  // not from the starting value.
  Play(kWinnableLevel, "0.2 click DebugButton\n0.5 slider TimeScaleSlider 3\n1.0 click ResetTimeScaleButton\n");
  json d = Dump();
  EXPECT_EQ(d["timeScale"], 1);
  EXPECT_EQ(d["ui"]["timeScaleText"], "Current Time Scale : 1.0");
  EXPECT_EQ(d["ui"]["lastActionText"], "Last Action\nTime Scale reset to : 1.0");
}

}  // namespace
