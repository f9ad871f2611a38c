#pragma once

namespace engine {

// The game clock. Lives outside scenes: a scene load keeps time and time scale.
// Times are kept in double internally so that fixed-step runs stay exact over long runs.
class Time {
 public:
  static float time();               // scaled seconds since start, as of the current frame
  static float unscaledTime();       // unscaled seconds since start
  static float deltaTime();          // scaled duration of the last frame
  static float unscaledDeltaTime();  // unscaled duration of the last frame
  static double timeExact();
  static double unscaledTimeExact();
  static float timeScale();
  static void setTimeScale(float scale);  // negative values are taken as 0
  static int frameCount();
  static int targetFrameRate();
  static void setTargetFrameRate(int fps);

  static constexpr double kFixedStep = 1.0 / 60.0;

  // Frame loop use: advance the clock by one frame of the given unscaled length.
  static void Advance(double unscaledDelta);
  // Back to the start: time 0, scale 1, frame 0. For tests and a fresh run.
  static void Reset();
};

}  // namespace engine
