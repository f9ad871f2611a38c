/*
 * Checks the geometry and arithmetic helpers against worked values: directions and look rotations,
 * rings of positions, screen points cast onto planes, direction conversion, jitter and guarded
 * division. Tests that need a camera or transforms build them in a fresh empty scene and empty it
 * again afterwards, because the scene is shared engine state. The random generator is shared too,
 * so the jitter test seeds it before drawing.
 */
#include "toolkit/utilities/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/services/log.h"
#include "engine/services/random.h"

using engine::Quat;
using engine::Vec3;
using namespace Trevalin;

namespace {

// Compares by component, so a failure names the axis that is off; the tolerance absorbs float
// rounding from trigonometry and normalizing.
void ExpectVec(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Geometry, DirectionsAndLookRotations) {
  // The arguments are the target, then the starting point. The flag drops the height difference
  // before normalizing, so (1, 5, 0) becomes (1, 0, 0).
  ExpectVec(MathUtils::GetDirection(Vec3(1, 5, 0), Vec3(0), true), Vec3(1, 0, 0));
  ExpectVec(MathUtils::GetDirection(Vec3(1, 5, 0), Vec3(0), false), glm::normalize(Vec3(1, 5, 0)));
  const Vec3 p(3, 4, 5);
  EXPECT_EQ(MathUtils::GetDirection(p, p, false), Vec3(0));
  // The points differ only in height, so nothing is left once it is dropped; the result must be
  // zero, not the NaN of normalizing a zero vector.
  EXPECT_EQ(MathUtils::GetDirection(Vec3(3, 9, 5), p, true), Vec3(0));
  // With no direction to look in, the result is the identity rotation, written with w first.
  EXPECT_EQ(MathUtils::LookAt(p, p, false), Quat(1, 0, 0, 0));

  const Quat toRight = MathUtils::LookAt(Vec3(5, 0, 0), Vec3(0), false);
  ExpectVec(toRight * engine::kForward, Vec3(1, 0, 0));
  ExpectVec(toRight * engine::kUp, Vec3(0, 1, 0));
  // Up as close to world up as possible, also looking downward at a slant.
  const Quat slant = MathUtils::LookAt(Vec3(0, -1, 1), Vec3(0), false);
  // A right axis that stays horizontal means that the slanted view has no roll.
  ExpectVec(slant * engine::kRight, Vec3(1, 0, 0));
  EXPECT_GT((slant * engine::kUp).y, 0.0f);
  // Straight up still gives a proper rotation.
  const Quat up = MathUtils::LookRotation(Vec3(0, 2, 0));
  ExpectVec(up * engine::kForward, Vec3(0, 1, 0));
  EXPECT_NEAR(glm::length(up), 1.0f, 1e-6f);
}

TEST(Geometry, RingsStartAtMinus45DegreesAndGrowWithTheStep) {
  const Vec3 s(1, 2, 3);
  // Four positions, 90 degrees apart, at a distance of 2 * step * radius = 2.
  const auto ring = MathUtils::GetCircularPositions(s, 4, 1, 1);
  ASSERT_EQ(ring.size(), 4u);
  const float degrees[] = {-45, -135, -225, -315};
  for (int i = 0; i < 4; ++i) {
    const float a = degrees[i] * 3.14159265f / 180;
    ExpectVec(ring[i], s + 2.0f * Vec3(std::cos(a), 0, std::sin(a)));
  }
  // The step scales both count and distance: 4 * 2 = 8 positions at 2 * 2 * 1 = 4.
  const auto second = MathUtils::GetCircularPositions(s, 4, 1, 2);
  ASSERT_EQ(second.size(), 8u);
  for (const Vec3& v : second) {
    EXPECT_NEAR(glm::length(v - s), 4.0f, 1e-5f);
    EXPECT_EQ(v.y, s.y);
  }
  const auto negative = MathUtils::GetCircularPositions(s, 4, -1, 1);
  for (int i = 0; i < 4; ++i) ExpectVec(negative[i], ring[i]);
  // A zero or negative product of amount and step gives an empty ring, whereas a zero radius below
  // still gives the full count, stacked on the centre.
  EXPECT_TRUE(MathUtils::GetCircularPositions(s, 0, 1, 1).empty());
  EXPECT_TRUE(MathUtils::GetCircularPositions(s, 4, 1, 0).empty());
  EXPECT_TRUE(MathUtils::GetCircularPositions(s, -4, 1, 1).empty());
  for (const Vec3& v : MathUtils::GetCircularPositions(s, 3, 0, 1)) EXPECT_EQ(v, s);
}

TEST(Geometry, EveryRingStepsClockwiseFromMinus45DegreesAtTwiceStepTimesRadius) {
  struct Case {
    std::int32_t initialAmount;
    float radius;
    std::int32_t step;
  };
  // The third row makes 2 * 3 = 6 positions, 60 degrees apart, at distance 2 * 3 * 2 = 12; the
  // sign of the radius is ignored.
  const Case cases[] = {{3, 1.5f, 1}, {5, 0.5f, 2}, {2, -2.0f, 3}, {1, 1.0f, 1}};
  const Vec3 s(-2, 0.5f, 4);
  for (const Case& c : cases) {
    const auto ring = MathUtils::GetCircularPositions(s, c.initialAmount, c.radius, c.step);
    const int count = c.initialAmount * c.step;
    ASSERT_EQ(ring.size(), static_cast<std::size_t>(count)) << c.initialAmount << " x " << c.step;
    const float distance = 2 * c.step * std::fabs(c.radius);
    for (int i = 0; i < count; ++i) {
      const double a = (-(i * 360.0 / count) - 45) * 3.14159265358979 / 180;
      // Looser than the default tolerance, because float error grows with the distance from the
      // centre.
      ExpectVec(ring[i], s + distance * Vec3(std::cos(a), 0, std::sin(a)), 1e-4f);
      EXPECT_EQ(ring[i].y, s.y);
    }
  }
}

// The count is a product of two ints: a large pair must not ask for gigabytes.
TEST(Geometry, RingsBeyondTheLargestCountAreRefusedWithAnError) {
  struct Case {
    std::int32_t initialAmount, step;
    std::size_t size;
    const char* error;  // empty: none
  };
  // The rows surround the limit and the int range: 256 * 256 is exactly 65536 and allowed, 65537
  // is one too many, and INT32_MIN * -1 is one more than an int32 can hold. Two negative factors
  // give a positive count, so they are refused for size. The messages show the true product, which
  // needs 64-bit multiplication.
  const Case cases[] = {
      {50000, 50000, 0,
       "GetCircularPositions: 50000 x 50000 = 2500000000 positions is more than a ring may hold (65536); no positions "
       "made."},
      {256, 256, 65536, ""},
      {65537, 1, 0,
       "GetCircularPositions: 65537 x 1 = 65537 positions is more than a ring may hold (65536); no positions made."},
      {-50000, -50000, 0,
       "GetCircularPositions: -50000 x -50000 = 2500000000 positions is more than a ring may hold (65536); no "
       "positions made."},
      {INT32_MAX, INT32_MAX, 0,
       "GetCircularPositions: 2147483647 x 2147483647 = 4611686014132420609 positions is more than a ring may hold "
       "(65536); no positions made."},
      {INT32_MIN, -1, 0,
       "GetCircularPositions: -2147483648 x -1 = 2147483648 positions is more than a ring may hold (65536); no "
       "positions made."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initialAmount << " x " << c.step);
    // Must exist before the call, and a new one per row keeps an earlier row's error out of the
    // check that nothing was logged.
    engine::LogCapture log;
    const auto ring = MathUtils::GetCircularPositions(Vec3(1, 2, 3), c.initialAmount, 0.5f, c.step);
    EXPECT_EQ(ring.size(), c.size);
    if (*c.error) {
      EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error));
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
}

// Puts a camera at z = -10 in an otherwise empty scene, so the ray through the screen centre runs
// along the z axis and the expected hits can be read off directly.
class CameraPlane : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Screen::Reset();
    engine::SceneManager::CreateEmpty();
    auto* go = engine::CreateObject("Camera");
    go->transform()->setPosition(Vec3(0, 0, -10));
    camera = go->AddComponent<engine::Camera>();
    // Has to follow Screen::Reset, since it is computed from the current width and height.
    centre = Vec3(engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f, 0);
  }
  void TearDown() override { engine::SceneManager::CreateEmpty(); }
  engine::Camera* camera = nullptr;
  Vec3 centre;
};

