/*
 * Turns linear progress into eased progress, one value at a time or in place over an array.
 * Evaluate and EvaluateEach both pass a callable to WithCurve, which picks the formula and hands
 * it back as a function object of its own type, so the switch runs once per call and not once per
 * value. The formulas need to hold only between 0 and 1; the callers set the ends.
 */
#include "engine/tween/ease.h"

#include <cmath>

// Floating-point exceptions are never looked at, so the ends of a curve may be selects
// rather than branches, and the batched form becomes vector code. Values are unchanged.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-trapping-math")
#endif

namespace engine::tween {
namespace {

constexpr float kPi = 3.14159265358979f;
Ease gDefaultEase = Ease::OutQuad;

float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Calls `use` with the curve of `ease` as a function object for t in (0, 1), so that one
// switch serves the single and the batched evaluation.
template <class Use>
auto WithCurve(Ease ease, Use&& use) {
  switch (ease) {
    case Ease::Linear:
      break;
    case Ease::InQuad:
      return use([](float t) { return t * t; });
    case Ease::OutQuad:
      return use([](float t) { return t * (2 - t); });
    case Ease::InOutQuad:
      return use([](float t) { return t < 0.5f ? 2 * t * t : -2 * t * t + 4 * t - 1; });
    case Ease::InCubic:
      return use([](float t) { return t * t * t; });
    case Ease::OutCubic:
      return use([](float t) {
        float f = t - 1;
        return f * f * f + 1;
      });
    case Ease::InOutCubic:
      return use([](float t) {
        if (t < 0.5f) return 4 * t * t * t;
        float f = 2 * t - 2;
        return 0.5f * f * f * f + 1;
      });
    case Ease::InQuart:
      return use([](float t) { return t * t * t * t; });
    case Ease::OutQuart:
      return use([](float t) {
        float f = t - 1;
        return 1 - f * f * f * f;
      });
    // As in the other InOut curves, the halves must meet at 0.5: 8 * 0.5^4 = 0.5, and with f =
    // -0.5 the second half gives 1 - 8 * 0.0625 = 0.5.
    case Ease::InOutQuart:
      return use([](float t) {
        if (t < 0.5f) return 8 * t * t * t * t;
        float f = t - 1;
        return 1 - 8 * f * f * f * f;
      });
    case Ease::InQuint:
      return use([](float t) { return t * t * t * t * t; });
    case Ease::OutQuint:
      return use([](float t) {
        float f = t - 1;
        return f * f * f * f * f + 1;
      });
    case Ease::InOutQuint:
      return use([](float t) {
        if (t < 0.5f) return 16 * t * t * t * t * t;
        float f = 2 * t - 2;
        return 0.5f * f * f * f * f * f + 1;
      });
    case Ease::InSine:
      return use([](float t) { return 1 - std::cos(t * kPi / 2); });
    case Ease::OutSine:
      return use([](float t) { return std::sin(t * kPi / 2); });
    case Ease::InOutSine:
      return use([](float t) { return 0.5f * (1 - std::cos(t * kPi)); });
    // Does not reach 0 by itself: near t = 0 it gives 2^-10, about 0.001. The exact end comes from
    // the callers.
    case Ease::InExpo:
      return use([](float t) { return std::pow(2.0f, 10 * (t - 1)); });
    case Ease::OutExpo:
      return use([](float t) { return 1 - std::pow(2.0f, -10 * t); });
    case Ease::InOutExpo:
      return use([](float t) {
        return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
      });
    case Ease::InCirc:
      return use([](float t) { return 1 - std::sqrt(1 - t * t); });
    case Ease::OutCirc:
      return use([](float t) { return std::sqrt((2 - t) * t); });
    case Ease::InOutCirc:
      return use([](float t) {
        return t < 0.5f ? 0.5f * (1 - std::sqrt(1 - 4 * t * t)) : 0.5f * (std::sqrt(-(2 * t - 3) * (2 * t - 1)) + 1);
      });
    // The cubic and square weights differ by 1, so the curve ends at 1 whatever the overshoot. It
    // dips below 0 first: t = 0.5 gives about -0.088.
    case Ease::InBack:
      return use([](float t) {
        constexpr float c1 = kBackOvershoot, c3 = c1 + 1;
        return c3 * t * t * t - c1 * t * t;
      });
    case Ease::OutBack:
      return use([](float t) {
        constexpr float c1 = kBackOvershoot, c3 = c1 + 1;
        float f = t - 1;
        return 1 + c3 * f * f * f + c1 * f * f;
      });
    // The overshoot cancels at the middle: at t = 0.5 the first half gives 1/2, and the second,
    // with f = -1, gives (-1 + 2) / 2.
    case Ease::InOutBack:
      return use([](float t) {
        constexpr float c2 = kBackOvershoot * 1.525f;
        if (t < 0.5f) return (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2;
        float f = 2 * t - 2;
        return (f * f * ((c2 + 1) * f + c2) + 2) / 2;
      });
    case Ease::InElastic:
      return use([](float t) { return -std::pow(2.0f, 10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3)); });
    // The 0.75 shift makes the sine start at -pi/2, so the curve leaves from -1 + 1 = 0.
    case Ease::OutElastic:
      return use([](float t) { return std::pow(2.0f, -10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1; });
    case Ease::InOutElastic:
      return use([](float t) {
        constexpr float c5 = 2 * kPi / 4.5f;
        return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                        : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
      });
    case Ease::InBounce:
      // OutBounce turned round in both time and value.
      return use([](float t) { return 1 - OutBounce(1 - t); });
    case Ease::OutBounce:
      return use([](float t) { return OutBounce(t); });
    case Ease::InOutBounce:
      return use([](float t) { return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2; });
  }
  return use([](float t) { return t; });  // Linear, and any value outside the list
}

// The ends, exact for every curve; NaN counts as the start.
template <class Curve>
float Eased(Curve curve, float t) {
  // Written as a negation so that NaN, which fails every comparison, returns 0 here.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return curve(t);
}

}  // namespace

float Evaluate(Ease ease, float t) {
  return WithCurve(ease, [t](auto curve) { return Eased(curve, t); });
}

void EvaluateEach(Ease ease, float* t, std::size_t n) {
  WithCurve(ease, [t, n](auto curve) {
    // Blocks of a fixed length, which the compiler turns into vector code.
    constexpr std::size_t kBlock = 8;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
      for (std::size_t j = 0; j < kBlock; ++j) {
        // The same ends as Eased, as selects rather than branches.
        const float x = t[i + j];
        // The curve runs even for x outside (0, 1), where it may yield NaN (InCirc at 1.5 takes
        // the root of a negative number). The two selects below then replace that result.
        float y = curve(x);
        y = x >= 1 ? 1.0f : y;
        t[i + j] = x > 0 ? y : 0.0f;
      }
    }
    // The rest that fills no block: with n = 19, two blocks take 16 values and this loop the last
    // 3.
    for (; i < n; ++i) t[i] = Eased(curve, t[i]);
    return 0.0f;
  });
}

Ease DefaultEase() { return gDefaultEase; }
// Affects only tweens allocated afterwards, since the pool copies the default into each new slot.
void SetDefaultEase(Ease ease) { gDefaultEase = ease; }

}  // namespace engine::tween
