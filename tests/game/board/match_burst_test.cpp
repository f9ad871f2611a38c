/*
 * Plays matches of three hearts in the full game scene and checks the pooled particle bursts they
 * set off. The fixture sends blocks to the tray and steps frames until the match effect has
 * switched them off; at that moment the bursts have started but not yet emitted. From there the
 * tests compare burst positions with the matched blocks, look into the pool, and replay later
 * matches to see the same objects return with the same particles. The matches of a test share one
 * row of hearts and a running index into it, so their order matters.
 */
#include "game/board/match_burst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"
#include "toolkit/utilities/pooling.h"

namespace {

using engine::ParticleSystem;
using engine::Vec3;

// The shipped assembly with a row of hearts; every three hearts sent make one match.
class MatchBurstTest : public gametest::GameTest {
 protected:
  // Builds a row of 3 * matches hearts, which sets how many times MatchThree may be called:
  // LoadHearts(6) makes 18 hearts for six calls. The optional edit changes scene values for this
  // load only.
  void LoadHearts(int matches, std::function<void(app::SceneValues&)> edit = {}) {
    gametest::SceneSetup s;
    s.placedLevel = gametest::RowLevel(std::vector<BlockType>(3 * matches, BlockType::Heart), {{BlockType::Paw, 1}});
    s.editValues = std::move(edit);
    Load(s);
    Step();
    next = 0;
  }

  // Sends the next three hearts one after another, as taps do once they have picked them,
  // and steps until their match effect has switched them off.
  std::vector<Block*> MatchThree() {
    std::vector<Block*> three;
    for (int i = 0; i < 3; ++i) {
      three.push_back(BlockAt({next++, 0, 0}));
      // Set by hand because the block is sent directly here, without the tap that would have
      // picked it.
      tray()->addingCount = 1;
      three.back()->GoToInventory(false);
      // Waits slightly longer than the move takes, so that a heart has arrived before the next one
      // leaves.
      StepFor(Block::kMoveTime + 0.05f);
    }
    // Stops on the first frame with all three blocks off, which is what lets callers find their
    // bursts with zero particles. The limit of 120 frames turns an effect that never ends into a
    // failed check instead of an endless loop.
    for (int frame = 0; frame < 120 && std::ranges::any_of(three, [](Block* b) { return b->gameObject()->activeSelf(); });
         ++frame)
      Step();
    for (Block* b : three) EXPECT_FALSE(b->gameObject()->activeSelf()) << "the match effect did not end";
    return three;
  }

  static std::vector<ParticleSystem*> Playing() {
    std::vector<ParticleSystem*> out;
    for (ParticleSystem* ps : engine::FindAll<ParticleSystem>())
      if (ps->isPlaying()) out.push_back(ps);
    return out;
  }
  // The pool is looked up by the instance ID of the burst object on the heart's block prefab,
  // written as a string. Null means that there is no heart row or no pool under that key.
  static Trevalin::ObjectPool* HeartPool() {
    for (const BlockData& row : game()->blockDataList)
      if (row.blockType == BlockType::Heart)
        return Trevalin::PoolingManager::Instance()->FindPool(
            std::to_string(row.blockPrefab->particle->gameObject()->GetInstanceID()));
    return nullptr;
  }
  // The matched block that stood where the burst starts, or null.
  static Block* BlockUnder(const ParticleSystem* burst, const std::vector<Block*>& blocks) {
    for (Block* b : blocks)
      if (glm::distance(b->transform()->position(), burst->transform()->position()) < 1e-4f) return b;
    return nullptr;
  }
  // Where the particles are, relative to the burst.
  static std::vector<Vec3> Offsets(const ParticleSystem* burst) {
    std::vector<Vec3> out;
    // Only the position is subtracted, not rotation or scale. Offsets from bursts that are turned
    // differently are therefore equal only if the particles do not turn with the burst.
    for (const engine::Particle& p : burst->particles()) out.push_back(p.position - burst->transform()->position());
    return out;
  }
  static void ExpectSameOffsets(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected) {
    // A fatal failure leaves only this helper, not the calling test. It is needed here because the
    // loop indexes both vectors by the same count.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_LT(glm::distance(actual[i], expected[i]), 1e-4f) << i;
  }

