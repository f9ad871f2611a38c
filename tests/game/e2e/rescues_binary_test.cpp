// Through the binary: the rescues the coins buy (undo, the extra slot, revive, the hint,
// the replay of the winning line) and their prices.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <map>

#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "game/level/level_file.h"
#include "game/level/solver.h"
#include "support/binary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tapheap_test::ReadFile;

// Prices as shipped in content/scene.json.
constexpr int kUndoPrice = 5, kExtraSlotPrice = 15, kRevivePrice = 20, kHintPrice = 10;

// Eight blocks of eight symbols, then three Hearts, on a 4 x 3 floor seen from above,
// block i on (i % 4, 0, i / 4): the Hearts in the back row. Hearts to match.
constexpr int kCells[11][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}};
std::string EightAndHearts() {
  const char* symbols[] = {"Clover", "Star", "Sun", "Moon", "Crown", "Leaf", "DropWater", "Fire", "Heart", "Heart", "Heart"};
  json level;
  level["levelObjectiveList"] = json::parse(R"([{"blockType": "Heart", "count": 3}])");
  level["gridLength"] = {{"x", 4}, {"y", 1}, {"z", 3}};
  level["levelDataList"] = json::array();
  for (int i = 0; i < 11; ++i)
    level["levelDataList"].push_back({{"levelBlockData", {{"blockType", symbols[i]}, {"featureType", "None"}}},
                                      {"gridIndex", {{"x", kCells[i][0]}, {"y", 0}, {"z", kCells[i][1]}}}});
  return level.dump(2);
}
std::string Tap(int i, double at) {
  return std::to_string(at) + " tapcell " + std::to_string(kCells[i][0]) + " 0 " + std::to_string(kCells[i][1]) + "\n";
}
// Taps on the first n blocks, 0.3 s apart from 0.5 s.
std::string TapRow(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += Tap(i, 0.5 + 0.3 * i);
  return s;
}

class RescuesTest : public tapheap_test::GameRunTest {
 protected:
  void Plant(const std::map<std::string, int>& values) {
    engine::Paths::SetDataDir(dir / "data");
    for (auto& [key, value] : values) engine::Store::SetInt(key, value);
    engine::Store::Close();
    engine::Paths::SetDataDir({});
  }
  static int Money(const json& d) { return d["store"].value("MoneyCountKey", 0); }
  // Block i of EightAndHearts (a RowLevel's block on (i, 0, 0) for a row).
  static json BlockOn(const json& d, int i, bool row = false) {
    const json cell = row ? json::array({i, 0, 0}) : json::array({kCells[i][0], 0, kCells[i][1]});
    for (auto& b : d["blocks"])
      if (b["cell"] == cell) return b;
    return nullptr;
  }
  static int InTray(const json& d) {
    int n = 0;
    for (auto& s : d["tray"]) n += !s.is_null();
    return n;
  }
};

TEST_F(RescuesTest, UndoReturnsTheLastTapAndIsPaidOnceOnlyWhenItHappens) {
  const struct {
    const char* name;
    int money;
    std::string script;
    bool cloverInTray;  // at the end
    int moneyAfter;
  } cases[] = {
      {"after the flight", 50, "0.5 tapcell 0 0 0\n1.5 click UndoButton\n", false, 50 - kUndoPrice},
      {"without the money", kUndoPrice - 1, "0.5 tapcell 0 0 0\n1.5 click UndoButton\n", true, kUndoPrice - 1},
      {"twice in one frame", 50, "0.5 tapcell 0 0 0\n1.5 click UndoButton\n1.5 click UndoButton\n", false,
       50 - kUndoPrice},
      {"during the flight", 50, "0.5 tapcell 0 0 0\n0.6 click UndoButton\n0.6 click UndoButton\n", false,
       50 - kUndoPrice},
      {"with nothing tapped", 50, "1.5 click UndoButton\n", false, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "data");
    Plant({{"MoneyCountKey", c.money}});
    Play(EightAndHearts(), c.script + "3.0 quit\n");
    const json d = Dump();
    const json clover = BlockOn(d, 0);
    EXPECT_EQ(clover["isInInventory"], c.cloverInTray) << clover;
    EXPECT_EQ(InTray(d), c.cloverInTray ? 1 : 0) << d["tray"];
    EXPECT_EQ(Money(d), c.moneyAfter);
    EXPECT_EQ(d["rescues"]["undoAvailable"], c.cloverInTray);
    EXPECT_EQ(d["income"], 0);
    // Back on its cell, in the row with its neighbour.
    if (!c.cloverInTray) {
      EXPECT_NEAR(clover["position"][1].get<double>(), BlockOn(d, 1)["position"][1].get<double>(), 1e-3) << clover;
    }
  }
}