TEST_F(CameraPlane, TheScreenCentreMeetsPlanesInFrontBehindAndParallel) {
  ExpectVec(CameraExtensions::GetWorldPositionOnPlane(*camera, centre, 5), Vec3(0, 0, 5), 1e-4f);
  // This plane lies 10 units behind the camera. The hit is still returned, so the distance along
  // the ray may be negative.
  ExpectVec(CameraExtensions::GetWorldPositionOnPlane(*camera, centre, -20), Vec3(0, 0, -20), 1e-4f);
  const engine::Ray ray = camera->ScreenPointToRay(centre);
  // The ray runs along z, at right angles to this normal, so it does not meet the plane and its
  // origin is the fallback.
  ExpectVec(CameraExtensions::GetWorldPositionOnPlane(*camera, centre, Vec3(0, 1, 0), Vec3(0, -3, 0)), ray.origin);
  // A zero normal gives the ray's origin too.
  ExpectVec(CameraExtensions::GetWorldPositionOnPlane(*camera, centre, Vec3(0), Vec3(0, 0, 4)), ray.origin);
  // A tilted plane: normal (0, 1, -1) through (0, 2, 0) meets the view axis y = 0 at z = -2.
  ExpectVec(CameraExtensions::GetWorldPositionOnPlane(*camera, centre, Vec3(0, 1, -1), Vec3(0, 2, 0)),
            Vec3(0, 0, -2), 1e-4f);
}

