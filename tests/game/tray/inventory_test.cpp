#include <gtest/gtest.h>

#include <map>

#include "game/tray/inventory_manager.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::IVec3;
using engine::Vec3;

// Letters stand for symbols: A = Heart, B = Moon, C = Fire, D = Leaf.
BlockType SymbolOf(char c) {
  switch (c) {
    case 'A':
      return BlockType::Heart;
    case 'B':
      return BlockType::Moon;
    case 'C':
      return BlockType::Fire;
    default:
      return BlockType::Leaf;
  }
}

class TrayTest : public gametest::GameTest {
 protected:
  // One row of blocks spelled by letters; the objective keeps the level open.
  void LoadRow(const std::string& letters, std::vector<LevelObjective> objectives = {{BlockType::Paw, 1}}) {
    std::vector<BlockType> symbols;
    for (char c : letters) symbols.push_back(SymbolOf(c));
    LoadPlaced(gametest::RowLevel(symbols, objectives));
    Step();
  }
  static Block* Nth(int i) { return BlockAt({i, 0, 0}); }
  // Letters of the occupied slots, '.' for an empty one.
  static std::string Tray() {
    std::string s;
    for (const auto& slot : tray()->slots) {
      if (!slot->IsOccupied()) {
        s += '.';
        continue;
      }
      switch (slot->occupiedBlock->blockType) {
        case BlockType::Heart:
          s += 'A';
          break;
        case BlockType::Moon:
          s += 'B';
          break;
        case BlockType::Fire:
          s += 'C';
          break;
        default:
          s += 'D';
      }
    }
    return s.substr(0, s.find_last_not_of('.') + 1);
  }
  // Arrival of block i without a resolution afterwards.
  static void Arrive(int i) {
    tray()->addingCount = 100;
    Nth(i)->GoToInventory(false);
  }
  // Puts blocks 0..n-1 straight into slots 0..n-1.
  static void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      Nth(i)->isInInventory = true;
      Nth(i)->occupiedGrid->Unoccupy();
      tray()->slots[i]->Insert(Nth(i), false);
    }
  }
};

