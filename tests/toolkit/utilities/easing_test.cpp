/*
 * Checks the easing curves and the timer that steps through them. Curves() ties an enumerator to
 * its named function and to a double-precision formula, and the first test compares the three at
 * nine sample points. Later tests pin down the edges: inputs next to 0 and 1, values outside the
 * enumeration and zero durations. Interpolate with a duration moves the caller's progress by delta
 * / duration and clamps it to 0..1; the Easer tests follow the same stepping through Update, which
 * returns true while the run is unfinished.
 */
#include "toolkit/utilities/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using Trevalin::Easer;
using Trevalin::Easing;
using Type = Trevalin::Easing::EaseType;

namespace {

// Closed forms in double precision, written from the curves' textbook definitions (not
// from the code under test). The float results must agree within single-precision error.
constexpr double kPi = 3.14159265358979323846;
// Neighbouring parabolas meet at the value 1, so the curve has no jumps. At p = 4/11 the first
// gives 121 * (16/121) / 16 = 1 and the second gives 1.2 - 3.6 + 3.4 = 1.
double Bounce(double p) {
  if (p < 4.0 / 11) return 121 * p * p / 16;
  if (p < 8.0 / 11) return 363.0 / 40 * p * p - 99.0 / 10 * p + 17.0 / 5;
  if (p < 9.0 / 10) return 4356.0 / 361 * p * p - 35442.0 / 1805 * p + 16061.0 / 1805;
  return 54.0 / 5 * p * p - 513.0 / 25 * p + 268.0 / 25;
}

// Holds two independent routes to a curve's value besides Interpolate, so a failure tells a wrong
// dispatch from wrong arithmetic.
struct CurveCase {
  Type type;
  std::function<float(float)> named;  // the per-curve operation
  std::function<double(double)> closedForm;
};

// Rows must follow the enumerators' numeric order without gaps, because the first test uses a
// row's index as its expected enumerator. A new curve needs its row at the matching position.
std::vector<CurveCase> Curves() {
  using std::pow;
  using std::sin;
  using std::cos;
  using std::sqrt;
  return {
      {Type::Linear, Easing::Linear, [](double p) { return p; }},
      {Type::QuadraticEaseIn, Easing::QuadraticEaseIn, [](double p) { return p * p; }},
      {Type::QuadraticEaseOut, Easing::QuadraticEaseOut, [](double p) { return 1 - (1 - p) * (1 - p); }},
      {Type::QuadraticEaseInOut, Easing::QuadraticEaseInOut,
       [](double p) { return p < 0.5 ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p); }},
      {Type::CubicEaseIn, Easing::CubicEaseIn, [](double p) { return pow(p, 3); }},
      {Type::CubicEaseOut, Easing::CubicEaseOut, [](double p) { return 1 - pow(1 - p, 3); }},
      {Type::CubicEaseInOut, Easing::CubicEaseInOut,
       [](double p) { return p < 0.5 ? 4 * pow(p, 3) : 1 - 4 * pow(1 - p, 3); }},
      {Type::QuarticEaseIn, Easing::QuarticEaseIn, [](double p) { return pow(p, 4); }},
      {Type::QuarticEaseOut, Easing::QuarticEaseOut, [](double p) { return 1 - pow(1 - p, 4); }},
      {Type::QuarticEaseInOut, Easing::QuarticEaseInOut,
       [](double p) { return p < 0.5 ? 8 * pow(p, 4) : 1 - 8 * pow(1 - p, 4); }},
      {Type::QuinticEaseIn, Easing::QuinticEaseIn, [](double p) { return pow(p, 5); }},
      {Type::QuinticEaseOut, Easing::QuinticEaseOut, [](double p) { return 1 - pow(1 - p, 5); }},
      {Type::QuinticEaseInOut, Easing::QuinticEaseInOut,
       [](double p) { return p < 0.5 ? 16 * pow(p, 5) : 1 - 16 * pow(1 - p, 5); }},
      {Type::SineEaseIn, Easing::SineEaseIn, [](double p) { return 1 - cos(p * kPi / 2); }},
      {Type::SineEaseOut, Easing::SineEaseOut, [](double p) { return sin(p * kPi / 2); }},
      {Type::SineEaseInOut, Easing::SineEaseInOut, [](double p) { return (1 - cos(p * kPi)) / 2; }},
      {Type::CircularEaseIn, Easing::CircularEaseIn, [](double p) { return 1 - sqrt(1 - p * p); }},
      {Type::CircularEaseOut, Easing::CircularEaseOut, [](double p) { return sqrt(1 - (1 - p) * (1 - p)); }},
      {Type::CircularEaseInOut, Easing::CircularEaseInOut,
       [](double p) {
         // Both halves run the quarter circle at double speed and half height. At p = 0.75, 2p - 2
         // is -0.5, so the result is (sqrt(0.75) + 1) / 2, about 0.933.
         return p < 0.5 ? (1 - sqrt(1 - 4 * p * p)) / 2 : (sqrt(1 - (2 * p - 2) * (2 * p - 2)) + 1) / 2;
       }},
      {Type::ExponentialEaseIn, Easing::ExponentialEaseIn,
       [](double p) { return p == 0 ? 0 : pow(2, 10 * (p - 1)); }},
      {Type::ExponentialEaseOut, Easing::ExponentialEaseOut,
       [](double p) { return p == 1 ? 1 : 1 - pow(2, -10 * p); }},
      {Type::ExponentialEaseInOut, Easing::ExponentialEaseInOut,
       [](double p) {
         // The bare powers miss the ends: at p = 0 the formula would give 2^-10 / 2, about 0.0005,
         // which is far outside the test's tolerance.
         if (p == 0 || p == 1) return p;
         return p < 0.5 ? pow(2, 20 * p - 10) / 2 : 1 - pow(2, 10 - 20 * p) / 2;
       }},
      {Type::ElasticEaseIn, Easing::ElasticEaseIn,
       [](double p) { return sin(13 * kPi / 2 * p) * pow(2, 10 * (p - 1)); }},
      {Type::ElasticEaseOut, Easing::ElasticEaseOut,
       [](double p) { return sin(-13 * kPi / 2 * (p + 1)) * pow(2, -10 * p) + 1; }},
      {Type::ElasticEaseInOut, Easing::ElasticEaseInOut,
       [](double p) {
         // The halves join at 0.5: there the sine is 1 in the first and -1 in the second, giving 1
         // / 2 and (-1 + 2) / 2.
         return p < 0.5 ? sin(13 * kPi * p) * pow(2, 10 * (2 * p - 1)) / 2
                        : (sin(-13 * kPi * p) * pow(2, -10 * (2 * p - 1)) + 2) / 2;
       }},
      {Type::BackEaseIn, Easing::BackEaseIn, [](double p) { return p * p * p - p * sin(p * kPi); }},
      {Type::BackEaseOut, Easing::BackEaseOut,
       [](double p) {
         const double f = 1 - p;
         return 1 - (f * f * f - f * sin(f * kPi));
       }},
      {Type::BackEaseInOut, Easing::BackEaseInOut,
       [](double p) {
         // Maps both halves onto 0..1 measured from the nearer end, so p = 0.25 and p = 0.75 both
         // give f = 0.5. Then back is 0.125 - 0.5 = -0.375, and the results are -0.1875 and
         // 1.1875.
         const double f = p < 0.5 ? 2 * p : 2 - 2 * p;
         const double back = f * f * f - f * sin(f * kPi);
         return p < 0.5 ? back / 2 : 1 - back / 2;
       }},
      {Type::BounceEaseIn, Easing::BounceEaseIn, [](double p) { return 1 - Bounce(1 - p); }},
      {Type::BounceEaseOut, Easing::BounceEaseOut, Bounce},
      {Type::BounceEaseInOut, Easing::BounceEaseInOut,
       [](double p) { return p < 0.5 ? (1 - Bounce(1 - 2 * p)) / 2 : Bounce(2 * p - 1) / 2 + 0.5; }},
  };
}

