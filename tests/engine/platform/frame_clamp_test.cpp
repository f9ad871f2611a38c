/*
 * Feeds FrameLoop::ClampDelta a table of measured frame times and checks the step it returns.
 * Positive times up to kMaxStep pass unchanged, longer finite ones become kMaxStep, and zero,
 * negative, infinite or NaN ones become kFixedStep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/platform/frame_loop.h"

namespace {

using engine::FrameLoop;

TEST(FrameClampTest, ALongOrBrokenFrameStepsABoundedTime) {
  struct Case { double measured, stepped; };
  const Case cases[] = {
      {1.0 / 60, 1.0 / 60},  {0.05, 0.05},        {FrameLoop::kMaxStep, FrameLoop::kMaxStep},
      {2.5, FrameLoop::kMaxStep},                  // a stall or a dragged window
      {0, FrameLoop::kFixedStep},                  {-1, FrameLoop::kFixedStep},
      {std::numeric_limits<double>::infinity(), FrameLoop::kFixedStep},
      {std::nan(""), FrameLoop::kFixedStep},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FrameLoop::ClampDelta(c.measured), c.stepped) << c.measured;
}

}  // namespace