TEST_F(TrayTest, ArrivalsKeepTrayOrder) {
  struct Case {
    std::string blocks;  // the row; blocks arrive in row order
    std::string tray;
  };
  const Case cases[] = {
      {"AABB", "AABB"},                      // equal groups keep first-appearance order
      {"AABA", "AAAB"},     {"ABB", "BBA"},  // the larger group moves to the front
      {"ABBCAB", "BBBAAC"}, {"ABAB", "AABB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    LoadRow(c.blocks);
    for (int i = 0; i < static_cast<int>(c.blocks.size()); ++i) Arrive(i);
    EXPECT_EQ(Tray(), c.tray);
    EXPECT_FALSE(tray()->isControlInProgress);
    StepFor(0.55f);
    for (const auto& slot : tray()->slots) {
      if (!slot->IsOccupied()) continue;
      Block* b = slot->occupiedBlock.get();
      EXPECT_EQ(b->transform()->parent(), slot->transform());
      EXPECT_LT(glm::length(b->transform()->localPosition()), 1e-4f);
      EXPECT_LT(glm::distance(b->transform()->localScale(), Vec3(1)), 1e-4f);
    }
  }
}

TEST_F(TrayTest, ArrivingBlockArcsWhileTheOthersSlide) {
  LoadRow("AB");
  Arrive(0);
  StepFor(0.6f);
  Block* first = Nth(0);
  Block* second = Nth(1);
  const Vec3 start = second->transform()->position();
  Arrive(1);  // B joins behind A: A stays, B jumps in
  const Vec3 end = tray()->slots[1]->transform()->position();
  float highest = -1e9f;
  for (int f = 0; f < 30; ++f) {
    Step();
    const Vec3 p = second->transform()->position();
    const float along = glm::dot(p - start, glm::normalize(end - start));
    const Vec3 onLine = start + glm::normalize(end - start) * along;
    highest = std::max(highest, p.y - onLine.y);
    EXPECT_LT(glm::length(first->transform()->localPosition()), 1e-4f);
  }
  // The arc peaks at the lattice height (1) in the slot's units; the camera's pitch
  // tilts it a little away from world up.
  EXPECT_GT(highest, 0.7f * gametest::ShippedValues().tray.slotScale);
}

// A full tray always resolves, whatever the expected-arrival count says, so a gum
// group that announces fewer arrivals than it sends cannot leave the level without an
// outcome: a run of three at the front is matched, otherwise the level is lost.
TEST_F(TrayTest, ArrivalOnAFullTrayPlacesNothingAndResolvesTheTray) {
  struct Case {
    const char* name;
    std::string row;
    bool fillFirst;    // slots 0..6 filled directly; block 7 then arrives
    int32_t expected;  // the expected-arrival count before the last arrival
    std::string trayAfter;
    bool lost;
  };
  const Case cases[] = {
      {"a full tray with a run of three at the front", "AAABBCCA", true, 1, "BBCC", false},
      {"a full tray without a run", "AABBCCDA", true, 1, "AABBCCD", true},
      {"an unannounced arrival that fills the tray", "AABBCCD", false, 100, "AABBCCD", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadRow(c.row);
    analytics.clear();
    Block* last = Nth(c.fillFirst ? 7 : 6);
    Grid* cell = last->occupiedGrid.get();
    if (c.fillFirst) {
      Fill(7);
    } else {
      for (int i = 0; i < 6; ++i) Arrive(i);
    }
    tray()->addingCount = c.expected;
    last->GoToInventory(false);
    if (c.fillFirst) {
      EXPECT_EQ(last->transform()->parent(), cell->transform());  // not placed: stays where it stands
      EXPECT_TRUE(last->isInInventory);                           // and out of reach of further taps
    }
    StepFor(0.5f);
    EXPECT_EQ(Tray(), c.trayAfter);
    EXPECT_FALSE(tray()->isControlInProgress);
    EXPECT_EQ(ui()->levelFailedPanel->activeSelf(), c.lost);
    EXPECT_EQ(analytics.size(), c.lost ? 1u : 0u);
  }
}

// Blocks still flying in after the level has ended do not end it a second time.
TEST_F(TrayTest, ALevelEndsOnceWhenMoreBlocksLandOnTheFullTray) {
  LoadRow("AABBCCDAB");
  analytics.clear();
  for (int i = 0; i < 7; ++i) Arrive(i);  // the seventh fills the tray: lost
  ASSERT_EQ(analytics.size(), 1u);
  Arrive(7);
  Arrive(8);
  Step();
  EXPECT_EQ(analytics.size(), 1u);
  EXPECT_EQ(SoundCount(SoundType::LevelFail), 1);
}

TEST_F(TrayTest, ResolutionStartsOnlyAtTheArrivalThatBringsTheCountToZero) {
  LoadRow("AAA");
  tray()->addingCount = 2;  // a pull of two
  Nth(0)->GoToInventory(false);
  EXPECT_EQ(tray()->addingCount, 1);
  EXPECT_FALSE(tray()->isControlInProgress);
  Nth(1)->GoToInventory(false);
  EXPECT_EQ(tray()->addingCount, 0);
  EXPECT_FALSE(tray()->isControlInProgress);  // settled at once: no run of three
  Nth(2)->GoToInventory(false);               // more arrivals than announced
  EXPECT_EQ(tray()->addingCount, -1);
  EXPECT_EQ(Tray(), "AAA");
  EXPECT_FALSE(tray()->isControlInProgress);
}

// Every pass waits the same 0.25 s, then matches the runs of three at the front and
// re-sorts; a re-sort that brings another run to the front starts the next pass.
TEST_F(TrayTest, ControlMatchesRunsOfThreePassAfterPassUntilNoneStandsAtTheFront) {
  struct Case {
    std::string tray;
    int count;                        // runs the first pass finds
    std::vector<std::string> passes;  // the tray after each pass
  };
  const Case cases[] = {
      {"AAAB", 1, {"B"}},
      {"AAABBB", 2, {""}},
      {"AAAAAAB", 2, {"B"}},
      {"AAAABBB", 1, {"BBBA", "A"}},  // the Bs reach the front by the re-sort
      {"AAAABBC", 1, {"BBAC"}},       // the re-sort brings no run
      {"BBAA", 0, {}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tray);
    LoadRow(c.tray.empty() ? "A" : c.tray);
    Fill(static_cast<int>(c.tray.size()));
    ASSERT_EQ(Tray(), c.tray);
    const auto [found, count] = tray()->ControlMatch();
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(found, c.count > 0);

    engine::Haptics::Reset();
    tray()->StartRoutine("Control");
    // Frame by frame: when the tray changed, to what, and whether Control still ran.
    std::vector<int> changedAt;
    std::vector<std::string> trays;
    int endedAt = tray()->isControlInProgress ? -1 : 0;
    for (int f = 1; f <= 60 && endedAt < 0; ++f) {
      const std::string before = Tray();
      Step();
      if (Tray() != before) {
        changedAt.push_back(f);
        trays.push_back(Tray());
      }
      if (!tray()->isControlInProgress) endedAt = f;
    }
    EXPECT_EQ(trays, c.passes);
    for (size_t k = 0; k < changedAt.size(); ++k)
      EXPECT_EQ(changedAt[k], 15 * static_cast<int>(k + 1)) << "pass " << k;  // 0.25 s each
    // Control ends with its last pass; with no run of three it ends within its start.
    EXPECT_EQ(endedAt, changedAt.empty() ? 0 : changedAt.back());

    int matchedBlocks = 0;
    for (const auto& b : game()->allBlocks) matchedBlocks += b->isMatched;
    const int expectedMatched = static_cast<int>(c.tray.size() - (c.passes.empty() ? c.tray : c.passes.back()).size());
    EXPECT_EQ(matchedBlocks, expectedMatched);
    EXPECT_EQ(game()->income, expectedMatched);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticPulse::Medium), expectedMatched);
  }
}