TEST_F(RescuesTest, UndoKeepsTheObjectivesAndTheIncomeOfEarlierMatches) {
  Plant({{"MoneyCountKey", 50}});
  // Two Hearts, the Clover, undo the Clover: the Hearts stay, nothing is counted.
  Play(tapheap_test::RowLevel({"Clover", "Heart", "Heart", "Heart"}, R"([{"blockType": "Heart", "count": 6}])"),
       "0.5 tapcell 1 0 0\n0.8 tapcell 2 0 0\n1.1 tapcell 0 0 0\n2.0 click UndoButton\n3.0 quit\n");
  const json d = Dump();
  EXPECT_EQ(d["tray"][0], "Heart");
  EXPECT_EQ(d["tray"][1], "Heart");
  EXPECT_EQ(d["tray"][2], nullptr);
  EXPECT_FALSE(BlockOn(d, 0, true)["isInInventory"].get<bool>());
  EXPECT_EQ(d["objectives"][0]["count"], 6);
  EXPECT_EQ(Money(d), 50 - kUndoPrice);
}

TEST_F(RescuesTest, TheExtraSlotHoldsAnEighthSymbolBeforeTheLoss) {
  const struct {
    bool extra;
    int taps;
    bool lost;
  } cases[] = {{false, 7, true}, {true, 7, false}, {true, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "extra " << c.extra << ", taps " << c.taps);
    fs::remove_all(dir / "data");
    Plant({{"MoneyCountKey", 100}});
    Play(EightAndHearts(), (c.extra ? "0.3 click ExtraSlotButton\n" : "") + TapRow(c.taps) + "5.0 quit\n");
    const json d = Dump();
    EXPECT_EQ(d["ui"]["failedPanel"], c.lost);
    EXPECT_EQ(d["tray"].size(), c.extra ? 8u : 7u);
    EXPECT_EQ(InTray(d), c.taps);
    EXPECT_EQ(d["rescues"]["extraSlot"], c.extra);
    EXPECT_EQ(Money(d), c.extra ? 100 - kExtraSlotPrice : 100);
  }
}

TEST_F(RescuesTest, ReviveSendsTheLastThreeHomeOnceAndPlayGoesOnToTheWin) {
  Plant({{"MoneyCountKey", 100}});
  // Lost with seven symbols; revived, the three Hearts win. The blocks sent home stand in
  // front of them: the hints find them (and turn the heap to them).
  Play(EightAndHearts(), TapRow(7) +
                             "4.0 click ReviveButton\n"
                             "5.0 click HintButton\n5.0 taphint\n6.5 click HintButton\n6.5 taphint\n"
                             "8.0 click HintButton\n8.0 taphint\n10.0 quit\n");
  const json d = Dump();
  EXPECT_TRUE(d["rescues"]["revived"].get<bool>());
  EXPECT_EQ(d["ui"]["failedPanel"], false);
  EXPECT_EQ(d["ui"]["successPanel"], true);
  EXPECT_EQ(InTray(d), 4);
  int home = 0;
  for (int x = 0; x < 7; ++x) home += !BlockOn(d, x)["isInInventory"].get<bool>();
  EXPECT_EQ(home, 3);
  EXPECT_EQ(Money(d), 100 - kRevivePrice - 3 * kHintPrice + 3);  // the win stored its three coins

  // A second loss offers no second revive.
  fs::remove_all(dir / "data");
  Plant({{"MoneyCountKey", 100}});
  Play(EightAndHearts(), TapRow(7) + "4.0 click ReviveButton\n" + Tap(4, 5.0) + Tap(5, 5.3) + Tap(6, 5.6) +
                                     "7.0 click ReviveButton\n8.0 quit\n");
  const json again = Dump();
  EXPECT_EQ(again["ui"]["failedPanel"], true);
  EXPECT_EQ(Money(again), 100 - kRevivePrice);
}

