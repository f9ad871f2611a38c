/*
 * Exercises the range types and ParticleData through their public calls. The range tests check
 * interpolation by a time from 0 to 1, random draws, clamping and membership, with reversed and
 * extreme bounds among the inputs. Draws come from the shared engine::Random state, so tests that
 * depend on them seed it first. The particle tests need a fresh scene and clock for each case, and
 * they read the captured log to see a missing effect reported.
 */
#include "toolkit/utilities/ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/time/time.h"
#include "toolkit/utilities/particle_data.h"

using engine::Vec2;
using engine::Vec3;
using namespace Trevalin;

namespace {

TEST(Ranges, InterpolationClampsTimeAndIntegerRangesTruncate) {
  const FloatRange f(2, 4);
  EXPECT_EQ(f.Get(0.5f), 3);
  EXPECT_EQ(f.Get(-1.0f), 2);
  EXPECT_EQ(f.Get(7.0f), 4);
  const IntRange i(0, 10);
  // 0.99 of the way from 0 to 10 is 9.9, and the fraction is dropped to give 9. The mirrored range
  // below reaches -9.9 and must give -9, where rounding down would give -10.
  EXPECT_EQ(i.Get(0.99f), 9);
  EXPECT_EQ(i.Get(1.0f), 10);
  EXPECT_EQ(IntRange(0, -10).Get(0.99f), -9) << "toward zero, not down";
  EXPECT_EQ(IntRange(INT32_MIN, INT32_MAX).Get(1.0f), INT32_MAX) << "no overflow at the top of the int range";
  EXPECT_EQ(IntRange(3, 7).Get(std::numeric_limits<float>::quiet_NaN()), 3) << "a time that is no number";
  EXPECT_EQ(Vector2Range(Vec2(0, 10), Vec2(2, 20)).Get(0.5f), Vec2(1, 15));
  EXPECT_EQ(Vector3Range(Vec3(0), Vec3(2, 4, 6)).Get(2.0f), Vec3(2, 4, 6));
}

// Finite bounds more than the largest float apart: their span overflows a float.
TEST(Ranges, WideFloatBoundsInterpolateExactlyAtTheEndsAndStayFiniteBetween) {
  constexpr float kMax = std::numeric_limits<float>::max();
  struct Case {
    float min, max;
    float atHalf;
  };
  // Each pair has a span beyond the largest float, for example 6e38 for the last one. The third
  // midpoint is (-kMax + kMax / 2) / 2 = -kMax / 4, so a result of 0 at half time would be wrong
  // there.
  const Case cases[] = {
      {-kMax, kMax, 0},
      {kMax, -kMax, 0},
      {-kMax, kMax / 2, -kMax / 4},
      {-3e38f, 3e38f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    const FloatRange f(c.min, c.max);
    EXPECT_EQ(f.Get(0.0f), c.min);
    EXPECT_EQ(f.Get(1.0f), c.max);
    EXPECT_EQ(f.Get(-2.0f), c.min);
    EXPECT_EQ(f.Get(5.0f), c.max);
    EXPECT_EQ(f.Get(0.5f), c.atHalf);
    // Walks t from 0 to 1 in steps of 1/64, which floats hold exactly. Each value must not move
    // back against the direction of the range, so a jump inside the interval fails even when both
    // ends are right.
    float previous = f.Get(0.0f);
    for (int k = 1; k <= 64; ++k) {
      const float v = f.Get(k / 64.0f);
      ASSERT_TRUE(std::isfinite(v)) << "t " << k / 64.0f;
      if (c.min < c.max) {
        EXPECT_GE(v, previous);
      } else {
        EXPECT_LE(v, previous);
      }
      previous = v;
    }
    // Pairs a huge x span with a small y span from 1 to 3. The y midpoint must still be 2, so
    // handling the wide component may not disturb its neighbour.
    const Vector2Range v2(Vec2(c.min, 1), Vec2(c.max, 3));
    EXPECT_EQ(v2.Get(0.0f), Vec2(c.min, 1));
    EXPECT_EQ(v2.Get(0.5f), Vec2(c.atHalf, 2));
    EXPECT_EQ(v2.Get(1.0f), Vec2(c.max, 3));
    const Vector3Range v3(Vec3(0, c.min, c.max), Vec3(4, c.max, c.min));
    EXPECT_EQ(v3.Get(0.0f), Vec3(0, c.min, c.max));
    EXPECT_EQ(v3.Get(0.5f), Vec3(2, c.atHalf, c.atHalf));
    EXPECT_EQ(v3.Get(1.0f), Vec3(4, c.max, c.min));

    engine::Random::Seed(9);
    bool below = false, above = false;
    for (int k = 0; k < 1000; ++k) {
      const float d = f.Get();
      ASSERT_TRUE(std::isfinite(d));
      // The bounds are sorted for this check because the second case has its min above its max.
      ASSERT_TRUE(FloatRange(std::min(c.min, c.max), std::max(c.min, c.max)).IsInRangeInclusive(d)) << d;
      below = below || d < c.atHalf;
      above = above || d > c.atHalf;
      const Vec3 p = v3.Get();
      ASSERT_TRUE(std::isfinite(p.y) && std::isfinite(p.z)) << p.y << " " << p.z;
    }
    // Both flags stick once set during the 1000 draws. Finite results inside the bounds would not
    // be enough if they all fell on one side of the midpoint.
    EXPECT_TRUE(below && above) << "draws from both halves";
  }
}

TEST(Ranges, RandomDrawsStayInsideAndIntegersNeverReachTheirMax) {
  engine::Random::Seed(11);
  struct Case {
    IntRange range;
    std::set<int> draws;
  };
  // Each set lists exactly what may be drawn. In the last case the excluded max is INT32_MAX - 1,
  // which leaves INT32_MAX as the single possible result.
  const Case cases[] = {
      {IntRange(1, 6), {1, 2, 3, 4, 5}},
      {IntRange(6, 1), {2, 3, 4, 5, 6}},  // reversed: min still included, max still excluded
      {IntRange(-2, 1), {-2, -1, 0}},
      {IntRange(INT32_MAX, INT32_MAX - 1), {INT32_MAX}},
  };
  for (const Case& c : cases) {
    std::set<int> seen;
    // Comparing whole sets checks two things: no foreign value turns up, and every permitted one
    // does. With at most five candidates, 2000 draws leave practically no chance of missing one.
    for (int k = 0; k < 2000; ++k) seen.insert(c.range.Get());
    EXPECT_EQ(seen, c.draws) << c.range.min << ".." << c.range.max;
  }
  // Equal bounds leave nothing once max is excluded, yet the draw must still return 5.
  EXPECT_EQ(IntRange(5, 5).Get(), 5);
  const FloatRange reversed(5, 3);
  for (int k = 0; k < 500; ++k) {
    const float v = reversed.Get();
    EXPECT_TRUE(v >= 3 && v <= 5) << v;
  }
  const FloatRange f(-1, 1);
  const Vector3Range box(Vec3(0, 10, -5), Vec3(1, 11, -4));
  for (int k = 0; k < 500; ++k) {
    EXPECT_TRUE(f.IsInRangeInclusive(f.Get()));
    EXPECT_TRUE(box.IsInRangeInclusive(box.Get()));
  }
}

// Seeding with 5 twice replays the same random sequence, so the three single draws must match the
// vector draw exactly. Drawing z before x, for instance, would hand the first random number to the
// wrong axis and break the equality.
TEST(Ranges, VectorDrawsTakeTheComponentsInOrder) {
  engine::Random::Seed(5);
  const Vec3 v = Vector3Range(Vec3(0, 10, 20), Vec3(1, 11, 21)).Get();
  engine::Random::Seed(5);
  const float x = engine::Random::Range(0.0f, 1.0f);
  const float y = engine::Random::Range(10.0f, 11.0f);
  const float z = engine::Random::Range(20.0f, 21.0f);
  EXPECT_EQ(v, Vec3(x, y, z));
}

TEST(Ranges, ClampTestsMinFirstAndTheReferenceFormWritesBack) {
  const FloatRange reversed(5, 3);
  // 4 is below the min of 5, so the min test answers 5 before max is looked at. 6 passes the min
  // test and is then cut to the max of 3.
  EXPECT_EQ(reversed.Clamp(4.0f), 5);
  EXPECT_EQ(reversed.Clamp(6.0f), 3);
  const Vector2Range r(Vec2(0, 0), Vec2(1, 1));
  Vec2 v(-1, 2);
  r.Clamp(&v);
  EXPECT_EQ(v, Vec2(0, 1));
  int n = 12;
  IntRange(0, 10).Clamp(&n);
  EXPECT_EQ(n, 10);
}

TEST(Ranges, MembershipIsPerComponentExclusiveOrInclusive) {
  const FloatRange unit(0, 1);
  EXPECT_FALSE(unit.IsInRangeExclusive(0));
  EXPECT_TRUE(unit.IsInRangeInclusive(0));
  const Vector3Range cube(Vec3(0), Vec3(1));
  EXPECT_TRUE(cube.IsInRangeInclusive(Vec3(0.5f, 1, 0)));
  // One component on a bound is enough to fail the exclusive test: y is 1 and z is 0 here,
  // although x lies well inside.
  EXPECT_FALSE(cube.IsInRangeExclusive(Vec3(0.5f, 1, 0)));
  EXPECT_TRUE(cube.IsInRangeExclusive(Vec3(0.5f)));
  EXPECT_FALSE(cube.IsInRangeInclusive(Vec3(0.5f, 1.5f, 0.5f)));
}

// Starts each test with a reset clock and an empty scene, and empties the scene again afterwards
// so that spawned objects do not reach the next test.
class ParticleDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    engine::SceneManager::CreateEmpty();
  }
  void TearDown() override { engine::SceneManager::CreateEmpty(); }
  engine::LogCapture log;
};

