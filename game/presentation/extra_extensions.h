#pragma once
// Pop effects for overlay controls and a delayed call. A pop kills the transform's
// tweens (a running pop stops where it is), grows it to the pop scale and back to 1, each
// half in unscaled time, so it completes also while the game's time scale is 0. The
// rotating pop also turns the transform once about its local y axis in scaled time.
#include <functional>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/routine/routine.h"

class ExtraExtensions {
 public:
  // To 1.2 and back, 0.25 s each way.
  static void SizeUpAnimation(engine::Transform* button);
  // To 1.4 and back, 0.25 s each way.
  static void SizeUpTransform(engine::Transform* button);
  // To 1.8 and back, 0.4 s each way, with a full turn during the first half.
  static void SizeUpTransformAndRotate(engine::Transform* button);

  // Calls method once after `delay` seconds of game time, unless mono is destroyed or
  // switched off first.
  static void Delay(engine::Component* mono, std::function<void()> method, float delay);

 private:
  static void Pop(engine::Transform* button, float scale, float halfDuration, bool turn);
  static engine::Routine CallWithDelayRoutine(std::function<void()> method, float delay);
};