// The testers' second pointer (left Control) still taps after a loss: a block it sends
// reaches the full tray and takes no slot. The revive sends it home with the last three, so
// that play never goes on with a block in neither place.
TEST_F(RescuesTest, ReviveAlsoSendsHomeABlockThatArrivedOnTheFullTray) {
  playArgs = {"--dev"};
  // Where block 7 shows: the pointer of a tap on it, caught before its release.
  const std::string level = EightAndHearts();
  Write("level.json", level);
  Write("probe.txt", Tap(7, 0.5));
  auto probe = Run({"--headless", "--dev", "--level", P("level.json"), "--script", P("probe.txt"), "--frames", "30",
                    "--data-dir", P("probe-data"), "--dump", P("probe.json")});
  ASSERT_EQ(probe.status, 0) << probe.err;
  const json pointer = json::parse(ReadFile(dir / "probe.json"))["input"]["pointers"][0];
  const std::string at = fmt::format("{:.2f} {:.2f}", pointer["x"].get<double>(), pointer["y"].get<double>());

  Plant({{"MoneyCountKey", 100}});
  Play(level, TapRow(7) + "3.5 mouse " + at + "\n3.5 keydown LeftControl\n3.6 keyup LeftControl\n" +
                  "5.0 click ReviveButton\n6.5 quit\n");
  const json d = Dump();
  ASSERT_TRUE(d["rescues"]["revived"].get<bool>());
  EXPECT_EQ(d["ui"]["failedPanel"], false);
  EXPECT_EQ(InTray(d), 4);
  int marked = 0;
  for (auto& b : d["blocks"]) marked += b["isInInventory"].get<bool>() && !b["isMatched"].get<bool>();
  EXPECT_EQ(marked, InTray(d));
  EXPECT_FALSE(BlockOn(d, 7)["isInInventory"].get<bool>());
}

TEST_F(RescuesTest, ShowMeOnALostLevelPlaysTheWinningLineAndStoresNothing) {
  Plant({{"MoneyCountKey", 7}, {"LevelKey", 2}});
  std::vector<json> trace = Play(EightAndHearts(), TapRow(7) + "4.0 click ShowMeButton\n20.0 quit\n");
  const json d = Dump();
  EXPECT_EQ(d["ui"]["successPanel"], true);
  EXPECT_TRUE(d["rescues"]["showMe"].get<bool>());
  for (int x = 8; x <= 10; ++x) EXPECT_TRUE(BlockOn(d, x)["isMatched"].get<bool>()) << x;
  EXPECT_EQ(d["store"]["LevelKey"], 2);
  EXPECT_EQ(Money(d), 7);
  // The replay reports nothing: one start and one failure, of the attempt that was lost.
  EXPECT_EQ(Count(trace, "analytics", "event", "started"), 1);
  EXPECT_EQ(Count(trace, "analytics", "event", "completed"), 0);
  // At a pace to follow: the three taps lie more than half a second apart.
  std::vector<int> taps = Frames(trace, "sound", "sound", "Tap");
  ASSERT_EQ(taps.size(), 10u);
  EXPECT_GT(taps[8] - taps[7], 30);
  EXPECT_GT(taps[9] - taps[8], 30);
}