TEST_F(ParticleDataTest, AMissingEffectIsLoggedAndNothingIsMade) {
  ParticleData data;
  data.Play();
  EXPECT_EQ(data.CreateAndPlay(), nullptr);
  EXPECT_EQ(data.CreateAndPlay(Vec3(1), engine::Quat(1, 0, 0, 0)), nullptr);
  // One message for Play and one for each CreateAndPlay overload. The count is cumulative, which
  // is why the later check expects 4.
  EXPECT_EQ(log.Count("Particle effect has not been assigned"), 3);
  auto* go = engine::CreateObject("Gone");
  data.effect = go->AddComponent<engine::ParticleSystem>();
  engine::ActiveScene().DestroyImmediate(go);
  data.Play();
  EXPECT_EQ(log.Count("Particle effect has not been assigned"), 4) << "a destroyed effect counts as missing";
}

TEST_F(ParticleDataTest, PlayRunsTheTemplateWithItsChildren) {
  auto* root = engine::CreateObject("Fx");
  auto* rootPs = root->AddComponent<engine::ParticleSystem>();
  auto* child = engine::CreateObject("Spark", root->transform())->AddComponent<engine::ParticleSystem>();
  // With playOnAwake off on both systems, their running state below has to come from Play.
  rootPs->playOnAwake = child->playOnAwake = false;
  ParticleData data{rootPs, 1};
  data.Play();
  EXPECT_TRUE(rootPs->isPlaying());
  EXPECT_TRUE(child->isPlaying());
}

