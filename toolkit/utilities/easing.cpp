/*
 * Turns progress from 0 to 1 into an eased value. Progress is advanced either in the caller's own
 * variable, by the longer Interpolate, or in an Easer's time, by Update. Both clamp it and then
 * pass it to the switch that picks the curve. The curves don't clamp their input, so direct
 * callers must keep to 0..1; the circular ones, for example, take the root of a negative number
 * beyond 1.
 */
#include "toolkit/utilities/easing.h"

#include <algorithm>
#include <cmath>

#include "toolkit/utilities/approximately.h"

namespace Trevalin {

namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

// Moves currentTime in place and returns the eased value at the new position. From 0.5, with a
// duration of 2 and a deltaTime of 0.5, the step is 0.25: progress becomes 0.75, or 0.25 in
// reverse.
float Easing::Interpolate(float& currentTime, float duration, float deltaTime, bool reverse, EaseType easeType) {
  // 0 / 0 would turn the caller's progress into NaN for good.
  float step = deltaTime == 0 ? 0.0f : deltaTime / duration;
  if (reverse) step = -step;
  // A zero duration with a positive deltaTime makes the step infinite, and the clamp turns that
  // into a jump to the end, or to the start in reverse.
  currentTime = Clamp01(currentTime + step);
  return Interpolate(currentTime, easeType);
}

float Easing::Interpolate(float p, EaseType easeType) {
  switch (easeType) {
    case EaseType::Linear: return Linear(p);
    case EaseType::QuadraticEaseIn: return QuadraticEaseIn(p);
    case EaseType::QuadraticEaseOut: return QuadraticEaseOut(p);
    case EaseType::QuadraticEaseInOut: return QuadraticEaseInOut(p);
    case EaseType::CubicEaseIn: return CubicEaseIn(p);
    case EaseType::CubicEaseOut: return CubicEaseOut(p);
    case EaseType::CubicEaseInOut: return CubicEaseInOut(p);
    case EaseType::QuarticEaseIn: return QuarticEaseIn(p);
    case EaseType::QuarticEaseOut: return QuarticEaseOut(p);
    case EaseType::QuarticEaseInOut: return QuarticEaseInOut(p);
    case EaseType::QuinticEaseIn: return QuinticEaseIn(p);
    case EaseType::QuinticEaseOut: return QuinticEaseOut(p);
    case EaseType::QuinticEaseInOut: return QuinticEaseInOut(p);
    case EaseType::SineEaseIn: return SineEaseIn(p);
    case EaseType::SineEaseOut: return SineEaseOut(p);
    case EaseType::SineEaseInOut: return SineEaseInOut(p);
    case EaseType::CircularEaseIn: return CircularEaseIn(p);
    case EaseType::CircularEaseOut: return CircularEaseOut(p);
    case EaseType::CircularEaseInOut: return CircularEaseInOut(p);
    case EaseType::ExponentialEaseIn: return ExponentialEaseIn(p);
    case EaseType::ExponentialEaseOut: return ExponentialEaseOut(p);
    case EaseType::ExponentialEaseInOut: return ExponentialEaseInOut(p);
    case EaseType::ElasticEaseIn: return ElasticEaseIn(p);
    case EaseType::ElasticEaseOut: return ElasticEaseOut(p);
    case EaseType::ElasticEaseInOut: return ElasticEaseInOut(p);
    case EaseType::BackEaseIn: return BackEaseIn(p);
    case EaseType::BackEaseOut: return BackEaseOut(p);
    case EaseType::BackEaseInOut: return BackEaseInOut(p);
    case EaseType::BounceEaseIn: return BounceEaseIn(p);
    case EaseType::BounceEaseOut: return BounceEaseOut(p);
    case EaseType::BounceEaseInOut: return BounceEaseInOut(p);
  }
  // An easeType without a case above gives p unchanged, the same as Linear.
  return p;
}

float Easing::Linear(float p) { return p; }

float Easing::QuadraticEaseIn(float p) { return p * p; }
float Easing::QuadraticEaseOut(float p) { return -(p * (p - 2)); }
// The halves must agree at 0.5, or the motion would jump: 2 * 0.25 and -0.5 + 2 - 1 are both 0.5.
float Easing::QuadraticEaseInOut(float p) {
  if (p < 0.5f) return 2 * p * p;
  return (-2 * p * p) + (4 * p) - 1;
}

float Easing::CubicEaseIn(float p) { return p * p * p; }
float Easing::CubicEaseOut(float p) {
  const float f = p - 1;
  return f * f * f + 1;
}
float Easing::CubicEaseInOut(float p) {
  if (p < 0.5f) return 4 * p * p * p;
  // Over the second half f runs from -1 to 0, which takes the result from 0.5 to 1.
  const float f = 2 * p - 2;
  return 0.5f * f * f * f + 1;
}

float Easing::QuarticEaseIn(float p) { return p * p * p * p; }
float Easing::QuarticEaseOut(float p) {
  const float f = p - 1;
  // The factor 1 - p is -f, so this is 1 minus the fourth power of f; at p = 0.5 it gives 0.9375.
  return f * f * f * (1 - p) + 1;
}
float Easing::QuarticEaseInOut(float p) {
  if (p < 0.5f) return 8 * p * p * p * p;
  const float f = p - 1;
  return -8 * f * f * f * f + 1;
}

float Easing::QuinticEaseIn(float p) { return p * p * p * p * p; }
float Easing::QuinticEaseOut(float p) {
  const float f = p - 1;
  return f * f * f * f * f + 1;
}
float Easing::QuinticEaseInOut(float p) {
  if (p < 0.5f) return 16 * p * p * p * p * p;
  const float f = 2 * p - 2;
  return 0.5f * f * f * f * f * f + 1;
}

float Easing::SineEaseIn(float p) { return std::sin((p - 1) * HALF_PI) + 1; }
float Easing::SineEaseOut(float p) { return std::sin(p * HALF_PI); }
float Easing::SineEaseInOut(float p) { return 0.5f * (1 - std::cos(p * PI)); }

float Easing::CircularEaseIn(float p) { return 1 - std::sqrt(1 - p * p); }
float Easing::CircularEaseOut(float p) { return std::sqrt((2 - p) * p); }
float Easing::CircularEaseInOut(float p) {
  if (p < 0.5f) return 0.5f * (1 - std::sqrt(1 - 4 * (p * p)));
  // The leading minus applies to the first factor, so the product is (3 - 2p)(2p - 1), which runs
  // from 0 at p = 0.5 to 1 at p = 1.
  return 0.5f * (std::sqrt(-((2 * p) - 3) * ((2 * p) - 1)) + 1);
}

// The power never reaches 0: at p = 0 it would give 1/1024, so the start is returned as it is.
float Easing::ExponentialEaseIn(float p) { return p == 0.0f ? p : std::exp2(10 * (p - 1)); }
// Likewise the formula would stop at 1 - 1/1024, so the end needs its own case.
float Easing::ExponentialEaseOut(float p) { return Approximately(p, 1.0f) ? p : 1 - std::exp2(-10 * p); }
float Easing::ExponentialEaseInOut(float p) {
  if (Approximately(p, 0.0f) || Approximately(p, 1.0f)) return p;
  if (p < 0.5f) return 0.5f * std::exp2((20 * p) - 10);
  return -0.5f * std::exp2((-20 * p) + 10) + 1;
}

// The sine swings through negative values, so results can leave 0..1: p = 0.9 gives about -0.23.
// It still ends at 1.
float Easing::ElasticEaseIn(float p) { return std::sin(13 * HALF_PI * p) * std::exp2(10 * (p - 1)); }
float Easing::ElasticEaseOut(float p) { return std::sin(-13 * HALF_PI * (p + 1)) * std::exp2(-10 * p) + 1; }
float Easing::ElasticEaseInOut(float p) {
  if (p < 0.5f) return 0.5f * std::sin(13 * HALF_PI * (2 * p)) * std::exp2(10 * ((2 * p) - 1));
  return 0.5f * (std::sin(-13 * HALF_PI * ((2 * p - 1) + 1)) * std::exp2(-10 * (2 * p - 1)) + 2);
}

// Dips below 0 before rising; p = 0.5 gives 0.125 - 0.5 = -0.375.
float Easing::BackEaseIn(float p) { return p * p * p - p * std::sin(p * PI); }
// BackEaseIn mirrored in both axes, so it overshoots instead: p = 0.5 gives 1.375.
float Easing::BackEaseOut(float p) {
  const float f = 1 - p;
  return 1 - (f * f * f - f * std::sin(f * PI));
}
float Easing::BackEaseInOut(float p) {
  if (p < 0.5f) {
    const float f = 2 * p;
    return 0.5f * (f * f * f - f * std::sin(f * PI));
  }
  // f falls from 1 to 0 over the second half, which replays the BackEaseOut shape at half size.
  const float f = 1 - (2 * p - 1);
  return 0.5f * (1 - (f * f * f - f * std::sin(f * PI))) + 0.5f;
}

float Easing::BounceEaseIn(float p) { return 1 - BounceEaseOut(1 - p); }
// Four parabolas that meet at a height of 1, at p = 4/11, 8/11 and 9/10. Changing a limit or a
// coefficient alone breaks the join. The float divisors matter, since 4 / 11 in integers is 0.
float Easing::BounceEaseOut(float p) {
  if (p < 4 / 11.0f) return (121 * p * p) / 16.0f;
  if (p < 8 / 11.0f) return (363 / 40.0f * p * p) - (99 / 10.0f * p) + 17 / 5.0f;
  if (p < 9 / 10.0f) return (4356 / 361.0f * p * p) - (35442 / 1805.0f * p) + 16061 / 1805.0f;
  return (54 / 5.0f * p * p) - (513 / 25.0f * p) + 268 / 25.0f;
}
float Easing::BounceEaseInOut(float p) {
  if (p < 0.5f) return 0.5f * BounceEaseIn(p * 2);
  return 0.5f * BounceEaseOut(p * 2 - 1) + 0.5f;
}

// Advances time by one step and stores the eased value, returning true while time is below 1. The
// call that reaches 1 still stores the final value before returning false, so callers should use
// interpolatedValue after that call too.
bool Easer::Update(float deltaTime) {
  if (!isInitialized) Init();
  // A zero duration gives an infinite speed, and infinity times 0 is NaN.
  const float step = deltaTime == 0 ? 0.0f : speed * deltaTime;
  time = std::clamp(time + step, 0.0f, 1.0f);
  interpolatedValue = Easing::Interpolate(time, easeType);
  return time < 1;
}

}  // namespace Trevalin
