// Barrels and gum as the shipped scene builds them, driven through the blocks.
#include <gtest/gtest.h>

#include <set>

#include "game/board/barrel.h"
#include "game/board/gum.h"
#include "game/rules/board_rules.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::HapticPulse;
using engine::IVec3;
using engine::Vec3;

LevelData Entry(BlockType symbol, IVec3 cell, FeatureType feature = FeatureType::None) {
  return {{symbol, feature}, cell};
}

// The default objective is never met, so the level goes on.
LevelDefinition Level(IVec3 size, std::vector<LevelData> entries,
                      std::vector<LevelObjective> objectives = {{BlockType::Star, 99}}) {
  LevelDefinition level;
  level.gridLength = size;
  level.levelDataList = std::move(entries);
  level.levelObjectiveList = std::move(objectives);
  return level;
}

class FeatureTest : public gametest::GameTest {
 protected:
  static Barrel* BarrelOf(Block* b) { return dynamic_cast<Barrel*>(b->feature.get()); }
  static Gum* GumOf(Block* b) { return dynamic_cast<Gum*>(b->feature.get()); }
  static int LightPulses() { return engine::Haptics::Count(HapticPulse::Light); }
  static bool InTray(const Block* b) {
    for (const auto& slot : tray()->slots)
      if (slot->occupiedBlock.get() == b) return true;
    return false;
  }
  // Taps and steps until the pull that the tap may start has run out.
  static void TapAndSettle(Block* b) {
    tray()->addingCount = 1;
    b->GoToInventory(false);
    StepFor(1.0f);
  }
};

// ---- Barrels ----

TEST_F(FeatureTest, ClosedBarrelHidesItsBlockAndOnlyKnocks) {
  LoadPlaced(Level({2, 1, 1}, {Entry(BlockType::Moon, {0, 0, 0}, FeatureType::Barrel), Entry(BlockType::Sun, {1, 0, 0})}));
  Step();
  Block* held = BlockAt({0, 0, 0});
  Barrel* barrel = BarrelOf(held);
  ASSERT_NE(barrel, nullptr);
  EXPECT_EQ(barrel->featuredBlock.get(), held);
  EXPECT_EQ(barrel->gridIndex, IVec3(0, 0, 0));
  EXPECT_EQ(held->blockModel->transform()->localScale(), Vec3(0));
  EXPECT_TRUE(barrel->barrelModel->gameObject()->activeInHierarchy());

  for (int i = 1; i <= 3; ++i) {
    Tap(held);
    EXPECT_EQ(LightPulses(), i);
    EXPECT_EQ(SoundCount(SoundType::WoodTap), i);
  }
  EXPECT_EQ(SoundCount(SoundType::Tap), 0);
  EXPECT_FALSE(held->isInInventory);
  EXPECT_EQ(held->occupiedGrid->occupiedBlock.get(), held);
  EXPECT_FALSE(barrel->broke);
  EXPECT_EQ(held->featureType, FeatureType::Barrel);
}