TEST(Easing, EveryCurveMatchesItsClosedFormAtTheEndsAndBetween) {
  const std::vector<CurveCase> curves = Curves();
  // A fatal check, since a missing or extra row would make the index comparison below meaningless.
  ASSERT_EQ(curves.size(), static_cast<std::size_t>(Easing::kEaseTypeCount));
  const float points[] = {0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const CurveCase& c = curves[i];
    ASSERT_EQ(static_cast<int>(c.type), static_cast<int>(i)) << "enumeration order";
    for (float p : points) {
      // The float sample is widened, not retyped as a double, so the formula sees exactly the
      // input the curve gets, such as 0.1f instead of 0.1.
      const double expected = c.closedForm(p);
      const float byType = Easing::Interpolate(p, c.type);
      EXPECT_NEAR(byType, expected, 2e-5) << "curve " << i << " at " << p;
      // Exact equality is intended: both calls take the same float, so choosing a curve by
      // enumerator may not change even the last bit.
      EXPECT_EQ(byType, c.named(p)) << "curve " << i << ": Interpolate and the named operation agree at " << p;
    }
    // The ends get a tighter tolerance than the samples, because an animation has to start at 0
    // and finish at 1 whichever curve it uses.
    EXPECT_NEAR(Easing::Interpolate(0.0f, c.type), 0.0, 1e-6) << "curve " << i;
    EXPECT_NEAR(Easing::Interpolate(1.0f, c.type), 1.0, 1e-6) << "curve " << i;
  }
}

