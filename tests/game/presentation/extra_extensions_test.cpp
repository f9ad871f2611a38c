/*
 * Plays the scale pops and the delayed call in fixed frames and compares scale, rotation and call
 * counts at chosen frames. The fixture gives each test an empty scene with a single button
 * transform, and a table holds the peak and timing of each pop. The time scale and the running
 * tweens are global, so they are cleared around every test. The pops must run even at time scale
 * zero, while the turn of the rotating one waits for game time.
 */
#include "game/presentation/extra_extensions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"

using engine::Vec3;

namespace {

// An empty component that serves as the owner of a delayed call, so that a test can destroy or
// switch off its object.
class Host : public engine::ComponentOf<Host> {};

class PopHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    engine::SceneManager::CreateEmpty();
    button = engine::CreateObject("Button")->transform();
  }
  void TearDown() override {
    // Tweens go before the scene that holds their targets. Some are still alive here: a rotating
    // pop played at time scale zero leaves its turn waiting.
    engine::tween::KillAll();
    engine::SceneManager::CreateEmpty();
    engine::Time::Reset();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::FrameLoop::StepFixed();
  }
  engine::Transform* button = nullptr;
};

void ExpectScale(const engine::Transform* t, float s, float tolerance = 1e-4f) {
  EXPECT_NEAR(t->localScale().x, s, tolerance);
  EXPECT_NEAR(t->localScale().y, s, tolerance);
  EXPECT_NEAR(t->localScale().z, s, tolerance);
}

struct PopCase {
  const char* name;
  void (*pop)(engine::Transform*);
  float peak;
  // Frames from the start to the peak, and the same number again back to scale 1. At 60 frames a
  // second, 15 frames are 0.25 s and 24 are 0.4 s.
  int halfFrames;
};

const PopCase kPops[] = {
    {"SizeUpAnimation", ExtraExtensions::SizeUpAnimation, 1.2f, 15},
    {"SizeUpTransform", ExtraExtensions::SizeUpTransform, 1.4f, 15},
    {"SizeUpTransformAndRotate", ExtraExtensions::SizeUpTransformAndRotate, 1.8f, 24},
};

TEST_F(PopHelpers, EveryPopPeaksAndEndsAtScaleOneAtNormalAndZeroTimeScale) {
  for (float timeScale : {1.0f, 0.0f}) {
    for (const PopCase& c : kPops) {
      SCOPED_TRACE(std::string(c.name) + " at time scale " + std::to_string(timeScale));
      engine::Time::setTimeScale(timeScale);
      button->setLocalScale(Vec3(0.5f));  // whatever it was before, it ends at 1
      c.pop(button);
      Frames(c.halfFrames);
      ExpectScale(button, c.peak);
      Frames(c.halfFrames);
      ExpectScale(button, 1.0f);
      Frames(5);
      ExpectScale(button, 1.0f);
    }
  }
  engine::Time::setTimeScale(1);
}

TEST_F(PopHelpers, TheRotatingPopTurnsOnceInGameTimeOnly) {
  ExtraExtensions::SizeUpTransformAndRotate(button);
  // A whole turn ends on the rotation it began with, so the end alone could not tell a turn from
  // none. It has to be caught on the way, at frame 12 of 48.
  Frames(12);
  EXPECT_GT(engine::QuatAngle(button->localRotation(), engine::Quat(1, 0, 0, 0)), 45.0f) << "well into the turn";
  EXPECT_NEAR(button->localEulerAngles().x, 0.0f, 1e-3f) << "about the y axis only";
  Frames(36);
  EXPECT_LT(engine::QuatAngle(button->localRotation(), engine::Quat(1, 0, 0, 0)), 0.01f) << "a whole turn";
  ExpectScale(button, 1.0f);

  engine::Time::setTimeScale(0);
  ExtraExtensions::SizeUpTransformAndRotate(button);
  Frames(48);
  ExpectScale(button, 1.0f);
  EXPECT_LT(engine::QuatAngle(button->localRotation(), engine::Quat(1, 0, 0, 0)), 0.01f) << "the turn did not advance";
  EXPECT_TRUE(engine::tween::KillTarget(button) > 0) << "the turn still waits for game time";
  engine::Time::setTimeScale(1);
}

TEST_F(PopHelpers, ASecondPopReplacesTheFirstFromTheCurrentScale) {
  ExtraExtensions::SizeUpAnimation(button);
  // Still inside the growing half of 15 frames. Had the first pop's return survived, it would
  // start 9 frames into the second pop and pull the scale down before its peak.
  Frames(6);
  const float mid = button->localScale().x;
  EXPECT_GT(mid, 1.0f);
  ExtraExtensions::SizeUpAnimation(button);
  Frames(1);
  EXPECT_GE(button->localScale().x, mid) << "restarted from where it was, growing again";
  Frames(14);
  ExpectScale(button, 1.2f);
  Frames(15);
  ExpectScale(button, 1.0f);
  EXPECT_EQ(engine::tween::ActiveCount(), 0) << "the first pop's return never started";
}

TEST_F(PopHelpers, DelayCallsOnceAfterGameTimeUnlessItsHostGoes) {
  auto* host = engine::CreateObject("Host")->AddComponent<Host>();
  int calls = 0;
  ExtraExtensions::Delay(host, [&] { ++calls; }, 0.5f);
  // Half a second is 30 frames; the checks at 29 and 31 leave room for rounding on the frame in
  // between.
  Frames(29);
  EXPECT_EQ(calls, 0);
  Frames(2);
  EXPECT_EQ(calls, 1);
  Frames(60);
  EXPECT_EQ(calls, 1);

  ExtraExtensions::Delay(host, [&] { ++calls; }, 0.5f);
  engine::Destroy(host->gameObject());
  Frames(60);
  EXPECT_EQ(calls, 1) << "a destroyed host never calls";

  auto* off = engine::CreateObject("Off")->AddComponent<Host>();
  ExtraExtensions::Delay(off, [&] { ++calls; }, 0.1f);
  // Off and on again with no frame between them: the switch itself must end the wait, since no
  // frame ever sees the host inactive. The 30 frames that follow are far more than the 6 that 0.1
  // s takes.
  off->gameObject()->SetActive(false);
  off->gameObject()->SetActive(true);
  Frames(30);
  EXPECT_EQ(calls, 1) << "switching the host off ends the wait for good";
}

}  // namespace
