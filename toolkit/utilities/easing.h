#pragma once
// Easing curves: each maps a progress p (normally 0 to 1) to an eased value. All arithmetic
// is single precision, the curves do not clamp p, and every branch test is a strict
// less-than. The back and elastic curves leave 0..1 between the ends.
#include <cstdint>

namespace Trevalin {

class Easing {
 public:
  static constexpr float PI = 3.14159274f;
  static constexpr float HALF_PI = 1.57079637f;

  // The numbers are stable: they are stored in data.
  enum class EaseType : std::int32_t {
    Linear = 0,
    QuadraticEaseIn = 1,
    QuadraticEaseOut = 2,
    QuadraticEaseInOut = 3,
    CubicEaseIn = 4,
    CubicEaseOut = 5,
    CubicEaseInOut = 6,
    QuarticEaseIn = 7,
    QuarticEaseOut = 8,
    QuarticEaseInOut = 9,
    QuinticEaseIn = 10,
    QuinticEaseOut = 11,
    QuinticEaseInOut = 12,
    SineEaseIn = 13,
    SineEaseOut = 14,
    SineEaseInOut = 15,
    CircularEaseIn = 16,
    CircularEaseOut = 17,
    CircularEaseInOut = 18,
    ExponentialEaseIn = 19,
    ExponentialEaseOut = 20,
    ExponentialEaseInOut = 21,
    ElasticEaseIn = 22,
    ElasticEaseOut = 23,
    ElasticEaseInOut = 24,
    BackEaseIn = 25,
    BackEaseOut = 26,
    BackEaseInOut = 27,
    BounceEaseIn = 28,
    BounceEaseOut = 29,
    BounceEaseInOut = 30,
  };
  static constexpr int kEaseTypeCount = 31;

  // Moves currentTime by deltaTime / duration (backwards when reverse), clamps it to 0..1,
  // writes it back and returns its eased value. A zero deltaTime leaves currentTime as it is,
  // also with a zero duration.
  static float Interpolate(float& currentTime, float duration, float deltaTime, bool reverse = false,
                           EaseType easeType = EaseType::Linear);
  // The curve's value at p; a type outside the enumeration gives p.
  static float Interpolate(float p, EaseType easeType);

  static float Linear(float p);
  static float QuadraticEaseIn(float p);
  static float QuadraticEaseOut(float p);
  static float QuadraticEaseInOut(float p);
  static float CubicEaseIn(float p);
  static float CubicEaseOut(float p);
  static float CubicEaseInOut(float p);
  static float QuarticEaseIn(float p);
  static float QuarticEaseOut(float p);
  static float QuarticEaseInOut(float p);
  static float QuinticEaseIn(float p);
  static float QuinticEaseOut(float p);
  static float QuinticEaseInOut(float p);
  static float SineEaseIn(float p);
  static float SineEaseOut(float p);
  static float SineEaseInOut(float p);
  static float CircularEaseIn(float p);
  static float CircularEaseOut(float p);
  static float CircularEaseInOut(float p);
  // p exactly 0 gives p.
  static float ExponentialEaseIn(float p);
  // p approximately 1 gives p itself.
  static float ExponentialEaseOut(float p);
  // p approximately 0 or approximately 1 gives p itself.
  static float ExponentialEaseInOut(float p);
  static float ElasticEaseIn(float p);
  static float ElasticEaseOut(float p);
  static float ElasticEaseInOut(float p);
  static float BackEaseIn(float p);
  static float BackEaseOut(float p);
  static float BackEaseInOut(float p);
  static float BounceEaseIn(float p);
  static float BounceEaseOut(float p);
  static float BounceEaseInOut(float p);
};

// Steps a normalized clock from 0 to 1 over `duration` seconds and keeps the eased value.
// Forward only; after the end it stays at 1.
class Easer {
 public:
  float InterpolatedValue() const { return interpolatedValue; }
  Easing::EaseType EaseType() const { return easeType; }
  void SetEaseType(Easing::EaseType type) { easeType = type; }
  float Duration() const { return duration; }
  // Takes effect at the next step; the progress is kept.
  void SetDuration(float value) {
    duration = value;
    speed = 1 / value;
  }
  // Progress 0..1, not seconds.
  float Time() const { return time; }

  void Init() {
    isInitialized = true;
    speed = 1 / duration;
  }
  // Back to the start; duration, curve and initialization stay.
  void Reset() {
    interpolatedValue = 0;
    time = 0;
  }
  // Advances by deltaTime seconds; true while the run has not reached its end. A zero
  // deltaTime keeps the progress, also with a zero duration.
  bool Update(float deltaTime);

 private:
  float interpolatedValue = 0;
  float time = 0;
  float duration = 1;
  Easing::EaseType easeType = Easing::EaseType::Linear;
  float speed = 0;
  bool isInitialized = false;
};

}  // namespace Trevalin
