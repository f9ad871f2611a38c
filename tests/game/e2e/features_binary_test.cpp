// Barrels and gum end to end: small levels placed in the scene, taps from a script, and
// what the trace and the dump show.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "support/binary.h"

namespace {

using nlohmann::json;
using tapheap_test::ReadFile;
using tapheap_test::ReadJsonLines;

struct Cell {
  std::string symbol;
  int x, y;
  std::string feature = "None";
};

// Blocks in the x-y plane at z = 0, in the given order.
std::string PlaneLevel(int width, int height, const std::vector<Cell>& cells, const std::string& objectives) {
  json level;
  level["levelObjectiveList"] = json::parse(objectives);
  level["gridLength"] = {{"x", width}, {"y", height}, {"z", 1}};
  level["levelDataList"] = json::array();
  for (const Cell& c : cells)
    level["levelDataList"].push_back({{"levelBlockData", {{"blockType", c.symbol}, {"featureType", c.feature}}},
                                      {"gridIndex", {{"x", c.x}, {"y", c.y}, {"z", 0}}}});
  return level.dump(2);
}

struct Placed {
  std::string symbol;
  int x, y, z;
  std::string feature = "None";
};

// Blocks anywhere in a lattice, in the given order.
std::string LatticeLevel(int sx, int sy, int sz, const std::vector<Placed>& blocks, const std::string& objectives) {
  json level;
  level["levelObjectiveList"] = json::parse(objectives);
  level["gridLength"] = {{"x", sx}, {"y", sy}, {"z", sz}};
  level["levelDataList"] = json::array();
  for (const Placed& b : blocks)
    level["levelDataList"].push_back({{"levelBlockData", {{"blockType", b.symbol}, {"featureType", b.feature}}},
                                      {"gridIndex", {{"x", b.x}, {"y", b.y}, {"z", b.z}}}});
  return level.dump(2);
}

class FeaturesBinaryTest : public tapheap_test::GameRunTest {
 protected:
  json BlockAt(int x, int y) {
    const json dump = Dump();
    for (const json& b : dump["blocks"])
      if (b["cell"] == json::array({x, y, 0})) return b;
    return nullptr;
  }
  static int Sounds(const std::vector<json>& trace, const std::string& sound) {
    return Count(trace, "sound", "sound", sound);
  }
};

// Barrel on (1, 0); Heart beside it at (0, 0); Star at (0, 1), diagonal to it.
const std::string kBarrelLevel = PlaneLevel(
    3, 2, {{"Moon", 1, 0, "Barrel"}, {"Heart", 0, 0}, {"Star", 0, 1}, {"Sun", 2, 1}}, R"([{"blockType":"Moon","count":3}])");

TEST_F(FeaturesBinaryTest, AFaceAdjacentDepartureBreaksABarrelOnceAndADiagonalOneDoesNot) {
  auto trace = Play(kBarrelLevel, "0.5 tapcell 0 1 0\n1.0 tapcell 0 0 0\n1.5 tapcell 2 1 0\n");
  EXPECT_EQ(Sounds(trace, "Tap"), 3);
  const auto blasts = Frames(trace, "sound", "sound", "WoordBlast");
  ASSERT_EQ(blasts.size(), 1u);
  const auto taps = Frames(trace, "sound", "sound", "Tap");
  EXPECT_EQ(blasts[0], taps[1]);  // the Heart's departure, not the Star's before it
  EXPECT_EQ(BlockAt(1, 0)["feature"], json({{"kind", "Barrel"}, {"broke", true}}));
  EXPECT_EQ(BlockAt(1, 0)["featureType"], "None");
  EXPECT_EQ(BlockAt(0, 0)["feature"], nullptr);
}

TEST_F(FeaturesBinaryTest, ATapOnAClosedBarrelGivesOnePulseAndOneKnockAndTheBlockStays) {
  auto trace = Play(kBarrelLevel, "0.5 tapcell 1 0 0\n");
  EXPECT_EQ(Frames(trace, "haptic", "pulse", "light").size(), 1u);
  EXPECT_EQ(Sounds(trace, "WoodTap"), 1);
  EXPECT_EQ(Sounds(trace, "Tap"), 0);
  const json barrel = BlockAt(1, 0);
  EXPECT_FALSE(barrel["isInInventory"].get<bool>());
  EXPECT_EQ(barrel["feature"], json({{"kind", "Barrel"}, {"broke", false}}));
  EXPECT_EQ(Dump()["tray"][0], nullptr);
}

TEST_F(FeaturesBinaryTest, TwoLinkedGumsStretchTogetherArriveInOneFrameHalfASecondLaterAndResolveOnce) {
  // A Heart in the tray first; the linked pair of Hearts completes the three only if the
  // tray waits for both before it resolves.
  auto trace = Play(PlaneLevel(4, 1, {{"Heart", 0, 0}, {"Heart", 1, 0, "Gum"}, {"Heart", 2, 0, "Gum"}, {"Moon", 3, 0}},
                               R"([{"blockType":"Heart","count":3}])"),
                    "0.5 tapcell 0 0 0\n1.0 tapcell 2 0 0\n");
  const auto stretches = Frames(trace, "sound", "sound", "GumStretch");
  ASSERT_EQ(stretches.size(), 2u);
  EXPECT_EQ(stretches[0], stretches[1]);
  const auto taps = Frames(trace, "sound", "sound", "Tap");
  ASSERT_EQ(taps.size(), 3u);
  EXPECT_EQ(taps[1], taps[2]);
  EXPECT_EQ(taps[1] - stretches[0], 30);  // 0.5 s at 60 frames a second
  const auto matches = Frames(trace, "sound", "sound", "MatchCombo1");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0], matches[2]);
  EXPECT_EQ(Frames(trace, "log", "text", "Success").size(), 1u);
  const json gum = BlockAt(1, 0);
  EXPECT_EQ(gum["feature"], json({{"kind", "Gum"}, {"finished", true}, {"links", 1}}));
  EXPECT_FALSE(Dump()["isGumInProgress"].get<bool>());
}

