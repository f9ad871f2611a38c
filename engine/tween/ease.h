#pragma once

namespace engine::tween {

// Curves that map a tween's progress t in [0, 1] to its eased progress. Every curve gives
// exactly 0 at t <= 0 and exactly 1 at t >= 1; the back and elastic curves leave [0, 1]
// in between.
enum class Ease : unsigned char {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// Overshoot of the back curves.
inline constexpr float kBackOvershoot = 1.70158f;

namespace detail {
float EvaluateCurve(Ease ease, float t);  // any curve, t in (0, 1)
}

// Inline for the quadratic curves that most tweens use.
inline float Evaluate(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    default:
      return detail::EvaluateCurve(ease, t);
  }
}

// The ease that new tweens get (OutQuad unless changed). Sequences are linear by default.
Ease DefaultEase();
void SetDefaultEase(Ease ease);

}  // namespace engine::tween
