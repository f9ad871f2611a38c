// The testers' debug panel through the binary: its controls reached by script events,
// read back through the dump.
#include <gtest/gtest.h>

#include "support/binary.h"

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

class DebugBinaryTest : public tapheap_test::GameRunTest {};

TEST_F(DebugBinaryTest, SliderSetsTheTimeScaleAndTheReadoutSettlesAtSixty) {
  Play(kWinnableLevel, "0.2 click DebugButton\n0.5 slider TimeScaleSlider 2\n3.0 tapcell 0 0 0\n");
  json d = Dump();
  EXPECT_EQ(d["timeScale"], 2);
  EXPECT_TRUE(d["ui"]["debugPanel"].get<bool>());
  EXPECT_EQ(d["ui"]["timeScaleText"], "Current Time Scale : 2.0");
  EXPECT_EQ(d["ui"]["lastActionText"], "Last Action\nTime Scale set to : 2.0");
  EXPECT_EQ(d["ui"]["fpsText"], "MS: 16.7\nFPS:  60");
}

TEST_F(DebugBinaryTest, ResetDataEmptiesTheStoreAndClosingLeavesThePanelShut) {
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
  Write("level.json", kWinnableLevel);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Write("script.txt", c.script);
    auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("slider"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  Write("script.txt", "0.2 slider TimeScaleSlider fast\n");
  auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", P("data")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("VALUE"), std::string::npos) << r.err;
}

}  // namespace
