/*
 * Drives an Animator by fixed frames of 1/60 s and reads back its state names, clips and times.
 * The fixture gives one animator a controller with three states over two clips. Tests ask for a
 * state with Play or CrossFade, let Frames advance the engine clock, then compare the state time
 * with the frames run. Bad requests are checked through the warnings they log.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/render/animator.h"
#include "engine/services/log.h"
#include "engine/time/time.h"

using namespace engine;

namespace {

struct AnimatorTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    idle = std::make_shared<AnimationClip>("Idle", 1.0f, true);
    stretch = std::make_shared<AnimationClip>("Stretch", 1.5f);
    controller = std::make_shared<AnimatorController>("Gum");
    // Order matters: an animator starts in the state added first, so Idle has to come before the
    // others.
    controller->AddState("Idle", idle);
    controller->AddState("SlimeAnimCtrl", stretch);
    // A second state on the same clip, at double speed, lets the tests tell state speed and state
    // names apart from those of the clip.
    controller->AddState("StretchFast", stretch, 2.0f);
    animator = CreateObject("gum")->AddComponent<Animator>();
    animator->controller = controller;
  }
  void TearDown() override { SceneManager::CreateEmpty(); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::Step(FrameLoop::kFixedStep);
  }
  std::shared_ptr<AnimationClip> idle, stretch;
  std::shared_ptr<AnimatorController> controller;
  // Borrowed from the object in the active scene; nothing here deletes it.
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, StartsInTheFirstStateAndKnowsItsStates) {
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_EQ(animator->currentClip(), idle);
  EXPECT_TRUE(animator->HasState("SlimeAnimCtrl"));
  EXPECT_TRUE(animator->HasState(Animator::StateHash("SlimeAnimCtrl")));
  // State names are matched with regard to case.
  EXPECT_FALSE(animator->HasState("slimeanimctrl"));
  EXPECT_NE(Animator::StateHash("Idle"), Animator::StateHash("SlimeAnimCtrl"));

  // The capture has to be in place before the calls whose warnings it checks.
  LogCapture log;
  animator->Play("Missing");
  animator->CrossFade(12345, 0.2f);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator on 'gum': Play: no state named 'Missing'"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator on 'gum': CrossFade: no state with number 12345"));
  // A request for an unknown state leaves the current one running and starts no fade.
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_FALSE(animator->IsInTransition());
}

TEST_F(AnimatorTest, CrossFadeSwitchesAfterTheTransition) {
  struct Case {
    float transition;
    int framesInTransition;  // frames after which it is still blending
    int framesDone;          // frames after which the new state is current
  };
  // A fade of 0.25 s lasts 0.25 * 60 = 15 frames, so it is still blending after 14. Zero and
  // negative fades switch inside the CrossFade call, with no frame run.
  const Case cases[] = {{0, 0, 0}, {-1, 0, 0}, {0.25f, 14, 15}, {1.0f, 59, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "transition " << c.transition);
    // The previous case ended in SlimeAnimCtrl, so go back to Idle to have something to fade from.
    animator->Play("Idle");
    animator->CrossFade("SlimeAnimCtrl", c.transition);
    if (c.framesDone == 0) {
      EXPECT_FALSE(animator->IsInTransition());
      EXPECT_EQ(animator->currentStateName(), "SlimeAnimCtrl");
      EXPECT_EQ(animator->currentStateTime(), 0);
      continue;
    }
    Frames(c.framesInTransition);
    EXPECT_TRUE(animator->IsInTransition());
    // Until the fade ends, the old state still counts as the current one and the target shows only
    // as the next.
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_EQ(animator->nextStateName(), "SlimeAnimCtrl");
    Frames(c.framesDone - c.framesInTransition);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->currentStateName(), "SlimeAnimCtrl");
    // The new state has been running since the fade began.
    EXPECT_NEAR(animator->currentStateTime(), c.framesDone / 60.0f, 1e-4);
  }
}

TEST_F(AnimatorTest, StateTimeFollowsStateAndAnimatorSpeed) {
  animator->Play("StretchFast");
  animator->speed = 0.5f;
  Frames(60);
  // 60 frames are 1 s; state speed 2 times animator speed 0.5 leaves 1 s of state time.
  EXPECT_NEAR(animator->currentStateTime(), 1.0f, 1e-4);
  // Normalized time divides by the clip's length, 1 / 1.5, and not by its length at the state's
  // speed.
  EXPECT_NEAR(animator->currentNormalizedTime(), 1.0f / 1.5f, 1e-4);
}

TEST_F(AnimatorTest, ControllerClipsGiveDurationsByName) {
  auto clips = controller->animationClips();
  // The list has an entry per state, so the clip shared by two states is counted twice.
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0], idle);
  EXPECT_EQ(clips[1], stretch);
  auto lengthOf = [&](const std::string& name) {
    for (auto& c : animator->controller->animationClips())
      if (c->name == name) return c->length;
    return 0.0f;
  };
  EXPECT_FLOAT_EQ(lengthOf("Stretch"), 1.5f);
  EXPECT_FLOAT_EQ(lengthOf("SlimeAnimCtrl"), 0.0f) << "clips are found by clip name, not state name";
}

TEST_F(AnimatorTest, SwitchingOffGoesBackToTheFirstState) {
  animator->Play("SlimeAnimCtrl");
  // Ten frames move the state time off 0, so the 0 read below can only come from a reset.
  Frames(10);
  animator->gameObject()->SetActive(false);
  animator->gameObject()->SetActive(true);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_EQ(animator->currentStateTime(), 0);
}

TEST_F(AnimatorTest, CopiesShareTheController) {
  animator->Play("SlimeAnimCtrl");
  GameObject* copy = Instantiate(*animator->gameObject());
  auto* a = copy->GetComponent<Animator>();
  EXPECT_EQ(a->controller, controller);
  // The controller is shared but the playing state is not: moving the copy to Idle leaves the
  // source where it was.
  a->Play("Idle");
  EXPECT_EQ(animator->currentStateName(), "SlimeAnimCtrl");
}

TEST_F(AnimatorTest, NoControllerWarnsAndReportsNothing) {
  auto* bare = CreateObject("bare")->AddComponent<Animator>();
  LogCapture log;
  bare->CrossFade("SlimeAnimCtrl", 0);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator on 'bare': CrossFade 'SlimeAnimCtrl': no controller"));
  EXPECT_EQ(bare->currentStateName(), "");
  EXPECT_EQ(bare->currentClip(), nullptr);
  EXPECT_FALSE(bare->HasState("Idle"));
}

}  // namespace
