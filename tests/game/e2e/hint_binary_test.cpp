// The hints' hands through the binary: each works in a loop on a block of the heap that a
// person can see, the tap hint's on a block the objective needs (a tap where its hand
// presses takes that very block), the turn hint's beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/binary.h"
#include "support/files.h"

namespace {

using nlohmann::json;
using tapheap_test::ReadFile;
using tapheap_test::RowLevel;

constexpr int kLoopFrames = 96;  // the hand's loop, 1.6 s at 60 frames a second

class HintBinaryTest : public tapheap_test::GameRunTest {
 protected:
  // The dump after `frames` frames of this level with this script, on a fresh store.
  json DumpAt(const std::string& script, int frames) {
    Write("script.txt", script);
    const std::string data = P("data-" + std::to_string(++runs));
    auto r = Run({"--headless", "--level", P("level.json"), "--script", P("script.txt"), "--data-dir", data,
                  "--frames", std::to_string(frames), "--dump", P("dump.json")});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? json::parse(ReadFile(dir / "dump.json")) : json();
  }
  static const json* BlockOn(const json& d, const json& cell) {
    for (const json& b : d["blocks"])
      if (b["cell"] == cell) return &b;
    return nullptr;
  }
  int runs = 0;
};

TEST_F(HintBinaryTest, EachHandLoopsOverABlockInSight) {
  // A Heart objective; Hearts among other symbols.
  Write("level.json", RowLevel({"Star", "Heart", "Moon", "Heart", "Star", "Heart"}));
  const std::string firstTap = "0.3 tapcell 1 0 0\n";  // shows the turn hint
  const struct {
    const char* name;
    std::string script;
    int from;  // a frame while the hint shows
    const char* gesture;
    bool onNeeded;  // whether its block is one the objective needs
  } cases[] = {
      {"tap hint", "", 40, "Tap", true},
      {"turn hint", firstTap, 80, "Drag", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<json> hints;
    for (int k = 0; k < 6; ++k) hints.push_back(DumpAt(c.script, c.from + k * kLoopFrames / 4)["ui"]["hint"]);
    const json last = DumpAt(c.script, c.from + kLoopFrames);
    ASSERT_TRUE(hints[0].is_object());
    EXPECT_EQ(hints[0]["gesture"], c.gesture);
    const json* block = BlockOn(last, hints[0]["target"]);
    ASSERT_NE(block, nullptr) << hints[0]["target"];
    EXPECT_TRUE((*block)["active"].get<bool>());
    EXPECT_FALSE((*block)["isInInventory"].get<bool>());
    EXPECT_EQ((*block)["blockType"] == "Heart", c.onNeeded) << (*block)["blockType"];
    // One target throughout; the hand moves, and is back where it was one loop later.
    bool moved = false, pressed = false, lifted = false;
    for (const json& h : hints) {
      EXPECT_EQ(h["target"], hints[0]["target"]);
      moved |= std::hypot(h["hand"][0].get<double>() - hints[0]["hand"][0].get<double>(),
                          h["hand"][1].get<double>() - hints[0]["hand"][1].get<double>()) > 10;
      (h["pressed"].get<bool>() ? pressed : lifted) = true;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(lifted);
    EXPECT_NEAR(hints[4]["hand"][0].get<double>(), hints[0]["hand"][0].get<double>(), 0.5);
    EXPECT_NEAR(hints[4]["hand"][1].get<double>(), hints[0]["hand"][1].get<double>(), 0.5);
    EXPECT_EQ(hints[4]["pressed"], hints[0]["pressed"]);
  }
}

// Where the tap hint's hand presses, a tap takes the very block it shows.
TEST_F(HintBinaryTest, ATapWhereTheTapHandPressesTakesItsBlock) {
  Write("level.json", RowLevel({"Star", "Moon", "Heart", "Sun", "Heart"}));
  json pressedHint;
  for (int f = 30; f < 30 + kLoopFrames && pressedHint.is_null(); f += 6) {
    const json h = DumpAt("", f)["ui"]["hint"];
    if (h.is_object() && h["pressed"].get<bool>()) pressedHint = h;
  }
  ASSERT_TRUE(pressedHint.is_object());
  const double x = pressedHint["hand"][0].get<double>(), y = pressedHint["hand"][1].get<double>();
  const json d = DumpAt("0.2 tap " + std::to_string(x) + " " + std::to_string(y) + "\n", 90);
  const json* block = BlockOn(d, pressedHint["target"]);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE((*block)["isInInventory"].get<bool>());
  EXPECT_EQ(d["tray"][0], "Heart");
  // The tap hint made way for the turn hint, whose hand works beside the Hearts.
  EXPECT_EQ(d["ui"]["hint"]["gesture"], "Drag");
  const json* beside = BlockOn(d, d["ui"]["hint"]["target"]);
  ASSERT_NE(beside, nullptr);
  EXPECT_NE((*beside)["blockType"], "Heart");
}

}  // namespace