TEST_F(FeatureTest, DeparturesBreakOnlyFaceAdjacentClosedBarrelsEachOnce) {
  struct Case {
    const char* name;
    std::vector<IVec3> barrels;
    std::vector<IVec3> leaving;  // plain blocks that leave, in order
    int blasts;
  };
  // The heap is 3 x 3 x 2; every cell not named as a barrel holds a plain block.
  const Case cases[] = {
      {"a face-adjacent departure breaks", {{1, 0, 0}}, {{0, 0, 0}}, 1},
      {"a second adjacent departure does nothing more", {{1, 0, 0}}, {{0, 0, 0}, {2, 0, 0}}, 1},
      {"a diagonal departure does not", {{1, 0, 0}}, {{0, 1, 0}}, 0},
      {"a departure two cells away does not", {{2, 0, 0}}, {{0, 0, 0}}, 0},
      {"a diagonal in depth does not", {{1, 1, 1}}, {{0, 0, 0}}, 0},
      {"one departure breaks two barrels", {{0, 0, 0}, {2, 0, 0}}, {{1, 0, 0}}, 2},
      {"above and in front both break", {{1, 1, 0}, {1, 0, 1}}, {{1, 0, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LevelData> entries;
    const std::set<std::tuple<int, int, int>> barrelCells = [&] {
      std::set<std::tuple<int, int, int>> s;
      for (IVec3 b : c.barrels) s.insert({b.x, b.y, b.z});
      return s;
    }();
    // Distinct symbols, so nothing matches and the tray never fills.
    int n = 0;
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y)
        for (int z = 0; z < 2; ++z)
          entries.push_back(Entry(static_cast<BlockType>(n++ % kBlockTypeCount), {x, y, z},
                                  barrelCells.contains({x, y, z}) ? FeatureType::Barrel : FeatureType::None));
    LoadPlaced(Level({3, 3, 2}, entries));
    Step();
    engine::Audio::RecordingBackend()->Clear();

    for (IVec3 cell : c.leaving) BlockAt(cell)->GoToInventory(false);
    EXPECT_EQ(SoundCount(SoundType::WoordBlast), c.blasts);
    int broken = 0;
    for (IVec3 cell : c.barrels) broken += BarrelOf(BlockAt(cell))->broke;
    EXPECT_EQ(broken, c.blasts);
  }
}

TEST_F(FeatureTest, BrokenBarrelGrowsTheBlockBackThenSwitchesOffAndTheBlockLeavesOnTheNextTap) {
  LoadPlaced(Level({2, 1, 1}, {Entry(BlockType::Moon, {0, 0, 0}, FeatureType::Barrel), Entry(BlockType::Sun, {1, 0, 0})}));
  Step();
  Block* held = BlockAt({0, 0, 0});
  Barrel* barrel = BarrelOf(held);
  engine::Transform* model = held->blockModel->transform();

  Tap(BlockAt({1, 0, 0}));
  EXPECT_TRUE(barrel->broke);
  EXPECT_EQ(held->featureType, FeatureType::None);
  EXPECT_FALSE(barrel->barrelModel->gameObject()->activeSelf());
  // Both bursts play, detached so that they outlive the barrel's object.
  for (engine::ParticleSystem* burst : {barrel->particle.get(), barrel->boomParticle.get()}) {
    EXPECT_EQ(burst->transform()->parent(), nullptr);
    EXPECT_TRUE(burst->isPlaying());
  }
  // Out-back: the model overshoots its full size before it settles.
  float largest = 0;
  while (barrel->gameObject()->activeSelf() && engine::Time::time() < 1) {
    largest = std::max(largest, model->localScale().x);
    Step();
  }
  EXPECT_GT(largest, 1.01f);
  EXPECT_FALSE(barrel->gameObject()->activeSelf());
  EXPECT_NEAR(engine::Time::time(), 1.0f / 60 + Barrel::kGrowTime + 1.0f / 60, 2.0f / 60);
  EXPECT_FLOAT_EQ(model->localScale().x, 1);
  EXPECT_TRUE(game()->allFeatures.size() == 1 && game()->allFeatures[0].get() == barrel);  // stays listed

  engine::Audio::RecordingBackend()->Clear();
  Tap(held);
  EXPECT_TRUE(held->isInInventory);
  EXPECT_EQ(SoundCount(SoundType::WoodTap), 0);
  EXPECT_EQ(SoundCount(SoundType::WoordBlast), 0);
}

TEST_F(FeatureTest, BlockSentBackFromTheTrayBreaksAStillClosedBarrelWhenItLeavesAgain) {
  LoadPlaced(Level({3, 1, 1}, {Entry(BlockType::Moon, {0, 0, 0}), Entry(BlockType::Sun, {1, 0, 0}),
                               Entry(BlockType::Paw, {2, 0, 0}, FeatureType::Barrel)}));
  Step();
  TapAndSettle(BlockAt({0, 0, 0}));  // not beside the barrel
  tray()->RemoveFromInventory();
  StepFor(0.6f);
  Block* mover = BlockAt({1, 0, 0});
  TapAndSettle(mover);
  tray()->RemoveFromInventory();
  StepFor(0.6f);
  EXPECT_EQ(SoundCount(SoundType::WoordBlast), 1);
  TapAndSettle(mover);  // the barrel is already open
  EXPECT_EQ(SoundCount(SoundType::WoordBlast), 1);
}

// ---- Gum ----

TEST_F(FeatureTest, GumsLinkToFaceAdjacentGumsAsTheRulesSayAndShowOnlyThoseStrands) {
  // A plus of gums around (1, 1, 1), a diagonal gum, and a plain block beside the centre.
  const std::vector<IVec3> gumCells = {{1, 1, 1}, {0, 1, 1}, {2, 1, 1}, {1, 0, 1}, {1, 2, 1},
                                       {1, 1, 0}, {1, 1, 2}, {0, 0, 0}};
  std::vector<LevelData> entries;
  for (size_t i = 0; i < gumCells.size(); ++i)
    entries.push_back(Entry(static_cast<BlockType>(i), gumCells[i], FeatureType::Gum));
  entries.push_back(Entry(BlockType::World, {2, 2, 2}));
  LoadPlaced(Level({3, 3, 3}, entries));

  const std::vector<std::vector<GumLink>> expected = LinkGums(gumCells);
  for (size_t i = 0; i < gumCells.size(); ++i) {
    SCOPED_TRACE(i);
    Gum* gum = GumOf(BlockAt(gumCells[i]));
    ASSERT_NE(gum, nullptr);
    ASSERT_EQ(gum->connectedGums.size(), expected[i].size());
    std::set<const engine::SkinnedMeshRenderer*> shown;
    for (size_t k = 0; k < expected[i].size(); ++k) {
      EXPECT_EQ(gum->connectedGums[k].gum.get(), GumOf(BlockAt(gumCells[expected[i][k].gum])));
      EXPECT_EQ(gum->connectedGums[k].connectedWith.get(), gum->Strand(expected[i][k].strand).get());
      shown.insert(gum->connectedGums[k].connectedWith.get());
    }
    for (GumStrand s : {GumStrand::Right, GumStrand::Left, GumStrand::Down, GumStrand::Up, GumStrand::Back,
                        GumStrand::Forward})
      EXPECT_EQ(gum->Strand(s)->gameObject()->activeSelf(), shown.contains(gum->Strand(s).get()));
    EXPECT_EQ(gum->animator->currentStateName(), "Idle");
  }
  EXPECT_EQ(GumOf(BlockAt({1, 1, 1}))->connectedGums.size(), 6u);
  EXPECT_TRUE(GumOf(BlockAt({0, 0, 0}))->connectedGums.empty());  // diagonal only
  // Every feature of the heap is listed once, barrels and gums alike.
  EXPECT_EQ(game()->allFeatures.size(), gumCells.size());
}

TEST_F(FeatureTest, TwoLinkedGumsStretchAtOnceAndLeaveTogetherHalfASecondLater) {
  LoadPlaced(Level({3, 1, 1}, {Entry(BlockType::Heart, {0, 0, 0}, FeatureType::Gum),
                               Entry(BlockType::Heart, {1, 0, 0}, FeatureType::Gum),
                               Entry(BlockType::Moon, {2, 0, 0})}));
  Step();
  Block* a = BlockAt({0, 0, 0});
  Block* b = BlockAt({1, 0, 0});
  engine::Transform* strandA = GumOf(a)->slimeRight->transform();
  const Vec3 strandScale = strandA->localScale();

  Tap(b);
  const double tapTime = engine::Time::timeExact();
  EXPECT_EQ(SoundCount(SoundType::GumStretch), 2);
  EXPECT_EQ(SoundCount(SoundType::Tap), 0);
  EXPECT_EQ(LightPulses(), 1);
  EXPECT_TRUE(game()->isGumInProgress);
  EXPECT_EQ(tray()->addingCount, 2);
  for (Block* g : {a, b}) {
    EXPECT_TRUE(GumOf(g)->finished);
    EXPECT_EQ(g->featureType, FeatureType::None);
    EXPECT_EQ(GumOf(g)->animator->currentStateName(), Gum::kStretchState);
  }
  // Other blocks are refused while the pull runs. The pointer sets the expected count
  // to 1 before it hands the block over, refused or not; the group still resolves the
  // tray once, after its last arrival.
  Block* plain = BlockAt({2, 0, 0});
  tray()->addingCount = 1;
  plain->GoToInventory(false);
  EXPECT_FALSE(plain->isInInventory);

  // The strands wait 0.4 s, then shrink.
  StepFor(0.35f);
  EXPECT_EQ(strandA->localScale(), strandScale);
  EXPECT_FALSE(a->isInInventory || b->isInInventory);
  int departureFrame = -1;
  while (!a->isInInventory && engine::Time::timeExact() - tapTime < 1) Step();
  departureFrame = engine::Time::frameCount();
  EXPECT_TRUE(b->isInInventory);  // the same frame
  EXPECT_NEAR(engine::Time::timeExact() - tapTime, kGumPullDelay, 1.5 / 60);
  EXPECT_EQ(SoundCount(SoundType::Tap), 2);
  EXPECT_EQ(tray()->addingCount, 0);
  EXPECT_LT(strandA->localScale().x, strandScale.x);
  EXPECT_TRUE(game()->isGumInProgress);
  while (game()->isGumInProgress && engine::Time::frameCount() < departureFrame + 10) Step();
  EXPECT_NEAR(engine::Time::timeExact() - tapTime, kGumPullDelay + kGumReleaseDelay, 1.5 / 60);
  EXPECT_EQ(TrayText(), "HH.....");
  StepFor(0.5f);
  EXPECT_EQ(strandA->localScale(), Vec3(0));

  // A returned gummed block is plain: it leaves on a tap.
  tray()->RemoveFromInventory();
  StepFor(0.6f);
  engine::Audio::RecordingBackend()->Clear();
  TapAndSettle(a);
  EXPECT_TRUE(a->isInInventory);
  EXPECT_FALSE(b->isInInventory);
  EXPECT_EQ(SoundCount(SoundType::GumStretch), 0);
}

TEST_F(FeatureTest, PullSendsTheWholeGroupInTheRulesOrderAndTheTrayExpectsEveryBlock) {
  struct Case {
    const char* name;
    std::vector<IVec3> gums;
    size_t tapped;
  };
  const Case cases[] = {
      {"a single gum", {{0, 0, 0}}, 0},
      {"three in a row, tapped at the end", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0},
      {"three in a row, tapped in the middle", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 1},
      {"a T", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, 3},
      {"a square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 2},
      {"an L", {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 4},
      {"two groups apart", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {3, 1, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LevelData> entries;
    for (size_t i = 0; i < c.gums.size(); ++i)
      entries.push_back(Entry(static_cast<BlockType>(i), c.gums[i], FeatureType::Gum));
    LoadPlaced(Level({4, 2, 1}, entries));
    Step();
    engine::Audio::RecordingBackend()->Clear();

    std::vector<bool> finished(c.gums.size(), false);
    const GumPull expected = SweepGumGroup(c.tapped, LinkGums(c.gums), finished);
    Tap(BlockAt(c.gums[c.tapped]));
    EXPECT_EQ(tray()->addingCount, static_cast<int32_t>(expected.swept.size()));
    EXPECT_EQ(SoundCount(SoundType::GumStretch), static_cast<int>(expected.swept.size()));
    for (size_t i = 0; i < c.gums.size(); ++i) EXPECT_EQ(GumOf(BlockAt(c.gums[i]))->finished, finished[i]) << i;
    StepFor(0.6f);
    EXPECT_FALSE(game()->isGumInProgress);
    EXPECT_EQ(tray()->addingCount, 0);  // the last of the group was the last expected
    EXPECT_EQ(SoundCount(SoundType::Tap), static_cast<int>(expected.swept.size()));
    // The blocks reached the tray in sweep order (distinct symbols keep their arrival order).
    std::string arrived;
    for (size_t g : expected.swept) arrived += Letter(static_cast<BlockType>(g));
    EXPECT_EQ(TrayText().substr(0, arrived.size()), arrived);
    EXPECT_EQ(TrayText().find_first_not_of('.', arrived.size()), std::string::npos);
  }
}

TEST_F(FeatureTest, AGroupOfThreeResolvesTheTrayOnceAfterItsLastArrival) {
  // Tray: one Heart. Gums Heart, Heart, Moon in a row, tapped at the first: all three
  // arrive before the tray resolves, so the three Hearts match and the Moon moves to
  // the front.
  LoadPlaced(Level({4, 1, 1}, {Entry(BlockType::Heart, {0, 0, 0}, FeatureType::Gum),
                               Entry(BlockType::Heart, {1, 0, 0}, FeatureType::Gum),
                               Entry(BlockType::Moon, {2, 0, 0}, FeatureType::Gum), Entry(BlockType::Heart, {3, 0, 0})}));
  Step();
  TapAndSettle(BlockAt({3, 0, 0}));
  Block* moon = BlockAt({2, 0, 0});
  Tap(BlockAt({0, 0, 0}));
  EXPECT_EQ(tray()->addingCount, 3);
  StepFor(0.52f);
  EXPECT_TRUE(moon->isInInventory);
  EXPECT_EQ(TrayText(), "HHHM...");
  EXPECT_TRUE(tray()->isControlInProgress);  // one resolution, started by the Moon
  StepFor(0.5f);
  EXPECT_EQ(SoundCount(SoundType::MatchCombo1), 3);
  EXPECT_EQ(TrayText(), "M......");
  EXPECT_EQ(tray()->addingCount, 0);
}

TEST_F(FeatureTest, AGroupLargerThanTheFreeSlotsFillsTheTrayAndLoses) {
  // Distinct blocks in the tray, then a row of three distinct gums: whether the group's
  // last arrival fills the tray or the tray fills before it, the full tray holds no run
  // of three and the level is lost rather than left waiting.
  for (int occupied = 4; occupied <= 6; ++occupied) {
    SCOPED_TRACE(occupied);
    std::vector<LevelData> entries;
    for (int i = 0; i < occupied; ++i) entries.push_back(Entry(static_cast<BlockType>(i), {i, 0, 0}));
    for (int i = occupied; i < occupied + 3; ++i)
      entries.push_back(Entry(static_cast<BlockType>(i), {i, 0, 0}, FeatureType::Gum));
    LoadPlaced(Level({occupied + 3, 1, 1}, entries, {{BlockType::Clover, 3}}));
    Step();
    engine::Audio::RecordingBackend()->Clear();
    for (int i = 0; i < occupied; ++i) TapAndSettle(BlockAt({i, 0, 0}));
    Tap(BlockAt({occupied, 0, 0}));
    StepFor(1.0f);
    EXPECT_EQ(TrayText().find('.'), std::string::npos);
    EXPECT_TRUE(game()->isLevelOver);
    EXPECT_EQ(SoundCount(SoundType::LevelFail), 1);
  }
}

TEST_F(FeatureTest, PulledBlockBesideABarrelBreaksIt) {
  LoadPlaced(Level({3, 1, 1}, {Entry(BlockType::Heart, {0, 0, 0}, FeatureType::Gum),
                               Entry(BlockType::Moon, {1, 0, 0}, FeatureType::Gum),
                               Entry(BlockType::Sun, {2, 0, 0}, FeatureType::Barrel)}));
  Step();
  Tap(BlockAt({0, 0, 0}));
  EXPECT_EQ(SoundCount(SoundType::WoordBlast), 0);
  StepFor(0.6f);
  EXPECT_EQ(SoundCount(SoundType::WoordBlast), 1);
  EXPECT_TRUE(BarrelOf(BlockAt({2, 0, 0}))->broke);
}

}  // namespace
