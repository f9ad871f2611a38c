/*
 * Pins down which component a scene-bound singleton hands out: an active one already in the scene,
 * or one on a new object if none is active, with a new search once the known one is destroyed.
 * Each test starts and ends on an empty scene, so managers from one test cannot be found by the
 * next.
 */
#include "toolkit/core/mono_singleton.h"

#include <gtest/gtest.h>

#include "engine/platform/frame_loop.h"

namespace {

class Manager : public Trevalin::MonoSingleton<Manager> {
 public:
  int value = 0;
};

struct MonoSingletonTest : ::testing::Test {
  void SetUp() override { engine::SceneManager::CreateEmpty(); }
  void TearDown() override { engine::SceneManager::CreateEmpty(); }
};

TEST_F(MonoSingletonTest, ReturnsTheActiveComponentAndKeepsIt) {
  auto* first = engine::CreateObject("m1")->AddComponent<Manager>();
  auto* second = engine::CreateObject("m2")->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_TRUE(second->IsAlive());  // the other is left alone
}

TEST_F(MonoSingletonTest, CreatesAnObjectNamedTWhenNoneIsActive) {
  auto* off = engine::CreateObject("off")->AddComponent<Manager>();
  off->gameObject()->SetActive(false);
  Manager* m = Manager::Instance();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, off);
  EXPECT_EQ(m->gameObject()->name, "T");
  EXPECT_EQ(Manager::Instance(), m);
}

TEST_F(MonoSingletonTest, RebindsAfterItsObjectWasDestroyed) {
  auto* a = engine::CreateObject("a")->AddComponent<Manager>();
  auto* b = engine::CreateObject("b")->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), a);
  engine::Destroy(a->gameObject());
  // A step of the frame loop passes before the lookup, which must then settle on b, still active,
  // rather than create an object.
  engine::FrameLoop::StepFixed();
  EXPECT_EQ(Manager::Instance(), b);
  engine::SceneManager::CreateEmpty();  // a scene reload destroys every manager
  Manager* fresh = Manager::Instance();
  EXPECT_EQ(fresh->gameObject()->name, "T");
}

}  // namespace