TEST(Easing, ExponentialCurvesUseExactAndApproximateEqualityAsDocumented) {
  EXPECT_EQ(Easing::ExponentialEaseIn(0.0f), 0.0f);
  // The smallest positive float is not 0: In computes 2^(10 (p - 1)), a tiny positive value.
  const float tiny = std::numeric_limits<float>::denorm_min();
  EXPECT_GT(Easing::ExponentialEaseIn(tiny), 0.0f);
  // Shows that In compares with 0 exactly: p - 1 rounds to -1, so the result is about 2^-10, not
  // the input.
  EXPECT_NE(Easing::ExponentialEaseIn(tiny), tiny);
  // Within a millionth of 1, Out gives p itself, not 1.
  const float nearOne = std::nextafter(1.0f, 0.0f);
  // nearOne is about 6e-8 below 1. The formula would give about 0.99902 there, so getting the
  // input back proves that the shortcut was taken.
  EXPECT_EQ(Easing::ExponentialEaseOut(nearOne), nearOne);
  EXPECT_EQ(Easing::ExponentialEaseOut(1.0f), 1.0f);
  const float farther = 0.999f;
  // 0.999 is a thousandth away from 1, outside the shortcut, and the formula gives about 0.999017.
  EXPECT_NE(Easing::ExponentialEaseOut(farther), farther);
  // InOut returns p at 0 and near 1, including inputs that In would not pass through.
  EXPECT_EQ(Easing::ExponentialEaseInOut(0.0f), 0.0f);
  // Unlike In, InOut treats this input as 0 and returns it; its formula would give about 0.0005.
  EXPECT_EQ(Easing::ExponentialEaseInOut(tiny), tiny);
  EXPECT_EQ(Easing::ExponentialEaseInOut(nearOne), nearOne);
  EXPECT_NEAR(Easing::ExponentialEaseInOut(0.25f), 0.5 * std::pow(2.0, -5.0), 1e-7);
}

TEST(Easing, BackAndBounceCurvesOvershootAndBranchAsDocumented) {
  // Worked value: 0.008 - 0.2 * sin(36 degrees) is about -0.11. Out mirrors it, reaching about
  // 1.11 at 0.8.
  EXPECT_LT(Easing::BackEaseIn(0.2f), 0.0f);
  EXPECT_GT(Easing::BackEaseOut(0.8f), 1.0f);
  // 4/11 is not below 4/11, so it takes the second branch; 0.9 takes the last one.
  const float edge = 4 / 11.0f;
  EXPECT_FLOAT_EQ(Easing::BounceEaseOut(edge), 363 / 40.0f * edge * edge - 99 / 10.0f * edge + 17 / 5.0f);
  EXPECT_FLOAT_EQ(Easing::BounceEaseOut(0.9f), 54 / 5.0f * 0.81f - 513 / 25.0f * 0.9f + 268 / 25.0f);
}

TEST(Easing, ValuesOutsideTheEnumerationGiveTheProgressItself) {
  // The curves occupy 0 to 30, so 31 is the first value past the end; -1 covers the other side.
  for (int bad : {31, -1, 1000}) EXPECT_EQ(Easing::Interpolate(0.37f, static_cast<Type>(bad)), 0.37f) << bad;
}

