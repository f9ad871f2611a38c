/*
 * Checks the easing curves at known points, at and beyond both ends, and in batches against single
 * calls, then the shared default ease. The parameterised test takes its points from a table. The
 * loops over curves count enumerator values from 0 up to InOutBounce, so a curve declared after
 * that one would not be covered. The last test changes state that outlives it and has to put it
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <string>

#include "engine/tween/ease.h"

using namespace engine::tween;

namespace {

struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

class EaseAt : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseAt, GivesTheCurveValue) {
  const EaseCase& c = GetParam();
  EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << "ease " << static_cast<int>(c.ease) << " at " << c.t;
}

// The Back curves are kC3 * t^3 - kC1 * t^2. With kC3 one more than kC1 the value at t = 1 is
// exactly 1. The 0.125 and 0.25 in the table are 0.5 cubed and squared.
constexpr float kC1 = kBackOvershoot;
constexpr float kC3 = kC1 + 1;

// OutQuad at 0.25 is 1 - 0.75^2 = 0.4375, and InOutQuad at 0.75 is 1 - 2 * 0.25^2 = 0.875. InExpo
// at 0.5 is 2^-5 = 0.03125.
INSTANTIATE_TEST_SUITE_P(
    KeyPoints, EaseAt,
    ::testing::Values(EaseCase{Ease::Linear, 0.3f, 0.3f}, EaseCase{Ease::InQuad, 0.5f, 0.25f},
                      EaseCase{Ease::OutQuad, 0.5f, 0.75f}, EaseCase{Ease::OutQuad, 0.25f, 0.4375f},
                      EaseCase{Ease::InOutQuad, 0.25f, 0.125f}, EaseCase{Ease::InOutQuad, 0.75f, 0.875f},
                      EaseCase{Ease::InOutQuad, 0.5f, 0.5f}, EaseCase{Ease::InCubic, 0.5f, 0.125f},
                      EaseCase{Ease::OutCubic, 0.5f, 0.875f}, EaseCase{Ease::InOutCubic, 0.25f, 0.0625f},
                      EaseCase{Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)}, EaseCase{Ease::OutSine, 0.5f, std::sqrt(0.5f)},
                      EaseCase{Ease::InOutSine, 0.5f, 0.5f}, EaseCase{Ease::InOutSine, 0.25f, 0.5f * (1 - std::sqrt(0.5f))},
                      EaseCase{Ease::InBack, 0.5f, kC3 * 0.125f - kC1 * 0.25f},
                      EaseCase{Ease::OutBack, 0.5f, 1 - kC3 * 0.125f + kC1 * 0.25f},
                      EaseCase{Ease::OutBounce, 0.5f, 0.765625f}, EaseCase{Ease::InExpo, 0.5f, 0.03125f}));

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    Ease e = static_cast<Ease>(i);
    // The ends are compared exactly, since a tween must land on its end value without a rounding
    // error. Times outside 0 to 1 clamp to the nearer end, and NaN counts as 0.
    EXPECT_EQ(Evaluate(e, 0), 0.0f) << i;
    EXPECT_EQ(Evaluate(e, 1), 1.0f) << i;
    EXPECT_EQ(Evaluate(e, -0.5f), 0.0f) << i;
    EXPECT_EQ(Evaluate(e, 2), 1.0f) << i;
    EXPECT_EQ(Evaluate(e, NAN), 0.0f) << i;
    // Continuous near the ends.
    EXPECT_NEAR(Evaluate(e, 1e-6f), 0.0f, 0.01f) << i;
    EXPECT_NEAR(Evaluate(e, 1 - 1e-6f), 1.0f, 0.01f) << i;
  }
}

TEST(Ease, BatchedEvaluationGivesTheSameBitsAsSingleEvaluation) {
  // 37 values: whole vector blocks and a tail, the ends, outside values and NaN.
  std::vector<float> grid;
  for (int i = 0; i < 31; ++i) grid.push_back(static_cast<float>(i) / 30.0f);
  for (float extra : {-0.25f, -0.0f, 1e-7f, 1 - 1e-7f, 1.5f, NAN}) grid.push_back(extra);
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    Ease e = static_cast<Ease>(i);
    std::vector<float> batch = grid;
    // EvaluateEach overwrites the times with the results, so it works on a copy and the grid stays
    // available for the single calls.
    EvaluateEach(e, batch.data(), batch.size());
    for (std::size_t k = 0; k < grid.size(); ++k) {
      float single = Evaluate(e, grid[k]);
      // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
      EXPECT_EQ(std::memcmp(&batch[k], &single, sizeof single), 0)
          << "ease " << i << " at " << grid[k] << ": " << batch[k] << " against " << single;
    }
  }
}

TEST(Ease, OutBackOvershootsByAboutTenPercentThenSettles) {
  float peak = 0;
  for (int i = 0; i <= 1000; ++i) peak = std::max(peak, Evaluate(Ease::OutBack, i / 1000.0f));
  EXPECT_NEAR(peak, 1.0998f, 1e-3f);
  float dip = 0;
  // InBack mirrors OutBack, so its dip below 0 is as deep as the other's rise above 1.
  for (int i = 0; i <= 1000; ++i) dip = std::min(dip, Evaluate(Ease::InBack, i / 1000.0f));
  EXPECT_NEAR(dip, -0.0998f, 1e-3f);
}

TEST(Ease, DefaultIsOutQuadAndCanBeChanged) {
  EXPECT_EQ(DefaultEase(), Ease::OutQuad);
  SetDefaultEase(Ease::Linear);
  EXPECT_EQ(DefaultEase(), Ease::Linear);
  // The default is global, and tweens without an ease of their own depend on it.
  SetDefaultEase(Ease::OutQuad);
}

}  // namespace
