/*
 * Runs tweens through the real frame loop in fixed steps of 1/60 s and checks what they leave in
 * transforms, variables and callbacks. A typical test starts a tween, sets its options through the
 * returned handle, steps some frames and compares the result with a value worked out from the
 * frame count, so 30 frames stand for half a second. The clock, scene, random generator, default
 * ease and tween store are shared by the tests, which is why the fixture resets them around each
 * one. Later tests cover sequences and changes made from inside setters and callbacks.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/time/time.h"

using namespace engine;
using namespace engine::tween;

namespace {

// A component without behaviour. It serves as the owner of value tweens, so that a test can
// destroy it and see what becomes of them.
class Dummy : public ComponentOf<Dummy> {};

struct TweenTest : ::testing::Test {
  // The fixed seed makes the shakes take the same path on every run, so their limits are checked
  // against the same numbers each time.
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    Random::Seed(7);
  }
  void TearDown() override {
    SetDefaultEase(Ease::OutQuad);
    Time::Reset();
    // Replacing the scene ends the tweens that are still running. Their callbacks capture locals
    // of the finished test by reference and must not be called in the next one.
    SceneManager::CreateEmpty();
  }
  static void Frames(int n) {
    // One step is 1/60 s. The exact frame numbers in the tests below rest on this.
    for (int i = 0; i < n; ++i) FrameLoop::Step(FrameLoop::kFixedStep);
  }
  static Transform* NewTransform(const char* name = "t") { return CreateObject(name)->transform(); }
};

void ExpectVec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---- timing: default ease, delays, loops ----

TEST_F(TweenTest, UsesTheDefaultOutQuadEaseAndEndsExactly) {
  float value = -1;
  int calls = 0;
  // OutQuad at half time is 0.75, so 30 frames give 7.5. Completion belongs to frame 60: after 59
  // frames the callback must not have run, and at 60 the value is exactly 10, not merely close to
  // it.
  ValueFloat(0.f, 10.f, 1.f, [&](float v) { value = v; }).OnComplete([&] { ++calls; });
  Frames(30);
  EXPECT_NEAR(value, 7.5f, 0.01f);
  Frames(29);
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(value, 10.f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(TweenTest, DelayedTweenLeavesItsTargetAloneAndStartsFromTheValueAtTheEndOfTheDelay) {
  Transform* t = NewTransform();
  // The delay takes 30 frames. The scale is changed after 15 and must still be 1.2 after 29. At
  // frame 60 the tween is halfway from 1.2 to 2, which is 1.6; a start value read when the tween
  // was made would give 1.5 instead.
  Tween h = Scale(t, 2.f, 1.f).SetDelay(0.5f).SetEase(Ease::Linear);
  Frames(15);
  t->setLocalScale(Vec3(1.2f));  // changed while the tween waits
  Frames(14);
  EXPECT_TRUE(h.IsActive());
  ExpectVec(t->localScale(), Vec3(1.2f), 0);
  Frames(31);  // 0.5 s of delay, 0.5 s of play
  ExpectVec(t->localScale(), Vec3(1.6f), 2e-3f);
  Frames(30);
  ExpectVec(t->localScale(), Vec3(2.f), 0);
  EXPECT_FALSE(h.IsActive());
}

// One loop lasts 0.1 s or 6 frames, so framesToComplete is 6 * loops. A yoyo with an even number
// of loops ends back at scale 1, with an odd number at 1.5; a restart always ends at 1.5.
struct LoopCase {
  int loops;
  LoopType type;
  int framesToComplete;
  float endScale;
  float peak;  // largest scale seen
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, PlaysEveryLoopAndCompletesOnce) {
  const LoopCase& c = GetParam();
  Transform* t = NewTransform();
  int completions = 0;
  Scale(t, 1.5f, 0.1f).SetLoops(c.loops, c.type).OnComplete([&] { ++completions; });
  float peak = 0;
  // Stops one frame short of the end, so that a completion that comes too early is caught. The ten
  // frames after the end catch a second completion or a late write to the scale.
  for (int f = 1; f < c.framesToComplete; ++f) {
    Frames(1);
    peak = std::max(peak, t->localScale().x);
  }
  EXPECT_EQ(completions, 0);
  Frames(1);
  EXPECT_EQ(completions, 1);
  peak = std::max(peak, t->localScale().x);
  EXPECT_NEAR(peak, c.peak, 1e-4f);
  ExpectVec(t->localScale(), Vec3(c.endScale), 0);
  Frames(10);
  EXPECT_EQ(completions, 1);
  ExpectVec(t->localScale(), Vec3(c.endScale), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TweenLoops,
                         ::testing::Values(
                             // out to 1.5 and back in 0.2 s in all
                             LoopCase{2, LoopType::Yoyo, 12, 1.f, 1.5f},
                             LoopCase{3, LoopType::Yoyo, 18, 1.5f, 1.5f},
                             LoopCase{2, LoopType::Restart, 12, 1.5f, 1.5f},
                             LoopCase{1, LoopType::Yoyo, 6, 1.5f, 1.5f}));

TEST_F(TweenTest, YoyoComesBackThroughTheSameValues) {
  Transform* t = NewTransform();
  Scale(t, 1.5f, 0.1f).SetLoops(2, LoopType::Yoyo);
  std::vector<float> seen;
  // seen[f] is the scale after frame f + 1, so the turning point, frame 6, is at index 5 and has
  // no partner. The values mirror under the uneven OutQuad only if the way back runs the curve in
  // reverse instead of easing afresh.
  for (int f = 0; f < 12; ++f) {
    Frames(1);
    seen.push_back(t->localScale().x);
  }
  // Frame k of the way out mirrors frame 12 - k of the way back.
  for (int k = 1; k < 6; ++k) EXPECT_NEAR(seen[k - 1], seen[12 - k - 1], 1e-4f) << k;
}

TEST_F(TweenTest, InfiniteLoopsKeepGoing) {
  Transform* t = NewTransform();
  Tween h = LocalMoveX(t, 1.f, 0.1f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::Linear);
  // 600 frames are 100 loops of 0.1 s. A loop count of -1 sets no end, and with a linear ease the
  // position must never leave the range from 0 to 1.
  Frames(600);
  EXPECT_TRUE(h.IsActive());
  EXPECT_GE(t->localPosition().x, 0.f);
  EXPECT_LE(t->localPosition().x, 1.f);
}

// ---- transform tweens ----

TEST_F(TweenTest, MoveTargetsWorldPositionAndLocalMoveTheParentSpace) {
  Transform* parent = NewTransform("parent");
  // With the parent at x = 10 and scale 2, a world position is 10 + 2 * x and 2 * y of the local
  // one. Local (0, 4, 0) is therefore world (10, 8, 0), while world (0, 4, 0) needs local (-5, 2,
  // 0).
  parent->setPosition({10, 0, 0});
  parent->setLocalScale(Vec3(2));
  Transform* a = CreateObject("a", parent)->transform();
  Transform* b = CreateObject("b", parent)->transform();
  Move(a, {0, 4, 0}, 0.25f);
  LocalMove(b, {0, 4, 0}, 0.25f);
  Frames(15);
  ExpectVec(a->position(), {0, 4, 0});
  ExpectVec(b->localPosition(), {0, 4, 0}, 0);
  ExpectVec(b->position(), {10, 8, 0});
}

TEST_F(TweenTest, SingleAxisMoveLeavesTheOtherCoordinatesToOthers) {
  Transform* t = NewTransform();
  LocalMoveZ(t, 1.f, 0.25f);
  LocalMoveX(t, -2.f, 0.25f);
  Frames(5);
  // Writes y while tweens on x and z are running. Each of them may change its own coordinate only;
  // one that wrote back a whole stored position would undo the 7, or the other tween's progress.
  t->setLocalPosition({t->localPosition().x, 7, t->localPosition().z});
  Frames(10);
  ExpectVec(t->localPosition(), {-2, 7, 1}, 0);
}

TEST_F(TweenTest, SnappingKeepsWholeUnits) {
  Transform* t = NewTransform();
  // The last argument turns snapping on. The position must equal its own rounding in each frame,
  // not just at the end.
  LocalMove(t, {5, -3, 2}, 0.5f, true);
  for (int f = 0; f < 30; ++f) {
    Frames(1);
    Vec3 p = t->localPosition();
    EXPECT_EQ(p, glm::round(p)) << f;
  }
  ExpectVec(t->localPosition(), {5, -3, 2}, 0);
}

struct JumpCase {
  Vec3 to;
  float power;
  int jumps;
};

class TweenJump : public TweenTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(TweenJump, RisesJumpPowerAboveTheStraightLineOncePerJump) {
  const JumpCase& c = GetParam();
  Transform* parent = NewTransform("slot");
  // The parent is away from the origin, so a jump that mixed up local and world coordinates would
  // miss both the line and the end.
  parent->setPosition({3, 1, 0});
  Transform* t = CreateObject("block", parent)->transform();
  const Vec3 from{0, 0, 0};
  LocalJump(t, c.to, c.power, c.jumps, 0.5f).SetEase(Ease::Linear);
  std::vector<float> height;
  for (int f = 1; f <= 30; ++f) {
    Frames(1);
    // The linear ease makes the progress after frame f exactly f / 30, so the point on the
    // straight line is known and the rest of y is the height of the arc.
    float line = glm::mix(from.y, c.to.y, f / 30.0f);
    height.push_back(t->localPosition().y - line);
  }
  // Samples can fall on either side of the top. Two jumps in 30 frames peak at frame 7.5, between
  // two samples, hence a tolerance of 2 percent of the power.
  EXPECT_NEAR(*std::max_element(height.begin(), height.end()), c.power, 0.02f * c.power);
  int peaks = 0;
  // A peak must be above the sample before it but may equal the one after it. A top that lies
  // between two equal samples is thus counted once, not twice or not at all.
  for (size_t i = 1; i + 1 < height.size(); ++i)
    if (height[i] > height[i - 1] && height[i] >= height[i + 1]) ++peaks;
  EXPECT_EQ(peaks, c.jumps);
  ExpectVec(t->localPosition(), c.to, 0);
}

INSTANTIATE_TEST_SUITE_P(Arcs, TweenJump,
                         ::testing::Values(JumpCase{{4, 0, 0}, 2, 1}, JumpCase{{4, 2, -1}, 3, 1},
                                           JumpCase{{0, -2, 0}, 1, 2}, JumpCase{{1, 0, 1}, 0.5f, 3}));

TEST_F(TweenTest, FullAngleRotationMakesAWholeTurn) {
  Transform* t = NewTransform();
  // FullAngle keeps the 360 degrees as a real turn, although the end rotation equals the start. At
  // linear speed 15 frames are 90 degrees, which takes forward to right, and 30 frames are 180.
  LocalRotate(t, {0, 360, 0}, 1.f, RotateMode::FullAngle).SetEase(Ease::Linear);
  Frames(15);
  ExpectVec(t->localRotation() * kForward, kRight, 1e-3f);  // a quarter turn
  Frames(15);
  ExpectVec(t->localRotation() * kForward, -kForward, 1e-3f);
  Frames(30);
  EXPECT_NEAR(QuatAngle(t->localRotation(), Quat(1, 0, 0, 0)), 0.f, 0.05f);

}

TEST_F(TweenTest, FullTurnFromAHairShortOf360IsAWholeTurn) {
  // Rounding after an earlier turn can leave the angles at 359.99...; the next full turn
  // must still be a whole one, not a tiny one.
  Transform* t = NewTransform();
  t->setLocalEulerAngles({0, -0.0005f, 0});
  // Confirms that the tiny negative angle reads back as one just below 360. Turning by the plain
  // difference to 360 would then be a turn of about 0.0005 degrees, and the half-turn check below
  // would fail.
  ASSERT_GT(t->localEulerAngles().y, 359.99f);
  LocalRotate(t, {0, 360, 0}, 1.f, RotateMode::FullAngle).SetEase(Ease::Linear);
  Frames(30);
  ExpectVec(t->localRotation() * kForward, -kForward, 1e-3f);
}

TEST_F(TweenTest, ShortestRotationToAFullTurnStaysPut) {
  Transform* t = NewTransform();
  // Without a mode the rotation takes the shortest way. 360 degrees is the same rotation as 0, so
  // there is nothing to turn, and this is checked in each frame because the end alone would look
  // the same after a whole turn.
  LocalRotate(t, {0, 360, 0}, 1.f);
  for (int f = 0; f < 60; ++f) {
    Frames(1);
    ASSERT_NEAR(QuatAngle(t->localRotation(), Quat(1, 0, 0, 0)), 0.f, 0.05f) << f;
  }
}

TEST_F(TweenTest, ShortestRotationFrom350To10GoesThroughZero) {
  Transform* t = NewTransform();
  t->setLocalEulerAngles({0, 350, 0});
  LocalRotate(t, {0, 10, 0}, 1.f).SetEase(Ease::Linear);
  for (int f = 1; f <= 60; ++f) {
    Frames(1);
    // WrapAngle turns 350 into -10, so the short way runs from -10 up to 10 and is 0 at frame 30.
    // The long way round through 180 would break the limits.
    float y = WrapAngle(t->localEulerAngles().y);
    ASSERT_GE(y, -10.01f) << f;
    ASSERT_LE(y, 10.01f) << f;
    if (f == 30) {
      EXPECT_NEAR(y, 0.f, 0.05f);
    }
  }
  EXPECT_NEAR(WrapAngle(t->localEulerAngles().y), 10.f, 0.01f);
}

TEST_F(TweenTest, WorldRotationIgnoresTheParentsTurn) {
  Transform* parent = NewTransform("slot");
  // To face along the world axes under a parent turned by 90 degrees, the child needs a local turn
  // of -90. Its own 30 degree tilt has to vanish as well.
  parent->setLocalEulerAngles({0, 90, 0});
  Transform* t = CreateObject("block", parent)->transform();
  t->setLocalEulerAngles({30, 0, 0});
  Rotate(t, {0, 0, 0}, 0.5f);
  Frames(30);
  EXPECT_NEAR(QuatAngle(t->rotation(), Quat(1, 0, 0, 0)), 0.f, 0.05f);
  EXPECT_NEAR(QuatAngle(t->localRotation(), QuatFromEuler({0, -90, 0})), 0.f, 0.05f);
}

// When rotation is set, strength is in degrees and snapping is not used, since only the position
// shake takes it.
struct ShakeCase {
  bool rotation;
  bool fadeOut;
  bool snapping;
  float strength;
  int vibrato;
  float duration;
};

class TweenShake : public TweenTest, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(TweenShake, StaysWithinStrengthAndEndsAtTheStart) {
  const ShakeCase& c = GetParam();
  Transform* t = NewTransform();
  // The start is in whole units, so a snapped shake around it must show whole coordinates too.
  const Vec3 startPos{1, 2, 3};
  const Quat startRot = QuatFromEuler({10, 20, 0});
  t->setLocalPosition(startPos);
  t->setLocalRotation(startRot);
  Tween h = c.rotation ? ShakeRotation(t, c.duration, c.strength, c.vibrato, 90, c.fadeOut)
                       : ShakePosition(t, c.duration, c.strength, c.vibrato, 90, c.snapping, c.fadeOut);
  h.SetEase(Ease::Linear);
  // Rounds instead of cutting off, so that a product just under a whole number does not lose a
  // frame.
  const int frames = static_cast<int>(std::lround(c.duration * 60));
  float largest = 0, largestLastQuarter = 0;
  for (int f = 1; f < frames; ++f) {
    Frames(1);
    float off;
    if (c.rotation) {
      off = QuatAngle(t->localRotation(), startRot);
      // Each Euler offset is within strength, so the turn is within |offset| summed.
      ASSERT_LE(off, c.strength * std::sqrt(3.f) + 1e-2f) << f;
      ExpectVec(t->localPosition(), startPos, 0);
    } else {
      Vec3 d = t->localPosition() - startPos;
      off = glm::length(d);
      // Rounding to whole units can push an offset past strength, so a snapped shake is checked
      // for whole coordinates only.
      if (c.snapping) ASSERT_EQ(t->localPosition(), glm::round(t->localPosition())) << f;
      else ASSERT_LE(off, c.strength + 1e-4f) << f;
    }
    largest = std::max(largest, off);
    // The peak of the last quarter tells the two modes apart: a fading shake must be below half of
    // its overall peak by then, a steady one must still be above it.
    if (f > frames * 3 / 4) largestLastQuarter = std::max(largestLastQuarter, off);
  }
  EXPECT_GT(largest, c.strength * 0.3f);  // it does shake
  if (c.fadeOut) {
    EXPECT_LT(largestLastQuarter, largest * 0.5f);
  } else {
    EXPECT_GT(largestLastQuarter, largest * 0.5f);
  }
  Frames(1);
  EXPECT_FALSE(h.IsActive());
  // No tolerance is allowed here. A shake that left even a small offset behind would shift its
  // target a little further each time it is played.
  ExpectVec(t->localPosition(), startPos, 0);
  EXPECT_EQ(t->localRotation(), startRot);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TweenShake,
                         ::testing::Values(ShakeCase{false, true, false, 0.1f, 30, 0.4f},
                                           ShakeCase{false, false, false, 0.5f, 10, 1.f},
                                           ShakeCase{false, false, true, 3.f, 10, 1.f},
                                           ShakeCase{true, false, false, 10.f, 100, 0.25f},
                                           ShakeCase{true, true, false, 10.f, 20, 1.f}));

TEST_F(TweenTest, ShakesRepeatWithTheSameSeed) {
  auto run = [&] {
    // Seeds before the shake starts, so both runs draw the same random numbers. Each run uses a
    // new transform at the origin, and its 30 frames cover the whole 0.5 s.
    Random::Seed(99);
    Transform* t = NewTransform();
    ShakePosition(t, 0.5f, 1.f, 20, 90, false, false);
    std::vector<Vec3> path;
    for (int f = 0; f < 30; ++f) {
      Frames(1);
      path.push_back(t->localPosition());
    }
    return path;
  };
  EXPECT_EQ(run(), run());
}

// ---- value tweens ----

TEST_F(TweenTest, IntTweenRoundsToTheNearestInteger) {
  std::vector<int> seen;
  // 12 units over 54 frames are 0.222 a frame, so frame 4 is at 100.89 and gives 101. The setter
  // is called in each frame, even when the rounded value has not changed, which is why there are
  // 54 entries.
  ValueInt(100, 112, 0.9f, [&](int v) { seen.push_back(v); }).SetEase(Ease::Linear);
  Frames(54);
  ASSERT_EQ(seen.size(), 54u);
  EXPECT_EQ(seen.front(), 100);  // 100.22
  EXPECT_EQ(seen[26], 106);      // 0.45 s: 106.0
  EXPECT_EQ(seen[3], 101);       // 100.89
  EXPECT_EQ(seen.back(), 112);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(TweenTest, IntTweensBeyondTheExactRangeOfAFloatStayExact) {
  // 2^24 + 1 and up: a float would round the ends to even numbers.
  constexpr int kBig = (1 << 24) + 1;
  int plain = 0, read = 0;
  ValueInt(kBig, kBig + 100, 1.f, [&](int v) { plain = v; }).SetEase(Ease::Linear);
  // This form reads its start from a getter, and its range is also 100 wide. After one frame it is
  // 2 further on from kBig + 2, which gives kBig + 4.
  ValueInt([] { return kBig + 2; }, kBig + 102, 1.f, [&](int v) { read = v; }).SetEase(Ease::Linear);
  Frames(1);
  EXPECT_EQ(plain, kBig + 2);  // 1.67 rounds to 2
  EXPECT_EQ(read, kBig + 4);
  Frames(29);
  EXPECT_EQ(plain, kBig + 50);
  EXPECT_EQ(read, kBig + 52);
  Frames(30);
  EXPECT_EQ(plain, kBig + 100);
  EXPECT_EQ(read, kBig + 102);
}

TEST_F(TweenTest, GetterFormsReadTheStartValueWhenTheTweenStarts) {
  int money = 10;
  int shown = -1;
  // The delay ends after 15 frames, so frame 16 is 1/30 of the way. OutQuad gives about 0.066
  // there, and 40 - 20 * 0.066 rounds to 39. Had the start been read at creation, the value could
  // not exceed 20.
  ValueInt([&] { return money; }, 20, 0.5f, [&](int v) { shown = v; }).SetDelay(0.25f);
  money = 40;  // read at the end of the delay, not now
  Frames(16);
  EXPECT_GE(shown, 37);
  EXPECT_LE(shown, 40);

  Vec2 last{6, -4};
  Vec2 value{99, 99};
  // value begins at 99 to show that the start comes from the getter and not from the variable
  // being written. Halfway from (6, -4) to zero is (3, -2).
  ValueVec2([&] { return last; }, Vec2(0), 1.f, [&](Vec2 v) { value = v; }).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(value.x, 3.f, 1e-3f);
  EXPECT_NEAR(value.y, -2.f, 1e-3f);
  Frames(30);
  EXPECT_EQ(value, Vec2(0));
}

TEST_F(TweenTest, ValueTweenOfADestroyedTargetEndsWithoutCallingTheSetter) {
  GameObject* go = CreateObject("owner");
  Dummy* owner = go->AddComponent<Dummy>();
  int calls = 0;
  bool completed = false;
  Tween h = ValueFloat(0.f, 1.f, 1.f, [&](float) { ++calls; }, owner).OnComplete([&] { completed = true; });
  Frames(10);
  EXPECT_EQ(calls, 10);
  // DestroyImmediate takes effect at once, between two frames. From then on neither the setter nor
  // the completion callback may run, as they might use the owner that is gone.
  ActiveScene().DestroyImmediate(go);
  Frames(60);
  EXPECT_EQ(calls, 10);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(ActiveCount(), 0);
}

// The tween runs from 2 to 4 in one second. If the owner dies after 30 frames the float keeps 3,
// the value written last; otherwise it reaches 4.
struct PointerCase {
  bool ownerDestroyed;
  float expectedEnd;  // value left in the float
};

class TweenPointer : public TweenTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(TweenPointer, WritesThroughThePointerUntilItEndsOrItsOwnerIsDestroyed) {
  const PointerCase& c = GetParam();
  GameObject* go = CreateObject("owner");
  Dummy* owner = go->AddComponent<Dummy>();
  float value = -1;
  bool completed = false;
  Tween h = ValueFloat(2.f, 4.f, 1.f, &value, owner).SetEase(Ease::Linear).OnComplete([&] { completed = true; });
  Frames(30);
  EXPECT_NEAR(value, 3.f, 1e-4f);
  if (c.ownerDestroyed) ActiveScene().DestroyImmediate(go);
  Frames(40);
  EXPECT_EQ(value, c.expectedEnd);
  EXPECT_EQ(completed, !c.ownerDestroyed);
  EXPECT_FALSE(h.IsActive());
  // The owner may already be destroyed here, so its pointer is only compared with the targets and
  // never followed. No tween is left for it in either case.
  EXPECT_EQ(KillTarget(owner), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, TweenPointer,
                         ::testing::Values(PointerCase{false, 4.f}, PointerCase{true, 3.f}));

// Crowds of float-pointer tweens advance a whole block at a time; the same tweens through
// setters take the tween-by-tween path. Both must write the same bits every frame.
struct CrowdCase {
  const char* name;
  bool endings;      // durations vary, so tweens end in the middle of blocks
  bool mixed;        // eases vary and some tweens are unscaled, at time scale 0.5
  int ownedIndex;    // the one tween with an owner, destroyed after 20 frames; -1: none
};

class TweenCrowd : public TweenTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(TweenCrowd, PointerTweensWriteTheSameBitsAsSetterTweens) {
  const CrowdCase& c = GetParam();
  constexpr int kCount = 200;  // three whole blocks and a part
  constexpr Ease kEases[] = {Ease::OutQuad, Ease::InOutSine, Ease::OutBack};
  GameObject* go = CreateObject("owner");
  Dummy* owner = go->AddComponent<Dummy>();
  if (c.mixed) Time::setTimeScale(0.5f);
  // Both vectors get their full size before any tween starts. The tweens hold pointers to the
  // elements, and growing a vector would move them.
  std::vector<float> viaPointer(kCount, -1.f), viaSetter(kCount, -1.f);
  int completions = 0;
  auto configure = [&](Tween t, int i) {
    // The ease changes every ten tweens, so neighbouring tweens follow different curves. Every
    // fifth tween is unscaled as well, and at time scale 0.5 it advances twice as far per frame as
    // the others.
    t.SetEase(c.mixed ? kEases[(i / 10) % 3] : Ease::OutQuad).OnComplete([&] { ++completions; });
    if (c.mixed && i % 5 == 0) t.SetUnscaled();
  };
  // The durations run from 0.3 to 1.5 s, as i % 7 is at most 6. At half speed 1.5 s are 180
  // frames, within the 200 played. 1000 s is long enough that no tween ends during the test.
  auto duration = [&](int i) { return c.endings ? 0.3f + 0.2f * static_cast<float>(i % 7) : 1000.f; };
  for (int i = 0; i < kCount; ++i) {
    const Object* o = i == c.ownedIndex ? owner : nullptr;
    configure(ValueFloat(-3.f, 0.5f + static_cast<float>(i), duration(i), &viaPointer[i], o), i);
  }
  for (int i = 0; i < kCount; ++i) {
    const Object* o = i == c.ownedIndex ? owner : nullptr;
    configure(ValueFloat(-3.f, 0.5f + static_cast<float>(i), duration(i), [&viaSetter, i](float v) { viaSetter[i] = v; }, o),
              i);
  }
  for (int frame = 1; frame <= 200; ++frame) {  // the longest ends after 180 at half speed
    Frames(1);
    // The owner dies after the frame's step, so the comparison that follows still sees equal
    // values. From the next frame on, both of its tweens must leave theirs alone.
    if (frame == 20 && c.ownedIndex >= 0) ActiveScene().DestroyImmediate(go);
    for (int i = 0; i < kCount; ++i) {
      ASSERT_EQ(viaPointer[i], viaSetter[i]) << "tween " << i << ", frame " << frame;
    }
  }
  if (c.endings) {
    EXPECT_EQ(completions, 2 * kCount);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(viaPointer[i], 0.5f + static_cast<float>(i)) << "tween " << i;
  }
  // A tween whose owner died counts as neither completed nor active. One is gone from each group,
  // which leaves 2 * 199.
  if (c.ownedIndex >= 0) {
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(ActiveCount(), 2 * (kCount - 1));
  }
  Time::setTimeScale(1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TweenCrowd,
                         ::testing::Values(CrowdCase{"OneEaseNoEnds", false, false, -1},
                                           CrowdCase{"EndsInsideBlocks", true, false, -1},
                                           CrowdCase{"MixedEasesAndFrameTimes", true, true, -1},
                                           CrowdCase{"AnOwnerDiesMidWay", false, false, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, FloatTweenWithoutAPointerIsInactiveAndSaysSo) {
  // The capture has to exist before the tween is started, because the warning is logged during
  // that call.
  LogCapture log;
  // The cast gives the null a float-pointer type, so the overload that writes through a pointer is
  // the one called.
  Tween h = ValueFloat(0.f, 1.f, 1.f, static_cast<float*>(nullptr));
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(ActiveCount(), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Tween: the target value is missing; no tween started"));
}

TEST_F(TweenTest, LargeSettersWorkAndAreReleasedWhenTheTweenEnds) {
  // The setter captures the shared_ptr by value, so the use count shows how long the setter lives:
  // 2 while its tween runs, and 1 once it has been released.
  auto token = std::make_shared<int>(0);
  std::array<double, 8> bulk{};  // far beyond what a hot record holds
  float last = 0;
  // Tweens that end first, so that the big one moves down when the store compacts.
  for (int i = 0; i < 300; ++i) ValueFloat(0.f, 1.f, 0.f, [](float) {});
  ValueFloat(0.f, 8.f, 0.5f, [token, bulk, &last](float v) { last = v + static_cast<float>(bulk[0]) + *token; })
      .SetEase(Ease::Linear);
  EXPECT_EQ(token.use_count(), 2);
  Frames(15);
  EXPECT_NEAR(last, 4.f, 1e-4f);
  Frames(15);
  EXPECT_EQ(last, 8.f);
  EXPECT_EQ(ActiveCount(), 0);
  EXPECT_EQ(token.use_count(), 1);
}

// The steady step handles tweens by blocks; what one setter does to a later tween of the
// same frame must be seen by that tween as if each had been advanced alone.
enum class Meddle { Kill, DestroyOwner, SetEase, Nothing };

struct MeddleCase {
  Meddle meddle;
  bool laterWrites;     // whether the later tween writes in the frame of the change
  float laterExpected;  // its value after that frame, when it writes
};

class TweenMeddle : public TweenTest, public ::testing::WithParamInterface<MeddleCase> {};

TEST_P(TweenMeddle, ALaterTweenSeesWhatAnEarlierSetterDidInTheSameFrame) {
  const MeddleCase& c = GetParam();
  GameObject* go = CreateObject("owner");
  Dummy* owner = go->AddComponent<Dummy>();
  // A hundred pointer tweens start first, so that the two tweens of interest come after a crowd.
  // The last check makes sure that the meddling did not disturb this crowd.
  std::vector<float> filler(100);
  for (float& f : filler) ValueFloat(0.f, 1.f, 10.f, &f);
  Tween later;
  int frame = 0;
  ValueFloat(0.f, 1.f, 10.f, [&](float) {
    // The setter runs once a frame, so this counter is the frame number. The change happens in
    // frame 30, before the later tween has had its turn, since tweens advance in start order.
    if (++frame != 30) return;
    switch (c.meddle) {
      case Meddle::Kill:
        later.Kill();
        break;
      case Meddle::DestroyOwner:
        ActiveScene().DestroyImmediate(go);
        break;
      case Meddle::SetEase:
        later.SetEase(Ease::Linear);
        break;
      case Meddle::Nothing:
        break;
    }
  });
  int writes = 0;
  float value = 0;
  // later is assigned only now, but the earlier setter captured it by reference and first uses it
  // in frame 30. At that point its time is 0.5, so InQuad gives 0.25 and a switch to Linear gives
  // 0.5 in the same frame.
  later = ValueFloat(0.f, 1.f, 1.f, [&](float v) {
            ++writes;
            value = v;
          }, owner).SetEase(Ease::InQuad);
  Frames(29);
  ASSERT_EQ(writes, 29);
  Frames(1);
  EXPECT_EQ(writes, c.laterWrites ? 30 : 29);
  if (c.laterWrites) {
    EXPECT_NEAR(value, c.laterExpected, 1e-4f);
  }
  EXPECT_NEAR(filler[99], Evaluate(Ease::OutQuad, 0.5f / 10), 1e-4f);  // half a second of ten
}

INSTANTIATE_TEST_SUITE_P(Changes, TweenMeddle,
                         ::testing::Values(MeddleCase{Meddle::Kill, false, 0}, MeddleCase{Meddle::DestroyOwner, false, 0},
                                           MeddleCase{Meddle::SetEase, true, 0.5f},
                                           MeddleCase{Meddle::Nothing, true, 0.25f}));

TEST_F(TweenTest, TweensAdvanceInStartOrderAcrossKillsAndReuse) {
  // Enough tweens for several chunks of the store; every third is killed, and new ones
  // take the freed slots, yet each frame calls them in the order they were made.
  std::vector<int> calls;
  std::vector<Tween> tweens;
  for (int i = 0; i < 700; ++i) tweens.push_back(ValueFloat(0.f, 1.f, 10.f, [&calls, i](float) { calls.push_back(i); }));
  Frames(1);
  // Kills 0, 3, 6 and so on up to 699, which is 234 tweens. With the 200 added below, 666 must be
  // called in the last frame.
  for (int i = 0; i < 700; i += 3) tweens[i].Kill();
  Frames(1);
  for (int i = 700; i < 900; ++i) tweens.push_back(ValueFloat(0.f, 1.f, 10.f, [&calls, i](float) { calls.push_back(i); }));
  // Forgets the earlier frames, so that the order and number of calls are checked for a single
  // frame.
  calls.clear();
  Frames(1);
  ASSERT_EQ(calls.size(), 700u - 234u + 200u);
  EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
  EXPECT_EQ(calls.back(), 899);

  // Of two tweens on one value, the later made wins.
  float shared = 0;
  // Both tweens write the same float in each frame. The one made second writes last, so the value
  // stays between 5 and 6.
  ValueFloat(0.f, 1.f, 1.f, &shared);
  ValueFloat(5.f, 6.f, 1.f, &shared);
  Frames(1);
  EXPECT_GE(shared, 5.f);
}

// ---- kills ----

struct KillCase {
  // byTarget picks KillTarget instead of the handle, and complete picks the jump to the end.
  // Without complete, x stays at the halfway 5 and no callback runs; with it, x becomes 10 and the
  // callback runs once.
  bool byTarget;
  bool complete;
  float expectedX;
  int callbacks;
};

class TweenKill : public TweenTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(TweenKill, StopsMidWayOrJumpsToTheEnd) {
  const KillCase& c = GetParam();
  Transform* t = NewTransform();
  Transform* other = NewTransform("other");
  int callbacks = 0;
  Tween h = LocalMoveX(t, 10.f, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++callbacks; });
  Tween scale = Scale(t, 3.f, 1.f);
  Tween elsewhere = LocalMoveX(other, 10.f, 1.f);
  Frames(30);
  ASSERT_NEAR(t->localPosition().x, 5.f, 1e-3f);
  // Two tweens aim at t, the move and the scale, and KillTarget must end both. A kill through the
  // handle ends the move only. The tween on the other transform goes on in both cases.
  if (c.byTarget)
    EXPECT_EQ(KillTarget(t, c.complete), 2);
  else
    h.Kill(c.complete);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(scale.IsActive(), !c.byTarget);
  EXPECT_TRUE(elsewhere.IsActive());
  EXPECT_NEAR(t->localPosition().x, c.expectedX, 1e-3f);
  EXPECT_EQ(callbacks, c.callbacks);
  // Sixty more frames would bring a tween that was not really ended to 10 or call its callback
  // again. They also let the untouched tween finish.
  Frames(60);
  EXPECT_NEAR(t->localPosition().x, c.expectedX, 1e-3f);
  EXPECT_EQ(callbacks, c.callbacks);
  EXPECT_EQ(other->localPosition().x, 10.f);
}

INSTANTIATE_TEST_SUITE_P(Ways, TweenKill,
                         ::testing::Values(KillCase{true, false, 5.f, 0}, KillCase{true, true, 10.f, 1},
                                           KillCase{false, false, 5.f, 0}, KillCase{false, true, 10.f, 1}));

TEST_F(TweenTest, CompletingADelayedTweenCapturesItsStartAndJumpsToTheEnd) {
  Transform* t = NewTransform();
  int calls = 0;
  Tween h = LocalMove(t, {1, 2, 3}, 1.f).SetDelay(5.f).OnComplete([&] { ++calls; });
  Frames(3);
  // Only 3 frames of the 5 s delay have passed, so the tween has not read its start yet.
  // Completing it has to do that first and then write the end. The second kill goes through a
  // handle that is no longer active and must not repeat the callback.
  h.Kill(true);
  ExpectVec(t->localPosition(), {1, 2, 3}, 0);
  EXPECT_EQ(calls, 1);
  h.Kill(true);
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, KillTargetMatchesValueTweenTargetsAndIgnoresNull) {
  Dummy* owner = CreateObject("owner")->AddComponent<Dummy>();
  float a = 0, b = 0;
  ValueFloat(0.f, 1.f, 1.f, [&](float v) { a = v; }, owner);
  // Setting the target afterwards must count just like passing the owner at the start, so
  // KillTarget finds both tweens.
  ValueFloat(0.f, 1.f, 1.f, [&](float v) { b = v; }).SetTarget(owner);
  Tween free = ValueFloat(0.f, 1.f, 1.f, [](float) {});
  // The tween named free has no target. If null matched a missing target, this call would end it,
  // and with it every other tween without an owner.
  EXPECT_EQ(KillTarget(nullptr), 0);
  EXPECT_EQ(KillTarget(owner), 2);
  EXPECT_TRUE(free.IsActive());
  EXPECT_EQ(KillTarget(owner), 0);
}

TEST_F(TweenTest, DestroyedTransformEndsItsTweensQuietly) {
  GameObject* go = CreateObject("block");
  // Kept from before the destruction for the KillTarget call at the end.
  Transform* transform = go->transform();
  bool completed = false;
  Tween move = LocalMove(go->transform(), {5, 5, 5}, 0.5f).OnComplete([&] { completed = true; });
  Tween shake = ShakeRotation(go->transform(), 0.5f, 10.f);
  Frames(5);
  Destroy(go);
  Frames(60);  // memory of the object is gone after the first of these frames
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(shake.IsActive());
  EXPECT_FALSE(completed);
  EXPECT_EQ(ActiveCount(), 0);
  EXPECT_EQ(KillTarget(transform), 0);  // compares identity only; the memory is gone
}

TEST_F(TweenTest, TweensOnAMissingTargetAreInactive) {
  LogCapture log;
  // A start that fails still returns a handle on which further settings can be chained. They have
  // no effect, so calling code needs no check in between.
  Tween h = LocalMove(nullptr, {1, 1, 1}, 1.f).SetEase(Ease::Linear).OnComplete([] {});
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(ActiveCount(), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Tween: the target transform is missing or destroyed; no tween started"));
}

// ---- handles ----

TEST_F(TweenTest, StaleHandlesDoNotReachTheTweenThatReusedTheirSlot) {
  Tween none;
  EXPECT_FALSE(none.IsActive());
  // A handle made without a tween ignores every call in the same way as one whose tween has ended.
  none.Kill(true);
  none.SetLoops(3).SetDelay(1).OnComplete([] {});

  Transform* t = NewTransform();
  Tween old = LocalMoveX(t, 1.f, 1.f);
  old.Kill();
  Tween fresh = LocalMoveY(t, 1.f, 0.5f).SetEase(Ease::Linear);
  // The killed tween's slot may now belong to fresh. If these calls got through, the 10 s delay
  // would hold y at 0 or the kill would end the tween; instead y is at 0.5 after 15 of its 30
  // frames.
  old.SetDelay(10.f).SetEase(Ease::InBack);
  old.Kill();
  EXPECT_FALSE(old.IsActive());
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_FALSE(old == fresh);
  Frames(15);
  EXPECT_NEAR(t->localPosition().y, 0.5f, 1e-3f);
}

TEST_F(TweenTest, KillAllAndSceneLoadsEndEveryTween) {
  Transform* t = NewTransform();
  for (int i = 0; i < 5; ++i) LocalMoveX(t, 1.f, 1.f);
  Tween seq = Sequence().Append(Scale(t, 2.f, 1.f));
  // Five moves, the scale and the sequence itself make seven, as a sequence and its steps are
  // counted separately. Several tweens on one coordinate do not replace each other.
  EXPECT_EQ(ActiveCount(), 7);
  KillAll();
  EXPECT_EQ(ActiveCount(), 0);
  EXPECT_FALSE(seq.IsActive());

  bool called = false;
  ValueFloat(0.f, 1.f, 1.f, [&](float) { called = true; });
  // The new scene arrives before the first frame, so the setter must not be called even once.
  SceneManager::CreateEmpty();
  Frames(2);
  EXPECT_FALSE(called);
}

// ---- sequences ----

TEST_F(TweenTest, SequencePlaysItsStepsOneAfterTheOther) {
  Transform* holder = NewTransform("model");
  const Quat rest = holder->localRotation();
  std::vector<std::string> events;
  // The events carry the frame number, which makes both order and timing visible. The steps last
  // 15 frames each, so the move completes in frame 15 and the sequence in frame 30.
  Tween move = LocalMoveZ(holder, 1.f, 0.25f).OnComplete([&] { events.push_back("move@" + std::to_string(Time::frameCount())); });
  Tween shake = ShakeRotation(holder, 0.25f, 10.f, 100, 90, false);
  Tween seq = Sequence().Append(move).Append(shake).OnComplete([&] { events.push_back("seq@" + std::to_string(Time::frameCount())); });
  EXPECT_NEAR(seq.Duration(), 0.5f, 1e-6f);
  Frames(14);
  EXPECT_LT(holder->localPosition().z, 1.f);
  EXPECT_EQ(holder->localRotation(), rest);  // the shake has not begun
  Frames(1);
  EXPECT_EQ(holder->localPosition().z, 1.f);
  // Three frames into the second step the rotation must have left its rest position. The shake
  // does not fade, so it keeps moving until its last frame puts the rotation back.
  Frames(3);
  EXPECT_GT(QuatAngle(holder->localRotation(), rest), 0.1f);
  Frames(11);
  EXPECT_TRUE(seq.IsActive());
  Frames(1);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_FALSE(move.IsActive());
  EXPECT_EQ(events, (std::vector<std::string>{"move@15", "seq@30"}));
  EXPECT_EQ(holder->localRotation(), rest);
  EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(TweenTest, KillingASequenceKillsItsSteps) {
  Transform* t = NewTransform();
  bool called = false;
  Tween a = LocalMoveX(t, 1.f, 0.25f);
  Tween b = LocalMoveX(t, 2.f, 0.25f).OnComplete([&] { called = true; });
  Tween seq = Sequence().Append(a).Append(b);
  EXPECT_EQ(ActiveCount(), 3);
  // 20 frames are 5 into the second step. The first step has already played out, but its handle
  // must be inactive after the kill too, and the second must neither move x nor complete.
  Frames(20);
  seq.Kill();
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_EQ(ActiveCount(), 0);
  float x = t->localPosition().x;
  Frames(30);
  EXPECT_EQ(t->localPosition().x, x);
  EXPECT_FALSE(called);
}

TEST_F(TweenTest, CompletingASequenceCompletesItsStepsInOrder) {
  Transform* t = NewTransform();
  std::vector<int> order;
  Tween seq = Sequence()
                  .Append(LocalMoveX(t, 1.f, 0.25f).OnComplete([&] { order.push_back(1); }))
                  .AppendInterval(1.f)
                  .Append(LocalMoveX(t, 2.f, 0.25f).OnComplete([&] { order.push_back(2); }))
                  .OnComplete([&] { order.push_back(3); });
  EXPECT_NEAR(seq.Duration(), 1.5f, 1e-6f);
  Frames(2);
  // Only 2 of the 90 frames have played. Completing the sequence runs through the remaining steps
  // in order, skips the wait, and calls its own callback last, so x ends at the last step's 2.
  seq.Kill(true);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(t->localPosition().x, 2.f);
}

struct ChainCase {
  int loops;
  LoopType type;
  int frame;  // frame to look at
  float x;    // expected x there
  float firstDelay = 0;
};

class TweenChain : public TweenTest, public ::testing::WithParamInterface<ChainCase> {};

// Two steps on the same coordinate must hand over correctly going forward, on a restart
// and on the way back.
TEST_P(TweenChain, StepsOnOneCoordinateHandOver) {
  // The steps take 6 frames each and the chain 12, or 18 with the delay of 0.1 s. The second step
  // has to start from the 1 that the first one leaves.
  const ChainCase& c = GetParam();
  Transform* t = NewTransform();
  Sequence()
      .Append(LocalMoveX(t, 1.f, 0.1f).SetEase(Ease::Linear).SetDelay(c.firstDelay))
      .Append(LocalMoveX(t, 3.f, 0.1f).SetEase(Ease::Linear))
      .SetLoops(c.loops, c.type);
  Frames(c.frame);
  EXPECT_NEAR(t->localPosition().x, c.x, 1e-3f);
}

// Frame 13 with Restart is one frame into the second run: x is 1/6, counted from 0 and not from 3.
// Frame 15 with Yoyo is 3 frames into the way back, halfway from 3 to 1. With the delay, frame 33
// is 15 frames into the second run: 6 of delay, 6 of the first step and 3 of the second, which
// gives 2.
INSTANTIATE_TEST_SUITE_P(Loops, TweenChain,
                         ::testing::Values(ChainCase{1, LoopType::Restart, 3, 0.5f},
                                           ChainCase{1, LoopType::Restart, 9, 2.f},
                                           ChainCase{1, LoopType::Restart, 30, 3.f},
                                           ChainCase{2, LoopType::Restart, 13, 1.f / 6},
                                           ChainCase{2, LoopType::Yoyo, 15, 2.f},
                                           ChainCase{2, LoopType::Yoyo, 21, 0.5f},
                                           ChainCase{2, LoopType::Yoyo, 30, 0.f},
                                           // a restart into the first step's delay goes back to the very start
                                           ChainCase{2, LoopType::Restart, 19, 0.f, 0.1f},
                                           ChainCase{2, LoopType::Restart, 33, 2.f, 0.1f}));

TEST_F(TweenTest, SequenceStepWithADestroyedTargetLeavesAGapOfItsLength) {
  GameObject* first = CreateObject("first");
  Transform* second = NewTransform("second");
  bool done = false;
  Sequence()
      .Append(LocalMoveX(first->transform(), 1.f, 0.25f))
      .Append(LocalMoveX(second, 1.f, 0.25f))
      .OnComplete([&] { done = true; });
  Frames(5);
  Destroy(first);
  // That makes 14 frames, one short of the second step's start. Were the dead step dropped, the
  // second transform would already have moved. At frame 30 it arrives on time and the sequence
  // still completes.
  Frames(9);
  EXPECT_EQ(second->localPosition().x, 0.f);
  Frames(16);
  EXPECT_EQ(second->localPosition().x, 1.f);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, AppendRefusesTweensThatAreNotFresh) {
  LogCapture log;
  Transform* t = NewTransform();
  Tween running = LocalMoveX(t, 1.f, 1.f);
  // After one frame the tween has begun to play and is no longer fresh. Append must refuse it,
  // leaving the sequence at length 0 and the tween running on its own.
  Frames(1);
  Tween seq = Sequence().Append(running);
  EXPECT_NEAR(seq.Duration(), 0.f, 1e-6f);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Tween: only a fresh tween that belongs to no sequence can be appended"));
  // A sequence inside itself, directly or through another one, would have no end when it is played
  // or measured, so these appends must be refused too.
  seq.Append(seq);
  Tween outer = Sequence().Append(seq);
  seq.Append(outer);  // would make a loop
  EXPECT_NEAR(outer.Duration(), 0.f, 1e-6f);
  Frames(2);
  EXPECT_GT(t->localPosition().x, 0.f);
}

// ---- callbacks, re-entrancy and update modes ----

TEST_F(TweenTest, UnscaledPopCompletesAtTimeScaleZeroWhileScaledTurnWaits) {
  Transform* button = NewTransform("button");
  // At scale 0 game time stands still, so the turn makes no progress while the unscaled tweens
  // play at full speed. Its duration of 0.4 s is 24 frames once the scale is 1 again.
  Time::setTimeScale(0);
  LocalRotate(button, {0, 360, 0}, 0.4f, RotateMode::FullAngle);
  Tween back;
  Scale(button, 1.8f, 0.4f).SetUnscaled().OnComplete([&] {
    // The way back is started inside the completion callback, on the same target and property as
    // the tween that is just ending. It must outlive that ending and finish within the next 24
    // frames.
    back = Scale(button, 1.f, 0.4f).SetEase(Ease::InSine).SetUnscaled();
  });
  Frames(24);
  ExpectVec(button->localScale(), Vec3(1.8f), 0);
  EXPECT_TRUE(back.IsActive());
  Frames(24);
  ExpectVec(button->localScale(), Vec3(1.f), 0);
  EXPECT_FALSE(back.IsActive());
  EXPECT_EQ(button->localRotation(), Quat(1, 0, 0, 0));
  EXPECT_EQ(ActiveCount(), 1);  // the turn still waits for game time
  Time::setTimeScale(1);
  Frames(24);
  EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweensDuringTheUpdate) {
  Transform* t = NewTransform();
  Transform* u = NewTransform("u");
  int starts = 0;
  Tween victim = LocalMoveX(u, 5.f, 1.f);
  // A chain: every completion kills the target's tweens and starts the next link.
  std::function<void()> link = [&] {
    ++starts;
    EXPECT_EQ(KillTarget(t), 0);  // the finished tween is already gone
    victim.Kill();
    // Tweens of length 0 complete on their first step, so 25 frames are enough for the 20 links.
    // The last link is started with starts at 19, which is the final x. The lambda calls itself
    // through link, so link has to outlive the chain.
    if (starts < 20) LocalMoveX(t, static_cast<float>(starts), 0).OnComplete(link);
  };
  LocalMoveX(t, 0.f, 0).OnComplete(link);
  Frames(25);
  EXPECT_EQ(starts, 20);
  EXPECT_EQ(t->localPosition().x, 19.f);
  EXPECT_FALSE(victim.IsActive());
  EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(TweenTest, SetterThatKillsItsOwnTweenOrEverythingIsSafe) {
  Tween self;
  int calls = 0;
  // self is captured by reference and filled in when ValueFloat returns, before any frame runs the
  // setter. The first call comes from the frame, the second from Kill(true) writing the end value;
  // the kill inside that second call must do nothing, or the two would recurse without end.
  self = ValueFloat(0.f, 1.f, 1.f, [&](float) {
    ++calls;
    self.Kill(true);  // completes: one more call from inside this one, then done
  });
  Transform* t = NewTransform();
  // Ends everything in the middle of an update, including this tween and the one after it, which
  // has not had its turn in that frame yet.
  ValueFloat(0.f, 1.f, 1.f, [&](float) { KillAll(); });
  Tween after = LocalMoveX(t, 1.f, 1.f);
  Frames(3);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(self.IsActive());
  EXPECT_FALSE(after.IsActive());
  EXPECT_EQ(ActiveCount(), 0);
  // The store must still be usable after being emptied during an update, so a new tween has to
  // play and finish as usual.
  Tween again = LocalMoveX(t, 1.f, 0.1f);
  Frames(6);
  EXPECT_EQ(t->localPosition().x, 1.f);
  EXPECT_FALSE(again.IsActive());
}

TEST_F(TweenTest, CompletingATargetsTweensMayStartNewOnesThatSurvive) {
  Transform* t = NewTransform();
  int started = 0;
  // Enough new tweens that some land in slots after the one being completed.
  LocalMoveX(t, 1.f, 1.f).OnComplete([&] {
    ++started;
    // The new tweens have the same target as the one being completed. KillTarget must return 1 and
    // leave them alone, counting only what was there when it was called; otherwise they would end
    // at once.
    for (int i = 0; i < 2000; ++i) LocalMoveY(t, 1.f, 0.1f);
  });
  EXPECT_EQ(KillTarget(t, true), 1);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ActiveCount(), 2000);
  // Six frames cover the 0.1 s of the new tweens and bring y to 1. x is already 1 from the
  // completed move.
  Frames(6);
  EXPECT_EQ(t->localPosition(), Vec3(1, 1, 0));
}

}  // namespace
