/*
 * Checks how a block leaves the heap, comes back and vanishes after a match, by calling
 * GoToInventory, GoToGrid and Match directly. ProbeFeature objects stand in for the real features
 * and record taps and departures, while the recorded haptics and sounds show whether a call was
 * accepted. Flags and cells change during the call, but movement and effects need stepped time, so
 * the tests check the first at once and the second after StepFor.
 */
#include "game/board/block.h"

#include <gtest/gtest.h>

#include "tests/game/game_fixture.h"

namespace {

using engine::HapticPulse;
using engine::IVec3;
using engine::Vec3;
using gametest::ProbeFeature;

class BlockTest : public gametest::GameTest {
 protected:
  // A 3 x 1 x 3 heap of Leaf blocks; the centre (1, 0, 1) carries a barrel row feature.
  void LoadHeap() {
    LevelDefinition level;
    level.gridLength = {3, 1, 3};
    for (int x = 0; x < 3; ++x)
      for (int z = 0; z < 3; ++z) {
        const FeatureType f = x == 1 && z == 1 ? FeatureType::Barrel : FeatureType::None;
        level.levelDataList.push_back({{BlockType::Leaf, f}, {x, 0, z}});
      }
    LoadPlaced(level, /*probeFeatures=*/true);
    Step();
  }
  // Gives null when the block has no feature or the feature is not a probe.
  static ProbeFeature* Probe(Block* b) { return dynamic_cast<ProbeFeature*>(b->feature.get()); }
  static int LightPulses() { return engine::Haptics::Count(HapticPulse::Light); }
  static std::vector<engine::ParticleSystem*> Playing() {
    std::vector<engine::ParticleSystem*> out;
    for (engine::ParticleSystem* ps : engine::FindAll<engine::ParticleSystem>())
      if (ps->isPlaying()) out.push_back(ps);
    return out;
  }
};

TEST_F(BlockTest, RefusedDeparturesGiveNoPulseAndNoSound) {
  struct Case {
    const char* name;
    // The cases fill these fields by position, so a new field belongs at the end. The first five
    // are the state before the call, and leaves is the expected outcome.
    bool inTray, controlRunning, gumRunning, gumBlock;
    bool matched = false;
    bool leaves = false;
  };
  // A running gum pull blocks ordinary taps but not the blocks it pulls itself. A resolving tray
  // or an earlier match turns away even those.
  const Case cases[] = {
      {"plain tap", false, false, false, false, false, true},
      {"already in the tray", true, false, false, false},
      {"tray resolving", false, true, false, false},
      {"gum pull running", false, false, true, false},
      {"pulled by gum during its pull", false, false, true, true, false, true},
      {"pulled by gum while the tray resolves", false, true, true, true},
      // Matched and vanishing: out of the tray again, but never used again.
      {"matched", false, false, false, false, true},
      {"matched and pulled by gum", false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted departure empties a cell and fills a slot, so each case starts from a newly
    // loaded heap.
    LoadHeap();
    // Cleared after loading, so that the counts below come from GoToInventory alone.
    engine::Haptics::Reset();
    engine::Audio::RecordingBackend()->Clear();
    Block* block = BlockAt({0, 0, 0});
    Grid* cell = block->occupiedGrid.get();
    block->isInInventory = c.inTray;
    block->isMatched = c.matched;
    tray()->isControlInProgress = c.controlRunning;
    game()->isGumInProgress = c.gumRunning;
    block->GoToInventory(c.gumBlock);
    EXPECT_EQ(LightPulses(), c.leaves ? 1 : 0);
    EXPECT_EQ(SoundCount(SoundType::Tap), c.leaves ? 1 : 0);
    EXPECT_EQ(cell->IsOccupied(), !c.leaves);
    EXPECT_EQ(tray()->slots[0]->occupiedBlock.get() == block, c.leaves);
    // The probe at (1, 0, 1) is diagonal to the block at (0, 0, 0), so features are told of
    // departures that are not next to them. A refused call tells nobody.
    EXPECT_EQ(Probe(BlockAt({1, 0, 1}))->departures.size(), c.leaves ? 1u : 0u);
  }
}

TEST_F(BlockTest, FeatureThatKeepsTheBlockOnlyPulses) {
  LoadHeap();
  Block* held = BlockAt({1, 0, 1});
  ProbeFeature* probe = Probe(held);
  // Each tap reaches the feature and gives a pulse even though the block stays; the tap sound
  // belongs to an actual departure.
  for (int i = 0; i < 3; ++i) held->GoToInventory(false);
  EXPECT_EQ(probe->tapCalls, 3);
  EXPECT_EQ(LightPulses(), 3);
  EXPECT_EQ(SoundCount(SoundType::Tap), 0);
  EXPECT_FALSE(held->isInInventory);
  EXPECT_TRUE(held->occupiedGrid->IsOccupied());
  EXPECT_TRUE(probe->departures.empty());  // nobody is told

  probe->allowLeave = true;  // a feature that lets go
  held->GoToInventory(false);
  EXPECT_TRUE(held->isInInventory);
  ASSERT_EQ(probe->departures.size(), 1u);
  EXPECT_EQ(probe->departures[0].get(), held);
}

TEST_F(BlockTest, EveryFeatureIsToldOfADepartureWhileTheCellStillNamesTheBlock) {
  LevelDefinition level = gametest::RowLevel({BlockType::Paw, BlockType::Paw, BlockType::Paw});
  level.levelDataList[0].levelBlockData.featureType = FeatureType::Gum;
  level.levelDataList[2].levelBlockData.featureType = FeatureType::Barrel;
  LoadPlaced(level, /*probeFeatures=*/true);
  Block* leaver = BlockAt({1, 0, 0});
  leaver->GoToInventory(false);
  // Loading with probes makes the cast below succeed for the gum and the barrel alike.
  for (const auto& f : game()->allFeatures) {
    auto* probe = dynamic_cast<ProbeFeature*>(f.get());
    ASSERT_EQ(probe->departures.size(), 1u);
    EXPECT_EQ(probe->departures[0].get(), leaver);
    // Features are told first and the cell is cleared afterwards. With the order reversed, a
    // feature could no longer find the leaver through its cell.
    EXPECT_TRUE(probe->cellHeldLeaver[0]);
  }
  EXPECT_FALSE(leaver->occupiedGrid->IsOccupied());
  // The block still points at its old cell after leaving, which is how GoToGrid knows where to
  // send it.
  EXPECT_EQ(leaver->occupiedGrid.get(), GridManager::Instance()->GetGrid(1, 0, 0));  // home kept
}

TEST_F(BlockTest, GoToGridDuringTheFlightSendsTheBlockBackFromWhereItIs) {
  LoadHeap();
  Block* block = BlockAt({2, 0, 0});
  Grid* home = block->occupiedGrid.get();
  block->GoToInventory(false);
  StepFor(0.2f);  // in the air
  // Shows that the block has really left its cell, so that the return starts in the middle of a
  // flight.
  const Vec3 midFlight = block->transform()->position();
  EXPECT_GT(glm::distance(midFlight, home->transform()->position()), 0.1f);
  block->GoToGrid();
  // Parent, flag and cell are put right during the call, while the position catches up over the
  // following steps.
  EXPECT_EQ(block->transform()->parent(), home->transform());
  EXPECT_FALSE(block->isInInventory);
  EXPECT_EQ(home->occupiedBlock.get(), block);
  StepFor(0.1f);
  // Still away from the cell after 0.1 s, so the block flies home instead of jumping there.
  EXPECT_GT(glm::distance(block->transform()->position(), home->transform()->position()), 0.01f);
  // By 0.1 + 0.45 = 0.55 s after the call the block must rest at home. A flight to the tray that
  // was still running would pull it off the cell.
  StepFor(0.45f);  // the flight to the tray is gone; the way home ends at the cell
  EXPECT_LT(glm::distance(block->transform()->position(), home->transform()->position()), 1e-4f);
  EXPECT_LT(glm::distance(block->transform()->localScale(), Vec3(1)), 1e-4f);
  EXPECT_LT(engine::QuatAngle(block->transform()->rotation(), engine::Quat(1, 0, 0, 0)), 0.01f);
  // It can leave again.
  tray()->slots[0]->EmptySlot();
  // Set by hand, since no pointer is involved here to announce one arriving block before the tap.
  tray()->addingCount = 1;
  block->GoToInventory(false);
  EXPECT_TRUE(block->isInInventory);
}

// The shipped blocks share their symbol's burst template and play a pooled copy of it; a
// block whose template carries a burst of its own plays that one.
TEST_F(BlockTest, MatchEffectEndsWithTheBurstLeftInTheWorldAndTheBlockOff) {
  for (bool ownBurst : {false, true}) {
    SCOPED_TRACE(ownBurst ? "a burst of the block's own" : "the symbol's pooled burst");
    LoadHeap();
    Block* block = BlockAt({0, 0, 2});
    // Kept so that the pooled case can check below that this one is still a template.
    const engine::ParticleSystem* shared = block->particle.get();
    if (ownBurst) {
      auto* own = engine::CreateObject("OwnBurst", block->transform())->AddComponent<engine::ParticleSystem>();
      own->playOnAwake = false;
      own->loop = false;
      own->duration = 0.5f;
      own->Stop(true, engine::ParticleStopBehavior::StopEmittingAndClear);  // it played on being added
      block->particle = own;
    }
    engine::Haptics::Reset();
    engine::Audio::RecordingBackend()->Clear();
    // Puts the block in the state of one in the tray without waiting for a flight, so that Match
    // can be seen to clear the flag.
    block->isInInventory = true;
    block->Match();
    EXPECT_TRUE(block->isMatched);
    EXPECT_FALSE(block->isInInventory);
    EXPECT_EQ(engine::Haptics::Count(HapticPulse::Medium), 1);
    EXPECT_EQ(SoundCount(SoundType::MatchCombo1), 1);
    EXPECT_EQ(game()->income, 1);  // counted at once
    StepFor(0.4f);
    // At 0.4 s the block is still shown and nothing plays; by 0.55 s it is off and the burst runs.
    // The switch therefore falls between those two times.
    EXPECT_TRUE(block->gameObject()->activeSelf());
    EXPECT_TRUE(Playing().empty());
    StepFor(0.15f);
    EXPECT_FALSE(block->gameObject()->activeSelf());
    const std::vector<engine::ParticleSystem*> playing = Playing();
    // Exactly one system may play, so neither the template nor a second pooled copy may run beside
    // it.
    ASSERT_EQ(playing.size(), 1u);
    engine::ParticleSystem* burst = playing[0];
    if (ownBurst) EXPECT_EQ(burst, block->particle.get());
    else EXPECT_TRUE(shared->gameObject()->isTemplate()) << "the template itself never plays";
    // The burst has to be out of the block's hierarchy, because switching the block off would
    // switch off its children too. The position check below shows that it stays where the block
    // was.
    EXPECT_EQ(burst->transform()->parent(), nullptr);
    EXPECT_LT(glm::distance(burst->transform()->position(), block->transform()->position()), 1e-4f);
    EXPECT_TRUE(burst->gameObject()->activeInHierarchy());
    EXPECT_TRUE(block->IsAlive());  // never destroyed
  }
}

}  // namespace
