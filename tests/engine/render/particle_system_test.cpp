/*
 * Runs ParticleSystem components through fixed frames of 1/60 s and checks their play state, clock
 * and particle count. Tests mostly make a stopped system with Make, set its fields, call Play and
 * then let Frames advance it. Where exact counts matter, the steady rate is set to 0 so that
 * bursts at known times are the only source. Play and Stop are also followed down a tree of
 * objects, and through copies of a template.
 */
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/render/particle_system.h"
#include "engine/time/time.h"

using namespace engine;

namespace {

struct ParticleTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
  }
  void TearDown() override { SceneManager::CreateEmpty(); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::Step(FrameLoop::kFixedStep);
  }
  // Leaves the new system stopped and empty, so a test can set its fields first and decide itself
  // when playing begins.
  static ParticleSystem* Make(const char* name, Transform* parent = nullptr) {
    auto* ps = CreateObject(name, parent)->AddComponent<ParticleSystem>();
    ps->Stop(false, ParticleStopBehavior::StopEmittingAndClear);  // undo playOnAwake
    return ps;
  }
};

// root -> child -> grandchild, plus a switched-off child.
struct Tree {
  ParticleSystem* root;
  ParticleSystem* child;
  ParticleSystem* grandchild;
  ParticleSystem* offChild;
};

TEST_F(ParticleTest, PlayAndStopReachChildSystemsOnlyWithChildren) {
  auto build = [] {
    Tree t;
    t.root = Make("root");
    t.child = Make("child", t.root->transform());
    t.grandchild = Make("grandchild", t.child->transform());
    t.offChild = Make("off", t.root->transform());
    t.offChild->gameObject()->SetActive(false);
    return t;
  };
  // Each pass builds its own tree, because the one before leaves its systems in mixed states.
  for (bool withChildren : {true, false}) {
    SCOPED_TRACE(withChildren ? "with children" : "alone");
    Tree t = build();
    t.root->Play(withChildren);
    EXPECT_TRUE(t.root->isPlaying());
    EXPECT_EQ(t.child->isPlaying(), withChildren);
    EXPECT_EQ(t.grandchild->isPlaying(), withChildren);
    // An inactive object does not shield its system: the call reaches it like the active ones.
    EXPECT_EQ(t.offChild->isPlaying(), withChildren);

    // Playing a child alone never touches its parent.
    t.child->Play();
    EXPECT_TRUE(t.child->isPlaying());
    t.root->Stop(withChildren);
    EXPECT_FALSE(t.root->isPlaying());
    EXPECT_EQ(t.child->isPlaying(), !withChildren);
    // In the pass without children the root never started the grandchild. That it is not stopped
    // here means child->Play() did it, so Play without an argument includes children.
    EXPECT_EQ(t.grandchild->isStopped(), withChildren);
  }
}

TEST_F(ParticleTest, RunsForItsDurationUnlessLooping) {
  struct Case {
    bool loop;
    float duration;
    int framesPlaying;  // still playing after this many frames
    int framesStopped;  // stopped after this many (0: never within 4 s)
  };
  // 1 s is 60 frames and 0.5 s is 30, each still playing one frame earlier. The looping system is
  // watched for 240 frames, four whole cycles, and skips the stop checks.
  const Case cases[] = {{false, 1.0f, 59, 60}, {false, 0.5f, 29, 30}, {true, 1.0f, 240, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " duration " << c.duration);
    SceneManager::CreateEmpty();
    auto* ps = Make("fx");
    ps->loop = c.loop;
    ps->duration = c.duration;
    ps->startLifetime = 0.5f;
    ps->Play();
    Frames(c.framesPlaying);
    EXPECT_TRUE(ps->isPlaying());
    if (c.framesStopped) {
      Frames(c.framesStopped - c.framesPlaying);
      EXPECT_FALSE(ps->isPlaying());
      EXPECT_TRUE(ps->isStopped());
      // The particles emitted last live on, then die out.
      EXPECT_TRUE(ps->IsAlive());
      EXPECT_GT(ps->particleCount(), 0);
      // A lifetime of 0.5 s is 30 frames, so 31 outlast even a particle emitted in the final frame
      // of playing.
      Frames(31);
      EXPECT_EQ(ps->particleCount(), 0);
      EXPECT_FALSE(ps->IsAlive());
    }
  }
}