TEST(Geometry, DirectionsConvertBetweenATransformAndTheWorld) {
  engine::SceneManager::CreateEmpty();
  auto* go = engine::CreateObject("t");
  go->transform()->setEulerAngles(Vec3(0, 90, 0));
  // Scale and position are set to values that would show up in the result; the expected unit
  // vectors prove that only rotation is applied.
  go->transform()->setLocalScale(Vec3(3));
  go->transform()->setPosition(Vec3(7, 7, 7));
  ExpectVec(Vector3Extensions::LocalToWorld(Vec3(0, 0, 1), *go->transform()), Vec3(1, 0, 0));
  ExpectVec(Vector3Extensions::WorldToLocal(Vec3(1, 0, 0), *go->transform()), Vec3(0, 0, 1));
  // The world rotation counts, not the local one: a child turned 90 degrees about its own x
  // under that parent points its local forward straight down.
  auto* child = engine::CreateObject("child");
  child->transform()->SetParent(go->transform(), false);
  child->transform()->setLocalEulerAngles(Vec3(90, 0, 0));
  const Vec3 down = Vector3Extensions::LocalToWorld(Vec3(0, 0, 1), *child->transform());
  ExpectVec(down, child->transform()->forward());
  ExpectVec(down, Vec3(0, -1, 0));
  ExpectVec(Vector3Extensions::WorldToLocal(Vec3(0, -1, 0), *child->transform()), Vec3(0, 0, 1));
  // The child's own turn takes up to forward, (0, 0, 1), and the parent's 90 degrees then take
  // that to (1, 0, 0).
  ExpectVec(Vector3Extensions::LocalToWorld(Vec3(0, 1, 0), *child->transform()), Vec3(1, 0, 0));
  engine::SceneManager::CreateEmpty();
}

TEST(Geometry, JitterIsRelativeToEachComponentAndDrawnXThenYThenZ) {
  const Vec3 v(10, 0, -4);
  EXPECT_EQ(Vector3Extensions::JitterVector(v), v);
  engine::Random::Seed(9);
  const Vec3 j = Vector3Extensions::JitterVector(v, 0.1f, 0.5f, 0.2f);
  // Seeding again with the same number replays the draws that JitterVector just made.
  engine::Random::Seed(9);
  const float rx = engine::Random::Range(-0.1f, 0.1f);
  // The result is dropped, but the draw must happen: y is 0 and cannot show its jitter, yet
  // skipping it would shift the number used for z.
  engine::Random::Range(-0.5f, 0.5f);
  const float rz = engine::Random::Range(-0.2f, 0.2f);
  EXPECT_EQ(j, Vec3(10 + 10 * rx, 0, -4 + -4 * rz));
  // The amount is a fraction of the component, so 0.1 of 10 allows at most 1 either way.
  EXPECT_LE(std::fabs(j.x - 10), 1.0f);
}

TEST(Geometry, NaNCleaningAndSafeDivision) {
  const float inf = std::numeric_limits<float>::infinity();
  // Only NaN is replaced by 0; infinity passes through.
  EXPECT_EQ(Vector3Extensions::GetNaNSafeVector3(Vec3(std::nanf(""), inf, 1)), Vec3(0, inf, 1));
  EXPECT_EQ(MathExtensions::SafeDivide(1.0f, 0.0f), 0.0f);
  // Negative zero compares equal to zero, so the supplied fallback is returned.
  EXPECT_EQ(MathExtensions::SafeDivide(1.0f, -0.0f, 9.0f), 9.0f);
  // The quotient, about 1e40, overflows float to infinity on both sides; a divisor treated as
  // nearly zero would give the fallback 0 instead.
  EXPECT_EQ(MathExtensions::SafeDivide(1.0f, 1e-40f), 1.0f / 1e-40f) << "tiny divisors divide";
  EXPECT_EQ(MathExtensions::SafeDivide(7, 2), 3);
  // Integer division truncates toward zero, so -3.5 becomes -3, not -4.
  EXPECT_EQ(MathExtensions::SafeDivide(-7, 2), -3);
  EXPECT_EQ(MathExtensions::SafeDivide(5, 0, -1), -1);
  // The true quotient, 2147483648, does not fit in an int32, and a plain division would be
  // undefined behaviour.
  EXPECT_EQ(MathExtensions::SafeDivide(INT32_MIN, -1), INT32_MIN) << "wraps instead of trapping";
}

}  // namespace