// The win and loss test waits for the last pass, and taps stay refused until then.
TEST_F(TrayTest, AFullTraySettledBySecondPassWinsOnlyAfterIt) {
  LoadRow("AAAABBBD", {{BlockType::Moon, 3}});
  Fill(7);  // AAAABBB: every slot taken
  tray()->StartRoutine("Control");
  StepFor(0.3f);  // the first pass is done
  EXPECT_EQ(Tray(), "BBBA");
  EXPECT_TRUE(tray()->isControlInProgress);
  EXPECT_FALSE(ui()->levelSuccessPanel->activeSelf());
  Nth(7)->GoToInventory(false);  // refused while the second pass waits
  EXPECT_FALSE(Nth(7)->isInInventory);
  EXPECT_EQ(SoundCount(SoundType::Tap), 0);
  StepFor(0.25f);
  EXPECT_FALSE(tray()->isControlInProgress);
  EXPECT_EQ(Tray(), "A");
  EXPECT_TRUE(ui()->levelSuccessPanel->activeSelf());
  EXPECT_FALSE(ui()->levelFailedPanel->activeSelf());
  EXPECT_EQ(game()->income, 6);  // Hearts have no objective: they count too
  EXPECT_EQ(SoundCount(SoundType::MatchCombo1), 6);
  EXPECT_EQ(SoundCount(SoundType::LevelCompleted), 1);
  EXPECT_EQ(SoundCount(SoundType::LevelFinish), 0);  // a Heart and the Leaf are left
}

TEST_F(TrayTest, MatchedBlocksAreCountedBeforeTheWinTest) {
  LoadRow("AAAB", {{BlockType::Heart, 3}});
  Fill(4);
  tray()->StartRoutine("Control");
  StepFor(0.3f);
  // The win test saw all three matches: the level is won with income 3.
  EXPECT_TRUE(ui()->levelSuccessPanel->activeSelf());
  EXPECT_EQ(ui()->incomeText->text, "3");
  EXPECT_EQ(SoundCount(SoundType::MatchCombo1), 3);
  EXPECT_EQ(SoundCount(SoundType::LevelFinish), 0);  // B is left
}

TEST_F(TrayTest, FullTrayWithoutARunOfThreeLosesAtOnce) {
  LoadRow("AABBCCD");
  Fill(6);
  tray()->addingCount = 1;
  Nth(6)->GoToInventory(false);
  EXPECT_EQ(Tray(), "AABBCCD");
  EXPECT_FALSE(tray()->isControlInProgress);  // settled within the arrival
  EXPECT_TRUE(ui()->levelFailedPanel->activeSelf());
  EXPECT_EQ(SoundCount(SoundType::LevelFail), 1);
}