TEST_F(FeaturesBinaryTest, AGumGroupOfThreeBesideATrayOneSlotShortNeverLeavesTheGameWithoutAnOutcome) {
  // Four different blocks in the 7-slot tray, then a row of three gums: the group's
  // last arrival fills the last slot and the tray resolves with nothing to match.
  std::vector<Cell> cells = {{"Clover", 0, 0}, {"Crown", 1, 0}, {"DropWater", 2, 0}, {"Fire", 3, 0},
                             {"Heart", 4, 0, "Gum"}, {"Leaf", 5, 0, "Gum"}, {"Moon", 6, 0, "Gum"}};
  auto trace = Play(PlaneLevel(7, 1, cells, R"([{"blockType":"Clover","count":3}])"),
                    "0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n1.4 tapcell 3 0 0\n1.7 tapcell 4 0 0\n");
  EXPECT_EQ(Sounds(trace, "GumStretch"), 3);
  const int outcomes = static_cast<int>(Frames(trace, "log", "text", "Fail").size() +
                                        Frames(trace, "log", "text", "Success").size());
  EXPECT_EQ(outcomes, 1);
  json d = Dump();
  EXPECT_TRUE(d["ui"]["failedPanel"].get<bool>());
  for (const json& slot : d["tray"]) EXPECT_NE(slot, nullptr);
  EXPECT_EQ(BlockAt(5, 0)["feature"], json({{"kind", "Gum"}, {"finished", true}, {"links", 2}}));
}