TEST(Easing, InterpolateAdvancesTheCallersProgressAndClampsIt) {
  struct Case {
    float start, duration, delta;
    bool reverse;
    float expectedTime;
  };
  // Progress moves by delta / duration, backwards when reversed, and is then clamped: 0.1 - 0.5 /
  // 2 = -0.15 becomes 0, and 0.9 + 0.5 = 1.4 becomes 1.
  const Case cases[] = {
      {0.0f, 2.0f, 0.5f, false, 0.25f},
      {0.1f, 2.0f, 0.5f, true, 0.0f},
      {0.9f, 1.0f, 0.5f, false, 1.0f},
      {0.5f, 0.0f, 0.1f, false, 1.0f},  // zero duration: straight to the end
      {0.5f, 0.0f, 0.1f, true, 0.0f},
      {0.5f, 0.0f, 0.0f, false, 0.5f},  // zero duration and no time passing: progress kept, not NaN
      {0.5f, 0.0f, 0.0f, true, 0.5f},
      {0.3f, 2.0f, 0.0f, false, 0.3f},
  };
  for (const Case& c : cases) {
    // Interpolate writes the new progress back into its first argument, so it gets a mutable copy
    // of the row's start.
    float t = c.start;
    const float value = Easing::Interpolate(t, c.duration, c.delta, c.reverse, Type::Linear);
    EXPECT_EQ(t, c.expectedTime) << "from " << c.start << (c.reverse ? " reversed" : "");
    // With the linear curve the value equals the progress, which shows that the curve is evaluated
    // after the step.
    EXPECT_EQ(value, c.expectedTime);
  }
  float t = 0.5f;
  // Progress first becomes 0.5 + 0.25 = 0.75, and the curve squares that: 0.5625.
  EXPECT_FLOAT_EQ(Easing::Interpolate(t, 1.0f, 0.25f, false, Type::QuadraticEaseIn), 0.5625f);
}

TEST(Easer, StepsToTheEndOverItsDurationAndThenStays) {
  Easer easer;
  easer.SetDuration(2);
  easer.SetEaseType(Type::QuadraticEaseIn);
  EXPECT_EQ(easer.EaseType(), Type::QuadraticEaseIn);
  EXPECT_EQ(easer.Duration(), 2.0f);
  EXPECT_TRUE(easer.Update(0.5f));
  EXPECT_FLOAT_EQ(easer.Time(), 0.25f);
  EXPECT_FLOAT_EQ(easer.InterpolatedValue(), 0.0625f);
  // Progress goes from 0.25 to 0.75 here, and the next half second adds the last 0.25.
  EXPECT_TRUE(easer.Update(1.0f));
  EXPECT_FALSE(easer.Update(0.5f)) << "the update that reaches 1 returns false";
  EXPECT_EQ(easer.Time(), 1.0f);
  EXPECT_EQ(easer.InterpolatedValue(), 1.0f);
  EXPECT_FALSE(easer.Update(5.0f));
  EXPECT_EQ(easer.Time(), 1.0f);
}

TEST(Easer, FirstUpdateInitializesFromTheDurationAndResetKeepsSettings) {
  Easer easer;  // duration 1 by default, linear
  // No Init call comes first: the first Update must set the easer up by itself.
  EXPECT_TRUE(easer.Update(0.25f));
  EXPECT_FLOAT_EQ(easer.InterpolatedValue(), 0.25f);
  easer.Reset();
  EXPECT_EQ(easer.Time(), 0.0f);
  EXPECT_EQ(easer.InterpolatedValue(), 0.0f);
  // Half a second gives 0.5, so Reset cleared the progress but left the duration at 1.
  EXPECT_TRUE(easer.Update(0.5f));
  EXPECT_FLOAT_EQ(easer.Time(), 0.5f);
  // A new duration applies from the next step on, with the progress kept.
  easer.SetDuration(4);
  // Adds 1 / 4 to the 0.5 already reached. Restarting would give 0.25 instead.
  EXPECT_TRUE(easer.Update(1.0f));
  EXPECT_FLOAT_EQ(easer.Time(), 0.75f);
}

TEST(Easer, AZeroDurationWaitsThroughZeroStepsAndEndsOnTheFirstRealOne) {
  Easer easer;
  easer.SetDuration(0);
  // A step of zero over a duration of zero would be 0 / 0, so progress has to hold at 0 and the
  // run has to stay open.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_TRUE(easer.Update(0.0f)) << "frame " << frame;
    EXPECT_EQ(easer.Time(), 0.0f);
    EXPECT_EQ(easer.InterpolatedValue(), 0.0f);
  }
  EXPECT_FALSE(easer.Update(0.016f));
  EXPECT_EQ(easer.Time(), 1.0f);
  EXPECT_EQ(easer.InterpolatedValue(), 1.0f);
  EXPECT_FALSE(easer.Update(0.0f)) << "a finished run stays finished";
  EXPECT_EQ(easer.Time(), 1.0f);
}

TEST(Easer, InitUsesTheDurationSetBeforeIt) {
  Easer easer;
  easer.SetDuration(0.5f);
  easer.Init();
  // Half a second fills the whole run only if Init kept the 0.5; with the default duration of 1,
  // Update would return true at 0.5.
  EXPECT_FALSE(easer.Update(0.5f));
  EXPECT_EQ(easer.Time(), 1.0f);
}

}  // namespace