TEST_F(TrayTest, MatchThatFreesSlotsOfAFullTrayDoesNotLose) {
  LoadRow("AABBCCA");
  Fill(6);
  tray()->addingCount = 1;
  Nth(6)->GoToInventory(false);  // AAABBCC: every slot taken, one run
  EXPECT_EQ(Tray(), "AAABBCC");
  StepFor(0.3f);
  EXPECT_EQ(Tray(), "BBCC");
  EXPECT_FALSE(ui()->levelFailedPanel->activeSelf());
}

TEST_F(TrayTest, KeyBSendsEveryTrayBlockHome) {
  LoadRow("ABC");
  for (int i = 0; i < 3; ++i) Arrive(i);
  StepFor(0.6f);
  engine::Input::QueueKey(engine::Key::B, true);
  Step();
  EXPECT_EQ(Tray(), "");
  StepFor(0.55f);
  for (int i = 0; i < 3; ++i) {
    Block* b = Nth(i);
    EXPECT_FALSE(b->isInInventory);
    EXPECT_EQ(b->occupiedGrid->occupiedBlock.get(), b);
    EXPECT_LT(glm::distance(b->transform()->position(), b->occupiedGrid->transform()->position()), 1e-4f);
  }
  EXPECT_EQ(tray()->addingCount, 100 - 1);  // untouched
}

TEST_F(TrayTest, KeyBDuringThePendingMatchLeavesNothingToMatch) {
  LoadRow("AAAB", {{BlockType::Heart, 3}});
  for (int i = 0; i < 3; ++i) Arrive(i);
  tray()->addingCount = 1;
  Nth(3)->GoToInventory(false);  // AAAB: the match waits 0.25 s
  ASSERT_TRUE(tray()->isControlInProgress);
  StepFor(0.1f);
  engine::Input::QueueKey(engine::Key::B, true);
  Step();
  EXPECT_EQ(Tray(), "");
  StepFor(0.2f);  // the wait ends over empty slots
  EXPECT_FALSE(tray()->isControlInProgress);
  EXPECT_EQ(game()->income, 0);
  EXPECT_EQ(SoundCount(SoundType::MatchCombo1), 0);
  for (const auto& b : game()->allBlocks) {
    EXPECT_FALSE(b->isMatched);
    EXPECT_TRUE(b->gameObject()->activeSelf());
  }
  EXPECT_FALSE(ui()->levelSuccessPanel->activeSelf());
  EXPECT_FALSE(ui()->levelFailedPanel->activeSelf());
  // Play goes on: the blocks can be tapped again.
  StepFor(0.6f);
  Tap(Nth(3));
  EXPECT_EQ(Tray(), "B");
}

TEST_F(TrayTest, TapOnAVanishingBlockDoesNothingAndNoSwitchedOffBlockHoldsASlot) {
  LoadRow("AAAD");
  std::vector<Block*> hearts{Nth(0), Nth(1), Nth(2)};
  for (Block* heart : hearts) {
    Tap(heart);
    StepFor(0.1f);
  }
  StepFor(0.3f);  // the match has started: the hearts are vanishing in their slots
  for (Block* heart : hearts) ASSERT_TRUE(heart->isMatched && heart->gameObject()->activeSelf());
  const int pulses = engine::Haptics::Count(engine::HapticPulse::Light);
  const int taps = SoundCount(SoundType::Tap);
  Tap(hearts[0]);
  EXPECT_EQ(engine::Haptics::Count(engine::HapticPulse::Light), pulses);
  EXPECT_EQ(SoundCount(SoundType::Tap), taps);
  EXPECT_EQ(Tray(), "");
  StepFor(0.6f);
  for (const auto& slot : tray()->slots)
    EXPECT_FALSE(slot->IsOccupied() && !slot->occupiedBlock->gameObject()->activeSelf());
  Tap(Nth(3));
  EXPECT_EQ(Tray(), "D");  // every slot is still there for play
}

}  // namespace
