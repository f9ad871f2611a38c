// A block resting in a tray slot is seen straight on: on screen it is the square of its
// front face, centred in its slot's frame and the same size in every slot, at every screen
// shape. The points go through the same straight-on placement the renderer gives what the
// camera carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "app/game_scene.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace {

using engine::Vec2;
using engine::Vec3;

struct ScreenBox {
  Vec2 min{1e9f}, max{-1e9f};
  void Add(Vec2 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  Vec2 centre() const { return (min + max) * 0.5f; }
  Vec2 size() const { return max - min; }
};

// Pixels of a world point as drawn: placed straight on around `centre`, then projected.
Vec2 Drawn(const engine::Camera& cam, Vec3 centre, Vec3 world) {
  const Vec3 placed = Vec3(cam.StraightOnMatrix(centre) * engine::Vec4(world, 1));
  return Vec2(cam.WorldToScreenPoint(placed));
}

// The eight corners of the box from `lo` to `hi` in `m`'s space, in world space.
std::array<Vec3, 8> Corners(const engine::Mat4& m, Vec3 lo, Vec3 hi) {
  std::array<Vec3, 8> out;
  for (int i = 0; i < 8; ++i)
    out[i] = Vec3(m * engine::Vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1));
  return out;
}

class TrayViewTest : public ::testing::TestWithParam<std::array<int, 2>> {
 protected:
  void TearDown() override { engine::Screen::Reset(); }
};

TEST_P(TrayViewTest, ABlockInAnySlotIsItsFrontFaceCentredInTheFrameAtOneSize) {
  const auto [width, height] = GetParam();
  engine::Screen::SetSize(width, height);
  const app::GameContent content = app::LoadGameContent(TAPHEAP_CONTENT_DIR, {}, std::nullopt);
  engine::Scene scene;
  app::GameSceneBuilder builder(scene, content);
  builder.Managers();
  builder.CameraRig();
  builder.Tray();
  const auto* cam = scene.FindObject("Main Camera")->GetComponent<engine::Camera>();
  const int slots = content.values.tray.slotCount;
  ASSERT_EQ(slots, 7);
  // A block at rest in a slot: local position, rotation and scale of the slot.
  const float half = content.values.block.modelScale * 0.5f;

  std::vector<ScreenBox> blocks, frames;
  for (int i = 0; i < slots; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    engine::Transform* slot = scene.FindObject("Slot " + std::to_string(i))->transform();
    const Vec3 centre = slot->position();
    ScreenBox block, front;
    for (const Vec3& c : Corners(slot->localToWorldMatrix(), Vec3(-half), Vec3(half))) {
      const Vec2 p = Drawn(*cam, centre, c);
      block.Add(p);
      if (glm::dot(cam->transform()->forward(), c - centre) < 0) front.Add(p);
    }
    // Nothing behind the front face reaches past it: no top or side shows.
    EXPECT_NEAR(block.min.x, front.min.x, 1e-3f);
    EXPECT_NEAR(block.min.y, front.min.y, 1e-3f);
    EXPECT_NEAR(block.max.x, front.max.x, 1e-3f);
    EXPECT_NEAR(block.max.y, front.max.y, 1e-3f);
    EXPECT_NEAR(block.size().x, block.size().y, 1e-2f) << "a square";

    engine::GameObject* frameObject = scene.FindObject("Frame " + std::to_string(i));
    const auto* frameRenderer = frameObject->GetComponent<engine::MeshRenderer>();
    const engine::Bounds local = frameRenderer->mesh->bounds();
    ScreenBox frame;
    for (const Vec3& c : Corners(frameObject->transform()->localToWorldMatrix(), local.min(), local.max()))
      frame.Add(Drawn(*cam, frameObject->transform()->position(), c));
    // The frame stands a little behind the slot, so its own centre is a hair off the ray.
    const float centred = frame.size().x * 0.02f;
    EXPECT_NEAR(block.centre().x, frame.centre().x, centred);
    EXPECT_NEAR(block.centre().y, frame.centre().y, centred);
    // Within the frame, with a rim of it showing all round.
    EXPECT_LT(block.size().x, frame.size().x * 0.97f);
    EXPECT_GT(block.size().x, frame.size().x * 0.6f);
    EXPECT_GT(block.min.x, 0);
    EXPECT_LT(block.max.x, static_cast<float>(width));
    blocks.push_back(block);
    frames.push_back(frame);
  }
  for (int i = 1; i < slots; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    EXPECT_NEAR(blocks[i].size().x, blocks[0].size().x, 1e-2f);
    EXPECT_NEAR(blocks[i].size().y, blocks[0].size().y, 1e-2f);
    // One row, left to right, frames not overlapping.
    EXPECT_NEAR(blocks[i].centre().y, blocks[0].centre().y, 1e-2f);
    EXPECT_GT(frames[i].min.x, frames[i - 1].max.x);
  }
}

INSTANTIATE_TEST_SUITE_P(ScreenShapes, TrayViewTest,
                         ::testing::Values(std::array<int, 2>{540, 960}, std::array<int, 2>{540, 1260},
                                           std::array<int, 2>{540, 720}, std::array<int, 2>{1080, 2338}),
                         [](const auto& info) {
                           return std::to_string(info.param[0]) + "x" + std::to_string(info.param[1]);
                         });

}  // namespace
