/*
 * Builds the pops from two chained scale tweens and the delayed call from a routine run by the
 * given component. The public pops differ only in the size, half duration and turn they pass to
 * Pop.
 */
#include "game/presentation/extra_extensions.h"

#include <utility>

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace tw = engine::tween;

void ExtraExtensions::SizeUpAnimation(engine::Transform* button) { Pop(button, 1.2f, 0.25f, false); }
void ExtraExtensions::SizeUpTransform(engine::Transform* button) { Pop(button, 1.4f, 0.25f, false); }
void ExtraExtensions::SizeUpTransformAndRotate(engine::Transform* button) { Pop(button, 1.8f, 0.4f, true); }

void ExtraExtensions::Pop(engine::Transform* button, float scale, float halfDuration, bool turn) {
  if (!engine::Exists(button)) return;
  // Stops an earlier pop from driving the scale against this one. The scale is not reset: a pop
  // begun at 1.1 grows from 1.1 and still ends at 1.
  tw::KillTarget(button, false);
  if (turn) tw::LocalRotate(button, engine::Vec3(0, 360, 0), halfDuration, tw::RotateMode::FullAngle);
  tw::Scale(button, engine::Vec3(scale), halfDuration).SetUnscaled().OnComplete([button, halfDuration] {
    tw::Scale(button, engine::Vec3(1), halfDuration).SetEase(tw::Ease::InSine).SetUnscaled();
  });
}

void ExtraExtensions::Delay(engine::Component* mono, std::function<void()> method, float delay) {
  if (!engine::Exists(mono)) return;
  mono->StartRoutine(CallWithDelayRoutine(std::move(method), delay));
}

engine::Routine ExtraExtensions::CallWithDelayRoutine(std::function<void()> method, float delay) {
  // The coroutine is a captureless lambda: clang 14 cannot assemble a free or static
  // coroutine function in the instrumented fuzzing build, while member coroutines are fine.
  static constexpr auto run = [](std::function<void()> m, float d) -> engine::Routine {
    co_await engine::Wait{d};
    if (m) m();
  };
  // The function is moved into a by-value parameter, which the coroutine's frame keeps alive
  // through the wait, after this call has returned.
  return run(std::move(method), delay);
}