TEST_F(FeaturesBinaryTest, AGumGroupOfAnyShapeLeavesWholeAndTheTrayResolvesOnceAfterItsLastArrival) {
  struct Case {
    const char* name;
    std::string level;
    std::string script;  // the last line is the tap that starts the pull
    int sent;            // blocks that leave together with the pull
    std::vector<json> trayAfter;
  };
  const Case cases[] = {
      {"a row of three gummed Hearts, the only blocks",
       LatticeLevel(3, 3, 3, {{"Heart", 0, 0, 0, "Gum"}, {"Heart", 1, 0, 0, "Gum"}, {"Heart", 2, 0, 0, "Gum"}},
                    R"([{"blockType":"Heart","count":3}])"),
       "0.5 tapcell 0 0 0\n", 3, {}},
      {"two Rockets in the tray, then a group of Fire, Fire, Rocket",
       LatticeLevel(5, 1, 5,
                    {{"Rocket", 0, 0, 0}, {"Rocket", 2, 0, 0}, {"Fire", 0, 0, 2, "Gum"}, {"Fire", 1, 0, 2, "Gum"},
                     {"Rocket", 2, 0, 2, "Gum"}, {"Fire", 4, 0, 4}},
                    R"([{"blockType":"Rocket","count":3}])"),
       "0.5 tapcell 0 0 0\n1.0 tapcell 2 0 0\n1.5 tapcell 0 0 2\n", 3, {"Fire", "Fire"}},
      {"a square of four gummed Hearts",
       LatticeLevel(2, 2, 1,
                    {{"Heart", 0, 0, 0, "Gum"}, {"Heart", 1, 0, 0, "Gum"}, {"Heart", 0, 1, 0, "Gum"},
                     {"Heart", 1, 1, 0, "Gum"}},
                    R"([{"blockType":"Heart","count":3}])"),
       "0.5 tapcell 0 0 0\n", 4, {"Heart"}},
      // A tap on another block during the pull is refused, and the pointer's reset of
      // the expected count must not split the group's resolution.
      {"a row of three with a refused tap during the pull",
       LatticeLevel(3, 2, 1,
                    {{"Heart", 0, 0, 0, "Gum"}, {"Heart", 1, 0, 0, "Gum"}, {"Heart", 2, 0, 0, "Gum"}, {"Moon", 1, 1, 0}},
                    R"([{"blockType":"Heart","count":3}])"),
       "0.5 tapcell 0 0 0\n0.7 tapcell 1 1 0\n", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run ends 3 s after the pulling tap: the level must be decided by then.
    const double pullAt = std::stod(c.script.substr(c.script.rfind('\n', c.script.size() - 2) + 1));
    Write("level.json", c.level);
    Write("script.txt", c.script);
    const auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir",
                        P("data"), "--frames", std::to_string(static_cast<int>((pullAt + 3) * 60)), "--trace",
                        P("trace.jsonl"), "--dump", P("dump.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto trace = ReadJsonLines(dir / "trace.jsonl");

    const auto stretches = Frames(trace, "sound", "sound", "GumStretch");
    ASSERT_EQ(static_cast<int>(stretches.size()), c.sent);
    std::vector<int> taps = Frames(trace, "sound", "sound", "Tap");
    taps.erase(std::remove_if(taps.begin(), taps.end(), [&](int f) { return f < stretches[0]; }), taps.end());
    ASSERT_EQ(static_cast<int>(taps.size()), c.sent);  // the whole group, nothing else
    EXPECT_EQ(taps.front(), taps.back());              // in one frame
    EXPECT_EQ(taps.front() - stretches[0], 30);        // half a second after the tap
    const auto matches = Frames(trace, "sound", "sound", "MatchCombo1");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches.front(), matches.back());
    EXPECT_GT(matches.front(), taps.front());  // after the group's arrival, not before its last block
    EXPECT_EQ(Count(trace, "log", "text", "Success"), 1);

    const json d = Dump();
    EXPECT_TRUE(d["ui"]["successPanel"].get<bool>());
    EXPECT_EQ(d["ui"]["objectives"][0]["text"], "0");
    EXPECT_TRUE(d["ui"]["objectives"][0]["tick"].get<bool>());
    std::vector<json> tray;
    for (const json& slot : d["tray"])
      if (!slot.is_null()) tray.push_back(slot);
    EXPECT_EQ(json(tray), json(c.trayAfter));
    for (const json& b : d["blocks"]) {
      if (!b["feature"].is_object() || b["feature"]["kind"] != "Gum") continue;
      EXPECT_TRUE(b["isInInventory"].get<bool>() || b["isMatched"].get<bool>()) << b.dump();
    }
  }
}

// Four Hearts and three Stars reach the tray with one last tap: the first pass takes
// three Hearts, the re-sort brings the Stars to the front, and a second pass takes them.
// The level is decided by the tray alone: no further tap comes.
TEST_F(FeaturesBinaryTest, ALastTapThatMakesTwoThreesWithAResortBetweenWinsWithoutAnotherTap) {
  struct Case {
    const char* name;
    std::string level;
    std::string script;  // the last line is the tap that starts the pull
    int sent;            // blocks the pull sends
  };
  const std::string objectives = R"([{"blockType":"Heart","count":3},{"blockType":"Star","count":3}])";
  const Case cases[] = {
      {"a gum row of four Hearts and three Stars, nothing else on the board",
       LatticeLevel(7, 1, 1,
                    {{"Heart", 0, 0, 0, "Gum"}, {"Heart", 1, 0, 0, "Gum"}, {"Heart", 2, 0, 0, "Gum"},
                     {"Heart", 3, 0, 0, "Gum"}, {"Star", 4, 0, 0, "Gum"}, {"Star", 5, 0, 0, "Gum"},
                     {"Star", 6, 0, 0, "Gum"}},
                    objectives),
       "0.5 tapcell 0 0 0\n", 7},
      {"two Stars in the tray, then a group of four Hearts and a Star, a Moon left on the board",
       LatticeLevel(5, 1, 5,
                    {{"Star", 0, 0, 0}, {"Star", 2, 0, 0}, {"Heart", 0, 0, 2, "Gum"}, {"Heart", 1, 0, 2, "Gum"},
                     {"Heart", 2, 0, 2, "Gum"}, {"Heart", 3, 0, 2, "Gum"}, {"Star", 4, 0, 2, "Gum"},
                     {"Moon", 4, 0, 4}},
                    objectives),
       "0.5 tapcell 0 0 0\n1.0 tapcell 2 0 0\n1.5 tapcell 0 0 2\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double pullAt = std::stod(c.script.substr(c.script.rfind('\n', c.script.size() - 2) + 1));
    Write("level.json", c.level);
    Write("script.txt", c.script);
    const auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir",
                        P("data"), "--frames", std::to_string(static_cast<int>((pullAt + 3) * 60)), "--trace",
                        P("trace.jsonl"), "--dump", P("dump.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto trace = ReadJsonLines(dir / "trace.jsonl");

    ASSERT_EQ(Sounds(trace, "GumStretch"), c.sent);
    const int arrival = Frames(trace, "sound", "sound", "Tap").back();  // the group's, all in one frame
    const auto matches = Frames(trace, "sound", "sound", "MatchCombo1");
    ASSERT_EQ(matches.size(), 6u);
    EXPECT_EQ(matches[0], matches[2]);
    EXPECT_EQ(matches[3], matches[5]);
    EXPECT_GT(matches[0], arrival);
    EXPECT_EQ(matches[3] - matches[0], 15);  // the second pass waits the same 0.25 s
    const auto success = Frames(trace, "log", "text", "Success");
    ASSERT_EQ(success.size(), 1u);
    EXPECT_EQ(success[0], matches[3]);  // decided by the last pass, not by a tap
    EXPECT_EQ(Count(trace, "log", "text", "Fail"), 0);

    const json d = Dump();
    EXPECT_TRUE(d["ui"]["successPanel"].get<bool>());
    EXPECT_FALSE(d["ui"]["failedPanel"].get<bool>());
    ASSERT_EQ(d["ui"]["objectives"].size(), 2u);
    for (const json& row : d["ui"]["objectives"]) {
      EXPECT_EQ(row["text"], "0") << row.dump();
      EXPECT_TRUE(row["tick"].get<bool>()) << row.dump();
    }
    EXPECT_EQ(d["income"], 6);
    EXPECT_FALSE(d["isControlInProgress"].get<bool>());
    std::vector<json> tray;
    for (const json& slot : d["tray"])
      if (!slot.is_null()) tray.push_back(slot);
    EXPECT_EQ(json(tray), json({"Heart"}));
  }
}

// A copy of the shipped content/ whose feature table a designer has cut down.
class FeatureRowsTest : public FeaturesBinaryTest {
 protected:
  void SetUp() override {
    FeaturesBinaryTest::SetUp();
    std::filesystem::copy(TAPHEAP_CONTENT_DIR, dir / "content", std::filesystem::copy_options::recursive);
  }
  void DropFeatureRow(const std::string& feature) {
    json scene = json::parse(ReadFile(dir / "content" / "scene.json"));
    auto& rows = scene["features"];
    for (auto it = rows.begin(); it != rows.end(); ++it)
      if ((*it)["featureType"] == feature) {
        rows.erase(it);
        break;
      }
    std::ofstream(dir / "content" / "scene.json") << scene.dump(2);
  }
};

TEST_F(FeatureRowsTest, ALevelWhoseFeatureHasNoRowIsRefusedNamingTheFileTheBlockAndTheFeature) {
  DropFeatureRow("Gum");
  std::filesystem::create_directories(dir / "levels");
  std::ofstream(dir / "levels" / "01.json")
      << PlaneLevel(2, 1, {{"Sun", 0, 0, "Barrel"}, {"Moon", 1, 0, "Gum"}}, "[]");
  auto r = Run({"--headless", "--content", P("content"), "--levels", P("levels"), "--data-dir", P("data"), "--trace",
                P("t.jsonl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(P("levels/01.json") + ": levelDataList[1]"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Moon block on cell (1, 0, 0)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("feature \"Gum\" has no row"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(P("content/scene.json")), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir / "t.jsonl"), "");  // nothing ran

  // A level placed with --level is checked as well.
  DropFeatureRow("Barrel");
  std::filesystem::create_directories(dir / "plain");
  std::ofstream(dir / "plain" / "01.json") << PlaneLevel(1, 1, {{"Sun", 0, 0}}, "[]");
  Write("placed.json", PlaneLevel(1, 1, {{"Sun", 0, 0, "Barrel"}}, "[]"));
  r = Run({"--headless", "--content", P("content"), "--levels", P("plain"), "--level", P("placed.json"), "--data-dir",
           P("data")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(P("placed.json") + ": levelDataList[0]"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("feature \"Barrel\" has no row"), std::string::npos) << r.err;
}

}  // namespace