TEST_F(RescuesTest, SkipLeavesTheReplayForTheLevelAgain) {
  Plant({{"MoneyCountKey", 7}});
  Play(EightAndHearts(), TapRow(7) + "4.0 click ShowMeButton\n5.0 click SkipButton\n7.0 quit\n");
  const json d = Dump();
  EXPECT_FALSE(d["rescues"]["showMe"].get<bool>());
  EXPECT_EQ(d["ui"]["successPanel"], false);
  EXPECT_EQ(d["ui"]["failedPanel"], false);
  EXPECT_EQ(InTray(d), 0);
  EXPECT_EQ(Money(d), 7);
}

TEST_F(RescuesTest, HintSaysSoWhenNoWinningLineIsLeft) {
  Plant({{"MoneyCountKey", 100}});
  // Two Hearts only: no line can match three.
  auto trace = Play(tapheap_test::RowLevel({"Heart", "Heart", "Star"}), "0.5 click HintButton\n2.0 quit\n");
  const json d = Dump();
  EXPECT_EQ(d["rescues"]["hint"], nullptr);
  EXPECT_EQ(Money(d), 100);  // nothing marked, nothing paid
  int said = 0;
  for (auto& l : trace) said += l["kind"] == "log" && l["text"] == "Hint: no winning line from here";
  EXPECT_EQ(said, 1);
}

// Every shipped level: a hint at the start marks a cell, and following the hints wins.
TEST_F(RescuesTest, FollowingTheHintsWinsEveryShippedLevel) {
  const std::vector<fs::path> files = ListLevelFiles(fs::path(TAPHEAP_CONTENT_DIR) / "levels");
  ASSERT_FALSE(files.empty());
  const auto play = [&](size_t index) -> std::string {
    const fs::path run = dir / ("level" + std::to_string(index));
    fs::create_directories(run);
    const SolveResult solved = Solve(LoadLevelFile(files[index]));
    if (solved.verdict != Verdict::Winnable) return "not winnable for the solver";
    std::string script;
    for (size_t k = 0; k < solved.line.size(); ++k)
      script += std::to_string(0.5 + 2.5 * static_cast<double>(k)) + " click HintButton\n" +
                std::to_string(0.55 + 2.5 * static_cast<double>(k)) + " taphint\n";
    std::ofstream(run / "script.txt") << script;
    {
      static std::mutex store;
      std::lock_guard lock(store);
      engine::Paths::SetDataDir(run / "data");
      engine::Store::SetInt("LevelKey", static_cast<int>(index));
      engine::Store::SetInt("MoneyCountKey", 100000);
      engine::Store::Close();
      engine::Paths::SetDataDir({});
    }
    const std::string cmd = tapheap_test::Quote(TAPHEAP_BINARY) + " --headless --data-dir " +
                            tapheap_test::Quote((run / "data").string()) + " --script " +
                            tapheap_test::Quote((run / "script.txt").string()) + " --dump " +
                            tapheap_test::Quote((run / "dump.json").string()) + " >" +
                            tapheap_test::Quote((run / "out.txt").string()) + " 2>&1 </dev/null";
    if (std::system(cmd.c_str()) != 0) return "exit: " + ReadFile(run / "out.txt");
    const json d = json::parse(ReadFile(run / "dump.json"));
    if (d["level"]["template"] != index) return "played template " + d["level"]["template"].dump();
    if (d["ui"]["successPanel"] != true) return "not won, tray " + d["tray"].dump();
    if (d["store"]["LevelKey"] != static_cast<int>(index) + 1) return "level index " + d["store"].dump();
    return {};
  };
  // A few levels at a time: each run is a process of its own.
  constexpr size_t kAtOnce = 3;
  for (size_t first = 0; first < files.size(); first += kAtOnce) {
    std::vector<std::future<std::string>> runs;
    for (size_t i = first; i < std::min(files.size(), first + kAtOnce); ++i)
      runs.push_back(std::async(std::launch::async, play, i));
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].get(), "") << files[first + i];
  }
}

}  // namespace