TEST_F(ParticleDataTest, SpawnedCopiesPlayWhereAskedAndGoAfterTheirLifeTime) {
  auto* fx = engine::ActiveScene().CreateTemplate("Fx");
  fx->transform()->setLocalPosition(Vec3(0, 2, 0));
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  ps->playOnAwake = false;
  auto* holder = engine::CreateObject("Holder");
  holder->transform()->setPosition(Vec3(10, 0, 0));
  ParticleData data{ps, 0.5f};

  // The pose is in world space: the copy sits at (1, 2, 3) although its parent is at x = 10. The
  // overload taking just a parent keeps the template's local offset (0, 2, 0) instead, which puts
  // that copy at (10, 2, 0) in the world.
  engine::ParticleSystem* atPose = data.CreateAndPlay(Vec3(1, 2, 3), engine::Quat(1, 0, 0, 0), holder->transform());
  ASSERT_NE(atPose, nullptr);
  EXPECT_EQ(atPose->transform()->position(), Vec3(1, 2, 3));
  EXPECT_EQ(atPose->transform()->parent(), holder->transform());
  EXPECT_TRUE(atPose->isPlaying());
  engine::ParticleSystem* local = data.CreateAndPlay(holder->transform());
  EXPECT_EQ(local->transform()->localPosition(), Vec3(0, 2, 0));
  EXPECT_EQ(local->transform()->position(), Vec3(10, 2, 0));

  // The Ref handles turn false once their objects are destroyed, so they can be tested after the
  // life time ends, when the raw pointers may no longer be used.
  engine::Ref<engine::ParticleSystem> a = atPose, b = local;
  // Both copies must survive 29 fixed steps and be gone after 31, so removal may fall on step 30
  // or 31.
  for (int i = 0; i < 29; ++i) engine::FrameLoop::StepFixed();
  EXPECT_TRUE(a && b);
  for (int i = 0; i < 2; ++i) engine::FrameLoop::StepFixed();
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

}  // namespace
