#pragma once
#include <cstddef>

namespace engine::tween {

// Curves that map a tween's progress t in [0, 1] to its eased progress. Every curve gives
// exactly 0 at t <= 0 (and for NaN) and exactly 1 at t >= 1; the back and elastic curves
// leave [0, 1] in between. Every curve is written once, in ease.cpp; the single and the
// batched evaluation share it, so they give the same bits.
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

float Evaluate(Ease ease, float t);
// Replaces each of the n progress values at `t` by its eased value under one curve: the
// tween update eases whole runs of tweens this way, with no call per tween.
void EvaluateEach(Ease ease, float* t, std::size_t n);

// The ease that new tweens get (OutQuad unless changed). Sequences are linear by default.
Ease DefaultEase();
void SetDefaultEase(Ease ease);

}  // namespace engine::tween