TEST_F(ParticleTest, StopBehaviourDecidesWhetherLiveParticlesStay) {
  for (auto behavior : {ParticleStopBehavior::StopEmitting, ParticleStopBehavior::StopEmittingAndClear}) {
    auto* ps = Make("fx");
    // With no steady rate the burst is the only source, which makes the count exactly 8.
    ps->rateOverTime = 0;
    ps->bursts = {{0, 8}};
    ps->Play();
    // The burst is due at time 0, so a single frame is enough to fire it.
    Frames(1);
    ASSERT_EQ(ps->particleCount(), 8);
    ps->Stop(true, behavior);
    EXPECT_EQ(ps->particleCount(), behavior == ParticleStopBehavior::StopEmitting ? 8 : 0);
  }
}

TEST_F(ParticleTest, BurstsFireOncePerCycleWithinTheParticleLimit) {
  struct Case {
    int maxParticles;
    int frames;
    int expected;
  };
  // Cycles of 1 s with a burst of 5 at the start; particles outlive the run.
  const Case cases[] = {{1000, 1, 5}, {1000, 30, 5}, {1000, 90, 10}, {1000, 150, 15}, {7, 150, 7}};
  // 90 frames are 1.5 s and take in the bursts at 0 and 1 s, giving 10; 150 frames add the one at
  // 2 s, giving 15. With a limit of 7 the second burst can add only 2 and the third nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, limit " << c.maxParticles);
    SceneManager::CreateEmpty();
    Time::Reset();
    auto* ps = Make("fx");
    ps->rateOverTime = 0;
    ps->duration = 1;
    ps->loop = true;
    // Far longer than the longest run of 2.5 s, so no particle dies and the count is the sum of
    // the bursts.
    ps->startLifetime = 100;
    ps->maxParticles = c.maxParticles;
    ps->bursts = {{0, 5}};
    ps->Play();
    Frames(c.frames);
    EXPECT_EQ(ps->particleCount(), c.expected);
  }
}

TEST_F(ParticleTest, PauseHoldsTimeAndParticles) {
  auto* ps = Make("fx");
  ps->loop = false;
  ps->duration = 1;
  ps->Play();
  Frames(30);
  float t = ps->time();
  int n = ps->particleCount();
  ps->Pause();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isPaused());
  // Twice the duration: if the clock ran during the pause, the system would be finished by now.
  Frames(120);
  EXPECT_FLOAT_EQ(ps->time(), t);
  EXPECT_EQ(ps->particleCount(), n);
  ps->Play();  // resumes rather than restarts
  EXPECT_FLOAT_EQ(ps->time(), t);
  Frames(30);
  // 30 frames before the pause and 30 after make up the full second. A restart would have left it
  // playing with half its time to go.
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, PlayOnAwakeStartsCopiesOfATemplate) {
  Scene& s = ActiveScene();
  for (bool awake : {true, false}) {
    GameObject* tpl = s.CreateTemplate("fx");
    // Set on the template before copying, so that the copy is made with this value.
    tpl->AddComponent<ParticleSystem>()->playOnAwake = awake;
    GameObject* copy = s.Instantiate(*tpl);
    // No frame is run in between: the copy is already playing when Instantiate returns.
    EXPECT_EQ(copy->GetComponent<ParticleSystem>()->isPlaying(), awake);
    EXPECT_FALSE(tpl->GetComponent<ParticleSystem>()->isPlaying()) << "templates never play";
  }
}

TEST_F(ParticleTest, ParticlesStayInTheWorldWhenTheEmitterMoves) {
  auto* ps = Make("fx");
  ps->rateOverTime = 0;
  // Without speed of their own, particles could only move by being dragged along with the emitter.
  ps->startSpeed = 0;
  ps->bursts = {{0, 3}};
  ps->transform()->setPosition({2, 0, 0});
  ps->Play();
  // The burst has to fire while the emitter is still at x = 2, before it is moved.
  Frames(1);
  ps->transform()->setPosition({10, 0, 0});
  // One more step after the move gives the particles the chance to follow, which they must not
  // take.
  Frames(1);
  ASSERT_EQ(ps->particleCount(), 3);
  for (const Particle& p : ps->particles()) EXPECT_EQ(p.position, Vec3(2, 0, 0));
}

}  // namespace
