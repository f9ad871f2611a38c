// Picking against a filled lattice: the block a press picks is the first one whose cell
// the ray enters, and a block walled in on all six sides is never picked, wherever the
// camera stands and wherever the finger lands, seams between colliders included.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/render/camera.h"
#include "game/board/grid.h"
#include "game/input/input_manager.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::IVec3;
using engine::Vec2;
using engine::Vec3;

constexpr IVec3 kSize{4, 4, 4};

class PickingTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    LevelDefinition level;
    level.gridLength = kSize;
    const BlockType symbols[] = {BlockType::Moon, BlockType::Star, BlockType::Heart, BlockType::Leaf};
    for (int x = 0; x < kSize.x; ++x)
      for (int y = 0; y < kSize.y; ++y)
        for (int z = 0; z < kSize.z; ++z)
          level.levelDataList.push_back({{symbols[(x + y + z) % 4], FeatureType::None}, IVec3(x, y, z)});
    level.levelObjectiveList = {{BlockType::Paw, 1}};  // keeps the level open
    LoadPlaced(level);
    Step();
  }

  // What a press at `p` picks; the press is then turned into a pinch and let go, so
  // nothing is sent and the camera does not move.
  static Block* PickAt(Vec2 p) {
    Press(p, 0);
    Step();
    Block* picked = input()->currentBlock.get();
    Press(p, 1);
    Step();
    Release(p, 1);
    Release(p, 0);
    Step();
    return picked;
  }

  // The block on the first occupied cell whose whole unit cube the ray meets, by testing
  // every cell: the answer the lattice walk must give.
  static Block* FirstCellOnRay(Vec2 p) {
    const engine::Ray world = engine::Camera::main()->ScreenPointToRay(p);
    const engine::Mat4 toLattice = game()->currentLevel->transform()->worldToLocalMatrix();
    const Vec3 o = Vec3(toLattice * engine::Vec4(world.origin, 1));
    const Vec3 d = glm::mat3(toLattice) * world.direction;
    Block* best = nullptr;
    float nearest = std::numeric_limits<float>::infinity();
    for (Block* b : engine::FindAll<Block>()) {
      if (b->isInInventory) continue;
      const Vec3 c = Vec3(b->occupiedGrid->gridIndex);
      float enter = 0, leave = std::numeric_limits<float>::infinity();
      for (int a = 0; a < 3; ++a) {
        float t1 = (c[a] - 0.5f - o[a]) / d[a], t2 = (c[a] + 0.5f - o[a]) / d[a];
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
      }
      if (enter <= leave && enter < nearest) {
        nearest = enter;
        best = b;
      }
    }
    return best;
  }

  static bool OnTheShell(const Block* b) {
    const IVec3 c = b->occupiedGrid->gridIndex;
    for (int a = 0; a < 3; ++a)
      if (c[a] == 0 || c[a] == kSize[a] - 1) return true;
    return false;
  }
};

TEST_F(PickingTest, ADenseGridOfPressesNeverPicksAWalledInBlock) {
  // Views square on, along an edge and corner on; slanted views send rays into the seams.
  const Vec3 views[] = {{0, 0, 0}, {0, 45, 0}, {35, 45, 0}, {20, 10, 0}};
  for (const Vec3& view : views) {
    SCOPED_TRACE(testing::Message() << "pivot " << view.x << ", " << view.y);
    input()->cameraParent->setLocalEulerAngles(view);
    // The heap's screen bounds, from its eight corners.
    Vec2 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 local((corner & 1) ? kSize.x - 0.5f : -0.5f, (corner & 2) ? kSize.y - 0.5f : -0.5f,
                       (corner & 4) ? kSize.z - 0.5f : -0.5f);
      const Vec3 world = game()->currentLevel->transform()->TransformPoint(local);
      const Vec2 s = Vec2(engine::Camera::main()->WorldToScreenPoint(world));
      lo = glm::min(lo, s);
      hi = glm::max(hi, s);
    }
    int picks = 0, checked = 0;
    for (float y = lo.y; y <= hi.y; y += 3)
      for (float x = lo.x; x <= hi.x; x += 3) {
        const Vec2 p(std::floor(x) + 0.5f, std::floor(y) + 0.5f);
        ++checked;
        Block* picked = PickAt(p);
        if (!picked) continue;
        ++picks;
        ASSERT_TRUE(OnTheShell(picked)) << "press at " << p.x << ", " << p.y << " picked the walled-in block on "
                                        << picked->occupiedGrid->gridIndex.x << ", "
                                        << picked->occupiedGrid->gridIndex.y << ", "
                                        << picked->occupiedGrid->gridIndex.z;
        ASSERT_EQ(picked, FirstCellOnRay(p)) << "press at " << p.x << ", " << p.y;
      }
    EXPECT_GT(picks, checked / 4);  // the grid covers the heap, not only its surroundings
  }
  EXPECT_EQ(TrayText(), ".......");
}

TEST_F(PickingTest, ABlockUncoveredByADepartureCanBePickedThroughTheGap) {
  // Take the front middle block away; the one behind it is no longer walled in.
  input()->cameraParent->setLocalEulerAngles(Vec3(0));
  Block* front = BlockAt({1, 1, 0});
  Block* behind = BlockAt({1, 1, 1});
  const Vec2 p = ScreenPointOf(front);
  const Vec3 toCamera = engine::Camera::main()->transform()->position() - front->transform()->position();
  ASSERT_LT(toCamera.z, 0) << "the camera looks at the z = 0 face";
  EXPECT_EQ(PickAt(p), front);
  Tap(front);
  StepFor(1);
  ASSERT_TRUE(front->isInInventory);
  EXPECT_EQ(PickAt(p), behind);
}

}  // namespace
