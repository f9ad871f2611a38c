/*
 * Checks that CanvasReferenceScaler derives a canvas's reference width from the screen's aspect
 * ratio, and that ListExtensions::ForEach visits elements in order. The fixture resets the screen
 * and the scene around each test because both are shared by the whole process. The list tests
 * touch neither and need no fixture.
 */
#include "toolkit/utilities/canvas_reference_scaler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "toolkit/utilities/list_extensions.h"

using engine::CanvasScaler;
using Trevalin::CanvasReferenceScaler;

namespace {

struct CanvasReferenceScalerTest : ::testing::Test {
  void SetUp() override {
    engine::Screen::Reset();
    engine::SceneManager::CreateEmpty();
  }
  void TearDown() override {
    engine::SceneManager::CreateEmpty();
    engine::Screen::Reset();
  }
};

TEST_F(CanvasReferenceScalerTest, ReferenceWidthFollowsTheAspectRatioAndHeightStays) {
  struct Case {
    int width, height;
    float expectedX;
  };
  // The width is 1536 * (width / height) / 0.4618. For 1536x2048 the ratio is 0.75, so 1152 /
  // 0.4618 gives about 2494.58.
  const Case cases[] = {
      {1080, 2338, 1536.f * (1080.f / 2338.f) / 0.4618f},  // about 1536
      {1536, 2048, 2494.58f},
      {540, 960, 1536.f * 0.5625f / 0.4618f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    // The size has to be set before the component is added, since the adjustment reads it at that
    // moment.
    engine::Screen::SetSize(c.width, c.height);
    engine::SceneManager::CreateEmpty();
    auto* go = engine::CreateObject("Canvas");
    auto* scaler = go->AddComponent<CanvasScaler>();
    // Configured before it is attached, so the match value is already in place when the adjustment
    // runs.
    CanvasReferenceScaler proto;
    proto.matchWidthOrHeight = 1;
    auto* adjust = go->AddComponent<CanvasReferenceScaler>(proto);  // adjusts at scene start
    EXPECT_EQ(adjust->canvasScaler.get(), scaler);
    EXPECT_NEAR(scaler->referenceResolution.x, c.expectedX, 0.05f);
    EXPECT_FLOAT_EQ(scaler->referenceResolution.y, 2048);
    EXPECT_EQ(scaler->uiScaleMode, CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 1);
  }
  EXPECT_NEAR(1536.f * (1080.f / 2338.f) / 0.4618f, 1536, 1);
}

TEST_F(CanvasReferenceScalerTest, WithoutACanvasScalerNothingHappens) {
  auto* go = engine::CreateObject("Canvas");
  auto* adjust = go->AddComponent<CanvasReferenceScaler>();
  EXPECT_FALSE(adjust->canvasScaler);
  adjust->AdjustReferenceResolution();  // no scaler: nothing to do, no crash
  // A scaler added later is not picked up until the scene starts again.
  auto* scaler = go->AddComponent<CanvasScaler>();
  adjust->AdjustReferenceResolution();
  // 800 by 600 is what an unadjusted scaler holds, so neither the earlier nor the later call
  // changed it.
  EXPECT_EQ(scaler->referenceResolution, engine::Vec2(800, 600));
}

TEST(ListExtensionsTest, ForEachVisitsInOrderAndPassesExceptionsOn) {
  std::vector<int> seen;
  Trevalin::ListExtensions::ForEach(std::vector<int>{3, 1, 2}, [&](int v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));

  std::vector<int> values{1, 2, 3};
  Trevalin::ListExtensions::ForEach(values, [](int& v) { v *= 10; });  // elements by reference
  EXPECT_EQ(values, (std::vector<int>{10, 20, 30}));

  seen.clear();
  EXPECT_THROW(Trevalin::ListExtensions::ForEach(values,
                                                 [&](int v) {
                                                   // Throws on the second element, so only 10 is
                                                   // recorded and 30 is never visited.
                                                   if (v == 20) throw std::runtime_error("stop");
                                                   seen.push_back(v);
                                                 }),
               std::runtime_error);
  EXPECT_EQ(seen, (std::vector<int>{10}));
}

}  // namespace