  int next = 0;
};

TEST_F(MatchBurstTest, MatchesAfterTheFirstCreateNoObjectsAndReplayTheSameBursts) {
  LoadHearts(6);
  const int floor = gametest::ShippedValues().block.burstPool.minSize;
  ASSERT_GE(floor, 3) << "one match needs three bursts at once";
  ASSERT_NE(HeartPool(), nullptr);
  EXPECT_EQ(HeartPool()->CurrentSize(), floor) << "made with the scene";

  MatchThree();
  std::set<engine::GameObject*> bursts;
  for (ParticleSystem* ps : Playing()) bursts.insert(ps->gameObject());
  EXPECT_EQ(bursts.size(), 3u);
  // One second lets the first bursts finish and go back before objects are counted. Whatever the
  // first match creates is thus part of the baseline, and only growth after it fails the test.
  StepFor(1.0f);
  const size_t objects = engine::ActiveScene().objectCount();

  // Matches 2 to 6: together with the one above they use up the row of 18 hearts.
  for (int match = 1; match < 6; ++match) {
    SCOPED_TRACE("match " + std::to_string(match + 1));
    const std::vector<Block*> three = MatchThree();
    const std::vector<ParticleSystem*> playing = Playing();
    ASSERT_EQ(playing.size(), 3u);
    for (ParticleSystem* ps : playing) {
      EXPECT_TRUE(bursts.contains(ps->gameObject())) << "a burst of an earlier match plays again";
      EXPECT_NE(BlockUnder(ps, three), nullptr) << "starts where a matched block stood";
    }
    EXPECT_EQ(engine::ActiveScene().objectCount(), objects);
    StepFor(1.0f);
  }
  EXPECT_EQ(engine::ActiveScene().objectCount(), objects);
  EXPECT_EQ(HeartPool()->CurrentSize(), floor);
  EXPECT_EQ(HeartPool()->AvailableObjects().size(), static_cast<size_t>(floor)) << "every burst is back";
}

TEST_F(MatchBurstTest, ABurstComesBackResetAndPlaysAfreshWhereTheNextMatchEnds) {
  LoadHearts(2);
  const std::vector<Block*> first = MatchThree();
  std::vector<ParticleSystem*> bursts = Playing();
  ASSERT_EQ(bursts.size(), 3u);
  for (ParticleSystem* ps : bursts) {
    Block* under = BlockUnder(ps, first);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(ps->transform()->parent(), nullptr);
    EXPECT_LT(glm::distance(ps->transform()->lossyScale(), under->transform()->lossyScale()), 1e-4f);
    EXPECT_EQ(ps->particleCount(), 0) << "emits on the next frame";
  }
  Step();
  // One burst of the first match serves as the reference. All three bursts of the second match are
  // compared with it later, so the pattern must be the same across pool members and not just for
  // one object.
  const std::vector<Vec3> emitted = Offsets(bursts[0]);
  EXPECT_EQ(static_cast<int>(emitted.size()), gametest::ShippedValues().block.burst.count);

  // After this wait the bursts must be back in the pool: inactive, parented to the pooling
  // manager, emptied of particles and no longer marked as in use.
  StepFor(1.0f);
  engine::Transform* pools = Trevalin::PoolingManager::Instance()->transform();
  for (ParticleSystem* ps : bursts) {
    EXPECT_FALSE(ps->gameObject()->activeSelf());
    EXPECT_EQ(ps->transform()->parent(), pools);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->gameObject()->GetComponent<MatchBurst>()->inUse());
  }
  EXPECT_TRUE(HeartPool()->InUseObjects().empty());

  // The tray hangs under the camera: with the rig turned, the next match ends elsewhere
  // in the world, and the blocks there are turned with it.
  std::vector<Vec3> firstPlaces;
  for (ParticleSystem* ps : bursts) firstPlaces.push_back(ps->transform()->position());
  input()->cameraParent->setLocalRotation(engine::QuatFromEuler({20, 90, 0}));
  const std::vector<Block*> second = MatchThree();
  const std::vector<ParticleSystem*> again = Playing();
  ASSERT_EQ(again.size(), 3u);
  for (ParticleSystem* ps : again) {
    // Membership is checked instead of equal positions in the two lists, so the pool may hand its
    // members out in any order.
    EXPECT_NE(std::ranges::find(bursts, ps), bursts.end()) << "a returned burst is handed out again";
    Block* under = BlockUnder(ps, second);
    ASSERT_NE(under, nullptr) << "moved to the new place";
    for (Vec3 before : firstPlaces) EXPECT_GT(glm::distance(ps->transform()->position(), before), 0.5f);
    EXPECT_EQ(ps->transform()->parent(), nullptr);
    EXPECT_LT(engine::QuatAngle(ps->transform()->rotation(), under->transform()->rotation()), 0.01f);
    EXPECT_LT(glm::distance(ps->transform()->lossyScale(), under->transform()->lossyScale()), 1e-4f);
    EXPECT_TRUE(ps->gameObject()->activeSelf());
  }
  Step();
  for (ParticleSystem* ps : again) {
    SCOPED_TRACE(ps->gameObject()->name);
    ExpectSameOffsets(Offsets(ps), emitted);  // the same burst as the first time, from its start
  }
}

// The burst outlives the next match's effect, so the one member is still playing, with
// its particles in the air, when the pool must hand it out again.
TEST_F(MatchBurstTest, APoolAtItsLimitRestartsABurstStillPlayingWhereTheNextMatchEnds) {
  // The pool is held to a single member, and a lifetime of 10 seconds keeps its particles alive
  // well past the next match. A match asks for three bursts, so that one member is also taken over
  // within a match, which is why one system plays afterwards and not three.
  LoadHearts(2, [](app::SceneValues& v) {
    v.block.burstPool = {1, 1};
    v.block.burst.startLifetime = 10;
  });
  MatchThree();
  ASSERT_EQ(Playing().size(), 1u);
  ParticleSystem* burst = Playing()[0];
  Step();
  const std::vector<Vec3> emitted = Offsets(burst);
  ASSERT_EQ(emitted.size(), static_cast<size_t>(gametest::ShippedValues().block.burst.count));

  // Turning the rig moves the tray in the world. Without it the second match would end where the
  // first did, and a burst left in its old place would still pass.
  input()->cameraParent->setLocalRotation(engine::QuatFromEuler({0, 90, 0}));
  const std::vector<Block*> second = MatchThree();
  EXPECT_EQ(HeartPool()->CurrentSize(), 1);
  ASSERT_EQ(Playing().size(), 1u);
  EXPECT_EQ(Playing()[0], burst);
  // Any of the three blocks will do, since they compete for the one burst.
  EXPECT_NE(BlockUnder(burst, second), nullptr) << "taken over where a block of the new match vanished";
  EXPECT_EQ(burst->particleCount(), 0) << "the earlier particles, ten seconds long, are cleared";
  Step();
  ExpectSameOffsets(Offsets(burst), emitted);
}

}  // namespace
