// A reload hands the old scene's containers and memory to the new one; nothing of the old
// scene may show through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/routine/routine.h"
#include "engine/time/time.h"

using namespace engine;

namespace {

struct Calls {
  int frames = 0;
  int lates = 0;
  int routineSteps = 0;
};
Calls g_calls;

class Counted : public ComponentOf<Counted> {
 public:
  int scene = 0;
  void OnFrame() override { ++g_calls.frames; }
  void OnLateFrame() override { ++g_calls.lates; }
  Routine Tick() {
    for (;;) {
      co_await NextFrame{};
      ++g_calls.routineSteps;
    }
  }
};

class Quiet : public ComponentOf<Quiet> {};

constexpr int kCrowded = 91, kBare = 92;

// Many counted components, a routine, and a destruction still pending at the end.
void BuildCrowded(Scene& scene) {
  for (int i = 0; i < 300; ++i) {
    GameObject* go = scene.CreateObject("crowded " + std::to_string(i));
    go->AddComponent<Counted>()->scene = kCrowded;
    go->AddComponent<Quiet>();
  }
}

void BuildBare(Scene& scene) { scene.CreateObject("bare")->AddComponent<Quiet>(); }

class SceneReloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    g_calls = {};
    SceneManager::Register(kCrowded, "Crowded", BuildCrowded);
    SceneManager::Register(kBare, "Bare", BuildBare);
  }
  void TearDown() override {
    SceneManager::CreateEmpty();
    SceneManager::ClearRegistry();
  }

  // The crowded scene, started and played for a few frames, with a routine running and a
  // destruction due later.
  void PlayCrowded() {
    Scene& scene = SceneManager::LoadNow(kCrowded);
    std::vector<Counted*> all = scene.FindAll<Counted>();
    ASSERT_EQ(all.size(), 300u);
    all[0]->StartRoutine(all[0]->Tick());
    scene.Destroy(all[1]->gameObject(), 10.0f);
    for (int i = 0; i < 3; ++i) FrameLoop::Step(FrameLoop::kFixedStep);
    ASSERT_GT(g_calls.frames, 0);
    ASSERT_GT(g_calls.routineSteps, 0);
  }
};

TEST_F(SceneReloadTest, TheNextSceneFindsAndRunsNothingOfTheLastOne) {
  PlayCrowded();
  Scene& bare = SceneManager::LoadNow(kBare);
  g_calls = {};
  for (int i = 0; i < 5; ++i) FrameLoop::Step(FrameLoop::kFixedStep);
  EXPECT_EQ(bare.FindAll<Counted>().size(), 0u);
  EXPECT_EQ(bare.FindFirst<Counted>(), nullptr);
  EXPECT_EQ(bare.FindAll<Quiet>().size(), 1u);
  EXPECT_EQ(bare.objectCount(), 1u);
  EXPECT_EQ(bare.RootObjects().size(), 1u);
  EXPECT_EQ(bare.routineCount(), 0);
  EXPECT_EQ(g_calls.frames, 0);
  EXPECT_EQ(g_calls.lates, 0);
  EXPECT_EQ(g_calls.routineSteps, 0);
}

// Loaded again and again, the same scene holds one set of its objects, found in creation
// order, and each pass calls each of them once a frame.
TEST_F(SceneReloadTest, TheSameSceneLoadedAgainHoldsOneFreshSet) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    PlayCrowded();
    Scene& scene = SceneManager::Active();
    std::vector<Counted*> all = scene.FindAll<Counted>();
    ASSERT_EQ(all.size(), 300u);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i]->gameObject()->name, "crowded " + std::to_string(i));
    EXPECT_EQ(scene.objectCount(), 300u);
    EXPECT_EQ(scene.routineCount(), 1);
    g_calls = {};
    FrameLoop::Step(FrameLoop::kFixedStep);
    EXPECT_EQ(g_calls.frames, 300);
    EXPECT_EQ(g_calls.lates, 300);
    EXPECT_EQ(g_calls.routineSteps, 1);
  }
}

}  // namespace
